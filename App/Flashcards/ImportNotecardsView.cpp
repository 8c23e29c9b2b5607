/*
 * Imports a flashcard deck from pasted text or a picked file in two phases: the source form, then
 * a preview of how the backend split the deck, where the student adjusts the separator, course and
 * flagged cards before adding. The setters change a field and call render(), which copies that
 * state onto the widgets. build() creates the source form once; buildPreview() throws away and
 * rebuilds the preview widgets each time setPreview() replaces the preview. Each network flow is a
 * coroutine that opens with beginBusy() and ends with endBusy(), and after each await it returns
 * at once if the view was destroyed.
 */
#include "App/Flashcards/ImportNotecardsView.h"

#include "App/Core/DocumentPickerSheet.h"
#include "App/Core/Log.h"
#include "App/Core/SessionScope.h"
#include "App/Flashcards/FlashcardSetupView.h"
#include "App/Flashcards/PreviewCardRow.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Card.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/Color.h"
#include "DesignKit/FormControls.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/SegmentedControl.h"
#include "DesignKit/SingleActivation.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

using DesignKit::LabelWrap;
using DesignKit::plainLabel;

using namespace DesignKit;
using NetworkKit::CourseSummary;
using NetworkKit::FieldDelimiter;
using NetworkKit::FlashcardImportAPI;
using NetworkKit::ImportHandle;
using NetworkKit::ImportPreview;

namespace {

// Dynamic property that marks a label for the secondary text colour. applyColours() looks for it,
// so labels created later are only coloured when applyColours() runs again, which buildPreview()
// does.
const char* const kSecondary = "kvSecondaryText";

// Wrapping label with the kSecondary mark, so applyColours() paints it in the secondary
// foreground.
QLabel* secondaryLabel(const QString& text, const QFont& font, QWidget* parent) {
    QLabel* l = plainLabel(text, font, parent, LabelWrap::yes);
    l->setProperty(kSecondary, true);
    return l;
}

// Adds an "s" for every count but one: 1 gives "1 card", 0 gives "0 cards", 3 gives "3 cards".
QString plural(qint64 count, const QString& noun) {
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

// The system fixed-width font at the point size of the font given, so tab-separated columns line
// up while the size matches the text around them.
QFont monospaced(const QFont& like) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(like.pointSizeF());
    return f;
}

// A full-width button whose label can give way to a spinner and a busy text.
QPushButton* busyButton(QPushButton* button, ActivitySpinner** spinner, const QColor& colour) {
    // The layout is set on the button itself, so the spinner sits inside the button, 14 px from
    // each side. It stays hidden until render() shows it while a flow runs.
    auto* inner = new QHBoxLayout(button);
    inner->setContentsMargins(14, 0, 14, 0);
    *spinner = new ActivitySpinner(button, 18);
    (*spinner)->setColor(colour);
    (*spinner)->hide();
    inner->addWidget(*spinner);
    // The stretch after the spinner holds it at the leading edge.
    inner->addStretch(1);
    return button;
}

} // namespace

// ---- texts ----------------------------------------------------------------------------------------

QString ImportNotecardsView::sampleHeader(qint64 sampleCount) {
    // Sample section header: a sample of 5 gives "First 5 cards".
    return QStringLiteral("First ") + plural(sampleCount, QStringLiteral("card"));
}

QString ImportNotecardsView::flaggedHeader(qint64 flagged) {
    // A count of 2 gives "2 cards flagged".
    return plural(flagged, QStringLiteral("card")) + QStringLiteral(" flagged");
}

QString ImportNotecardsView::skippedHeader(qint64 skipped) {
    // This count is not pluralised: 3 gives "Rows we couldn't read (3)".
    return QStringLiteral("Rows we couldn't read (") + QString::number(skipped) + u')';
}

QString ImportNotecardsView::addTitle(qint64 count) {
    // Add button title from importCount(): 12 gives "Add 12 cards". render() shows "Adding…" in
    // its place while busy.
    return QStringLiteral("Add ") + plural(count, QStringLiteral("card"));
}

QString ImportNotecardsView::truncatedFooter(qint64 total) {
    // buildPreview() passes the preview's totalCards and shows this only when the preview is
    // marked truncated.
    return QStringLiteral("Only the first ") + QString::number(total) +
           QStringLiteral(" cards will be imported — the deck is longer than one import allows.");
}

QString ImportNotecardsView::skippedLine(const NetworkKit::ImportSkippedRow& row) {
    return QStringLiteral("Line ") + QString::number(row.lineNumber) + QStringLiteral(" — ") + row.reason;
}

// ---- state ----------------------------------------------------------------------------------------

ImportNotecardsView::ImportNotecardsView(std::shared_ptr<SessionScope> scope, QList<CourseSummary> courses,
                                         std::optional<QString> initialCourseId, OnImported onImported,
                                         QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)), m_courses(std::move(courses)),
      m_initialCourseId(std::move(initialCourseId)), m_onImported(std::move(onImported)) {
    setObjectName(QStringLiteral("importNotecards"));
    setWindowTitle(tr("Load notecards"));
    // build() has to run before render(), because render() uses the editor, placeholder and
    // buttons without null checks.
    build();
    render();
}

