#pragma once
// The Library section's root screen: the student's documents and courses, searchable and
// filterable by course, with the ways of adding material (the add menu, the empty library's
// buttons, dropping a file on the window) and the upload of a file with its processing watch.
//
// Everything the user sees is built from the state below in render(). The state is the one place
// the library's operations report to: the list (and the empty library) show `infoMessage` and
// `errorMessage` as rows, the upload progress replaces the list while `uploadingFilename` is set,
// and so on. A failed load with no documents on hand shows its error with Retry in place of the
// empty library: the student's documents are unknown then, not absent.
//
// loadLibrary() is the one reload of courses and documents. It runs whenever the screen is shown
// (also when it comes back from a pushed screen), on Refresh (bar button, F5, the menu bar's
// Refresh), when the application becomes active again, and from the upload, its watch and a failed
// deletion. A load asked for while one runs is dropped.
//
// Uploads, syllabus imports and deletions are not owned by the screen: the shell deletes the screen
// whenever the section changes, and the work goes on without it, writing to the screen only while
// it exists. A processing watch or a wait for a new course whose screen is gone ends quietly, and
// so does one whose student signs out (at once: no timer of theirs is left). The work keeps the
// session scope it began in: after the student signs out, what is left of it fails unsent as
// signed out, never goes out for the next student.
//
// A syllabus becomes a course three ways: a PDF (uploaded as it is when it carries enough text,
// otherwise read on this computer and sent as text), a camera scan, or photos. Reading pages and
// measuring PDFs runs on worker threads; progress shows in `syllabusStatus`, outcomes in the info
// and error rows.
//
// Ready rows emit documentActivated(), which pushes the document's notes on the screen's stack.
#include "App/Library/DocumentScannerSheet.h"
#include "App/Library/PendingUpload.h"
#include "App/Library/SyllabusImagePickerSheet.h"
#include "App/Library/UploadDestinationSheet.h"
#include "DesignKit/KeyedRows.h"
#include "NetworkKit/CourseSummary.h"
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/SyllabusAPI.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QMimeType>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QToolButton>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QLabel;
class QMessageBox;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class DocumentRow;
class DocumentPickerSheet;
class ManualCourseFormView;
class SessionScope;
namespace DesignKit {
class RefreshControl;
class RowsCard;
class SearchField;
} // namespace DesignKit

class DocumentsView : public QWidget {
    Q_OBJECT
public:
    // Which documents the list keeps: every one, those without a course, or one course's.
    class CourseFilter {
    public:
        enum class Kind : quint8 { all, unassigned, course };
        static CourseFilter all() { return CourseFilter(Kind::all, {}); }
        static CourseFilter unassigned() { return CourseFilter(Kind::unassigned, {}); }
        static CourseFilter course(QString id) { return CourseFilter(Kind::course, std::move(id)); }

        Kind kind() const { return m_kind; }
        // The course id of a `course` filter (empty for the others).
        const QString& courseId() const { return m_courseId; }

        friend bool operator==(const CourseFilter& a, const CourseFilter& b) {
            return a.m_kind == b.m_kind && (a.m_kind != Kind::course || a.m_courseId == b.m_courseId);
        }
        friend size_t qHash(const CourseFilter& f, size_t seed = 0) {
            return f.m_kind == Kind::course ? qHashMulti(seed, int(f.m_kind), f.m_courseId)
                                            : qHashMulti(seed, int(f.m_kind));
        }

    private:
        CourseFilter(Kind kind, QString id) : m_kind(kind), m_courseId(std::move(id)) {}
        Kind m_kind;
        QString m_courseId;
    };

    // A course as the filter menu and the destination sheet offer it.
    using CourseOption = UploadDestinationSheet::Course;

    // One entry of the add menu (a divider when `label` is empty).
    struct AddMenuEntry {
        QString label;
        QString symbol;
        std::function<void()> action;
    };

    // `scope`: the signed-in student's, whose clients every request and every piece of work use.
    explicit DocumentsView(std::shared_ptr<SessionScope> scope, QWidget* parent = nullptr);
    ~DocumentsView() override;

