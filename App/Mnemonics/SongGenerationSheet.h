#pragma once
// "Create Song": the screen on which a student spends one owned study-song reward. They pick one
// of their documents (optionally narrowing the list to a course), a genre and, if they like, key
// ideas, and the backend sets the document to music. The Rewards list pushes it onto its stack
// with the reward and the documents and courses it already has; handed no documents, the screen
// asks GET /api/bootstrap itself each time it is shown (one load at a time).
//
// Generate sends one POST (answered inline or by a queued job, polled every 2 s for at most
// 240 s). The click itself marks the generation as running and the button takes no further
// clicks until it ends, so a double click sends one request and can never spend the reward
// twice. The generation runs to its end even when the screen is gone and then writes nothing; its
// job is followed only while its student is signed in (the poll stops when their session scope
// ends). Its answer
// replaces the form with "Your song is composing" for the rest of the screen's life; the finished track
// appears later under My Rewards.
#include "NetworkKit/CourseSummary.h"
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/GamificationRecords.h"
#include "Platform/Async.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

class ActivitySpinner;
class SessionScope;
class LyricsText;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SongComposeButton;
namespace GenerationSourcePickers {
class EmptyRow;
class LoadingRow;
class MenuFieldButton;
} // namespace GenerationSourcePickers

class SongGenerationSheet : public QWidget {
    Q_OBJECT
public:
    enum class Genre { pop, hipHop, rock, lofi, rnb, acoustic, edm, country };

    // In the order the genre menu offers them.
    static QList<Genre> allGenres();
    // The value sent to the backend: "pop", "hip-hop", "rock", "lo-fi", "r&b", …
    static QString rawValue(Genre genre);
    // The label shown: "Pop", "Hip-Hop", "Rock", "Lo-fi", "R&B", …
    static QString label(Genre genre);
    // Exactly one of the eight raw values (case-sensitive), else none.
    static std::optional<Genre> genreFromRaw(const QString& raw);

    SongGenerationSheet(std::shared_ptr<SessionScope> scope, NetworkKit::UserRewardItem reward,
                        QList<NetworkKit::DocumentItem> documents, QList<NetworkKit::CourseSummary> courses,
                        QWidget* parent = nullptr);
    ~SongGenerationSheet() override;

