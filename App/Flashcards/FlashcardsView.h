#pragma once
// The Cards section's root screen: the setup form, or a study session over the deck the form
// assembled. Starting swaps in the session (titled after its deck, with "Exit" and the side-order
// toggle in the bar); leaving it brings back a fresh form with its initial values. The bar title
// reads "Flashcards" while the form shows.
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "NetworkKit/FlashcardRecords.h"

class FlashcardSetupView;
class SessionScope;
class FlashcardSessionView;
namespace DesignKit {
class PageView;
}

class FlashcardsView : public QWidget {
    Q_OBJECT
public:
    enum class Phase { setup, studying };
    Q_ENUM(Phase)

    explicit FlashcardsView(std::shared_ptr<SessionScope> scope, QWidget* parent = nullptr);
    ~FlashcardsView() override;

    Phase phase() const { return m_phase; }
    // The form while the phase is setup, the session while studying (null otherwise).
    FlashcardSetupView* setupView() const;
    FlashcardSessionView* sessionView() const;

    // The two phase changes: the form's start action and the session's exit action.
    void startStudying(const QString& courseTitle, const QList<NetworkKit::Flashcard>& cards,
                       bool reviewable);
    void showSetup();

Q_SIGNALS:
    void phaseChanged(FlashcardsView::Phase phase);

private:
    void showPage(QWidget* content);

    std::shared_ptr<SessionScope> m_scope;
    Phase m_phase = Phase::setup;
    QPointer<FlashcardSetupView> m_setup;
    QPointer<FlashcardSessionView> m_session;
    QPointer<DesignKit::PageView> m_page;
};
