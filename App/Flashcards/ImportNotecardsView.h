#pragma once
// "Load notecards": brings a deck made elsewhere into the student's cards. The student pastes the
// text export of a deck or picks a small .txt, .csv or .tsv file; the backend splits it into cards
// and answers with a preview (cards found, a sample, rows it couldn't read, what it cleaned up,
// cards it flagged, whether the deck fits the student's storage). The student may change the
// separator between term and definition (the preview is made again), pick a course, let flagged
// cards come along, and add the deck. The screen never splits the text itself.
//
// Pushed by the setup form; going back is the stack's own Back. A successful add reports the count
// through `onImported` and pops the screen. Each flow (preview, re-preview, add) runs to its end,
// also after the screen has gone, so an add that finishes late still reports its count. One flow
// runs at a time.
#include "NetworkKit/CourseSummary.h"
#include "NetworkKit/FlashcardImportAPI.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class SessionScope;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QShortcut;
class QVBoxLayout;
class ActivitySpinner;
class PreviewCardRow;
namespace DesignKit {
class InlineErrorView;
class SegmentedControl;
} // namespace DesignKit

class ImportNotecardsView : public QWidget {
    Q_OBJECT

public:
    using OnImported = std::function<void(qint64 imported)>;

    ImportNotecardsView(std::shared_ptr<SessionScope> scope, QList<NetworkKit::CourseSummary> courses,
                        std::optional<QString> initialCourseId, OnImported onImported,
                        QWidget* parent = nullptr);
    ~ImportNotecardsView() override;

    // Texts of the preview, for any count (plain decimal digits, "s" unless the count is 1).
    static QString sampleHeader(qint64 sampleCount); // "First 3 cards"
    static QString flaggedHeader(qint64 flagged);    // "1 card flagged"
    static QString skippedHeader(qint64 skipped);    // "Rows we couldn't read (2)"
    static QString addTitle(qint64 count);           // "Add 7 cards"
    static QString truncatedFooter(qint64 total);    // "Only the first 10 cards will be imported — …"
    static QString skippedLine(const NetworkKit::ImportSkippedRow& row); // "Line 3 — No separator…"

    // Inputs.
    const QList<NetworkKit::CourseSummary>& courses() const { return m_courses; }
    std::optional<QString> initialCourseId() const { return m_initialCourseId; }

    // State.
    QString pastedText() const { return m_pastedText; }
    void setPastedText(const QString& text);
    std::optional<NetworkKit::ImportHandle> handle() const { return m_handle; }
    const std::optional<NetworkKit::ImportPreview>& preview() const { return m_preview; }
    std::optional<QString> selectedCourseId() const { return m_selectedCourseId; }
    void setSelectedCourseId(std::optional<QString> id);
    std::optional<NetworkKit::FieldDelimiter> fieldDelimiter() const { return m_fieldDelimiter; }
    bool includeFlagged() const { return m_includeFlagged; }
    void setIncludeFlagged(bool include);
    bool isBusy() const { return m_isBusy; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool showFilePicker() const { return m_showFilePicker; }

    // What the separator picker shows: the student's choice, else the separator the backend used.
    std::optional<NetworkKit::FieldDelimiter> separatorSelection() const;
    // The number of cards the add button adds (flagged ones only when they come along).
    qint64 importCount() const;

    // Flows. Each starts only while no other runs; the ones needing a handle do nothing without one.
    QCoro::Task<> previewPastedText();
    QCoro::Task<> previewFile(QUrl url);
    QCoro::Task<> repreview(NetworkKit::FieldDelimiter fieldDelimiter);
    QCoro::Task<> commitImport();
    // The separator picker's action: remembers the choice, then previews again with it.
    void chooseSeparator(NetworkKit::FieldDelimiter fieldDelimiter);
    // Back to the source phase for another deck; the text, course and flagged choice stay.
    void startOver();
    // Opens the file picker (plain, comma- and tab-separated text).
    void chooseFile();

    // Parts, for tests and tooling. Preview parts are null in the source phase.
    QPlainTextEdit* editor() const { return m_editor; }
    QLabel* placeholderLabel() const { return m_placeholder; }
    QPushButton* previewButton() const { return m_previewButton; }
    QPushButton* chooseFileButton() const { return m_chooseFileButton; }
    QWidget* sourceSections() const { return m_sourceSections; }
    QWidget* previewSections() const { return m_previewSections; }
    QLabel* cardsFoundLabel() const { return m_cardsFound; }
    DesignKit::SegmentedControl* separatorPicker() const { return m_separatorPicker; }
    QComboBox* coursePicker() const { return m_coursePicker; }
    QCheckBox* flaggedSwitch() const { return m_flaggedSwitch; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* startOverButton() const { return m_startOverButton; }
    QList<PreviewCardRow*> cardRows() const;
    // Header, body and footer texts of the preview's sections, in order (for tests).
    QStringList previewTexts() const;
    DesignKit::InlineErrorView* errorView() const { return m_errorView; }
    DesignKit::InlineErrorView* storageErrorView() const { return m_storageView; }

Q_SIGNALS:
    void stateChanged();
    // A flow has finished (successfully or not), for tests and tooling.
    void flowFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool beginBusy();
    void endBusy(std::exception_ptr failure);
    void setPreview(std::optional<NetworkKit::ImportPreview> preview);
    void setErrorMessage(std::optional<QString> message);
    void build();
    void buildPreview();
    void render();
    void applyColours();
    QWidget* section(QWidget* parent, const QString& header, QWidget* body, const QString& footer,
                     QWidget* headerWidget = nullptr);

    // Inputs.
    std::shared_ptr<SessionScope> m_scope;
    QList<NetworkKit::CourseSummary> m_courses;
    std::optional<QString> m_initialCourseId;
    OnImported m_onImported;

    // State.
    QString m_pastedText;
    std::optional<NetworkKit::ImportHandle> m_handle;
    std::optional<NetworkKit::ImportPreview> m_preview;
    std::optional<QString> m_selectedCourseId;
    std::optional<NetworkKit::FieldDelimiter> m_fieldDelimiter;
    bool m_includeFlagged = false;
    bool m_isBusy = false;
    std::optional<QString> m_errorMessage;
    bool m_showFilePicker = false;
    bool m_rendering = false;
    // The preview was made again while the focus was in it: the new separator picker takes it.
    bool m_focusSeparatorAfterRender = false;

    QVBoxLayout* m_column = nullptr;
    QWidget* m_sourceSections = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QLabel* m_placeholder = nullptr;
    QPushButton* m_previewButton = nullptr;
    ActivitySpinner* m_previewSpinner = nullptr;
    QPushButton* m_chooseFileButton = nullptr;
    QPointer<QWidget> m_previewSections;
    QLabel* m_cardsFound = nullptr;
    DesignKit::SegmentedControl* m_separatorPicker = nullptr;
    QComboBox* m_coursePicker = nullptr;
    QCheckBox* m_flaggedSwitch = nullptr;
    QLabel* m_flaggedSymbol = nullptr;
    QPushButton* m_addButton = nullptr;
    ActivitySpinner* m_addSpinner = nullptr;
    QPushButton* m_startOverButton = nullptr;
    DesignKit::InlineErrorView* m_storageView = nullptr;
    QWidget* m_errorHolder = nullptr;
    DesignKit::InlineErrorView* m_errorView = nullptr;
    QList<QShortcut*> m_sourceShortcuts;
    QList<QShortcut*> m_previewShortcuts;
};