    // ---- state ------------------------------------------------------------------------------
    // One entry per id: a repeated id in an answer keeps its first document only.
    const QList<NetworkKit::DocumentItem>& documents() const { return m_documents; }
    const QList<NetworkKit::CourseSummary>& courses() const { return m_courses; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    CourseFilter courseFilter() const { return m_courseFilter; }
    void setCourseFilter(const CourseFilter& filter);
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<QString> message);
    std::optional<QString> infoMessage() const { return m_infoMessage; }
    void setInfoMessage(std::optional<QString> message);
    bool showPicker() const { return m_showPicker; }
    void setShowPicker(bool show);
    std::optional<QString> uploadingFilename() const { return m_uploadingFilename; }
    std::optional<PendingUpload> pendingUpload() const { return m_pendingUpload; }
    void setPendingUpload(std::optional<PendingUpload> pending);
    bool isDropTargeted() const { return m_isDropTargeted; }
    const QSet<QString>& slowDocIds() const { return m_slowDocIds; }
    // Progress text of a running syllabus import; while set, the course-creation progress fills
    // the screen and the add menu is disabled.
    std::optional<QString> syllabusStatus() const { return m_syllabusStatus; }
    void setSyllabusStatus(std::optional<QString> status);
    // The syllabus import's presentations: the camera cover, the PDF picker, the photo sheet.
    bool showSyllabusScanner() const { return m_showSyllabusScanner; }
    void setShowSyllabusScanner(bool show);
    bool showSyllabusPicker() const { return m_showSyllabusPicker; }
    void setShowSyllabusPicker(bool show);
    bool showSyllabusImagePicker() const { return m_showSyllabusImagePicker; }
    void setShowSyllabusImagePicker(bool show);

    // ---- operations ---------------------------------------------------------------------------
    // Reloads courses and documents; never throws (a failure lands in errorMessage).
    QCoro::Task<> loadLibrary();
    // The section's screen is made afresh each time the student comes back to it: it starts from
    // the signed-in student's last library answer of this run (kept in memory under their id), so
    // a reload that fails then shows its error above the documents, never an empty library. A
    // deletion takes its documents out of the kept answer too: they never come back from it.
    using UserIdSource = std::function<std::optional<QString>()>;
    static void setUserIdSourceForTesting(UserIdSource source);
    QList<CourseOption> courseOptions() const { return courseOptions(m_courses); }
    // One option per distinct non-empty course id (the first wins), labelled by its name or its
    // id, sorted by label in the user's locale (case ignored, numbers by value).
    static QList<CourseOption> courseOptions(const QList<NetworkKit::CourseSummary>& courses);
    // The accepted upload types: PDF, plain text, RTF, then the wider text family, Word and
    // PowerPoint as far as the MIME database knows them. A type is accepted when it is one of them
    // or inherits one (so any text/plain descendant, such as Markdown or CSV, is text).
    static QList<QMimeType> supportedUploadTypes();
    static bool isSupportedUploadType(const QMimeType& type);
    // Takes the first dropped URL whose extension names a supported type as the pending upload.
    bool handleDrop(const QList<QUrl>& urls);
    // The MIME type sent with an upload: the extension's type, else "application/octet-stream".
    static QString contentType(const QUrl& fileURL);

    // Starts the upload of a picked or dropped file (none for "No course"); the returned task may
    // be dropped, the upload then runs on by itself.
    QCoro::Task<> uploadDocument(QUrl fileURL, std::optional<QString> courseId);

