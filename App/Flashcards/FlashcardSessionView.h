#pragma once
// The study screen for one deck: one card at a time, turned by a click (with a light haptic), the
// space key or the accessibility action; read aloud on the device; graded with Again, Hard, Good
// or Easy, each grade posting one review and moving to the next card, or ending the session after
// the last one.
//
// The host puts the session's bar items into its navigation bar with installToolbar(): "Exit" at
// the leading end (calls `onExit` at once) and the side-order toggle at the trailing end. The
// screen's title is `courseTitle`.
//
// Layout: when the space is strictly wider than tall, only the card (and, once turned, the grade
// bar under it); otherwise the progress header ("3 / 12"), the card and the controls column: a
// failed review's message, the hint, the synonyms, the read-aloud row, the "Tap card to flip"
// caption or the grade bar. The message sits above everything below the card, which shrinks to
// make room for it, so no control moves. An empty deck (or a position past the end) shows the
// completion view.
//
// A review runs to its end on the backend even when the session goes away meanwhile; its outcome
// reaches only the session that sent it, and only while that session exists. Only one review runs
// at a time: a second grade while one is on its way sends nothing.
#include "NetworkKit/FlashcardRecords.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class SessionScope;
class FlashcardCardView;
class QLabel;
#include <QPushButton>
class QShortcut;
#include <QToolButton>
class QVBoxLayout;
namespace StudyKit {
class EdgeSpeechController;
}

// The side a card shows: its back exactly when one of the two is true (exclusive or).
bool isShowingBack(bool promptWithBack, bool showBack);

// The name of the side shown: "Definition"/"Term" for a vocabulary card (id beginning "vocab_",
// letter case counts), "Answer"/"Question" for any other card or when there is no card.
QString sideLabel(const NetworkKit::Flashcard* card, bool showingBack);

// A card's synonyms, antonyms, related terms and usage note, each taken from the generated term
// whose text equals the card's front exactly when that term carries it (an empty list included),
// else from the card itself, else empty.
struct FlashcardEnrichment {
    QList<NetworkKit::SynonymItem> synonyms;
    QStringList antonyms;
    QStringList relatedTerms;
    QString usageNote;
    bool hasContent() const {
        return !synonyms.isEmpty() || !antonyms.isEmpty() || !relatedTerms.isEmpty() || !usageNote.isEmpty();
    }
};
FlashcardEnrichment enrichment(const NetworkKit::Flashcard& card,
                               const QHash<QString, NetworkKit::VocabularyTerm>& generated);

class FlashcardSessionView : public QWidget {
    Q_OBJECT

public:
    // The stored side order shared with the setup form (absent: true, the back first).
    static constexpr auto kPromptWithBackKey = "flashcardPromptWithBack";
    static bool storedPromptWithBack();
    static void storePromptWithBack(bool promptWithBack);

    // The four grades, by quality 0–3.
    static QString gradeTitle(int quality);

    // `scope`: the signed-in student's, whose clients send the reviews.
    FlashcardSessionView(std::shared_ptr<SessionScope> scope, QString courseTitle,
                         QList<NetworkKit::Flashcard> cards, bool reviewable, std::function<void()> onExit,
                         QWidget* parent = nullptr);
    ~FlashcardSessionView() override;

    // Puts "Exit" and the side-order toggle into the bar that shows `page` (the session itself, or
    // the screen that hosts it).
    void installToolbar(QWidget* page);

    // Inputs.
    QString courseTitle() const { return m_courseTitle; }
    const QList<NetworkKit::Flashcard>& cards() const { return m_cards; }
    bool reviewable() const { return m_reviewable; }