ImportNotecardsView::~ImportNotecardsView() = default;

void ImportNotecardsView::setPastedText(const QString& text) {
    // Setting the same text twice does nothing, which also ends the round trip editor →
    // textChanged → setPastedText.
    if (text == m_pastedText)
        return;
    m_pastedText = text;
    // Typed text already matches the editor, so only calls from code rewrite it. m_rendering stops
    // the editor's textChanged handler from calling back in during that rewrite.
    if (m_editor->toPlainText() != text) {
        m_rendering = true;
        m_editor->setPlainText(text);
        m_rendering = false;
    }
    // The text decides whether the placeholder shows and whether "Preview cards" is enabled.
    render();
}

void ImportNotecardsView::setSelectedCourseId(std::optional<QString> id) {
    // nullopt means "No course". render() maps it to index 0 of the course picker.
    m_selectedCourseId = std::move(id);
    render();
}

void ImportNotecardsView::setIncludeFlagged(bool include) {
    // Changes importCount(), so render() updates the add button title and whether it is enabled.
    m_includeFlagged = include;
    render();
}

std::optional<FieldDelimiter> ImportNotecardsView::separatorSelection() const {
    // The student's explicit choice comes first, then the delimiter the backend reported with the
    // preview. With neither, the result is nullopt and render() selects no segment (index -1).
    if (m_fieldDelimiter)
        return m_fieldDelimiter;
    if (m_preview)
        return m_preview->fieldDelimiter;
    return std::nullopt;
}

qint64 ImportNotecardsView::importCount() const {
    // Zero without a preview. With one, the preview works out the count, taking the flagged choice
    // into account.
    return m_preview ? m_preview->importCount(m_includeFlagged) : 0;
}

void ImportNotecardsView::setErrorMessage(std::optional<QString> message) {
    // A message equal to the current one returns early, so the error view is not rebuilt. Any
    // other value deletes the old view, and only a real message creates a new one. render() hides
    // the empty holder.
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    delete m_errorView;
    m_errorView = nullptr;
    if (m_errorMessage) {
        m_errorView = new InlineErrorView(*m_errorMessage, {}, m_errorHolder);
        m_errorView->setObjectName(QStringLiteral("importError"));
        m_errorHolder->layout()->addWidget(m_errorView);
    }
}

void ImportNotecardsView::setPreview(std::optional<ImportPreview> preview) {
    // Every replacement rebuilds the preview widgets, and nullopt only clears them. This does not
    // call render(); endBusy() and startOver() do it afterwards.
    m_preview = std::move(preview);
    buildPreview();
}

// ---- flows ----------------------------------------------------------------------------------------

bool ImportNotecardsView::beginBusy() {
    // One flow at a time: a second click that arrives before the controls are disabled must not
    // send a second request (two adds would report twice and pop twice).
    if (m_isBusy)
        return false;
    // Clearing the old error and rendering now disables the controls and shows the spinners before
    // the first request goes out.
    m_isBusy = true;
    setErrorMessage(std::nullopt);
    render();
    return true;
}

void ImportNotecardsView::endBusy(std::exception_ptr failure) {
    // A failure is shown as the inline error. flowFinished is emitted after each flow, whether it
    // succeeded or failed, as long as the view still exists.
    if (failure)
        setErrorMessage(Logger::describeError(failure).description);
    m_isBusy = false;
    render();
    Q_EMIT flowFinished();
}

// Two requests: initiatePaste returns a handle, then preview reads the split for that handle.
QCoro::Task<> ImportNotecardsView::previewPastedText() {
    if (!beginBusy())
        co_return;
    // The QPointer becomes null if the view is destroyed during an await. Each check after an
    // await returns without touching members, and endBusy() is then skipped.
    QPointer<ImportNotecardsView> self(this);
    std::exception_ptr failure;
    try {
        const QString text = m_pastedText; // sent as typed, surrounding whitespace included
        const FlashcardImportAPI initiate(m_scope->makeClient());
        const ImportHandle handle = co_await initiate.initiatePaste(text);
        if (!self)
            co_return;
        // The handle is stored as soon as it arrives, so it stays set even if the preview request
        // that follows throws.
        m_handle = handle;
        const FlashcardImportAPI previewer(m_scope->makeClient());
        ImportPreview answer = co_await previewer.preview(handle);
        if (!self)
            co_return;
        setPreview(std::move(answer));
    } catch (...) {
        // Any exception from either request is kept and handed to endBusy(), which shows it
        // inline.
        failure = std::current_exception();
    }
    if (self)
        endBusy(failure);
}