    // ---- syllabus import --------------------------------------------------------------------------
    // Turns a picked syllabus PDF into a course. The returned task may be dropped; the import then
    // runs on by itself.
    QCoro::Task<> importSyllabusPDF(QUrl fileURL);
    // Sends text read from a scan (fromPhotos false) or photos as a new course's syllabus.
    QCoro::Task<> createCourseFromRecognizedText(QString text, int pageCount, bool fromPhotos);
    void handleScanOutcome(DocumentScannerSheet::Outcome outcome);
    void handlePhotoOutcome(SyllabusImagePickerSheet::Outcome outcome);
    void handleSyllabusResult(const NetworkKit::SyllabusProcessResult& result);
    // Reloads every few seconds (36 times at most) until a course not in `knownCourseIds` shows
    // up, and says which; `label` names the syllabus in the still-processing texts.
    QCoro::Task<> waitForNewCourse(QSet<QString> knownCourseIds, QString label);
    // "photo", "3 photos", "1-page scan".
    static QString syllabusSourceLabel(int count, bool fromPhotos);
    static QString syllabusFailureMessage(std::exception_ptr error);
    // Server errors from 500 up and transport failures: the course may still be built.
    static bool isServerOrNetworkFailure(std::exception_ptr error);
    // Least embedded or recognised text that counts as a syllabus (user-perceived characters).
    static constexpr int minimumSyllabusCharacters = 50;

    // ---- the list ---------------------------------------------------------------------------------
    bool isSearching() const;
    QList<NetworkKit::DocumentItem> filteredDocuments() const;
    static bool documentMatches(const NetworkKit::DocumentItem& document, const QString& trimmedQuery,
                                const CourseFilter& filter, const QList<NetworkKit::CourseSummary>& courses);
    static QString documentSymbolName(const NetworkKit::DocumentItem& document);
    static QString rowAccessibilityLabel(const NetworkKit::DocumentItem& document, bool slow);
    static QString rowAccessibilityHint(const NetworkKit::DocumentItem& document);
    QString sectionHeader() const;
    static QString sectionHeader(qsizetype total, qsizetype filtered, bool searching,
                                 const CourseFilter& filter);
    // Whether "No course" belongs in the filter menu: some document has no course.
    bool hasUnassignedDocuments() const;

    // Removes the documents at `offsets` of filteredDocuments() at once, then deletes them on the
    // backend one by one (stopping at the first failure, which reloads the library).
    void deleteDocuments(QList<int> offsets);
    // The same for one document, found by id in `documents` (nothing when it is gone).
    void deleteDocument(const NetworkKit::DocumentItem& document);
    // The Delete key's step: "Delete “title”?" with Cancel as the default; one box at a time.
    void confirmDeletion(const NetworkKit::DocumentItem& document);
    QPointer<QMessageBox> deleteConfirmation() const { return m_deleteConfirmation; }

    // ---- the frame ------------------------------------------------------------------------------
    // The add menu's entries, in order. Further ways of adding material go in here. The scan
    // entry is there only where a camera is (asked each time; `askCamera` false leaves it out).
    QList<AddMenuEntry> addMenuEntries(bool askCamera = true);
    QToolButton* filterButton() const { return m_filterButton; }
    QToolButton* rewardsButton() const { return m_rewardsButton; }
    QToolButton* addButton() const { return m_addButton; }
    QMenu* filterMenu() const { return m_filterMenu; }
    QMenu* addMenu() const { return m_addMenu; }
    DesignKit::RefreshControl* refreshControl() const { return m_refresh; }
    DesignKit::SearchField* searchField() const { return m_search; }
    // The rows built so far, in list order. A long list builds its rows a page at a time
    // (`rowPageSize`), the next page when the list is scrolled near its end, so that showing or
    // re-filtering a large library fits in a frame.
    QList<DocumentRow*> rows() const { return m_rows; }
    static constexpr int rowPageSize = 25;
    // The page on screen: "syllabus", "upload", "loading", "failed" (the load failed with no
    // documents on hand), "empty" or "list".
    QString currentPage() const;
    // Every text shown on the current page (for tests and tooling).
    QStringList visibleTexts() const;
    QPointer<UploadDestinationSheet> destinationSheet() const { return m_destinationSheet; }
    QPointer<DocumentPickerSheet> pickerSheet() const { return m_pickerSheet; }
    QPointer<DocumentPickerSheet> syllabusPickerSheet() const { return m_syllabusPickerSheet; }
    QPointer<DocumentScannerSheet> scannerSheet() const { return m_scannerSheet; }
    QPointer<SyllabusImagePickerSheet> imagePickerSheet() const { return m_imagePickerSheet; }
    QPointer<ManualCourseFormView> courseForm() const { return m_courseForm; }

