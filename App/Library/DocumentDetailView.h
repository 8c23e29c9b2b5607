#pragma once
// "Lecture notes": the study notes of one library document (a summary, key concepts and key
// terms the backend writes), pushed on the library's stack when a ready document is opened.
//
// The screen loads the notes once, the first time it is shown; Retry reloads them. When there are
// none it offers "Generate notes", otherwise "Regenerate notes" under them. A generation is one
// POST answered inline or by a queued job, which is polled every 2 s for at most 240 s. The Listen
// row reads the notes aloud through the screen's own ReadAloudController (hiding the screen stops
// it); "Study as flashcards" opens the key terms as a deck in a sheet.
//
// Everything the user sees is built from the state below in render(). A load or a generation that
// ends after the screen is gone ends quietly; a queued job is no longer followed then (the backend
// keeps the notes it makes).
#include "App/Flashcards/VocabFlashcardDeck.h"
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/StudyNotesRecords.h"

#include <QCoroTask>
#include <QLocale>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QDateTime>

#include <memory>
#include <optional>
#include <stop_token>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ReadAloudController;
class SessionScope;
class PlaybackSpeedControl;
namespace DesignKit {
class InlineErrorView;
class Sheet;
} // namespace DesignKit

class DocumentDetailView : public QWidget {
    Q_OBJECT
public:
    DocumentDetailView(std::shared_ptr<SessionScope> scope, NetworkKit::DocumentItem document,
                       QWidget* parent = nullptr);
    ~DocumentDetailView() override;

    // ---- state ------------------------------------------------------------------------------
    const NetworkKit::DocumentItem& document() const { return m_document; }
    const std::optional<NetworkKit::DocumentSummary>& summary() const { return m_summary; }
    bool isLoading() const { return m_isLoading; }
    bool isGenerating() const { return m_isGenerating; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool didLoad() const { return m_didLoad; }
    // The key-term deck whose flashcard sheet is open.
    const std::optional<VocabFlashcardDeck>& vocabDeck() const { return m_vocabDeck; }
    ReadAloudController* reader() const { return m_reader; }

    // ---- operations ---------------------------------------------------------------------------
    // Loads the notes (nothing while a load runs); a failure lands in errorMessage.
    QCoro::Task<> loadNotes();
    // Generates the notes (nothing while a generation runs); never throws.
    QCoro::Task<> generateNotes();
    // Generate notes / Regenerate notes: a light impact, then a generation that runs on by itself.
    void startNotesGeneration();
    // Listen / Stop.
    void toggleReadAloud();
    // Study as flashcards: the shown key terms as a deck in a sheet.
    void studyKeyTermsAsFlashcards(const QList<NetworkKit::DocumentKeyTerm>& terms);

    // The texts Listen reads: the summary as plain text, "Key concepts: a, b", "Key terms." and
    // one "term: definition" per key term (each only when there is something to read).
    static QStringList readAloudParts(const NetworkKit::DocumentSummary& summary);
    // "<domain> · Generated <medium date>", either part left out when missing (a domain of
    // "unknown" too, a generated_at that is not a full internet date-time too); none when both are.
    static std::optional<QString> notesMetaLine(const NetworkKit::DocumentSummary& summary,
                                                const QLocale& locale = QLocale());
    // "STEM" for stem; otherwise the words between "_" and "-", each capitalised.
    static QString domainLabel(const QString& domain);
    // The date in the locale's medium style ("May 1, 2024" in English), in local time.
    static QString mediumDate(const QDateTime& moment, const QLocale& locale = QLocale());

    // ---- what shows (for tests and tooling) ----------------------------------------------------
    // The notes area: "loading", "notes" or "empty".
    QString notesArea() const;
    // Every visible text of the screen.
    QStringList visibleTexts() const;
    QPushButton* listenButton() const { return m_listen; }
    PlaybackSpeedControl* speedControl() const { return m_speed; }
    QPushButton* generateButton() const { return m_generate; }
    QPushButton* regenerateButton() const { return m_regenerate; }
    QPushButton* flashcardsButton() const { return m_flashcards; }
    DesignKit::InlineErrorView* errorView() const { return m_errorView; }
    QLabel* metaLabel() const { return m_meta; }
    QPointer<DesignKit::Sheet> flashcardSheet() const { return m_flashcardSheet; }

    // Tests: a queued job is polled every `seconds` (2 s in the app).
    static void setPollIntervalForTesting(double seconds);

Q_SIGNALS:
    // Emitted after every render (tests wait on it).
    void rendered();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildFrame();
    void render();
    void renderNotes();
    void renderButtons();
    void startLoad();
    void refreshColours();

    // The cards between the header and the notes. Each returns its card, or null while the screen
    // it leads to is not part of the app; the card area hides when both are null.
    QWidget* makeReadingGuideCard();
    QWidget* makeNarrationCard();

    QWidget* makeListenRow(QWidget* parent);
    QWidget* makeKeyTerms(const QList<NetworkKit::DocumentKeyTerm>& terms, QWidget* parent);
    QWidget* makeKeyConcepts(const QStringList& concepts, QWidget* parent);
    QWidget* makeEmptyState(QWidget* parent);

    // State.
    const std::shared_ptr<SessionScope> m_scope;
    const NetworkKit::DocumentItem m_document;
    std::optional<NetworkKit::DocumentSummary> m_summary;
    bool m_isLoading = false;
    bool m_isGenerating = false;
    std::optional<QString> m_errorMessage;
    bool m_didLoad = false;
    std::optional<VocabFlashcardDeck> m_vocabDeck;
    ReadAloudController* m_reader = nullptr;

    // Stopped when the screen goes: a load's request is aborted, a queued job no longer followed.
    std::stop_source m_lifetime;

    // Widgets.
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_cards = nullptr;
    QWidget* m_skeleton = nullptr;
    QWidget* m_notes = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_errorSlot = nullptr;
    DesignKit::InlineErrorView* m_errorView = nullptr;
    std::optional<QString> m_shownError;
    std::optional<NetworkKit::DocumentSummary> m_shownSummary;
    bool m_notesBuilt = false;
    bool m_refreshingColours = false;
    QPushButton* m_listen = nullptr;
    PlaybackSpeedControl* m_speed = nullptr;
    QLabel* m_meta = nullptr;
    QPushButton* m_generate = nullptr;
    QLabel* m_generateHint = nullptr;
    QPushButton* m_regenerate = nullptr;
    QPushButton* m_flashcards = nullptr;
    QPointer<DesignKit::Sheet> m_flashcardSheet;
};
