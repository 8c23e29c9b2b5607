#pragma once
// Studies a VocabFlashcardDeck in a graded session: a navigation stack whose root is the session,
// titled after the deck, with the session's own "Exit" and side-order toggle in its bar.
//
// Screens present it in a sheet and keep the deck they show as their current deck:
//
//     m_vocabDeck = VocabFlashcardDeck(name + " · Key terms", pairs);
//     VocabFlashcardStudySheet::present(this, m_scope, *m_vocabDeck, [this] { m_vocabDeck.reset(); });
//
// `onClosed` runs once, whether the student leaves through the session (Exit, or after grading
// the last card) or dismisses the sheet (Escape, the window's close button); the sheet closes.
#include "App/Flashcards/VocabFlashcardDeck.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class FlashcardSessionView;
class SessionScope;
namespace DesignKit {
class NavigationStack;
class Sheet;
} // namespace DesignKit

class VocabFlashcardStudySheet : public QWidget {
    Q_OBJECT
public:
    // `scope`: the signed-in student's, whose clients send the reviews.
    VocabFlashcardStudySheet(std::shared_ptr<SessionScope> scope, VocabFlashcardDeck deck,
                             std::function<void()> onExit, QWidget* parent = nullptr);

    const VocabFlashcardDeck& deck() const { return m_deck; }
    FlashcardSessionView* session() const { return m_session; }
    DesignKit::NavigationStack* stack() const { return m_stack; }

    // Shows the deck in a sheet over `over`'s window and returns the sheet.
    static DesignKit::Sheet* present(QWidget* over, std::shared_ptr<SessionScope> scope,
                                     const VocabFlashcardDeck& deck, std::function<void()> onClosed);

private:
    VocabFlashcardDeck m_deck;
    FlashcardSessionView* m_session = nullptr;
    DesignKit::NavigationStack* m_stack = nullptr;
};