    // Session state.
    int index() const { return m_index; }
    bool showBack() const { return m_showBack; }
    bool showHint() const { return m_showHint; }
    bool showSynonyms() const { return m_showSynonyms; }
    bool isEnriching() const { return m_isEnriching; }
    const QHash<QString, NetworkKit::VocabularyTerm>& generatedEnrichment() const {
        return m_generatedEnrichment;
    }
    std::optional<QString> enrichErrorMessage() const { return m_enrichErrorMessage; }
    bool promptWithBack() const { return m_promptWithBack; }
    bool isSubmitting() const { return m_isSubmitting; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool doneRevealed() const { return m_doneRevealed; }
    StudyKit::EdgeSpeechController* speech() const { return m_speech; }

    // Derived values.
    const NetworkKit::Flashcard* currentCard() const;
    bool isShowingBack() const { return ::isShowingBack(m_promptWithBack, m_showBack); }
    QString sideLabel() const { return ::sideLabel(currentCard(), isShowingBack()); }
    QString displayedText() const;
    bool isCompletionShown() const;
    bool isWideLayout() const;

    // Turning and side order.
    void flipCard();
    void handleCardTap();
    void toggleSideOrder();
    // Read-aloud buttons.
    void readFront();
    void readBack();
    void readBoth();
    // The hint and synonyms reveals (a selection haptic, then a 0.2 s fade-in).
    void revealHint();
    void revealSynonyms();
    // Synonym generation for the course's vocabulary.
    void generateSynonyms(const QString& courseId);
    QCoro::Task<> enrichSynonyms(QString courseId);
    // Grading: the grade's haptic, then the review of the current card.
    void rate(int quality);
    QCoro::Task<> submitReview(int quality);
    // The completion view's entrance (runs each time it comes on screen).
    void revealCompletion();

    // Parts, for tests and tooling.
    FlashcardCardView* cardView() const { return m_card; }
    QLabel* progressLabel() const { return m_progress; }
    QLabel* captionLabel() const { return m_caption; }
    QWidget* gradingBar() const { return m_gradingSlot; }
    QPushButton* gradeButton(int quality) const;
    QWidget* hintSlot() const { return m_hintSlot; }
    QPushButton* hintButton() const { return m_hintButton; }
    QWidget* synonymsSlot() const { return m_synonymsSlot; }
    QPushButton* showSynonymsButton() const { return m_showSynonymsButton; }
    QWidget* synonymsPanel() const { return m_synonymsPanel; }
    QPushButton* generateSynonymsButton() const { return m_generateButton; }
    QWidget* readAloudRow() const { return m_readRow; }
    QPushButton* readFrontButton() const { return m_readFront; }
    QPushButton* readBackButton() const { return m_readBack; }
    QPushButton* readBothButton() const { return m_readBoth; }
    QWidget* errorView() const { return m_errorView; }
    QWidget* completionView() const { return m_completion; }
    QPushButton* completionBackButton() const { return m_completionBack; }
    QPushButton* exitButton() const { return m_exit; }
    QToolButton* sideOrderButton() const { return m_sideOrder; }
    QShortcut* flipShortcut() const { return m_flipShortcut; }

Q_SIGNALS:
    // Any change of the session state (after the screen was brought up to date).
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void applyColours();
    // Calls `onExit` once the session is over ("Exit", "Back", or the last card graded).
    void endSession();
    void render();
    void setIndex(int index);
    void setShowBack(bool showBack);
    void renderSynonymsPanel(const NetworkKit::Flashcard& card, const FlashcardEnrichment& values);
    void fadeIn(QWidget* widget);
    void animateFlip();
    void setErrorMessage(std::optional<QString> message);

    // Inputs.
    QString m_courseTitle;
    QList<NetworkKit::Flashcard> m_cards;
    std::shared_ptr<SessionScope> m_scope;
    bool m_reviewable = true;
    std::function<void()> m_onExit;

    // State.
    int m_index = 0;
    bool m_showBack = false;
    bool m_showHint = false;
    bool m_showSynonyms = false;
    bool m_isEnriching = false;
    QHash<QString, NetworkKit::VocabularyTerm> m_generatedEnrichment;
    quint64 m_enrichmentGeneration = 0;
    std::optional<QString> m_enrichErrorMessage;
    bool m_promptWithBack = true;
    int m_navDirection = 1;
    bool m_isSubmitting = false;
    std::optional<QString> m_errorMessage;
    StudyKit::EdgeSpeechController* m_speech = nullptr;
    bool m_doneRevealed = false;
    bool m_ended = false;
    bool m_renderedWide = false;
    std::optional<std::pair<int, quint64>> m_panelBuiltFor;

    // Widgets.
    QVBoxLayout* m_column = nullptr;
    QLabel* m_progress = nullptr;
    QWidget* m_gap = nullptr;
    FlashcardCardView* m_card = nullptr;
    QWidget* m_controls = nullptr;
    QWidget* m_hintSlot = nullptr;
    QPushButton* m_hintButton = nullptr;
    QLabel* m_hintText = nullptr;
    QWidget* m_hintSource = nullptr;
    QWidget* m_synonymsSlot = nullptr;
    QPushButton* m_showSynonymsButton = nullptr;
    QWidget* m_synonymsPanel = nullptr;
    QVBoxLayout* m_synonymsPanelLayout = nullptr;
    QWidget* m_generateSection = nullptr;
    QPushButton* m_generateButton = nullptr;
    QLabel* m_enrichError = nullptr;
    QWidget* m_readRow = nullptr;
    QPushButton* m_readFront = nullptr;
    QPushButton* m_readBack = nullptr;
    QPushButton* m_readBoth = nullptr;
    QLabel* m_caption = nullptr;
    QWidget* m_gradingSlot = nullptr;
    QList<QPushButton*> m_gradeButtons;
    QWidget* m_errorHolder = nullptr;
    QWidget* m_errorView = nullptr;
    QWidget* m_completion = nullptr;
    QWidget* m_completionSymbol = nullptr;
    QList<QWidget*> m_completionTexts;
    QPushButton* m_completionBack = nullptr;
    QPointer<QPushButton> m_exit;
    QPointer<QToolButton> m_sideOrder;
    QShortcut* m_flipShortcut = nullptr;
};