// The URL is taken by value, so the coroutine frame holds its own copy across the awaits.
QCoro::Task<> ImportNotecardsView::previewFile(QUrl url) {
    if (!beginBusy())
        co_return;
    QPointer<ImportNotecardsView> self(this);
    std::exception_ptr failure;
    try {
        if (!url.isLocalFile())
            throw FlashcardImportAPI::ImportError::unreadableFile();
        const QString path = url.toLocalFile();
        const FlashcardImportAPI initiate(m_scope->makeClient());
        const ImportHandle handle = co_await initiate.initiateUploadFile(path);
        if (!self)
            co_return;
        m_handle = handle;
        const FlashcardImportAPI previewer(m_scope->makeClient());
        ImportPreview answer = co_await previewer.preview(handle);
        if (!self)
            co_return;
        setPreview(std::move(answer));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        endBusy(failure);
}

QCoro::Task<> ImportNotecardsView::repreview(FieldDelimiter fieldDelimiter) {
    // Without a handle there is nothing to preview again, so it returns before going busy. The
    // handle is reused, and only the separator changes.
    if (!m_handle || !beginBusy())
        co_return;
    QPointer<ImportNotecardsView> self(this);
    std::exception_ptr failure;
    try {
        const ImportHandle handle = *m_handle;
        const std::optional<FieldDelimiter> separator = fieldDelimiter;
        const FlashcardImportAPI api(m_scope->makeClient());
        ImportPreview answer = co_await api.preview(handle, separator);
        if (!self)
            co_return;
        setPreview(std::move(answer));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        endBusy(failure);
}

QCoro::Task<> ImportNotecardsView::commitImport() {
    if (!m_handle || !beginBusy())
        co_return;
    QPointer<ImportNotecardsView> self(this);
    // What the add reports to survives the screen: a late answer still reaches the owner.
    const OnImported onImported = m_onImported;
    std::exception_ptr failure;
    try {
        const ImportHandle handle = *m_handle;
        // The selections are read before the await; changes made while the request runs do not
        // affect this add.
        const std::optional<QString> courseId = m_selectedCourseId;
        // The explicit choice only, not separatorSelection(): if the student never picked a
        // separator, nullopt is sent.
        const std::optional<FieldDelimiter> separator = m_fieldDelimiter;
        const bool includeFlagged = m_includeFlagged;
        const FlashcardImportAPI api(m_scope->makeClient());
        const NetworkKit::ImportResult result =
            co_await api.commit(handle, courseId, separator, std::nullopt, includeFlagged);
        // The deck is in: forget its handle first, so nothing can add it a second time while
        // the screen slides away.
        if (self)
            m_handle.reset();
        // Runs even when the view is gone, with the count the backend reports as imported.
        if (onImported)
            onImported(result.imported);
        // The dismiss needs a live view. endBusy() below then still runs on it.
        if (self)
            NavigationStack::dismiss(this);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        endBusy(failure);
}

void ImportNotecardsView::chooseSeparator(FieldDelimiter fieldDelimiter) {
    // Stored before render(), so the picker shows the new choice at once while the new preview
    // loads.
    m_fieldDelimiter = fieldDelimiter;
    render();
    // The task is started and not awaited. It runs up to its first await before this returns.
    repreview(fieldDelimiter);
}

void ImportNotecardsView::startOver() {
    // Ignored while a flow runs, so an answer that arrives later cannot bring back a preview that
    // was just cleared.
    if (m_isBusy)
        return;
    // The separator belongs to the deck on screen: the next deck starts from the backend's
    // detection, so the picker and the add match the preview the student checks.
    m_fieldDelimiter.reset();
    m_handle.reset();
    setErrorMessage(std::nullopt);
    setPreview(std::nullopt);
    render();
    // render() has shown the source form again, so the editor can take focus.
    m_editor->setFocus();
}

void ImportNotecardsView::chooseFile() {
    // The flag blocks a second sheet while one is open.
    if (m_isBusy || m_showFilePicker)
        return;
    const QMimeDatabase types;
    QPointer<ImportNotecardsView> self(this);
    auto* picker =
        new DocumentPickerSheet(this,
                                {types.mimeTypeForName(QStringLiteral("text/plain")),
                                 types.mimeTypeForName(QStringLiteral("text/csv")),
                                 types.mimeTypeForName(QStringLiteral("text/tab-separated-values"))},
                                [self](const QUrl& url) {
                                    if (self)
                                        self->previewFile(url);
                                });
    picker->setObjectName(QStringLiteral("notecardFilePicker"));
    // Only the three deck extensions: plain text also admits every type built on it (Markdown,
    // source code), which the import refuses.
    picker->setNameFilters({tr("Notecard decks (*.txt *.csv *.tsv)")});
    // Connected with this as context, so it is dropped if the view is destroyed. It re-enables
    // "Choose a file instead" through render().
    connect(picker, &QDialog::finished, this, [this] {
        m_showFilePicker = false;
        render();
    });
    // Set before render(), so the button is disabled for as long as the sheet is open.
    m_showFilePicker = true;
    render();
    picker->present();
}

// ---- building -------------------------------------------------------------------------------------

QWidget* ImportNotecardsView::section(QWidget* parent, const QString& header, QWidget* body,
                                      const QString& footer, QWidget* headerWidget) {
    // Header widget, card-wrapped body and footer stacked with 6 px spacing. A given headerWidget
    // replaces the text header. An empty header, null body or empty footer leaves that part out,
    // so the empty sample section shows only its header.
    auto* wrap = new QWidget(parent);
    auto* column = new QVBoxLayout(wrap);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (headerWidget) {
        // Reparented into the wrapper, which then owns it.
        headerWidget->setParent(wrap);
        column->addWidget(headerWidget);
    } else if (!header.isEmpty()) {
        QLabel* title =
            secondaryLabel(header, AppFont::textStyle(TextStyle::footnote, QFont::DemiBold), wrap);
        title->setObjectName(QStringLiteral("sectionHeader"));
        title->setContentsMargins(16, 0, 16, 0);
        column->addWidget(title);
    }
    if (body) {
        Card* surface = card(body, 14, 12, false);
        surface->setParent(wrap);
        surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        column->addWidget(surface);
    }
    if (!footer.isEmpty()) {
        QLabel* note = secondaryLabel(footer, AppFont::footnote(), wrap);
        note->setObjectName(QStringLiteral("sectionFooter"));
        note->setContentsMargins(16, 0, 16, 0);
        column->addWidget(note);
    }
    return wrap;
}

void ImportNotecardsView::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The resizable scroll area makes the content column follow the viewport width.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("importScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 20, 20, 24);
    m_column->setSpacing(22);
    scroll->setWidget(content);
    // The scroll area is wrapped to the standard page width before it goes into the outer layout.
    outer->addWidget(pageLayout(scroll, PageWidth::standard));

    // Source phase.
    m_sourceSections = new QWidget(content);
    m_sourceSections->setObjectName(QStringLiteral("sourceSections"));
    // The source and the preview take turns in one place ("Preview cards", "Start over"): neither
    // takes the second click of the double-click that brought it.
    DesignKit::ignoreCarriedClick(m_sourceSections);
    auto* source = new QVBoxLayout(m_sourceSections);
    source->setContentsMargins(0, 0, 0, 0);
    source->setSpacing(22);

    auto* pasteBox = new QWidget;
    auto* pasteLayout = new QVBoxLayout(pasteBox);
    pasteLayout->setContentsMargins(0, 0, 0, 0);
    m_editor = new QPlainTextEdit(pasteBox);
    m_editor->setObjectName(QStringLiteral("deckText"));
    m_editor->setAccessibleName(tr("Paste your deck"));
    m_editor->setFont(monospaced(AppFont::body()));
    m_editor->setMinimumHeight(160);
    // Tab types a tab character instead of moving focus, because the footer asks for a tab between
    // term and definition.
    m_editor->setTabChangesFocus(false);
    // No wrapping, so each card stays on one visual line.
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Only edits made in the editor reach setPastedText. Edits made by setPastedText itself happen
    // while m_rendering is set and are ignored here.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_rendering)
            setPastedText(m_editor->toPlainText());
    });
    pasteLayout->addWidget(m_editor);
    // The example lies over the editor's top-leading corner and lets clicks through.
    m_placeholder =
        new QLabel(QStringLiteral("mitochondria\tpowerhouse of the cell\nribosome\tmakes protein"),
                   m_editor->viewport());
    m_placeholder->setObjectName(QStringLiteral("deckPlaceholder"));
    m_placeholder->setTextFormat(Qt::PlainText);
    m_placeholder->setFont(m_editor->font());
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->setFocusPolicy(Qt::NoFocus);
    // Offset by the document margin, plus 1 px across, so it lines up with where typed text
    // begins.
    const int margin = int(m_editor->document()->documentMargin());
    m_placeholder->move(margin + 1, margin);
    m_placeholder->adjustSize();
    auto* pasteFooter = new QLabel(pasteBox);
    // Our own fixed text with one bold word; nothing from outside goes into it.
    pasteFooter->setTextFormat(Qt::RichText);
    pasteFooter->setText(
        tr("In Quizlet, open your set, choose <b>Export</b>, then copy the text and paste it here. One card "
           "per line, term and definition separated by a tab."));
    pasteFooter->setWordWrap(true);
    pasteFooter->setFont(AppFont::footnote());
    pasteFooter->setProperty(kSecondary, true);
    pasteFooter->setContentsMargins(16, 0, 16, 0);
    // The footer is added to the section's column after section() builds it, so it sits below the
    // card.
    QWidget* pasteSection = section(m_sourceSections, tr("Paste your deck"), pasteBox, QString());
    pasteSection->layout()->addWidget(pasteFooter);
    source->addWidget(pasteSection);

    auto* buttons = new QWidget;
    auto* buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setSpacing(10);
    m_previewButton =
        busyButton(makePrimaryButton(tr("Preview cards"), true, buttons), &m_previewSpinner, Qt::white);
    m_previewButton->setObjectName(QStringLiteral("previewCards"));
    // The task is started and not awaited.
    connect(m_previewButton, &QPushButton::clicked, this, [this] { previewPastedText(); });
    buttonColumn->addWidget(m_previewButton);
    m_chooseFileButton = makeSecondaryButton(tr("Choose a file instead"), true, buttons);
    m_chooseFileButton->setObjectName(QStringLiteral("chooseFile"));
    connect(m_chooseFileButton, &QPushButton::clicked, this, &ImportNotecardsView::chooseFile);
    buttonColumn->addWidget(m_chooseFileButton);
    // Shown with no header; the size limit in the footer comes from the import API.
    source->addWidget(
        section(m_sourceSections, QString(), buttons,
                tr("Accepts .txt, .csv and .tsv, up to ") + FlashcardImportAPI::maxDeckSizeLabel() + u'.'));
    m_column->addWidget(m_sourceSections);

    // The preview phase is built per preview (buildPreview) at this place in the column.

    m_errorHolder = new QWidget(content);
    m_errorHolder->setObjectName(QStringLiteral("errorSection"));
    auto* errorLayout = new QVBoxLayout(m_errorHolder);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_errorHolder);
    // The stretch keeps the sections at the top when they are shorter than the viewport.
    m_column->addStretch(1);

    // Ctrl+Return previews the pasted deck; plain Return belongs to the editor (a new line) and
    // adds the deck only in the preview phase, where its shortcuts are switched on.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter),
          QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        // Active only while the focus is inside this screen.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(false); // a held key acts once
        // keys[0] is the first key combination of the sequence.
        const bool plain = !(keys[0].keyboardModifiers() & Qt::ControlModifier);
        (plain ? m_previewShortcuts : m_sourceShortcuts).append(shortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // Clicking the button keeps its own guards: nothing happens when it is hidden,
            // disabled or missing.
            QPushButton* target = m_preview ? m_addButton : m_previewButton;
            if (target && target->isVisible() && target->isEnabled())
                target->click();
        });
    }
    // The placeholder exists by now, and applyColours() needs it.
    applyColours();
}

