#pragma once
// "Create Mnemonic": the screen on which a student turns one of their documents into a mnemonic.
//
// The Rewards screen pushes it onto its own stack with the documents and courses it already
// loaded; handed no documents, the screen asks GET /api/bootstrap itself each time it appears
// until it has some. The form offers an optional course filter, the document, the mnemonic type,
// a difficulty and optional key ideas; Generate posts the request and follows a queued job every
// 2 s for at most 240 s. The result replaces the form: its card opens the full mnemonic page on
// the same stack, "Save as Image" draws the mnemonic into a PNG and offers it in the Share dialog,
// "Try another" brings the form back with every choice kept and "Done" leaves the screen.
//
// A generation or an image export, once started, runs to its end even when the student leaves:
// it writes into the screen only while the screen still exists. A generation's job is followed
// only while its student is signed in: the poll stops when their session scope ends. Both flags are set when the
// button is pressed, so a second press in the same moment starts nothing.
//
//     DesignKit::NavigationStack::of(this)->push(new MnemonicGenerationSheet(scope, documents, courses));
#include "App/Mnemonics/ActivityView.h"
#include "App/Mnemonics/WebSnapshotRenderer.h"
#include "NetworkKit/CourseSummary.h"
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/MnemonicRecords.h"
#include "Platform/Async.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class ActivitySpinner;
class SessionScope;
class MnemonicContentView;
namespace DesignKit {
class SegmentedControl;
}
namespace GenerationSourcePickers {
class MenuFieldButton;
class LoadingRow;
class EmptyRow;
} // namespace GenerationSourcePickers

class MnemonicGenerationSheet : public QWidget {
    Q_OBJECT
public:
    // The kinds of mnemonic, in the order the type menu offers them.
    enum class MnemonicType { any, acronym, acrostic, rhyme, story, methodOfLoci };
    static QList<MnemonicType> allTypes();
    static QString rawValue(MnemonicType type); // "any", …, "method_of_loci"
    static QString label(MnemonicType type);    // "Any (auto-select)", …, "Memory Palace"
    static std::optional<MnemonicType> mnemonicType(const QString& raw); // exact raw values only

    enum class Difficulty { easy, medium, hard };
    static QList<Difficulty> allDifficulties();
    static QString rawValue(Difficulty difficulty); // "easy", "medium", "hard"
    static QString label(Difficulty difficulty);    // "Easy", "Medium", "Hard"
    static std::optional<Difficulty> difficulty(const QString& raw);

    MnemonicGenerationSheet(std::shared_ptr<SessionScope> scope, QList<NetworkKit::DocumentItem> documents,
                            QList<NetworkKit::CourseSummary> courses, QWidget* parent = nullptr);
    ~MnemonicGenerationSheet() override;