    // Opens "Add a course"; a created course closes it and reloads the library.
    void presentCourseForm();
    // Pushes the notes screen of a ready document on this screen's stack.
    void openDocument(const NetworkKit::DocumentItem& document);

    // Tests: the processing watch's interval (5 s).
    void setProcessingPollInterval(std::chrono::milliseconds interval) { m_pollInterval = interval; }
    // Tests: the pause between the re-checks of the wait for a new course (5 s).
    void setCourseWaitInterval(std::chrono::milliseconds interval) { m_courseWaitInterval = interval; }

    // The scene phase: becoming active (a change, never the value found at start) reloads.
    void applicationStateChanged(Qt::ApplicationState state);

Q_SIGNALS:
    void documentActivated(const NetworkKit::DocumentItem& document);
    // Emitted after every render (tests wait on it).
    void rendered();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class DropHighlight;

    void buildFrame();
    void render();
    void renderToolbar();
    void renderList();
    void renderEmpty();
    void renderLoadFailed();
    // Adds the info row and (unless `withError` is false) the error row to `into`.
    void addMessageRows(QVBoxLayout* into, QWidget* parent, bool withError);
    // A newer failure replaces an older notice: the info row goes, the error row shows `text`.
    void reportFailure(const QString& text);
    void appendRows();
    void rebuildFilterMenu();
    void rebuildAddMenu(bool askCamera = true);
    QWidget* makeEmptyLibraryActions();
    void startLoad();
    void setDropTargeted(bool targeted);
    void presentPicker();
    void presentDestination();
    void choose(const PendingUpload& pending, std::optional<QString> courseId);
    void removeLocally(const QList<NetworkKit::DocumentItem>& doomed);

    // What a search looks at in a document: its title (or fallback) and its type label, composed.
    struct SearchKey {
        QString name;
        std::optional<QString> label;
        static SearchKey of(const NetworkKit::DocumentItem& document);
    };
    class Matcher;
    // Every document's key, in the order of m_documents, made on the first search after the
    // documents changed (setDocuments and removeLocally drop them), not once per keystroke.
    const QList<SearchKey>& searchKeys() const;
    void setDocuments(QList<NetworkKit::DocumentItem> documents);

    // Upload bookkeeping: which upload the progress view belongs to.
    quint64 beginUpload(const QString& filename);
    void endUpload(quint64 token);
    void markSlow(const QString& documentId);

    static QCoro::Task<> runUpload(QPointer<DocumentsView> view, std::shared_ptr<SessionScope> scope,
                                   QUrl fileURL, std::optional<QString> courseId,
                                   std::chrono::milliseconds interval);
    // Follows the upload's processing until it is ready or failed, the screen goes or the
    // student's session ends (`ended`).
    static QCoro::Task<> pollProcessing(QPointer<DocumentsView> view, QString documentId, QString filename,
                                        std::chrono::milliseconds interval, std::stop_token ended);
    void presentSyllabusPicker();
    void presentScanner();
    void presentImagePicker();
    void addSyllabus();
    QSet<QString> knownCourseIds() const;
    static QCoro::Task<> runSyllabusPDF(QPointer<DocumentsView> view, std::shared_ptr<SessionScope> scope,
                                        QUrl fileURL);
    static QCoro::Task<> runRecognizedText(QPointer<DocumentsView> view, std::shared_ptr<SessionScope> scope,
                                           QString text, int pageCount, bool fromPhotos);
    static QCoro::Task<> runCourseWait(QPointer<DocumentsView> view, QSet<QString> knownCourseIds,
                                       QString label);
    // What a failed backend step of an import leads to: a text, or the wait.
    static QCoro::Task<> handleSyllabusFailure(QPointer<DocumentsView> view, std::exception_ptr error,
                                               QSet<QString> knownCourseIds, QString label);
    static QCoro::Task<> deleteOnServer(QPointer<DocumentsView> view, std::shared_ptr<SessionScope> scope,
                                        QList<NetworkKit::DocumentItem> documents);
    // A course made by hand: the library reloads and says which course it is.
    static QCoro::Task<> runCourseCreated(QPointer<DocumentsView> view, QString courseId);
    // The check every picked file gets before it may be uploaded: its type, and that it holds
    // something. Gives the reason when it may not.
    static std::optional<QString> refusalForPickedFile(const QUrl& url);
    void takePickedFile(const QUrl& url);