void ImportNotecardsView::buildPreview() {
    // The preview made again (another separator) takes the place of the one that had the focus:
    // the screen holds it meanwhile, and the new separator picker takes it once shown (render()).
    m_focusSeparatorAfterRender = false;
    if (m_previewSections) {
        // Set only when focus was actually moved off the old sections and a new preview follows.
        // Clearing the preview (start over) leaves it false.
        m_focusSeparatorAfterRender = DesignKit::handOverFocus(m_previewSections, this) != nullptr && m_preview;
        m_previewSections->hide();
        // Hidden at once but freed later: a click on "Start over" reaches here from that button's
        // own clicked signal.
        m_previewSections->deleteLater();
    }
    // Every pointer into the old sections is cleared, so render() and applyColours() never touch
    // widgets waiting to be deleted. With no preview they stay null.
    m_previewSections = nullptr;
    m_cardsFound = nullptr;
    m_separatorPicker = nullptr;
    m_coursePicker = nullptr;
    m_flaggedSwitch = nullptr;
    m_flaggedSymbol = nullptr;
    m_addButton = nullptr;
    m_addSpinner = nullptr;
    m_startOverButton = nullptr;
    m_storageView = nullptr;
    if (!m_preview)
        return;
    const ImportPreview& preview = *m_preview;
    // The scroll content widget, parent of every section in the column.
    QWidget* content = m_sourceSections->parentWidget();
    auto* sections = new QWidget(content);
    sections->setObjectName(QStringLiteral("previewSections"));
    auto* column = new QVBoxLayout(sections);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    // 1. The split.
    auto* split = new QWidget;
    auto* splitRows = new QVBoxLayout(split);
    splitRows->setContentsMargins(0, 0, 0, 0);
    splitRows->setSpacing(12);
    auto* foundRow = new QHBoxLayout;
    foundRow->addWidget(plainLabel(tr("Cards found"), AppFont::body(), split, LabelWrap::yes));
    foundRow->addStretch(1);
    m_cardsFound = secondaryLabel(QString::number(preview.totalCards), AppFont::body(), split);
    m_cardsFound->setObjectName(QStringLiteral("cardsFound"));
    foundRow->addWidget(m_cardsFound);
    splitRows->addLayout(foundRow);
    auto* separatorRow = new QHBoxLayout;
    separatorRow->setSpacing(12);
    auto* separatorTitle = plainLabel(tr("Separator"), AppFont::body(), split);
    separatorRow->addWidget(separatorTitle);
    m_separatorPicker = new SegmentedControl(split);
    m_separatorPicker->setObjectName(QStringLiteral("separatorPicker"));
    m_separatorPicker->setAccessibleName(tr("Separator"));
    // Segments follow the order of allFieldDelimiters(), so a segment index is a list index. The
    // handler below and render() both rely on this.
    for (FieldDelimiter d : NetworkKit::Delimiters::allFieldDelimiters())
        m_separatorPicker->addSegment(NetworkKit::Delimiters::title(d));
    connect(m_separatorPicker, &SegmentedControl::activated, this, [this](int index) {
        const auto all = NetworkKit::Delimiters::allFieldDelimiters();
        // An index out of range, or the separator already in effect, sends no request.
        if (index >= 0 && index < all.size() && all[index] != separatorSelection())
            chooseSeparator(all[index]);
    });
    separatorRow->addWidget(m_separatorPicker, 1);
    splitRows->addLayout(separatorRow);
    // The course row exists only when there are courses. Otherwise m_coursePicker stays null,
    // render() skips it, and the selected id is left as it is.
    if (!m_courses.isEmpty()) {
        auto* courseRow = new QHBoxLayout;
        courseRow->setSpacing(12);
        auto* courseTitle = plainLabel(tr("Course"), AppFont::body(), split);
        courseRow->addWidget(courseTitle);
        m_coursePicker = new QComboBox(split);
        m_coursePicker->setObjectName(QStringLiteral("importCoursePicker"));
        m_coursePicker->setAccessibleName(tr("Course"));
        m_coursePicker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_coursePicker->setMinimumContentsLength(18);
        m_coursePicker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        DesignKit::useKitStyle(m_coursePicker);
        courseTitle->setBuddy(m_coursePicker);
        // Item 0 has no data. The handler turns its invalid QVariant into nullopt, and render()
        // turns nullopt back into index 0.
        m_coursePicker->addItem(tr("No course"));
        for (const CourseSummary& course : std::as_const(m_courses))
            m_coursePicker->addItem(courseLabel(course), course.courseId);
        // activated fires only on user choices. The m_rendering check is an extra guard against
        // writes made by render().
        connect(m_coursePicker, &QComboBox::activated, this, [this](int index) {
            if (m_rendering || index < 0)
                return;
            const QVariant id = m_coursePicker->itemData(index);
            setSelectedCourseId(id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt);
        });
        courseRow->addWidget(m_coursePicker, 1);
        splitRows->addLayout(courseRow);
    }
    column->addWidget(
        section(sections, tr("Check the split"), split,
                tr("If the terms and definitions look swapped or run together, change the separator.")));

    // 2. The sample.
    auto* sample = new QWidget;
    auto* sampleRows = new QVBoxLayout(sample);
    sampleRows->setContentsMargins(0, 0, 0, 0);
    sampleRows->setSpacing(10);
    for (const NetworkKit::ImportPreviewCard& c : preview.sample)
        sampleRows->addWidget(new PreviewCardRow(c, sample));
    // An empty sample gives a header-only section. The unused sample widget has no parent, so it
    // is deleted here.
    QWidget* sampleSection = section(sections, sampleHeader(preview.sample.size()),
                                     preview.sample.isEmpty() ? nullptr : sample, QString());
    if (preview.sample.isEmpty())
        delete sample;
    column->addWidget(sampleSection);

    // 3. Flagged cards.
    if (preview.flaggedCount >= 1) {
        auto* header = new QWidget;
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(16, 0, 16, 0);
        headerRow->setSpacing(6);
        const QFont headerFont = AppFont::textStyle(TextStyle::footnote, QFont::DemiBold);
        m_flaggedSymbol = new QLabel(header);
        m_flaggedSymbol->setObjectName(QStringLiteral("flaggedSymbol"));
        // The symbol is a square as tall as the header text line. applyColours() draws its pixmap
        // at that size.
        const int side = QFontMetrics(headerFont).height();
        m_flaggedSymbol->setFixedSize(side, side);
        m_flaggedSymbol->setAccessibleName(tr("Flagged"));
        headerRow->addWidget(m_flaggedSymbol);
        QLabel* title = secondaryLabel(flaggedHeader(preview.flaggedCount), headerFont, header);
        title->setObjectName(QStringLiteral("sectionHeader"));
        headerRow->addWidget(title, 1);
        auto* body = new QWidget;
        auto* bodyRow = new QVBoxLayout(body);
        bodyRow->setContentsMargins(0, 0, 0, 0);
        m_flaggedSwitch = new QCheckBox(tr("Import flagged cards anyway"), body);
        m_flaggedSwitch->setObjectName(QStringLiteral("includeFlagged"));
        m_flaggedSwitch->setFont(AppFont::body());
        // setChecked() in render() also fires toggled. The m_rendering check and the equality
        // check keep that from calling the setter again.
        connect(m_flaggedSwitch, &QCheckBox::toggled, this, [this](bool on) {
            if (!m_rendering && on != m_includeFlagged)
                setIncludeFlagged(on);
        });
        bodyRow->addWidget(m_flaggedSwitch);
        column->addWidget(section(
            sections, QString(), body,
            tr("These contain text that looks like an instruction to our AI rather than study material — "
               "common in decks copied from someone else. They're skipped by default; the rest import "
               "either way."),
            header));
    }

    // 4. Rows the backend couldn't read.
    if (!preview.skipped.isEmpty()) {
        auto* rows = new QWidget;
        auto* rowsColumn = new QVBoxLayout(rows);
        rowsColumn->setContentsMargins(0, 0, 0, 0);
        rowsColumn->setSpacing(10);
        for (const NetworkKit::ImportSkippedRow& row : preview.skipped) {
            auto* entry = new QWidget(rows);
            entry->setObjectName(QStringLiteral("skippedRow"));
            auto* entryColumn = new QVBoxLayout(entry);
            entryColumn->setContentsMargins(0, 0, 0, 0);
            entryColumn->setSpacing(4);
            entryColumn->addWidget(plainLabel(skippedLine(row),
                                              AppFont::textStyle(TextStyle::footnote, QFont::DemiBold), entry,
                                              LabelWrap::yes));
            QLabel* text = secondaryLabel(row.preview, monospaced(AppFont::caption()), entry);
            // Limits the raw row text to two lines plus 2 px.
            text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
            entryColumn->addWidget(text);
            rowsColumn->addWidget(entry);
        }
        column->addWidget(section(sections, skippedHeader(preview.skipped.size()), rows, QString()));
    }

    // 5. What the backend cleaned up.
    if (!preview.sanitizedNotes.isEmpty()) {
        auto* notes = new QWidget;
        auto* notesColumn = new QVBoxLayout(notes);
        notesColumn->setContentsMargins(0, 0, 0, 0);
        notesColumn->setSpacing(6);
        for (const QString& note : preview.sanitizedNotes)
            notesColumn->addWidget(secondaryLabel(note, AppFont::footnote(), notes));
        column->addWidget(section(sections, tr("What we cleaned up"), notes, QString()));
    }

    // 6. Storage.
    if (!preview.fitsStorage) {
        // The backend's message, or a default one. render() also disables the add button when
        // fitsStorage is false.
        m_storageView = new InlineErrorView(
            preview.storageMessage.value_or(tr("This deck is too large to add to your cards.")), {},
            sections);
        m_storageView->setObjectName(QStringLiteral("storageMessage"));
        column->addWidget(m_storageView);
    }

    // 7. Add, or start over.
    auto* actions = new QWidget(sections);
    auto* actionColumn = new QVBoxLayout(actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    actionColumn->setSpacing(10);
    // Starts with no text; render() fills it with addTitle() or "Adding…".
    m_addButton = busyButton(makePrimaryButton(QString(), true, actions), &m_addSpinner, Qt::white);
    m_addButton->setObjectName(QStringLiteral("addCards"));
    activateOncePerClick(m_addButton);
    connect(m_addButton, &QPushButton::clicked, this, [this] { commitImport(); });
    actionColumn->addWidget(m_addButton);
    m_startOverButton = new QPushButton(tr("Start over"), actions);
    m_startOverButton->setObjectName(QStringLiteral("startOver"));
    m_startOverButton->setFlat(true);
    m_startOverButton->setCursor(Qt::PointingHandCursor);
    m_startOverButton->setFont(AppFont::body());
    m_startOverButton->setMinimumHeight(36);
    connect(m_startOverButton, &QPushButton::clicked, this, &ImportNotecardsView::startOver);
    actionColumn->addWidget(m_startOverButton);
    if (preview.truncated) {
        QLabel* note = secondaryLabel(truncatedFooter(preview.totalCards), AppFont::footnote(), actions);
        note->setObjectName(QStringLiteral("sectionFooter"));
        note->setContentsMargins(16, 0, 16, 0);
        actionColumn->addWidget(note);
    }
    column->addWidget(actions);

    m_previewSections = sections;
    DesignKit::ignoreCarriedClick(sections);
    // Inserted directly after the source form, so it sits above the error holder.
    m_column->insertWidget(m_column->indexOf(m_sourceSections) + 1, sections);
    // Runs again because the new secondary labels, the flagged symbol and "Start over" did not
    // exist at the last pass.
    applyColours();
}

QList<PreviewCardRow*> ImportNotecardsView::cardRows() const {
    // Searches only the current preview widgets, so rows waiting in deleteLater are not included.
    // Without a preview the list is empty.
    return m_previewSections ? m_previewSections->findChildren<PreviewCardRow*>() : QList<PreviewCardRow*>();
}

QStringList ImportNotecardsView::previewTexts() const {
    QStringList texts;
    if (!m_previewSections)
        return texts;
    // All non-empty label texts under the current preview, in findChildren order.
    for (const QLabel* label : m_previewSections->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

void ImportNotecardsView::applyColours() {
    // Applies to every label marked with kSecondary, including any that are already coloured.
    const QColor secondary = Color::secondaryForeground(palette());
    for (QLabel* l : findChildren<QLabel*>()) {
        if (!l->property(kSecondary).toBool())
            continue;
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, secondary);
        l->setPalette(p);
    }
    // The example in the empty editor, in the tertiary text style.
    QColor tertiary = palette().color(QPalette::Text);
    // The page text colour at 30% opacity.
    tertiary.setAlphaF(0.3);
    QPalette p = m_placeholder->palette();
    // It sits on the editor's base, so its text takes the Text role.
    p.setColor(QPalette::WindowText, tertiary);
    p.setColor(QPalette::Text, tertiary);
    m_placeholder->setPalette(p);
    if (m_flaggedSymbol) {
        // The width comes from the setFixedSize in buildPreview(), so the pixmap matches the
        // header line height.
        const int side = m_flaggedSymbol->width();
        m_flaggedSymbol->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.shield"),
                                                   QSize(side, side), secondary, devicePixelRatioF()));
    }
    if (m_startOverButton) {
        QPalette danger = m_startOverButton->palette();
        // "Start over" uses the danger colour of the current palette.
        danger.setColor(QPalette::ButtonText, Color::danger(this));
        m_startOverButton->setPalette(danger);
    }
}

void ImportNotecardsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A theme change gives new palette colours, so every colour set by hand is set again.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void ImportNotecardsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Applies the initial course on a non-spontaneous show, and only while no course is selected.
    // Once it is applied, later shows leave the choice alone.
    if (!event->spontaneous() && !m_selectedCourseId && m_initialCourseId) {
        m_selectedCourseId = m_initialCourseId;
        render();
    }
}

// ---- the screen -----------------------------------------------------------------------------------

void ImportNotecardsView::render() {
    // Held for the whole pass, so the setCurrentIndex and setChecked calls below do not feed back
    // into the setters.
    m_rendering = true;
    const bool previewing = m_preview.has_value();
    // The Ctrl+Return group works only in the source phase, and plain Return only in the preview
    // phase.
    for (QShortcut* shortcut : std::as_const(m_sourceShortcuts))
        shortcut->setEnabled(!previewing);
    for (QShortcut* shortcut : std::as_const(m_previewShortcuts))
        shortcut->setEnabled(previewing);

    // While a preview is read, the editor and the buttons keep the focus on the screen (Qt would
    // pass it on past the screen, to the sidebar).
    DesignKit::setEnabledKeepingFocus(m_editor, !m_isBusy);
    m_placeholder->setVisible(m_pastedText.isEmpty());
    m_previewButton->setText(m_isBusy ? tr("Reading…") : tr("Preview cards"));
    m_previewSpinner->setVisible(m_isBusy);
    // Blank text such as "  \n" disables the button, though a request sends the text untrimmed.
    DesignKit::setEnabledKeepingFocus(m_previewButton, !m_isBusy && !m_pastedText.trimmed().isEmpty());
    DesignKit::setEnabledKeepingFocus(m_chooseFileButton, !m_isBusy && !m_showFilePicker);

    if (m_preview) {
        const auto all = NetworkKit::Delimiters::allFieldDelimiters();
        const std::optional<FieldDelimiter> separator = separatorSelection();
        // Index -1 clears the picker while no separator is known.
        m_separatorPicker->setCurrentIndex(separator ? int(all.indexOf(*separator)) : -1);
        DesignKit::setEnabledKeepingFocus(m_separatorPicker, !m_isBusy);
        if (m_coursePicker) {
            // 0 selects "No course". An id that matches none of the items leaves -1, so nothing is
            // selected.
            int selected = 0;
            if (m_selectedCourseId) {
                selected = -1;
                for (int i = 1; i < m_coursePicker->count(); ++i)
                    if (m_coursePicker->itemData(i).toString() == *m_selectedCourseId) {
                        selected = i;
                        break;
                    }
            }
            m_coursePicker->setCurrentIndex(selected);
        }
        if (m_flaggedSwitch)
            m_flaggedSwitch->setChecked(m_includeFlagged);
        const qint64 count = importCount();
        m_addButton->setText(m_isBusy ? tr("Adding…") : addTitle(count));
        m_addSpinner->setVisible(m_isBusy);
        // Adding needs all of these: not busy, a handle, a deck that fits storage, and at least
        // one card to import.
        DesignKit::setEnabledKeepingFocus(m_addButton, !m_isBusy && m_handle && m_preview->fitsStorage && count > 0);
        DesignKit::setEnabledKeepingFocus(m_startOverButton, !m_isBusy);
    }
    m_errorHolder->setVisible(m_errorMessage.has_value());

    // The preview takes the place of the source: the focus the source held goes to "Add N cards",
    // so Return adds the deck (or, while that cannot add, stays on the preview).
    if (m_previewSections)
        m_previewSections->setVisible(previewing);
    // The source form hides while previewing, and any focus it held passes to the add button.
    DesignKit::setVisibleKeepingFocus(m_sourceSections, !previewing, previewing ? m_addButton : nullptr);
    // Waits until no flow is running, because the picker is disabled while busy.
    if (m_focusSeparatorAfterRender && m_separatorPicker && !m_isBusy) {
        m_focusSeparatorAfterRender = false;
        // From the keyboard, as the picker's own keys move it, once the window has seen Tab (the
        // kit's focus look shows then).
        const Qt::FocusReason reason = window()->testAttribute(Qt::WA_KeyboardFocusChange) ? Qt::TabFocusReason
                                                                                          : Qt::OtherFocusReason;
        if (QAbstractButton* segment = m_separatorPicker->segmentButton(m_separatorPicker->currentIndex()))
            DesignKit::focusNextStep(segment, this, reason);
    }
    // Cleared before the signal, so listeners that call setters get a normal render.
    m_rendering = false;
    Q_EMIT stateChanged();
}