    // --- State ---
    const NetworkKit::UserRewardItem& reward() const { return m_reward; }
    Genre genre() const { return m_genre; }
    const QList<NetworkKit::DocumentItem>& documents() const { return m_documents; }
    const QList<NetworkKit::CourseSummary>& courses() const { return m_courses; }
    const std::optional<QString>& selectedCourseID() const { return m_selectedCourseID; }
    const std::optional<QString>& selectedDocumentID() const { return m_selectedDocumentID; }
    QString keyIdeas() const { return m_keyIdeas; }
    bool isLoadingDocuments() const { return m_isLoadingDocuments; }
    bool isGenerating() const { return m_isGenerating; }
    const std::optional<NetworkKit::SongGenerationResult>& result() const { return m_result; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    // The changes the menus and the field make. A course change drops a chosen document that the
    // new course does not hold.
    void setGenre(Genre genre);
    void setSelectedCourseID(const std::optional<QString>& courseId);
    void setSelectedDocumentID(const std::optional<QString>& documentId);
    void setKeyIdeas(const QString& text);

    // --- Derived values ---
    QList<NetworkKit::DocumentItem> filteredDocuments() const;
    QString selectedCourseLabel() const;
    QString selectedDocumentLabel() const;
    bool canGenerate() const { return !m_isGenerating && m_selectedDocumentID.has_value(); }

    // The documents of the course `courseId` names, through CourseSummary::matches; all of them
    // when no course or a course that is not in `courses` is chosen.
    static QList<NetworkKit::DocumentItem> filteredDocuments(const QList<NetworkKit::DocumentItem>& documents,
                                                             const QList<NetworkKit::CourseSummary>& courses,
                                                             const std::optional<QString>& courseId);
    // The request that spends `reward` on `document`: the reward's user, never a style, the key
    // ideas trimmed (left out when blank) and the document's own course.
    static NetworkKit::UseSongRewardRequest songRequest(const NetworkKit::UserRewardItem& reward,
                                                        const NetworkKit::DocumentItem& document, Genre genre,
                                                        const QString& keyIdeas);

    // --- Operations ---
    // Loads documents and courses when the screen was handed none; a second call while one runs
    // returns at once.
    QCoro::Task<> loadDocuments(std::stop_token st = {});
    // Starts the generation for the chosen document and returns; does nothing without one or
    // while a generation runs. The task ends with the generation (the screen drops it; it runs on
    // all the same).
    QCoro::Task<> generate();
    // "Done": takes the screen off its stack.
    void done();

    // --- Parts, for tests and tooling ---
    GenerationSourcePickers::MenuFieldButton* courseMenuButton() const { return m_courseMenu; }
    GenerationSourcePickers::MenuFieldButton* documentMenuButton() const { return m_documentMenu; }
    GenerationSourcePickers::MenuFieldButton* genreMenuButton() const { return m_genreMenu; }
    QPlainTextEdit* keyIdeasField() const { return m_keyIdeasField; }
    QPushButton* generateButton() const;
    QLabel* errorLabel() const { return m_errorLabel; }
    GenerationSourcePickers::LoadingRow* loadingRow() const { return m_loadingRow; }
    GenerationSourcePickers::EmptyRow* emptyRow() const { return m_emptyRow; }
    QWidget* form() const { return m_form; }
    QWidget* resultView() const { return m_resultView; }
    QToolButton* lyricsToggle() const { return m_lyricsToggle; }
    LyricsText* lyricsText() const { return m_lyricsText; }
    QPushButton* doneButton() const { return m_doneButton; }

    // Queued jobs are polled every `seconds` (2 s in the app); a value of 0 or less restores that.
    static void setPollIntervalForTesting(double seconds);

Q_SIGNALS:
    // After every change of the state above.
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Return: Generate on the form (Done on the result); on a menu it opens the menu. The key-ideas
    // field keeps Return for its line breaks.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Outcome {
        std::optional<NetworkKit::SongGenerationResult> result;
        std::exception_ptr failure;
        bool signedOut = false; // the poll stopped with the student's session
    };
    // Runs to its end whatever happens to the screen; writes back only through `self`. Its poll
    // ends with `scope`.
    static QCoro::Task<> runGeneration(QPointer<SongGenerationSheet> self, std::shared_ptr<SessionScope> scope,
                                       NetworkKit::UseSongRewardRequest request);
    void finishGeneration(Outcome outcome);

    void build();
    QWidget* buildHeader();
    QWidget* buildForm();
    void buildResult();
    void render();
    void fillMenus();
    void refreshColours();

    const std::shared_ptr<SessionScope> m_scope;
    // Fields, in the screen's own order.
    const NetworkKit::UserRewardItem m_reward;
    Genre m_genre = Genre::pop;
    QList<NetworkKit::DocumentItem> m_documents;
    QList<NetworkKit::CourseSummary> m_courses;
    std::optional<QString> m_selectedCourseID;
    std::optional<QString> m_selectedDocumentID;
    QString m_keyIdeas;
    bool m_isLoadingDocuments = false;
    bool m_isGenerating = false;
    std::optional<NetworkKit::SongGenerationResult> m_result;
    std::optional<QString> m_errorMessage;

    kv::TaskHandle m_loadTask;

    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_form = nullptr;
    QWidget* m_courseSection = nullptr;
    GenerationSourcePickers::MenuFieldButton* m_courseMenu = nullptr;
    GenerationSourcePickers::MenuFieldButton* m_documentMenu = nullptr;
    QStringList m_offeredDocumentIDs; // the document menu's entries, in order
    GenerationSourcePickers::LoadingRow* m_loadingRow = nullptr;
    GenerationSourcePickers::EmptyRow* m_emptyRow = nullptr;
    GenerationSourcePickers::MenuFieldButton* m_genreMenu = nullptr;
    QPlainTextEdit* m_keyIdeasField = nullptr;
    QLabel* m_errorLabel = nullptr;
    SongComposeButton* m_generate = nullptr;
    QWidget* m_resultView = nullptr;
    QToolButton* m_lyricsToggle = nullptr;
    LyricsText* m_lyricsText = nullptr;
    QPushButton* m_doneButton = nullptr;
    QList<QLabel*> m_secondaryLabels;
    QList<QWidget*> m_fieldBoxes;
    QLabel* m_symbol = nullptr;
    QLabel* m_resultSymbol = nullptr;
};