    const std::shared_ptr<SessionScope> m_scope;
    // State.
    QList<NetworkKit::DocumentItem> m_documents;
    mutable std::optional<QList<SearchKey>> m_searchKeys;
    QString m_searchText;
    QList<NetworkKit::CourseSummary> m_courses;
    CourseFilter m_courseFilter = CourseFilter::all();
    bool m_isLoading = false;
    // The library answer the documents above were decoded from, and whose it was: an unchanged
    // answer (a poll while a file is processed) is neither decoded nor drawn again. Cleared when
    // the documents change here.
    std::optional<std::pair<std::optional<QString>, QByteArray>> m_shownAnswer;
    // The last load's failure, until a load succeeds.
    std::optional<QString> m_loadFailure;
    std::optional<QString> m_errorMessage;
    // The error row's message is a failed library load, which its Retry repeats.
    bool m_errorRetriesLoad = false;
    std::optional<QString> m_infoMessage;
    bool m_showPicker = false;
    std::optional<QString> m_uploadingFilename;
    quint64 m_uploadToken = 0;
    quint64 m_lastUploadToken = 0;
    std::optional<PendingUpload> m_pendingUpload;
    bool m_isDropTargeted = false;
    QSet<QString> m_slowDocIds;
    std::optional<QString> m_syllabusStatus;
    bool m_showSyllabusScanner = false;
    bool m_showSyllabusPicker = false;
    bool m_showSyllabusImagePicker = false;

    Qt::ApplicationState m_applicationState;
    std::chrono::milliseconds m_pollInterval{5000};
    std::chrono::milliseconds m_courseWaitInterval{5000};

    // Widgets.
    QStackedWidget* m_pages = nullptr;
    QWidget* m_progressPage = nullptr;
    QLabel* m_progressTitle = nullptr;
    QLabel* m_progressDetail = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_emptyPage = nullptr;
    QWidget* m_emptyRows = nullptr;
    QWidget* m_loadFailedPage = nullptr;
    QWidget* m_loadFailedRows = nullptr;
    QWidget* m_listPage = nullptr;
    DesignKit::SearchField* m_search = nullptr;
    QScrollArea* m_listScroll = nullptr;
    QWidget* m_listBody = nullptr;
    void syncRows(int count);
    // Up or Down on a row: the focus goes to the row above or below it, building the next page of
    // rows when it is the last one built, and the list scrolls to show it.
    void focusRowBeside(DocumentRow* row, int step);
    QList<DocumentRow*> m_rows;              // in list order; kept by id across renders
    DesignKit::KeyedRows m_keyedRows;
    QPointer<DesignKit::RowsCard> m_rowsCard; // kept while the list has rows
    QList<NetworkKit::DocumentItem> m_listedDocuments; // filteredDocuments() as the rows show it
    int m_rowLimit = rowPageSize;
    QPointer<QToolButton> m_filterButton;
    QPointer<QToolButton> m_rewardsButton;
    QPointer<QToolButton> m_addButton;
    QPointer<QMenu> m_filterMenu;
    QPointer<QMenu> m_addMenu;
    DesignKit::RefreshControl* m_refresh = nullptr;
    DropHighlight* m_dropHighlight = nullptr;
    QPointer<UploadDestinationSheet> m_destinationSheet;
    std::optional<PendingUpload> m_presentedFor;
    QPointer<DocumentPickerSheet> m_pickerSheet;
    QPointer<DocumentPickerSheet> m_syllabusPickerSheet;
    QPointer<DocumentScannerSheet> m_scannerSheet;
    QPointer<SyllabusImagePickerSheet> m_imagePickerSheet;
    QPointer<ManualCourseFormView> m_courseForm;
    QPointer<QMessageBox> m_deleteConfirmation;
};