    // --- state -------------------------------------------------------------------------------
    MnemonicType type() const { return m_type; }
    void setType(MnemonicType type);
    Difficulty difficulty() const { return m_difficulty; }
    void setDifficulty(Difficulty difficulty);
    const QList<NetworkKit::DocumentItem>& documents() const { return m_documents; }
    const QList<NetworkKit::CourseSummary>& courses() const { return m_courses; }
    std::optional<QString> selectedCourseID() const { return m_selectedCourseID; }
    // Changes the course filter and applies the course-change rule.
    void setSelectedCourseID(std::optional<QString> courseId);
    std::optional<QString> selectedDocumentID() const { return m_selectedDocumentID; }
    void setSelectedDocumentID(std::optional<QString> documentId);
    QString keyIdeas() const { return m_keyIdeas; }
    void setKeyIdeas(const QString& text);
    bool isLoadingDocuments() const { return m_isLoadingDocuments; }
    bool isGenerating() const { return m_isGenerating; }
    const std::optional<NetworkKit::MnemonicResponse>& result() const { return m_result; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool showDetail() const { return m_showDetail; }
    const std::optional<SharePayload>& sharePayload() const { return m_sharePayload; }
    bool isRendering() const { return m_isRendering; }

    // --- derived values ----------------------------------------------------------------------
    // No course chosen: every document. Otherwise the documents whose own course id equals the
    // chosen one, in list order.
    QList<NetworkKit::DocumentItem> filteredDocuments() const;
    // "All courses", or the chosen course's display name ("All courses" for an unknown id).
    QString selectedCourseLabel() const;
    // The chosen document's display name (looked up in all documents), or "Select a document…".
    QString selectedDocumentLabel() const;
    // The request for the current choices, or none when no known document is chosen.
    std::optional<NetworkKit::MnemonicGenerationRequest> request() const;
    // "Acronym mnemonic" for a result of type "acronym" (every word capitalised).
    static QString resultAccessibleName(const QString& type);

    // --- operations --------------------------------------------------------------------------
    // Loads documents and courses when the screen holds none (and no load runs).
    QCoro::Task<> loadDocuments(std::stop_token st = {});
    // Starts a generation for the chosen document; does nothing without one or while one runs.
    // The task ends with the generation (the screen drops it; it runs on all the same).
    QCoro::Task<> generate();
    // Starts the image export of the result; does nothing without a result or while one runs.
    void saveAsImage();
    // Back to the form with every choice as it was.
    void tryAnother();
    // Leaves the screen.
    void done();
    // Opens the full mnemonic page on the enclosing stack.
    void openDetail();

    // --- widgets (tests, gallery) ------------------------------------------------------------
    GenerationSourcePickers::MenuFieldButton* coursePicker() const { return m_coursePicker; }
    GenerationSourcePickers::MenuFieldButton* documentPicker() const { return m_documentPicker; }
    GenerationSourcePickers::MenuFieldButton* typePicker() const { return m_typePicker; }
    GenerationSourcePickers::LoadingRow* loadingRow() const { return m_loadingRow; }
    GenerationSourcePickers::EmptyRow* emptyRow() const { return m_emptyRow; }
    QWidget* courseSection() const { return m_courseSection; }
    DesignKit::SegmentedControl* difficultyControl() const { return m_difficultyControl; }
    QPlainTextEdit* keyIdeasField() const { return m_keyIdeasField; }
    QLabel* errorLine() const { return m_errorLine; }
    QPushButton* generateButton() const { return m_generateButton; }
    QWidget* form() const { return m_form; }
    QWidget* resultView() const { return m_resultView; }
    QPushButton* resultCard() const { return m_resultCard; }
    MnemonicContentView* resultContent() const { return m_resultContent; }
    QLabel* resultExplanation() const { return m_resultExplanation; }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* tryAnotherButton() const { return m_tryAnotherButton; }
    QPushButton* doneButton() const { return m_doneButton; }
    ActivityView* activityView() const { return m_activityView; }

    // --- seams for tests ---------------------------------------------------------------------
    // Seconds between job status reads (2 by default); the 240 s deadline reads kv::Clock.
    static void setPollIntervalForTesting(double seconds);
    // Draws a fragment into an image; by default a fresh WebSnapshotRenderer 480 points wide.
    using ImageRenderer = std::function<QCoro::Task<std::optional<QImage>>(QString fragment)>;
    static void setImageRendererForTesting(ImageRenderer renderer);
    // The fragment the image is drawn from: HTML as received (a table's cells aligned at the
    // start by a style put in front); plain text escaped in a block that keeps its line breaks, so
    // the picture reads as the screen does.
    static QString imageFragment(const QString& mnemonic);

Q_SIGNALS:
    // Whenever the state changed and the screen was redrawn.
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    QWidget* buildForm();
    QWidget* buildResult();
    void render();
    void renderForm();
    void renderResult();
    void refreshColours();
    void setResult(NetworkKit::MnemonicResponse response);
    void presentShare();

    // Runs to its end whether or not the screen is still there; its poll ends with `scope`.
    static QCoro::Task<> runGeneration(QPointer<MnemonicGenerationSheet> self,
                                       std::shared_ptr<SessionScope> scope,
                                       NetworkKit::MnemonicGenerationRequest request);
    static QCoro::Task<> runImageExport(QPointer<MnemonicGenerationSheet> self, QString mnemonic);

    std::shared_ptr<SessionScope> m_scope;
    // State.
    MnemonicType m_type = MnemonicType::any;
    Difficulty m_difficulty = Difficulty::medium;
    QList<NetworkKit::DocumentItem> m_documents;
    QList<NetworkKit::CourseSummary> m_courses;
    std::optional<QString> m_selectedCourseID;
    std::optional<QString> m_selectedDocumentID;
    QString m_keyIdeas;
    bool m_isLoadingDocuments = false;
    bool m_isGenerating = false;
    std::optional<NetworkKit::MnemonicResponse> m_result;
    std::optional<QString> m_errorMessage;
    bool m_showDetail = false;
    std::optional<SharePayload> m_sharePayload;
    bool m_isRendering = false;

    kv::TaskHandle m_appearance;

    // Widgets.
    QWidget* m_form = nullptr;
    QWidget* m_courseSection = nullptr;
    GenerationSourcePickers::MenuFieldButton* m_coursePicker = nullptr;
    GenerationSourcePickers::MenuFieldButton* m_documentPicker = nullptr;
    GenerationSourcePickers::MenuFieldButton* m_typePicker = nullptr;
    GenerationSourcePickers::LoadingRow* m_loadingRow = nullptr;
    GenerationSourcePickers::EmptyRow* m_emptyRow = nullptr;
    DesignKit::SegmentedControl* m_difficultyControl = nullptr;
    QPlainTextEdit* m_keyIdeasField = nullptr;
    QLabel* m_errorLine = nullptr;
    QPushButton* m_generateButton = nullptr;
    ActivitySpinner* m_generateSpinner = nullptr;
    QLabel* m_headerSymbol = nullptr;
    QList<QLabel*> m_secondaryLabels;

    QWidget* m_resultView = nullptr;
    QLabel* m_readySymbol = nullptr;
    QLabel* m_readyText = nullptr;
    QPushButton* m_resultCard = nullptr;
    QVBoxLayout* m_resultCardColumn = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_expandSymbol = nullptr;
    MnemonicContentView* m_resultContent = nullptr;
    QLabel* m_resultExplanation = nullptr;
    QLabel* m_tapToExpand = nullptr;
    QPushButton* m_saveButton = nullptr;
    ActivitySpinner* m_saveSpinner = nullptr;
    QPushButton* m_tryAnotherButton = nullptr;
    QPushButton* m_doneButton = nullptr;
    QPointer<ActivityView> m_activityView;
    // The result the card was last built for.
    std::optional<NetworkKit::MnemonicResponse> m_shownResult;
};
