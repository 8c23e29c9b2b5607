/*
 * Runs the Library screen. It loads the student's documents and courses, lists them with a search
 * and a course filter, takes uploads from a picker or a drop, follows each upload while the server
 * processes it, deletes documents, and turns a syllabus PDF, scan or photos into a course. Setters
 * change one member of the state and call render, which chooses a page from currentPage. Long work
 * runs in static coroutines that hold the screen through a QPointer, so it carries on after the
 * screen is gone.
 */
#include "App/Library/DocumentsView.h"

#include "App/Core/AccountToolbarItem.h"
#include "App/Core/DocumentPickerSheet.h"
#include "App/Core/FirstOfEachId.h"
#include "App/Core/RefreshActionKey.h"
#include "App/Core/SectionBus.h"
#include "App/Core/SessionScope.h"
#include "App/Library/DocumentDetailView.h"
#include "App/Library/DocumentRow.h"
#include "App/Library/LibraryErrorText.h"
#include "App/Library/ManualCourseFormView.h"
#include "App/Library/TextExtraction.h"
#include "AuthKit/AuthKit.h"
#include "DesignKit/AccessibilityAnnouncement.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Color.h"
#include "DesignKit/Confirmation.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PageColumnLayout.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/RefreshControl.h"
#include "DesignKit/RowsCard.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/SearchField.h"
#include "DesignKit/Shimmer.h"
#include "DesignKit/Skeleton.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Toast.h"
#include "DesignKit/Tokens.h"
#include "NetworkKit/APIError.h"
#include "Platform/Async.h"
#include "Platform/Camera/DocumentCamera.h"

#include <QActionGroup>
#include <QCollator>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using DesignKit::plainLabel;

using namespace DesignKit;
using NetworkKit::CourseSummary;
using NetworkKit::DocumentItem;

namespace {

// Counts of checks while polling a document: from the 13th check on, the row is marked slow, and
// after the 36th check polling stops and the mark stays.
constexpr int kSlowAfterChecks = 12;
constexpr int kMaxChecks = 36;

QString unsupportedDropText() {
    return QObject::tr("That file type isn't supported. Try a PDF, Word, PowerPoint, or text file.");
}

QString emptyFileText(const QString& name) {
    return QObject::tr("“%1” is empty. Pick a file with something in it.").arg(isolated(name));
}

// The MIME type registered for the URL's file-name extension (not the whole name: "README" has no
// type), or an invalid type.
QMimeType typeForExtension(const QUrl& url) {
    // Only the extension decides. With MatchExtension the file's contents are never read, and a
    // name without an extension has no type.
    const QString suffix = QFileInfo(url.fileName()).suffix();
    if (suffix.isEmpty())
        return {};
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + suffix, QMimeDatabase::MatchExtension);
    // The default type, which an unknown extension gives, counts as no type.
    return type.isDefault() ? QMimeType() : type;
}

void setForeground(QWidget* widget, const QColor& color) {
    DesignKit::setTextColour(widget, color);
}

// Empties a layout of rows. The rows may be the ones whose signal led here (a Retry): hidden
// and renamed now, so nothing finds them any more, deleted later. `keep` only leaves the layout.
void discardRows(QLayout* layout, QWidget* keep = nullptr) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Each layout item is freed; every widget except keep is hidden and renamed now and
        // deleted later.
        if (QWidget* w = item->widget(); w && w != keep) {
            w->hide();
            w->setObjectName(QString());
            w->deleteLater();
        }
        delete item;
    }
}

// Labels in menus: "&" is shown as itself, never taken as a shortcut marker.
QString menuText(QString text) {
    // For example, "Bio & Chem" becomes "Bio && Chem", which the menu shows as "Bio & Chem".
    return text.replace(u'&', QStringLiteral("&&"));
}

QToolButton* barButton(const QString& symbol, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon(symbol, Color::brandPrimary(parent)));
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAccessibleName(name);
    button->setToolTip(name);
    // Hides the arrow that a tool button with a menu would draw, for the filter and add buttons.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    return button;
}

// One loading placeholder card: a shimmering circle beside two short bars.
class PlaceholderCard : public QWidget {
public:
    explicit PlaceholderCard(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        auto* circle = new Circle(this);
        shimmer(circle, true);
        row->addWidget(circle, 0, Qt::AlignVCenter);
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        auto* first = new SkeletonRow(1, this);
        first->setMaximumWidth(220);
        auto* second = new SkeletonRow(1, this);
        second->setMaximumWidth(120);
        column->addWidget(first);
        column->addWidget(second);
        row->addLayout(column, 1);
        row->addStretch(0);
        setAccessibleName(tr("Loading"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Radius::md, Radius::md);
        p.fillPath(path, Color::surfaceSecondary(this));
    }

private:
    class Circle : public QWidget {
    public:
        explicit Circle(QWidget* parent) : QWidget(parent) { setFixedSize(32, 32); }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Color::surfaceTertiary(this));
            p.drawEllipse(QRectF(rect()));
        }
    };
};

} // namespace

// The dashed outline shown while files are dragged over the screen.
class DocumentsView::DropHighlight : public QWidget {
public:
    explicit DropHighlight(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Color::brandPrimary(this), 2);
        // Dashes and gaps of 3 pen widths; with the 2-pixel pen this gives 6 on and 6 off.
        pen.setDashPattern({3, 3}); // in pen widths: 6 on, 6 off
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Inset 8 from the edges, stroked inside the outline.
        p.drawRoundedRect(QRectF(rect()).adjusted(9, 9, -9, -9), 11, 11);
    }
};

// ---- construction ---------------------------------------------------------------------------------

namespace {

// A hook for tests. When set, it answers signedInUserId in place of the auth client.
DocumentsView::UserIdSource& userIdSource() {
    static DocumentsView::UserIdSource source;
    return source;
}

std::optional<QString> signedInUserId() {
    if (userIdSource())
        return userIdSource()();
    // A user with an empty id counts as nobody signed in, so nothing is kept or looked up under an
    // empty key.
    if (kv::auth::AuthClient* client = AuthKit::client(); client && client->user() && !client->user()->id.isEmpty())
        return client->user()->id;
    return std::nullopt;
}

// The last library answer of this run, by student.
QHash<QString, NetworkKit::BootstrapResponse>& keptLibraries() {
    // Lives for the whole run and is shared by every screen. Each successful load updates it, and
    // local deletions remove documents from it.
    static QHash<QString, NetworkKit::BootstrapResponse> kept;
    return kept;
}

} // namespace

void DocumentsView::setUserIdSourceForTesting(UserIdSource source) {
    userIdSource() = std::move(source);
}

DocumentsView::DocumentsView(std::shared_ptr<SessionScope> scope, QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)), m_applicationState(QGuiApplication::applicationState()) {
    setObjectName(QStringLiteral("documentsView"));
    setWindowTitle(tr("Library"));
    setAcceptDrops(true);
    buildFrame();
    // A screen made again for the same student shows the kept documents and courses at once,
    // before its own load answers.
    if (const std::optional<QString> user = signedInUserId()) {
        if (const auto it = keptLibraries().constFind(*user); it != keptLibraries().cend()) {
            setDocuments(it->documents);
            m_courses = it->courses;
        }
    }

    connect(qApp, &QGuiApplication::applicationStateChanged, this, &DocumentsView::applicationStateChanged);
    // Rows emit documentActivated through syncRows, and openDocument pushes the detail view.
    connect(this, &DocumentsView::documentActivated, this, &DocumentsView::openDocument);
    RefreshActionKey::publish(this, [this] { startLoad(); });
    // Rendered before any load. With kept documents the list shows; otherwise the empty page shows
    // until showEvent starts the load and the loading page replaces it.
    render();
}

DocumentsView::~DocumentsView() {
    // Sheets live on the window, not on the screen: close them with it.
    if (m_destinationSheet) {
        // Disconnected first, so the sheet's dismissed and finished handlers no longer call into a
        // screen that is being destroyed.
        m_destinationSheet->disconnect(this);
        m_destinationSheet->dismiss();
    }
    if (m_pickerSheet) {
        m_pickerSheet->disconnect(this);
        m_pickerSheet->close();
    }
    if (m_syllabusPickerSheet) {
        m_syllabusPickerSheet->disconnect(this);
        m_syllabusPickerSheet->close();
    }
    if (m_scannerSheet) {
        m_scannerSheet->disconnect(this);
        m_scannerSheet->dismiss();
    }
    if (m_imagePickerSheet) {
        m_imagePickerSheet->disconnect(this);
        // Photos being read finish on their own; the outcome then has no screen to go to.
        if (!m_imagePickerSheet->isRecognizing())
            m_imagePickerSheet->dismiss();
    }
    if (m_courseForm)
        m_courseForm->dismiss();
}

void DocumentsView::buildFrame() {
    m_pages = new QStackedWidget;

    // Upload and course-creation progress.
    m_progressPage = new QWidget(m_pages);
    m_progressPage->setObjectName(QStringLiteral("progressPage"));
    {
        auto* column = new QVBoxLayout(m_progressPage);
        column->setSpacing(12);
        column->addStretch(1);
        auto* spinner = new ActivitySpinner(m_progressPage);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        m_progressTitle = plainLabel({}, AppFont::textStyle(TextStyle::subheadline), m_progressPage);
        m_progressTitle->setAlignment(Qt::AlignCenter);
        m_progressTitle->setWordWrap(true);
        column->addWidget(m_progressTitle);
        m_progressDetail = plainLabel({}, AppFont::caption(), m_progressPage);
        m_progressDetail->setAlignment(Qt::AlignCenter);
        m_progressDetail->setWordWrap(true);
        m_progressDetail->setContentsMargins(16, 0, 16, 0);
        column->addWidget(m_progressDetail);
        column->addStretch(1);
        setForeground(m_progressTitle, Color::secondaryForeground(palette()));
        setForeground(m_progressDetail, Color::secondaryForeground(palette()));
    }
    m_progressPage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The progress, empty and failed pages go into the stack inside a wrapper from atPageWidth, so
    // render selects their parentWidget(). The loading and list pages go in as themselves.
    m_pages->addWidget(atPageWidth(m_progressPage, PageWidth::wide));

    // Loading placeholder: five cards.
    {
        auto* scroll = new QScrollArea(m_pages);
        scroll->setObjectName(QStringLiteral("loadingPage"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(8);
        // Five placeholder cards, then the still-loading line.
        for (int i = 0; i < 5; ++i)
            column->addWidget(new PlaceholderCard(body));
        column->addWidget(new StillLoadingLine(body));
        column->addStretch(1);
        scroll->setWidget(body);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        usePageScrollArea(scroll, PageWidth::wide);
        m_loadingPage = scroll;
    }
    m_pages->addWidget(m_loadingPage);

    // The empty library, with the info and error rows above it.
    m_emptyPage = new QWidget(m_pages);
    m_emptyPage->setObjectName(QStringLiteral("emptyPage"));
    {
        auto* column = new QVBoxLayout(m_emptyPage);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // Holds the info and error rows above the empty state. renderEmpty fills it and hides it
        // when there are none.
        m_emptyRows = new QWidget(m_emptyPage);
        m_emptyRows->setObjectName(QStringLiteral("emptyRows"));
        auto* rows = new QVBoxLayout(m_emptyRows);
        rows->setContentsMargins(16, 12, 16, 0);
        rows->setSpacing(8);
        column->addWidget(m_emptyRows);
        auto* empty = new EmptyStateView(
            QStringLiteral("books.vertical"), tr("No documents yet"),
            tr("Add your syllabus to create a course, or upload lecture notes and readings."),
            makeEmptyLibraryActions(), m_emptyPage);
        column->addWidget(empty, 1);
    }
    m_emptyPage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_pages->addWidget(atPageWidth(m_emptyPage, PageWidth::wide));

    // A failed load with nothing on hand: its error and Retry (built in render()).
    m_loadFailedPage = new QWidget(m_pages);
    m_loadFailedPage->setObjectName(QStringLiteral("loadFailedPage"));
    {
        auto* column = new QVBoxLayout(m_loadFailedPage);
        column->setContentsMargins(16, 12, 16, 16);
        column->setSpacing(8);
        // Holds the message rows, the title and the failed load's error with Retry, all rebuilt by
        // renderLoadFailed.
        m_loadFailedRows = new QWidget(m_loadFailedPage);
        m_loadFailedRows->setObjectName(QStringLiteral("loadFailedRows"));
        auto* rows = new QVBoxLayout(m_loadFailedRows);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        column->addWidget(m_loadFailedRows);
        column->addStretch(1);
    }
    m_loadFailedPage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_pages->addWidget(atPageWidth(m_loadFailedPage, PageWidth::wide));

    // The list with its search field.
    m_listPage = new QWidget(m_pages);
    m_listPage->setObjectName(QStringLiteral("listPage"));
    {
        auto* column = new QVBoxLayout(m_listPage);
        column->setContentsMargins(0, 8, 0, 0);
        column->setSpacing(8);
        m_search = new SearchField(tr("Search your documents"), m_listPage);
        m_search->setObjectName(QStringLiteral("librarySearch"));
        m_search->setFindShortcutEnabled(true);
        // Typing goes through setSearchText, which starts the list again from one page of rows and
        // renders.
        connect(m_search, &QLineEdit::textChanged, this, &DocumentsView::setSearchText);
        auto* searchRow = new QWidget(m_listPage);
        auto* searchLine = new QHBoxLayout(searchRow);
        searchLine->setContentsMargins(16, 0, 16, 0);
        searchLine->addWidget(m_search);
        column->addWidget(atPageWidth(searchRow, PageWidth::wide));
        m_listScroll = new QScrollArea(m_listPage);
        m_listScroll->setObjectName(QStringLiteral("documentList"));
        m_listScroll->setWidgetResizable(true);
        m_listScroll->setFrameShape(QFrame::NoFrame);
        m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_listBody = new QWidget;
        m_listBody->setObjectName(QStringLiteral("listBody"));
        auto* body = new QVBoxLayout(m_listBody);
        body->setContentsMargins(16, 4, 16, 16);
        body->setSpacing(8);
        m_listScroll->setWidget(m_listBody);
        // The page's own background shows through the list (usePageScrollArea below). No style
        // sheet here: one on the scroll area would put every row under the style-sheet style,
        // which polishes, measures and paints each label the slow way.
        m_listBody->setAutoFillBackground(false);
        usePageScrollArea(m_listScroll, PageWidth::wide);
        column->addWidget(m_listScroll, 1);
        // Rows are built a page at a time: the next page when the list nears its end.
        connect(m_listScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            // Within one viewport's height of the end, the next page of rows is built. For
            // example, with a maximum of 2000 and a viewport of 600, this happens from the value
            // 1400 on.
            if (value >= m_listScroll->verticalScrollBar()->maximum() - m_listScroll->viewport()->height())
                appendRows();
        });
        connect(m_listScroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
            // The range changes after rows are added or the window grows. While the list still
            // doesn't reach one viewport beyond the current position, another page is built, until
            // the viewport is filled or every listed document has a row.
            if (maximum <= m_listScroll->verticalScrollBar()->value() + m_listScroll->viewport()->height())
                appendRows();
        });
    }
    m_pages->addWidget(m_listPage);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The list and the loading cards scroll at the window's edge; every page keeps the column.
    PageView* page = pageLayout(m_pages, PageWidth::wide);
    page->setFullWidth(true);
    layout->addWidget(AccountToolbarItem::apply(page, false));

    m_dropHighlight = new DropHighlight(this);

    // The bar: refresh, course filter, rewards, add.
    m_refresh = new RefreshControl(this, [this] { return loadLibrary(); });
    m_filterButton =
        barButton(QStringLiteral("line.3.horizontal.decrease.circle"), tr("Filter by course"), this);
    m_filterButton->setObjectName(QStringLiteral("filterButton"));
    m_filterButton->setPopupMode(QToolButton::InstantPopup);
    m_filterMenu = new QMenu(m_filterButton);
    m_filterMenu->setObjectName(QStringLiteral("filterMenu"));
    m_filterButton->setMenu(m_filterMenu);
    // Rebuilt each time it opens, so it lists the courses and the checked filter as they are at
    // that moment.
    connect(m_filterMenu, &QMenu::aboutToShow, this, &DocumentsView::rebuildFilterMenu);

    m_rewardsButton = barButton(QStringLiteral("gift.fill"), tr("Rewards"), this);
    m_rewardsButton->setObjectName(QStringLiteral("rewardsButton"));
    connect(m_rewardsButton, &QToolButton::clicked, this, [] {
        Haptics::impact(HapticImpactStyle::light);
        SectionBus::postOpenRewards();
    });

    m_addButton =
        barButton(QStringLiteral("plus.circle.fill"), tr("Add a syllabus or upload a document"), this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setPopupMode(QToolButton::InstantPopup);
    m_addMenu = new QMenu(m_addButton);
    m_addMenu->setObjectName(QStringLiteral("addMenu"));
    m_addButton->setMenu(m_addMenu);
    // Opening the menu asks about the camera, so the scan entry follows the camera's support at
    // that moment.
    connect(m_addMenu, &QMenu::aboutToShow, this, [this] { rebuildAddMenu(); });
    // Filled now without asking for a camera: the first question starts the media framework, which
    // holds the window for tens of milliseconds. The menu asks each time it opens.
    rebuildAddMenu(false);

    NavigationStack::setToolbarItems(this,
                                     {m_refresh->button(), m_filterButton, m_rewardsButton, m_addButton});
}

QWidget* DocumentsView::makeEmptyLibraryActions() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("emptyLibraryActions"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    auto* syllabus = makePrimaryButton(tr("Add syllabus"), false, box);
    syllabus->setObjectName(QStringLiteral("addSyllabusButton"));
    syllabus->setIcon(Symbols::icon(QStringLiteral("text.viewfinder"), Qt::white));
    // Add syllabus scans where a camera is supported and otherwise imports a PDF (see
    // addSyllabus).
    connect(syllabus, &QPushButton::clicked, this, &DocumentsView::addSyllabus);
    column->addWidget(syllabus, 0, Qt::AlignHCenter);
    auto* upload = makeSecondaryButton(tr("Upload reading or notes"), false, box);
    upload->setObjectName(QStringLiteral("uploadButton"));
    upload->setIcon(Symbols::icon(QStringLiteral("doc.badge.plus"), Color::brandSecondary(box)));
    connect(upload, &QPushButton::clicked, this, [this] {
        Haptics::impact(HapticImpactStyle::light);
        setShowPicker(true);
    });
    column->addWidget(upload, 0, Qt::AlignHCenter);
    return box;
}

QList<DocumentsView::AddMenuEntry> DocumentsView::addMenuEntries(bool askCamera) {
    QList<AddMenuEntry> entries;
    // The syllabus entries; the scan only where there is a camera (checked again when chosen).
    if (askCamera && kv::DocumentCamera::isSupported())
        entries.append({tr("Scan syllabus"), QStringLiteral("text.viewfinder"), [this] {
                            if (kv::DocumentCamera::isSupported())
                                setShowSyllabusScanner(true);
                        }});
    entries.append({tr("Import syllabus image"), QStringLiteral("photo.on.rectangle"),
                    [this] { setShowSyllabusImagePicker(true); }});
    entries.append({tr("Import syllabus PDF"), QStringLiteral("doc.text.magnifyingglass"),
                    [this] { setShowSyllabusPicker(true); }});
    entries.append(
        {tr("Add a course"), QStringLiteral("square.and.pencil"), [this] { presentCourseForm(); }});
    // An entry without a label becomes a separator in rebuildAddMenu.
    entries.append(AddMenuEntry{});
    entries.append(
        {tr("Upload reading or notes"), QStringLiteral("doc.badge.plus"), [this] { setShowPicker(true); }});
    return entries;
}

void DocumentsView::presentCourseForm() {
    // Only one form at a time: Add a course while a form is open does nothing.
    if (m_courseForm && !m_courseForm->isDismissed())
        return;
    // The form's callback can run after the screen is gone, so it holds the screen through a
    // QPointer.
    QPointer<DocumentsView> self(this);
    m_courseForm = new ManualCourseFormView(this, m_scope, [self](const QString& courseId) {
        if (!self)
            return;
        // Closed at once: a form left open would let a second Create save the course again.
        if (self->m_courseForm)
            self->m_courseForm->dismiss();
        runCourseCreated(self, courseId); // runs on by itself
    });
    m_courseForm->present();
}

void DocumentsView::openDocument(const DocumentItem& document) {
    // Only ready documents open; documents that are processing or failed stay on this screen.
    if (document.processingState() != DocumentItem::ProcessingState::ready)
        return;
    // Without a navigation stack above the screen, nothing opens.
    if (NavigationStack* stack = NavigationStack::of(this))
        stack->push(new DocumentDetailView(m_scope, document));
}

void DocumentsView::rebuildAddMenu(bool askCamera) {
    if (!m_addMenu)
        return;
    m_addMenu->clear();
    // The menu is emptied and filled again each time, so the entries and the scan entry match the
    // moment it opens.
    for (const AddMenuEntry& entry : addMenuEntries(askCamera)) {
        if (entry.label.isEmpty()) {
            m_addMenu->addSeparator();
            continue;
        }
        QAction* action = m_addMenu->addAction(Symbols::icon(entry.symbol, Color::brandPrimary(this)),
                                               menuText(entry.label));
        action->setIconVisibleInMenu(true);
        // The entry's action is copied into the lambda, since the entry list is a temporary.
        const auto run = entry.action;
        connect(action, &QAction::triggered, this, [run] {
            Haptics::impact(HapticImpactStyle::light);
            if (run)
                run();
        });
    }
}

void DocumentsView::rebuildFilterMenu() {
    if (!m_filterMenu)
        return;
    m_filterMenu->clear();
    m_filterMenu->addSection(tr("Course"));
    auto* group = new QActionGroup(m_filterMenu);
    // An exclusive group, so only one course can be checked at a time.
    group->setExclusive(true);
    const auto add = [&](const QString& text, const CourseFilter& tag) {
        QAction* action = m_filterMenu->addAction(menuText(text));
        action->setCheckable(true);
        // The entry of the current filter is checked, comparing by kind and course id through
        // CourseFilter's ==.
        action->setChecked(m_courseFilter == tag);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, tag] { setCourseFilter(tag); });
    };
    add(tr("All courses"), CourseFilter::all());
    for (const CourseOption& option : courseOptions())
        add(option.label, CourseFilter::course(option.id));
    // No course appears only while some document has no course id, or an empty one.
    if (hasUnassignedDocuments())
        add(tr("No course"), CourseFilter::unassigned());
}

// ---- state ----------------------------------------------------------------------------------------

void DocumentsView::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_rowLimit = rowPageSize; // another list: it starts again with one page of rows
    // The field is updated only when the text was set from elsewhere, with its signals blocked so
    // this method isn't entered again.
    if (m_search && m_search->text() != text) {
        const QSignalBlocker block(m_search);
        m_search->setText(text);
    }
    render();
}

void DocumentsView::setCourseFilter(const CourseFilter& filter) {
    if (filter == m_courseFilter)
        return;
    m_courseFilter = filter;
    m_rowLimit = rowPageSize;
    render();
}

void DocumentsView::setErrorMessage(std::optional<QString> message) {
    // Setting the same message again does nothing, so it isn't announced twice; reportFailure
    // clears it first to get round this.
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    // A message set here never offers Retry. Only loadLibrary's own failure sets
    // m_errorRetriesLoad, after this point.
    m_errorRetriesLoad = false;
    if (m_errorMessage)
        announceForAccessibility(*m_errorMessage);
    render();
}

void DocumentsView::setInfoMessage(std::optional<QString> message) {
    if (message == m_infoMessage)
        return;
    m_infoMessage = std::move(message);
    if (m_infoMessage)
        announceForAccessibility(*m_infoMessage);
    render();
}

void DocumentsView::reportFailure(const QString& text) {
    // An older notice would stand above the new error, so it goes.
    m_infoMessage.reset();
    m_errorMessage.reset(); // so that the same text is announced again
    setErrorMessage(text);
}

void DocumentsView::setSyllabusStatus(std::optional<QString> status) {
    if (status == m_syllabusStatus)
        return;
    m_syllabusStatus = std::move(status);
    render();
}

void DocumentsView::setShowSyllabusScanner(bool show) {
    // The show flags mirror whether a sheet is meant to be up. The sheets' dismissed and finished
    // handlers clear them directly, without coming back through these setters.
    if (show == m_showSyllabusScanner)
        return;
    m_showSyllabusScanner = show;
    if (show)
        presentScanner();
    else if (m_scannerSheet)
        m_scannerSheet->dismiss();
}

void DocumentsView::setShowSyllabusPicker(bool show) {
    if (show == m_showSyllabusPicker)
        return;
    m_showSyllabusPicker = show;
    if (show)
        presentSyllabusPicker();
    else if (m_syllabusPickerSheet)
        m_syllabusPickerSheet->close();
}

void DocumentsView::setShowSyllabusImagePicker(bool show) {
    if (show == m_showSyllabusImagePicker)
        return;
    m_showSyllabusImagePicker = show;
    // An image picker that is still reading photos is left to finish.
    if (show)
        presentImagePicker();
    else if (m_imagePickerSheet && !m_imagePickerSheet->isRecognizing())
        m_imagePickerSheet->dismiss();
}

void DocumentsView::setShowPicker(bool show) {
    if (show == m_showPicker)
        return;
    m_showPicker = show;
    if (show)
        presentPicker();
    else if (m_pickerSheet)
        m_pickerSheet->close();
}

void DocumentsView::setPendingUpload(std::optional<PendingUpload> pending) {
    // Every change goes through presentDestination, which shows, replaces or closes the
    // destination sheet to match.
    m_pendingUpload = std::move(pending);
    presentDestination();
}

quint64 DocumentsView::beginUpload(const QString& filename) {
    // Each upload gets a new token, and the progress page belongs to the newest one (see
    // endUpload).
    m_uploadToken = ++m_lastUploadToken;
    m_uploadingFilename = filename;
    // A starting upload clears older messages, so no stale text follows its progress page.
    m_errorMessage.reset();
    m_infoMessage.reset();
    render();
    return m_uploadToken;
}

void DocumentsView::endUpload(quint64 token) {
    // Only the upload the progress view belongs to may end it: an earlier upload still watching
    // its document must not take away the progress of the one now sending.
    if (token != m_uploadToken || !m_uploadingFilename)
        return;
    m_uploadingFilename.reset();
    render();
}

void DocumentsView::markSlow(const QString& documentId) {
    if (m_slowDocIds.contains(documentId))
        return;
    // The slow mark is part of what syncRows compares, so marking a document rebuilds its row on
    // render.
    m_slowDocIds.insert(documentId);
    render();
}

void DocumentsView::setDropTargeted(bool targeted) {
    if (targeted == m_isDropTargeted)
        return;
    m_isDropTargeted = targeted;
    // Sized to the whole screen each time: the highlight is a free child of the screen, outside
    // the layout.
    m_dropHighlight->setGeometry(rect());
    m_dropHighlight->setVisible(targeted);
    m_dropHighlight->raise();
}

// ---- loading --------------------------------------------------------------------------------------

void DocumentsView::startLoad() {
    loadLibrary(); // runs on by itself; guarded against the screen going away
}

QCoro::Task<> DocumentsView::loadLibrary() {
    // A second load while one is running does nothing, and its task ends at once, so awaiting it
    // doesn't wait for the running load.
    if (m_isLoading)
        co_return;
    QPointer<DocumentsView> self(this);
    const QString pageBefore = currentPage();
    // Clearing a shown error is a visible change, so the screen renders even when the page stays
    // the same.
    const bool clearsError = m_errorMessage.has_value();
    m_isLoading = true;
    m_errorMessage.reset();
    // A reload under a list on show changes nothing there until its answer is in.
    if (clearsError || currentPage() != pageBefore)
        render();
    // The page on show during the request, compared again once the request ends.
    const QString pageOnShow = currentPage();

    std::optional<NetworkKit::BootstrapResponse> answer;
    std::optional<QString> failure;
    bool unchanged = false;
    const std::optional<QString> user = signedInUserId();
    try {
        const QString path = NetworkKit::LibraryPaths::bootstrap();
        const NetworkKit::APIClient client = m_scope->makeClient();
        QByteArray body = co_await client.send(path, QStringLiteral("GET"), std::nullopt,
                                               NetworkKit::APIClient::jsonType());
        // The same student, the very same bytes as the answer on show, and no failure since then:
        // nothing is decoded or redrawn.
        if (self && m_shownAnswer && m_shownAnswer->first == user && m_shownAnswer->second == body &&
            !m_loadFailure) {
            unchanged = true;
        } else {
            answer = NetworkKit::APIClient::decodeAnswer<NetworkKit::BootstrapResponse>(body);
            // The raw body is kept for the next comparison only once it has decoded, and only
            // while the screen exists.
            if (self)
                m_shownAnswer.emplace(user, std::move(body));
        }
    } catch (...) {
        failure = libraryErrorText(std::current_exception());
    }
    // Nothing of the screen is touched once it is gone.
    if (!self)
        co_return;

    if (unchanged) {
        m_isLoading = false;
        // An unchanged answer redraws only when the page changed. For example, an empty library
        // shows the loading page during the request and the empty page after it.
        if (currentPage() != pageOnShow)
            render();
        co_return;
    }
    if (answer) {
        // Kept by student for screens made later in this run. With no user, nothing is kept.
        if (user)
            keptLibraries().insert(*user, *answer);
        m_loadFailure.reset();
        setDocuments(answer->documents);
        m_courses = answer->courses;
        // A filter on a course that is no longer listed falls back to all courses, so the list
        // doesn't stay empty.
        if (m_courseFilter.kind() == CourseFilter::Kind::course &&
            std::none_of(m_courses.cbegin(), m_courses.cend(),
                         [&](const CourseSummary& c) { return c.courseId == m_courseFilter.courseId(); }))
            m_courseFilter = CourseFilter::all();
        QSet<QString> processing;
        for (const DocumentItem& d : std::as_const(m_documents))
            if (d.processingState() == DocumentItem::ProcessingState::processing)
                processing.insert(d.id);
        // Slow marks remain only for documents that are still processing. A document that became
        // ready or failed, or that went away, loses its mark.
        m_slowDocIds.intersect(processing);
    } else {
        // After a failed load the next successful answer is always decoded and shown, even when
        // its bytes match the earlier answer.
        m_shownAnswer.reset();
        m_loadFailure = failure;
        // The failure is the newer outcome: an older notice ("… is ready.") goes.
        m_infoMessage.reset();
        m_errorMessage = failure;
        if (failure)
            announceForAccessibility(*failure);
        // Only this error offers Retry in the message rows.
        m_errorRetriesLoad = true;
    }
    m_isLoading = false;
    render();
}

void DocumentsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the screen is shown, the library loads again.
    startLoad();
}

void DocumentsView::applicationStateChanged(Qt::ApplicationState state) {
    const Qt::ApplicationState previous = m_applicationState;
    m_applicationState = state;
    // Only a change into the active state reloads.
    if (state == Qt::ApplicationActive && previous != Qt::ApplicationActive)
        startLoad();
}

// ---- course options and filtering -----------------------------------------------------------------

QList<DocumentsView::CourseOption> DocumentsView::courseOptions(const QList<CourseSummary>& courses) {
    QList<CourseOption> options;
    QSet<QString> seen;
    for (const CourseSummary& course : courses) {
        // Courses without an id are skipped, and so are repeats of an id; the first course with
        // each id keeps its place and name.
        if (course.courseId.isEmpty() || seen.contains(course.courseId))
            continue;
        seen.insert(course.courseId);
        const QString label =
            course.courseName && !course.courseName->isEmpty() ? *course.courseName : course.courseId;
        options.append({course.courseId, label});
    }
    // The user's locale; the C locale has no collation rules of its own, so it compares as English.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    // Numeric mode puts "Bio 2" before "Bio 10", and case is ignored. stable_sort keeps labels
    // that compare equal in the server's order.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(options.begin(), options.end(), [&](const CourseOption& a, const CourseOption& b) {
        return collator.compare(a.label, b.label) < 0;
    });
    return options;
}

bool DocumentsView::hasUnassignedDocuments() const {
    return std::any_of(m_documents.cbegin(), m_documents.cend(),
                       [](const DocumentItem& d) { return !d.courseId || d.courseId->isEmpty(); });
}

bool DocumentsView::isSearching() const {
    // A search of spaces only is no search.
    return !m_searchText.trimmed().isEmpty();
}

DocumentsView::SearchKey DocumentsView::SearchKey::of(const DocumentItem& document) {
    // Name and label in composed form (NFC). The query is composed too, so an "é" typed as one
    // code point matches one stored as "e" plus an accent.
    SearchKey key{document.displayName().normalized(QString::NormalizationForm_C), document.typeLabel()};
    if (key.label)
        key.label = key.label->normalized(QString::NormalizationForm_C);
    return key;
}

// Whether a document is listed: the search (title or its fallback, or the type label; letter case
// ignored, accents significant) and the course filter both hold. What does not depend on the
// document is worked out once, when the matcher is made.
class DocumentsView::Matcher {
public:
    Matcher(const QString& trimmedQuery, const CourseFilter& filter, const QList<CourseSummary>& courses)
        : m_query(trimmedQuery.normalized(QString::NormalizationForm_C)), m_filter(filter) {
        // The course's summary is looked up once. When it is found, its matches decides for each
        // document; when the course isn't listed, the ids must be equal.
        if (filter.kind() == CourseFilter::Kind::course) {
            const auto it = std::find_if(courses.cbegin(), courses.cend(),
                                         [&](const CourseSummary& c) { return c.courseId == filter.courseId(); });
            if (it != courses.cend())
                m_course = &*it;
        }
    }

    bool searches() const { return !m_query.isEmpty(); }

    bool operator()(const DocumentItem& document, const SearchKey* key) const {
        // A key supplied by the caller saves building one per document on every call; without one,
        // it is made here.
        if (!m_query.isEmpty() && !(key ? found(*key) : found(SearchKey::of(document))))
            return false;
        switch (m_filter.kind()) {
        case CourseFilter::Kind::all:
            return true;
        case CourseFilter::Kind::unassigned:
            return !document.courseId || document.courseId->isEmpty();
        case CourseFilter::Kind::course: {
            const QString courseId = document.courseId.value_or(QString());
            if (m_course)
                return m_course->matches(courseId);
            return courseId == m_filter.courseId();
        }
        }
        // Reached only for a kind outside the three cases.
        return true;
    }

private:
    bool found(const SearchKey& key) const {
        return key.name.contains(m_query, Qt::CaseInsensitive) ||
               (key.label && key.label->contains(m_query, Qt::CaseInsensitive));
    }

    QString m_query;
    CourseFilter m_filter;
    const CourseSummary* m_course = nullptr;
};

const QList<DocumentsView::SearchKey>& DocumentsView::searchKeys() const {
    // Built on first use after each reset by setDocuments or removeLocally. It stays in the same
    // order as m_documents, so key i belongs to document i.
    if (!m_searchKeys) {
        QList<SearchKey> keys;
        keys.reserve(m_documents.size());
        for (const DocumentItem& d : m_documents)
            keys.append(SearchKey::of(d));
        m_searchKeys = std::move(keys);
    }
    return *m_searchKeys;
}

void DocumentsView::setDocuments(QList<DocumentItem> documents) {
    // Every change to m_documents must drop the search keys, whose positions follow it.
    m_documents = firstOfEachId(std::move(documents));
    m_searchKeys.reset();
}

QList<DocumentItem> DocumentsView::filteredDocuments() const {
    const Matcher matches(m_searchText.trimmed(), m_courseFilter, m_courses);
    // With no search and all courses, the whole list is returned without building any keys.
    if (!matches.searches() && m_courseFilter.kind() == CourseFilter::Kind::all)
        return m_documents;
    // Keys are built only when there is a search; a filter on the course alone doesn't need them.
    const QList<SearchKey>* keys = matches.searches() ? &searchKeys() : nullptr;
    QList<DocumentItem> out;
    out.reserve(m_documents.size());
    for (qsizetype i = 0; i < m_documents.size(); ++i)
        if (matches(m_documents.at(i), keys ? &keys->at(i) : nullptr))
            out.append(m_documents.at(i));
    return out;
}

bool DocumentsView::documentMatches(const DocumentItem& document, const QString& trimmedQuery,
                                    const CourseFilter& filter, const QList<CourseSummary>& courses) {
    return Matcher(trimmedQuery, filter, courses)(document, nullptr);
}

QString DocumentsView::documentSymbolName(const DocumentItem& document) {
    // documentType wins over fileType. The checks run in order, so a type naming both "lecture"
    // and "pdf" gets the lecture symbol, and "Syllabus", lower-cased, matches the first check.
    const QString type =
        (document.documentType ? *document.documentType : document.fileType.value_or(QString())).toLower();
    if (type.contains(u"syllabus"))
        return QStringLiteral("list.bullet.rectangle");
    if (type.contains(u"lecture"))
        return QStringLiteral("rectangle.on.rectangle");
    if (type.contains(u"reading"))
        return QStringLiteral("book");
    if (type.contains(u"pdf"))
        return QStringLiteral("doc.richtext");
    return QStringLiteral("doc.text");
}

QString DocumentsView::rowAccessibilityLabel(const DocumentItem& document, bool slow) {
    QStringList parts{document.displayName()};
    switch (document.processingState()) {
    case DocumentItem::ProcessingState::ready:
        if (const auto label = document.typeLabel())
            parts << *label;
        break;
    case DocumentItem::ProcessingState::processing:
        parts << (slow ? tr("still processing") : tr("processing"));
        break;
    case DocumentItem::ProcessingState::failed:
        parts << tr("failed to process");
        break;
    }
    // For example, the name followed by ", still processing" for a slow document, or the name
    // alone for a ready one without a type label.
    return parts.join(QStringLiteral(", "));
}

QString DocumentsView::rowAccessibilityHint(const DocumentItem& document) {
    switch (document.processingState()) {
    case DocumentItem::ProcessingState::ready:
        return DesignKit::desktopWords(tr("Opens notes for this document. Swipe left to delete."));
    case DocumentItem::ProcessingState::processing:
        return DesignKit::desktopWords(tr("Still processing. Swipe left to delete."));
    case DocumentItem::ProcessingState::failed:
        return DesignKit::desktopWords(tr("Processing failed. Swipe left to delete, then try uploading again."));
    }
    return {};
}

QString DocumentsView::sectionHeader() const {
    return sectionHeader(m_documents.size(), filteredDocuments().size(), isSearching(), m_courseFilter);
}

QString DocumentsView::sectionHeader(qsizetype total, qsizetype filtered, bool searching,
                                     const CourseFilter& filter) {
    // The "of" form is used only when something filters: "4 of 12" while searching or filtering,
    // "12" otherwise.
    if (!searching && filter.kind() == CourseFilter::Kind::all)
        return tr("Your documents (%1)").arg(QString::number(total));
    return tr("Your documents (%1 of %2)").arg(QString::number(filtered), QString::number(total));
}

// ---- upload types and drops -------------------------------------------------------------------------

QList<QMimeType> DocumentsView::supportedUploadTypes() {
    const QMimeDatabase db;
    QList<QMimeType> types;
    const auto append = [&](const QString& name) {
        const QMimeType type = db.mimeTypeForName(name);
        // Types the MIME database doesn't know, and repeats, are left out.
        if (type.isValid() && !types.contains(type))
            types.append(type);
    };
    append(QStringLiteral("application/pdf"));
    append(QStringLiteral("text/plain"));
    append(QStringLiteral("application/rtf"));
    // The whole text family: every type that inherits text/plain is accepted through it (see
    // isSupportedUploadType), so it needs no entry of its own beyond text/plain.
    append(QStringLiteral("text/plain"));
    append(QStringLiteral("application/msword"));
    append(QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"));
    append(QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation"));
    return types;
}

bool DocumentsView::isSupportedUploadType(const QMimeType& type) {
    // An invalid or default type never passes.
    if (!type.isValid() || type.isDefault())
        return false;
    const QList<QMimeType> supported = supportedUploadTypes();
    return std::any_of(supported.cbegin(), supported.cend(),
                       [&](const QMimeType& s) { return type == s || type.inherits(s.name()); });
}

bool DocumentsView::handleDrop(const QList<QUrl>& urls) {
    // While an upload's progress shows, a drop is refused with a note rather than queued.
    if (m_uploadingFilename) {
        Toast::showMessage(this, tr("An upload is in progress. Add the next file when it has finished."),
                           QStringLiteral("info.circle"));
        return false;
    }
    // The first supported file wins. Files with no known extension, unsupported files before it,
    // and everything after it are ignored.
    for (const QUrl& url : urls) {
        const QMimeType type = typeForExtension(url);
        if (!type.isValid())
            continue;
        if (isSupportedUploadType(type)) {
            setPendingUpload(PendingUpload{url});
            return true;
        }
    }
    // An empty drop says nothing; a drop with no supported file reports the unsupported-type
    // error.
    if (!urls.isEmpty())
        reportFailure(unsupportedDropText());
    return false;
}

QString DocumentsView::contentType(const QUrl& fileURL) {
    const QMimeType type = typeForExtension(fileURL);
    // A file with no known extension is sent as a generic binary type.
    if (!type.isValid())
        return QStringLiteral("application/octet-stream");
    return type.name();
}

void DocumentsView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        // Any drag with URLs is accepted here. The type check waits for the drop, which can then
        // explain a refusal.
        event->acceptProposedAction();
        setDropTargeted(true);
    }
}

void DocumentsView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void DocumentsView::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    // Ends the highlight when the drag leaves without dropping.
    setDropTargeted(false);
}

void DocumentsView::dropEvent(QDropEvent* event) {
    // The highlight goes first, whatever the drop's outcome.
    setDropTargeted(false);
    if (!event->mimeData()->hasUrls())
        return;
    if (handleDrop(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DocumentsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the drop highlight over the whole screen.
    m_dropHighlight->setGeometry(rect());
}

// ---- picking and the destination ------------------------------------------------------------------

void DocumentsView::presentPicker() {
    // Only one picker at a time.
    if (m_pickerSheet)
        return;
    QPointer<DocumentsView> self(this);
    // The callback can arrive after the screen is gone, so it holds the screen through a QPointer.
    m_pickerSheet = new DocumentPickerSheet(this, supportedUploadTypes(), [self](const QUrl& url) {
        if (self)
            self->takePickedFile(url);
    });
    m_pickerSheet->setObjectName(QStringLiteral("documentPicker"));
    // finished follows both accept and reject, so the flag is cleared either way.
    connect(m_pickerSheet, &QDialog::finished, this, [this] { m_showPicker = false; });
    m_pickerSheet->present();
}

std::optional<QString> DocumentsView::refusalForPickedFile(const QUrl& url) {
    // The chooser's filter only hides files: a name typed into it can be anything.
    if (!isSupportedUploadType(typeForExtension(url)))
        return unsupportedDropText();
    const QFileInfo info(url.toLocalFile());
    // Only an existing local file can be found empty here; runUpload checks the size again when it
    // opens the file.
    if (url.isLocalFile() && info.isFile() && info.size() == 0)
        return emptyFileText(url.fileName());
    return std::nullopt;
}

void DocumentsView::takePickedFile(const QUrl& url) {
    if (const std::optional<QString> refusal = refusalForPickedFile(url)) {
        reportFailure(*refusal);
        return;
    }
    // An accepted file goes to the destination sheet, which asks for a course before anything is
    // uploaded.
    setPendingUpload(PendingUpload{url});
}

void DocumentsView::presentDestination() {
    // With no pending file, any destination sheet closes; it is disconnected first so that its
    // dismissed handler doesn't run.
    if (!m_pendingUpload) {
        m_presentedFor.reset();
        if (m_destinationSheet) {
            m_destinationSheet->disconnect(this);
            m_destinationSheet->dismiss();
        }
        return;
    }
    // A sheet already showing the same file stays; a different file replaces the sheet.
    if (m_destinationSheet && m_presentedFor == m_pendingUpload)
        return;
    if (m_destinationSheet) {
        m_destinationSheet->disconnect(this);
        m_destinationSheet->dismiss();
    }
    const PendingUpload pending = *m_pendingUpload;
    m_presentedFor = pending;
    // Choosing passes the course id, or none, to choose; the last callback clears the pending
    // file, which closes the sheet.
    m_destinationSheet = new UploadDestinationSheet(
        this, pending.filename(), courseOptions(),
        [this, pending](std::optional<QString> courseId) { choose(pending, std::move(courseId)); },
        [this] { setPendingUpload(std::nullopt); });
    // Escape or closing the window drops the file like Cancel does.
    connect(m_destinationSheet, &Sheet::dismissed, this, [this, pending] {
        // Only when the dismissed sheet still belongs to the pending file; a sheet for a newer
        // file is left alone.
        if (m_pendingUpload == pending) {
            m_pendingUpload.reset();
            m_presentedFor.reset();
        }
    });
    m_destinationSheet->present();
}

void DocumentsView::choose(const PendingUpload& pending, std::optional<QString> courseId) {
    // Clearing the pending file closes the sheet before the upload starts.
    setPendingUpload(std::nullopt);
    uploadDocument(pending.url, std::move(courseId)); // not kept: the upload runs on by itself
}

// ---- upload -------------------------------------------------------------------------------------------

QCoro::Task<> DocumentsView::uploadDocument(QUrl fileURL, std::optional<QString> courseId) {
    // m_pollInterval is read now, so a later change doesn't affect this upload.
    return runUpload(this, m_scope, std::move(fileURL), std::move(courseId), m_pollInterval);
}

namespace {

// Opens the picked file for streaming. Only regular files: a folder, a pipe or a device would
// block the window or never end. Gives the reason when it cannot.
std::optional<QString> openForUpload(const QUrl& url, QFile& file) {
    if (!url.isLocalFile())
        return QObject::tr("%1 is not a file on this computer.").arg(isolated(url.fileName()));
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (info.exists() && info.isDir())
        return QObject::tr("%1 is a folder.").arg(isolated(info.fileName()));
    if (info.exists() && !info.isFile())
        return QObject::tr("%1 is not a regular file.").arg(isolated(info.fileName()));
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // A file that opens as sequential is refused after all, since it has no size to announce up
    // front.
    if (file.isSequential()) {
        file.close();
        return QObject::tr("%1 is not a regular file.").arg(isolated(info.fileName()));
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<> DocumentsView::runUpload(QPointer<DocumentsView> view, std::shared_ptr<SessionScope> scope,
                                       QUrl fileURL, std::optional<QString> courseId,
                                       std::chrono::milliseconds interval) {
    const QString name = fileURL.fileName();
    // Without a screen there is no progress: the token is 0, and fail reports nowhere.
    const quint64 token = view ? view->beginUpload(name) : 0;
    // Used on each failure: the error row comes first, then the progress ends, but only for this
    // upload's token.
    const auto fail = [&](const QString& message) {
        if (view) {
            view->setErrorMessage(message);
            view->endUpload(token);
        }
    };

    // Held by unique_ptr so the file can be closed as soon as its bytes are sent, before the
    // remaining steps.
    auto file = std::make_unique<QFile>();
    if (const std::optional<QString> reason = openForUpload(fileURL, *file)) {
        fail(tr("Couldn't read file: ") + *reason);
        co_return;
    }
    const qint64 size = file->size();
    // An empty file is refused before any request.
    if (size == 0) {
        fail(emptyFileText(name));
        co_return;
    }
    const QString type = contentType(fileURL);

    QString documentId;
    std::optional<QString> failure;
    try {
        // Initiate sends the name, size, type and course. Its answer gives the document id, the
        // storage key and the address the bytes go to.
        const NetworkKit::DocumentUploadInitiateRequest initiate{name, size, type, courseId};
        const QString initiatePath = NetworkKit::LibraryPaths::uploadInitiate();
        // Every step in the session the upload began in, also those after the file's transfer.
        const NetworkKit::APIClient client = scope->makeClient();
        const auto initiated =
            co_await client.post<NetworkKit::DocumentUploadInitiateResponse>(initiatePath, initiate);
        // Only an https address (http on this machine) ever receives the file.
        const std::optional<QUrl> target = initiated.uploadURL();
        if (!target) {
            failure = tr("Upload failed: invalid presigned URL from server.");
        } else {
            // The bytes go to the address from initiate; only then is the upload completed with
            // the same document id and key.
            co_await client.uploadPresigned(*target, file.get(), size, type);
            file.reset();
            const NetworkKit::DocumentUploadCompleteRequest complete{initiated.documentId, initiated.s3Key,
                                                                     name, courseId, courseId.has_value()};
            const QString completePath = NetworkKit::LibraryPaths::uploadComplete();
            co_await client.post<NetworkKit::DocumentUploadCompleteResponse>(completePath, complete);
            // The document id is taken only once every step has succeeded, and polling looks for
            // it.
            documentId = initiated.documentId;
        }
    } catch (...) {
        failure = tr("Upload failed: ") + libraryErrorText(std::current_exception());
    }
    // The file is closed on every path, including after an exception.
    file.reset();
    if (failure) {
        fail(*failure);
        co_return;
    }

    if (view) {
        // The upload is done: the progress page goes, and a notice says processing continues.
        view->endUpload(token);
        view->setInfoMessage(tr("Uploaded %1. Processing in the background…").arg(isolated(name)));
        // The reload makes the new document appear; polling then waits for it to become ready or
        // to fail.
        co_await view->loadLibrary();
    }
    // Polling starts even without a screen; it then ends at its first check.
    co_await pollProcessing(view, documentId, name, interval, scope->stopToken());
    // endUpload again, which does nothing when the token no longer matches or the progress has
    // already ended.
    if (view)
        view->endUpload(token);
}

QCoro::Task<> DocumentsView::pollProcessing(QPointer<DocumentsView> view, QString documentId,
                                            QString filename, std::chrono::milliseconds interval,
                                            std::stop_token ended) {
    // Each round waits, reloads and looks the document up. checks counts the rounds, so the slow
    // mark appears from the 13th round on and polling ends after the 36th.
    for (int checks = 0;;) {
        try {
            co_await kv::sleepFor(interval, ended);
        } catch (const kv::Cancelled&) {
            co_return; // the student signed out: nothing is followed for them any more
        }
        if (!view)
            co_return; // the screen went away: nobody is left to tell
        // If another load is running, this one returns at once, and the list read below may still
        // be the earlier one.
        co_await view->loadLibrary();
        if (!view)
            co_return;
        const QList<DocumentItem>& docs = view->documents();
        const auto it = std::find_if(docs.cbegin(), docs.cend(),
                                     [&](const DocumentItem& d) { return d.id == documentId; });
        // A document that isn't in the list, such as one deleted meanwhile, is checked again until
        // the limit.
        if (it != docs.cend()) {
            switch (it->processingState()) {
            case DocumentItem::ProcessingState::ready:
                view->setInfoMessage(tr("%1 is ready.").arg(isolated(filename)));
                co_return;
            case DocumentItem::ProcessingState::failed:
                // The upload notice gives way to the error.
                view->setInfoMessage(std::nullopt);
                view->setErrorMessage(
                    tr("%1 couldn't be processed. Try re-uploading it.").arg(isolated(filename)));
                co_return;
            case DocumentItem::ProcessingState::processing:
                if (checks >= kSlowAfterChecks)
                    view->markSlow(documentId);
                break;
            }
        }
        // Giving up leaves the document processing with its slow mark; a later reload shows its
        // real state.
        if (++checks >= kMaxChecks) {
            view->markSlow(documentId);
            co_return;
        }
    }
}

// ---- deletion -----------------------------------------------------------------------------------------

void DocumentsView::deleteDocuments(QList<int> offsets) {
    Haptics::warning();
    // Offsets are sorted and repeats dropped, and any outside the filtered list are skipped. For
    // example, {3, 1, 3, 9} over 5 listed documents deletes those at 1 and 3.
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    // Offsets index the filtered list as it is now, not m_documents.
    const QList<DocumentItem> filtered = filteredDocuments();
    QList<DocumentItem> doomed;
    for (int offset : std::as_const(offsets))
        if (offset >= 0 && offset < filtered.size())
            doomed.append(filtered.at(offset));
    removeLocally(doomed);
}

void DocumentsView::deleteDocument(const DocumentItem& document) {
    // Looked up by id: a document that is no longer on hand, for example one already deleted, is
    // ignored.
    const auto it = std::find_if(m_documents.cbegin(), m_documents.cend(),
                                 [&](const DocumentItem& d) { return d.id == document.id; });
    if (it == m_documents.cend())
        return;
    Haptics::warning();
    removeLocally({*it});
}

void DocumentsView::confirmDeletion(const DocumentItem& document) {
    // One confirmation at a time; another Delete key press while one shows does nothing.
    if (m_deleteConfirmation)
        return;
    // Once confirmed, deletion goes by id, so a reload while the question shows changes nothing.
    m_deleteConfirmation = confirmDestructive(this, tr("Delete “%1”?").arg(isolated(document.displayName())),
                                              tr("This can't be undone."), tr("Delete"),
                                              [this, document] { deleteDocument(document); });
}

void DocumentsView::removeLocally(const QList<DocumentItem>& doomed) {
    // Nothing to delete: no warning, no render, no request.
    if (doomed.isEmpty())
        return;
    QSet<QString> ids;
    for (const DocumentItem& d : doomed)
        ids.insert(d.id);
    const auto doomedId = [&](const DocumentItem& d) { return ids.contains(d.id); };
    // Removed from the screen at once, before the server hears of it.
    m_documents.removeIf(doomedId);
    // A screen made later starts from the kept answer: the documents are gone from it as well.
    if (const std::optional<QString> user = signedInUserId())
        if (const auto kept = keptLibraries().find(*user); kept != keptLibraries().end())
            kept->documents.removeIf(doomedId);
    // The search keys follow m_documents by position, so they go. The shown answer goes as well,
    // so the next load redraws even if its bytes match the old answer.
    m_searchKeys.reset();
    m_shownAnswer.reset();
    render();
    deleteOnServer(this, m_scope, doomed); // not kept: deletions finish even when the screen goes
}

QCoro::Task<> DocumentsView::deleteOnServer(QPointer<DocumentsView> view, std::shared_ptr<SessionScope> scope,
                                            QList<DocumentItem> documents) {
    // One after the other, each in the session the deletion began in.
    const NetworkKit::APIClient client = scope->makeClient();
    for (const DocumentItem& document : std::as_const(documents)) {
        bool failed = false;
        try {
            const QString id = document.id;
            // Each deletion is awaited before the next one starts.
            co_await NetworkKit::deleteDocument(client, id);
        } catch (...) {
            failed = true;
        }
        // After the first failure the loop ends, and the reload shows the library as the server
        // has it.
        if (!failed)
            continue;
        // The error haptic plays even when the screen is gone.
        Haptics::error();
        if (!view)
            co_return;
        const QString message = tr("Delete failed for %1").arg(isolated(document.displayName()));
        view->reportFailure(message);
        co_await view->loadLibrary();
        // The reload clears the error row when it starts; put the message back unless the reload
        // has one of its own.
        if (view && !view->errorMessage())
            view->setErrorMessage(message);
        co_return;
    }
}

// ---- rendering ----------------------------------------------------------------------------------------

QString DocumentsView::currentPage() const {
    // Order matters. A syllabus import covers everything, then an upload. The loading page shows
    // only while no documents are on hand, so a reload keeps the list on screen.
    if (m_syllabusStatus)
        return QStringLiteral("syllabus");
    if (m_uploadingFilename)
        return QStringLiteral("upload");
    if (m_isLoading && m_documents.isEmpty())
        return QStringLiteral("loading");
    // A failed load with nothing on hand gets the failed page. With documents on hand, the failure
    // shows as an error row above the list instead.
    if (m_documents.isEmpty() && m_loadFailure)
        return QStringLiteral("failed");
    if (m_documents.isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("list");
}

void DocumentsView::render() {
    const QString page = currentPage();
    // Whether a row had the focus is found before anything is rebuilt.
    const bool rowHadFocus = std::any_of(m_rows.cbegin(), m_rows.cend(),
                                         [focus = window()->focusWidget()](const DocumentRow* row) { return row == focus; });
    if (page == u"syllabus") {
        m_progressTitle->setText(tr("Creating your course…"));
        m_progressDetail->setText(*m_syllabusStatus);
        // The stack holds the wrapper made by atPageWidth, so the wrapper is selected.
        m_pages->setCurrentWidget(m_progressPage->parentWidget());
    } else if (page == u"upload") {
        m_progressTitle->setText(tr("Uploading %1…").arg(isolated(*m_uploadingFilename)));
        m_progressDetail->setText(tr("Large PDFs can take 30+ seconds"));
        m_pages->setCurrentWidget(m_progressPage->parentWidget());
    } else if (page == u"loading") {
        m_pages->setCurrentWidget(m_loadingPage);
    } else if (page == u"failed") {
        renderLoadFailed();
        m_pages->setCurrentWidget(m_loadFailedPage->parentWidget());
    } else if (page == u"empty") {
        renderEmpty();
        m_pages->setCurrentWidget(m_emptyPage->parentWidget());
        if (rowHadFocus) // the last document went: the page's first action takes the focus
            focusFirstControl(m_emptyPage->parentWidget());
    } else {
        renderList();
        m_pages->setCurrentWidget(m_listPage);
    }
    // Rows of a page no longer shown go, so that no stale message waits on it.
    if (page != u"empty")
        discardRows(m_emptyRows->layout());
    // The failed page's rows go on every other page as well.
    if (page != u"failed")
        discardRows(m_loadFailedRows->layout());
    // The toolbar follows every render, including ones that don't change the page.
    renderToolbar();
    Q_EMIT rendered();
}

void DocumentsView::renderToolbar() {
    if (m_filterButton) {
        // The filter button shows only when there are at least two courses with distinct ids to
        // choose from.
        m_filterButton->setVisible(courseOptions().size() >= 2);
        const bool filtered = m_courseFilter.kind() != CourseFilter::Kind::all;
        m_filterButton->setIcon(
            Symbols::icon(filtered ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                                   : QStringLiteral("line.3.horizontal.decrease.circle"),
                          filtered ? Color::brandPrimary(this) : Color::secondaryForeground(palette())));
        m_filterButton->setProperty("filtered", filtered);
    }
    if (m_addButton)
        DesignKit::setEnabledKeepingFocus(m_addButton, !m_uploadingFilename && !m_syllabusStatus);
}

void DocumentsView::renderList() {
    auto* body = static_cast<QVBoxLayout*>(m_listBody->layout());

    // Keep keyboard focus on the same document (or the row that took the place of a deleted one).
    // The window's focus counts while a confirmation has the keyboard: the row asked stays its focus.
    QString focusedId;
    // The index of the focused row, or -1 when no row has the focus.
    int focusedIndex = -1;
    const QWidget* windowFocus = window()->focusWidget();
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i) == windowFocus) {
            focusedId = m_rows.at(i)->document().id;
            focusedIndex = i;
        }

    // The card of rows stays (its rows are brought up to date by id below), so a reload keeps
    // the scroll position, the focused row and a row's open menu.
    discardRows(body, m_rowsCard);

    // The info and error rows go first, above the header.
    addMessageRows(body, m_listBody, true);

    // Kept so that appendRows and syncRows work from the same list the header counts.
    m_listedDocuments = filteredDocuments();
    const QList<DocumentItem>& filtered = m_listedDocuments;
    auto* header =
        plainLabel(sectionHeader(m_documents.size(), filtered.size(), isSearching(), m_courseFilter),
                   AppFont::footnote(), m_listBody);
    header->setObjectName(QStringLiteral("sectionHeader"));
    header->setContentsMargins(4, 6, 4, 0);
    setForeground(header, Color::secondaryForeground(palette()));
    body->addWidget(header);

    if (filtered.isEmpty()) {
        QWidget* empty = nullptr;
        // An empty result gets an empty state when searching or filtering. Without either, the
        // list isn't empty here, since currentPage would have chosen the empty page.
        if (isSearching())
            empty = new EmptyStateView(QStringLiteral("magnifyingglass"),
                                       tr("No Results for “%1”").arg(isolated(m_searchText)),
                                       tr("Check the spelling or try a new search."), nullptr, m_listBody);
        else if (m_courseFilter.kind() != CourseFilter::Kind::all)
            empty = new EmptyStateView(QStringLiteral("line.3.horizontal.decrease.circle"),
                                       tr("No documents in this course"),
                                       tr("Choose another course, or All courses."), nullptr, m_listBody);
        if (empty) {
            empty->setObjectName(QStringLiteral("sectionEmpty"));
            empty->setMinimumHeight(220);
            body->addWidget(empty);
        }
    } else {
        if (!m_rowsCard) {
            m_rowsCard = new DesignKit::RowsCard(
                m_listBody, {.separatorLeading = 60, .separatorTrailing = 12, .verticalPadding = 4});
            m_rowsCard->setObjectName(QStringLiteral("documentRows"));
            // Made at the width the list gives it (as are its rows, below), so that nothing in it
            // is first laid out at a width it never has on screen.
            if (const int width = body->contentsRect().width(); width > 0)
                m_rowsCard->resize(width, m_rowsCard->height());
        }
        // As many rows as were on show before (a reload keeps the scroll position), at least a page,
        // and through the row that had the focus.
        m_rowLimit = std::max({m_rowLimit, rowPageSize, focusedIndex + 1});
        // Only the first rows are made; appendRows and focusRowBeside add more pages later.
        syncRows(int(std::min<qsizetype>(m_listedDocuments.size(), m_rowLimit)));
        body->addWidget(m_rowsCard);
        m_rowsCard->show();
    }
    // When nothing matches, the card and its rows go, so they are made afresh when documents match
    // again.
    if (filtered.isEmpty() && m_rowsCard) {
        m_keyedRows.clear();
        m_rows.clear();
        m_rowsCard->hide();
        m_rowsCard->deleteLater();
        m_rowsCard = nullptr;
    }
    body->addStretch(1);

    // The focused document keeps the focus by id. If it went, the row now at its index takes it,
    // or the last row when the index is past the end; for example, when the last of five rows is
    // deleted, the new last row gets the focus.
    if (focusedIndex >= 0 && !m_rows.isEmpty()) {
        DocumentRow* next = nullptr;
        for (DocumentRow* row : std::as_const(m_rows))
            if (row->document().id == focusedId)
                next = row;
        if (!next)
            next = m_rows.at(std::min<qsizetype>(focusedIndex, m_rows.size() - 1));
        next->setFocus(Qt::OtherFocusReason);
    } else if (focusedIndex >= 0) {
        focusFirstControl(m_listPage); // the last row shown went: the list's search field takes it
    }
}

void DocumentsView::addMessageRows(QVBoxLayout* into, QWidget* parent, bool withError) {
    if (m_infoMessage) {
        auto* info = plainLabel(*m_infoMessage, AppFont::footnote(), parent);
        info->setObjectName(QStringLiteral("infoRow"));
        info->setWordWrap(true);
        info->setContentsMargins(4, 0, 4, 0);
        setForeground(info, Color::secondaryForeground(palette()));
        into->addWidget(info);
    }
    if (m_errorMessage && withError) {
        // Retry only where it repeats what failed: a failed load. An upload, import or delete that
        // failed is not repeated by reloading the list.
        std::function<void()> retry;
        if (m_errorRetriesLoad)
            retry = [this] { startLoad(); };
        auto* error = new InlineErrorView(*m_errorMessage, std::move(retry), parent);
        error->setObjectName(QStringLiteral("errorRow"));
        into->addWidget(error);
    }
}

void DocumentsView::renderEmpty() {
    auto* rows = static_cast<QVBoxLayout*>(m_emptyRows->layout());
    discardRows(rows);
    addMessageRows(rows, m_emptyRows, true);
    // Hidden when there are no rows, so no empty gap sits above the empty state.
    m_emptyRows->setVisible(rows->count() > 0);
}

void DocumentsView::renderLoadFailed() {
    auto* rows = static_cast<QVBoxLayout*>(m_loadFailedRows->layout());
    discardRows(rows);
    // An error of some other work since the failed load stands above it.
    addMessageRows(rows, m_loadFailedRows, m_errorMessage != m_loadFailure);
    auto* title = plainLabel(tr("Couldn't load your library"), AppFont::textStyle(TextStyle::headline),
                             m_loadFailedRows);
    title->setObjectName(QStringLiteral("loadFailedTitle"));
    title->setContentsMargins(4, 8, 4, 0);
    rows->addWidget(title);
    auto* error = new InlineErrorView(
        m_loadFailure.value_or(QString()), [this] { startLoad(); }, m_loadFailedRows);
    error->setObjectName(QStringLiteral("loadError"));
    rows->addWidget(error);
}

void DocumentsView::appendRows() {
    // Nothing to add when there is no card or every listed document already has a row.
    if (!m_rowsCard || m_rows.size() >= m_listedDocuments.size())
        return;
    // Called from the scroll bar: the rows already there count towards the next page.
    if (m_rows.size() >= m_rowLimit)
        m_rowLimit = int(m_rows.size()) + rowPageSize;
    // For example, with 40 rows made and a limit of 40, the limit grows to 40 plus one page.
    syncRows(int(std::min<qsizetype>(m_listedDocuments.size(), m_rowLimit)));
}

void DocumentsView::focusRowBeside(DocumentRow* row, int step) {
    const qsizetype at = m_rows.indexOf(row);
    if (at < 0)
        return;
    const qsizetype target = at + step;
    // Stepping down from the last row built builds the next page first, so the arrow keys walk
    // into rows that weren't made yet.
    if (target >= m_rows.size())
        appendRows(); // the next page of rows, if the list has more
    if (target < 0 || target >= m_rows.size())
        return;
    DocumentRow* next = m_rows.at(target);
    next->setFocus(Qt::OtherFocusReason);
    // A row just built has its place only after the next layout pass.
    if (auto* layout = m_listBody->layout())
        layout->activate();
    if (auto* layout = m_rowsCard ? m_rowsCard->layout() : nullptr)
        layout->activate();
    // Scrolled so that the row shows with 8 pixels to spare above and below it.
    m_listScroll->ensureWidgetVisible(next, 0, 8);
}

void DocumentsView::syncRows(int count) {
    // The ids of the first count listed documents, in list order.
    QStringList keys;
    for (int i = 0; i < count; ++i)
        keys << m_listedDocuments.at(i).id;
    const auto make = [this](int i) -> QWidget* {
        const DocumentItem& document = m_listedDocuments.at(i);
        auto* row = new DocumentRow(document, m_slowDocIds.contains(document.id), m_rowsCard);
        // Sized to the card's width before its first layout.
        row->resize(m_rowsCard->width(), row->height());
        connect(row, &DocumentRow::activated, this, &DocumentsView::documentActivated);
        connect(row, &DocumentRow::deleteRequested, this,
                [this](const DocumentItem& d) { deleteDocument(d); });
        connect(row, &DocumentRow::deleteKeyPressed, this, &DocumentsView::confirmDeletion);
        connect(row, &DocumentRow::stepKeyPressed, this,
                [this, row](int step) { focusRowBeside(row, step); });
        // A swipe deletes by the document's place in the filtered list as it is now, not as it was
        // when the row was built.
        connect(row, &DocumentRow::swipeDeleteRequested, this, [this](const DocumentItem& d) {
            const QList<DocumentItem> now = filteredDocuments();
            const auto at =
                std::find_if(now.cbegin(), now.cend(), [&](const DocumentItem& x) { return x.id == d.id; });
            if (at != now.cend())
                deleteDocuments({int(at - now.cbegin())});
        });
        return row;
    };
    // A row stays while its document and its slow mark are as it shows them.
    const auto fits = [this](QWidget* w, int i) {
        const auto* row = static_cast<const DocumentRow*>(w);
        const DocumentItem& document = m_listedDocuments.at(i);
        // Compared against the document as it is listed now.
        return row->document() == document && row->isSlow() == m_slowDocIds.contains(document.id);
    };
    // m_keyedRows.sync gets the ids, the maker and the test above. m_rows is then rebuilt from its
    // rows, in the order that the arrow keys and the focus handling use.
    m_keyedRows.sync(m_rowsCard->rowLayout(), 0, keys, make, fits);
    m_rows.clear();
    for (QWidget* row : m_keyedRows.rows())
        m_rows.append(static_cast<DocumentRow*>(row));
}

QStringList DocumentsView::visibleTexts() const {
    QStringList texts;
    QWidget* page = m_pages->currentWidget();
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        // Includes the labels inside rows; hidden labels and empty texts are skipped.
        if (!label->isVisibleTo(page) || label->text().isEmpty())
            continue;
        texts << label->text();
    }
    for (const QAbstractButton* button : page->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(page) && !button->text().isEmpty())
            texts << button->text();
    return texts;
}

// ---- syllabus import ----------------------------------------------------------------------------------

namespace {

QString imagesOnlyPdfText() {
    return DocumentsView::tr(
        "This PDF looks like images only and we couldn't read its text. Try a searchable PDF "
        "export, or use Scan syllabus.");
}

QString createdCourseText(const QString& title) {
    return DocumentsView::tr("Created your course “%1”. Find it in Study and Quiz.").arg(isolated(title));
}

// Pages whose text is counted, and pages recognized on this computer when a PDF has too little
// text.
constexpr int kMeasuredPages = 20;
constexpr int kRecognizedPages = 15;
// Reloads made while waiting for a new course to appear.
constexpr int kCourseChecks = 36;

} // namespace

void DocumentsView::addSyllabus() {
    Haptics::impact(HapticImpactStyle::light);
    // With a camera, Add syllabus scans; without one, it imports a PDF.
    if (kv::DocumentCamera::isSupported())
        setShowSyllabusScanner(true);
    else
        setShowSyllabusPicker(true);
}

void DocumentsView::presentSyllabusPicker() {
    if (m_syllabusPickerSheet)
        return;
    QPointer<DocumentsView> self(this);
    // This picker offers only PDFs.
    const QList<QMimeType> pdf{QMimeDatabase().mimeTypeForName(QStringLiteral("application/pdf"))};
    m_syllabusPickerSheet = new DocumentPickerSheet(this, pdf, [self](const QUrl& url) {
        if (self)
            self->importSyllabusPDF(url); // not kept: the import runs on by itself
    });
    m_syllabusPickerSheet->setObjectName(QStringLiteral("syllabusPicker"));
    m_syllabusPickerSheet->setWindowTitle(tr("Import syllabus PDF"));
    connect(m_syllabusPickerSheet, &QDialog::finished, this, [this] { m_showSyllabusPicker = false; });
    m_syllabusPickerSheet->present();
}

void DocumentsView::presentScanner() {
    if (m_scannerSheet)
        return;
    QPointer<DocumentsView> self(this);
    m_scannerSheet = new DocumentScannerSheet(this, [self](DocumentScannerSheet::Outcome outcome) {
        if (self)
            self->handleScanOutcome(std::move(outcome));
    });
    // Dismissal clears the flag without going through setShowSyllabusScanner, so the next Add
    // syllabus can present the scanner again.
    connect(m_scannerSheet, &Sheet::dismissed, this, [this] { m_showSyllabusScanner = false; });
    m_scannerSheet->present();
}

void DocumentsView::presentImagePicker() {
    if (m_imagePickerSheet)
        return;
    QPointer<DocumentsView> self(this);
    m_imagePickerSheet =
        new SyllabusImagePickerSheet(this, [self](SyllabusImagePickerSheet::Outcome outcome) {
            if (self)
                self->handlePhotoOutcome(std::move(outcome));
        });
    // The same for the photo picker.
    connect(m_imagePickerSheet, &Sheet::dismissed, this, [this] { m_showSyllabusImagePicker = false; });
    m_imagePickerSheet->present();
}

void DocumentsView::handleScanOutcome(DocumentScannerSheet::Outcome outcome) {
    // Every outcome closes the scanner first; a cancel does nothing else.
    setShowSyllabusScanner(false);
    if (const auto* scanned = std::get_if<DocumentScannerSheet::Scanned>(&outcome))
        createCourseFromRecognizedText(scanned->text, scanned->pageCount, false); // not kept
    else if (const auto* failed = std::get_if<DocumentScannerSheet::Failed>(&outcome))
        setErrorMessage(tr("Couldn't scan: ") + failed->description);
}

void DocumentsView::handlePhotoOutcome(SyllabusImagePickerSheet::Outcome outcome) {
    // The photo sheet isn't closed here, and any other outcome changes nothing.
    if (const auto* recognized = std::get_if<SyllabusImagePickerSheet::Recognized>(&outcome))
        createCourseFromRecognizedText(recognized->text, recognized->pageCount, true); // not kept
    else if (const auto* failed = std::get_if<SyllabusImagePickerSheet::Failed>(&outcome))
        setErrorMessage(failed->message);
}

void DocumentsView::handleSyllabusResult(const NetworkKit::SyllabusProcessResult& result) {
    // A result that isn't a success is reported as missing class details.
    if (!result.isSuccess()) {
        setErrorMessage(
            tr("We couldn't find class details in that syllabus. Make sure it's a real syllabus (not an "
               "image-only scan) and try again."));
        return;
    }
    const std::optional<QString> title = result.extractedTitle();
    setInfoMessage(title ? createdCourseText(*title)
                         : tr("Your course is ready. Find it in Study and Quiz."));
    Haptics::success();
    // The reload lists the new course.
    startLoad();
}

QString DocumentsView::syllabusSourceLabel(int count, bool fromPhotos) {
    // For example, 1 gives "photo", 3 gives "3 photos", and a 4-page scan gives "4-page scan".
    if (fromPhotos)
        return count == 1 ? tr("photo") : tr("%1 photos").arg(count);
    return tr("%1-page scan").arg(count);
}

QString DocumentsView::syllabusFailureMessage(std::exception_ptr error) {
    const QString description = libraryErrorText(error);
    // A server error that names empty_or_too_short gets a plain-language message instead.
    if (description.contains(u"empty_or_too_short"))
        return tr("We couldn't read enough text from that syllabus. Try a clearer scan or a searchable PDF "
                  "export.");
    return tr("Couldn't create your course: ") + description;
}

bool DocumentsView::isServerOrNetworkFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const NetworkKit::APIError& e) {
        // A server status above 499, or a transport failure, may still have created the course, so
        // handleSyllabusFailure waits for it instead of failing.
        return (e.kind() == NetworkKit::APIError::Kind::server && e.status() > 499) ||
               e.kind() == NetworkKit::APIError::Kind::transport;
    } catch (...) {
        return false;
    }
}

QSet<QString> DocumentsView::knownCourseIds() const {
    // The courses before an import; runCourseWait takes any course with an id outside this set as
    // the new one.
    QSet<QString> ids;
    for (const CourseSummary& course : m_courses)
        ids.insert(course.courseId);
    return ids;
}

QCoro::Task<> DocumentsView::importSyllabusPDF(QUrl fileURL) {
    return runSyllabusPDF(this, m_scope, std::move(fileURL));
}

QCoro::Task<> DocumentsView::createCourseFromRecognizedText(QString text, int pageCount, bool fromPhotos) {
    return runRecognizedText(this, m_scope, std::move(text), pageCount, fromPhotos);
}

QCoro::Task<> DocumentsView::waitForNewCourse(QSet<QString> knownCourseIds, QString label) {
    return runCourseWait(this, std::move(knownCourseIds), std::move(label));
}

QCoro::Task<> DocumentsView::runSyllabusPDF(QPointer<DocumentsView> view, std::shared_ptr<SessionScope> scope,
                                            QUrl fileURL) {
    const QString name = fileURL.fileName();
    if (view) {
        // An import clears older messages first.
        view->setErrorMessage(std::nullopt);
        view->setInfoMessage(std::nullopt);
    }
    // A local file is read in the background; anything else is refused without reading.
    FileReading reading;
    if (fileURL.isLocalFile()) {
        const QString path = fileURL.toLocalFile();
        reading = co_await readRegularFileInBackground(path);
    } else
        reading.error = tr("%1 is not a file on this computer.").arg(isolated(name));
    // With no bytes, the reading's error shows and the import stops before any progress page.
    if (!reading.bytes) {
        if (view)
            view->setErrorMessage(tr("Couldn't read file: ") + reading.error);
        co_return;
    }
    const QByteArray bytes = std::move(*reading.bytes);
    if (view)
        view->setSyllabusStatus(tr("Reading “%1” and extracting your class details.").arg(isolated(name)));
    // Courses known now, before the request, so that one made by it can be told apart later.
    const QSet<QString> known = view ? view->knownCourseIds() : QSet<QString>();
    const QString label = QStringLiteral("“") + isolated(name) + QStringLiteral("”");

    // The PDF's own text, counted over its first kMeasuredPages pages, decides the path: enough
    // text sends the PDF itself, and too little reads its pages on this computer.
    const int count = co_await pdfTextCharacterCountInBackground(bytes, kMeasuredPages);
    std::exception_ptr failure;
    try {
        if (count >= minimumSyllabusCharacters) {
            const NetworkKit::SyllabusAPI api(scope->makeClient());
            const QString type = QStringLiteral("application/pdf");
            const QString source = QStringLiteral("ios");
            const NetworkKit::SyllabusProcessResult result =
                co_await api.uploadImage(bytes, name, type, source);
            if (view)
                view->handleSyllabusResult(result);
        } else {
            if (view)
                view->setSyllabusStatus(
                    tr("This looks like a scanned PDF — reading the text on your device…"));
            const QString recognized = co_await recognizePDFPagesInBackground(bytes, kRecognizedPages);
            const QString text = recognized.trimmed();
            // Still under the minimum after recognition and trimming: the images-only message
            // shows and nothing is sent.
            if (graphemeCount(text) < minimumSyllabusCharacters) {
                if (view)
                    view->setErrorMessage(imagesOnlyPdfText());
            } else {
                const NetworkKit::SyllabusAPI api(scope->makeClient());
                const QString source = QStringLiteral("ios-pdf-ocr");
                const NetworkKit::SyllabusProcessResult result = co_await api.processText(text, source);
                if (view)
                    view->handleSyllabusResult(result);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        bool tooLarge = false;
        try {
            std::rethrow_exception(failure);
        } catch (const NetworkKit::SyllabusAPI::SyllabusUploadError&) {
            tooLarge = true;
        } catch (...) {
        }
        // A PDF that is too large gets its own message. Any other failure may still have created a
        // course, so handleSyllabusFailure decides.
        if (tooLarge) {
            if (view)
                view->setErrorMessage(
                    tr("That PDF is too large to process directly. Try scanning or exporting fewer "
                       "pages, or a smaller PDF."));
        } else {
            co_await handleSyllabusFailure(view, failure, known, label);
        }
    }
    // The progress page goes on every path, including after a wait for the course.
    if (view)
        view->setSyllabusStatus(std::nullopt);
}

QCoro::Task<> DocumentsView::runRecognizedText(QPointer<DocumentsView> view,
                                               std::shared_ptr<SessionScope> scope, QString text,
                                               int pageCount, bool fromPhotos) {
    if (view) {
        view->setErrorMessage(std::nullopt);
        view->setInfoMessage(std::nullopt);
    }
    // Trimmed before counting, so spaces and blank lines alone never reach the minimum.
    const QString trimmed = text.trimmed();
    if (graphemeCount(trimmed) < minimumSyllabusCharacters) {
        if (view)
            view->setErrorMessage(fromPhotos ? tr("We couldn't read enough text from those photos. Try "
                                                  "clearer, flatter photos of each "
                                                  "page, or import a PDF export instead.")
                                             : tr("We couldn't read enough text from that scan. Try again "
                                                  "with brighter, flatter pages, "
                                                  "or import a PDF export instead."));
        co_return;
    }
    const QString source = syllabusSourceLabel(pageCount, fromPhotos);
    if (view)
        view->setSyllabusStatus(tr("Reading your %1 and extracting your class details.").arg(source));
    const QSet<QString> known = view ? view->knownCourseIds() : QSet<QString>();
    // Used in the waiting messages, for example "your 3 photos".
    const QString label = tr("your %1").arg(source);

    std::exception_ptr failure;
    try {
        const NetworkKit::SyllabusAPI api(scope->makeClient());
        const QString sourceField = QStringLiteral("ios-scan");
        const NetworkKit::SyllabusProcessResult result = co_await api.processText(trimmed, sourceField);
        if (view)
            view->handleSyllabusResult(result);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await handleSyllabusFailure(view, failure, known, label);
    if (view)
        view->setSyllabusStatus(std::nullopt);
}

QCoro::Task<> DocumentsView::runCourseCreated(QPointer<DocumentsView> view, QString courseId) {
    if (!view)
        co_return;
    // The new course is the newest outcome: older notices and errors go.
    view->setErrorMessage(std::nullopt);
    view->setInfoMessage(std::nullopt);
    // The reload comes first; the course is then found by id in the fresh list, and a course not
    // yet listed gets no notice.
    co_await view->loadLibrary();
    if (!view)
        co_return;
    for (const CourseSummary& course : view->courses()) {
        if (course.courseId == courseId) {
            view->setInfoMessage(createdCourseText(course.displayName()));
            break;
        }
    }
}

QCoro::Task<> DocumentsView::handleSyllabusFailure(QPointer<DocumentsView> view, std::exception_ptr error,
                                                   QSet<QString> knownCourseIds, QString label) {
    // Server and network failures may have created the course anyway, so the screen waits and
    // looks for it. Other failures show an error.
    if (isServerOrNetworkFailure(error)) {
        co_await runCourseWait(view, std::move(knownCourseIds), std::move(label));
        co_return;
    }
    if (view)
        view->setErrorMessage(syllabusFailureMessage(error));
}

QCoro::Task<> DocumentsView::runCourseWait(QPointer<DocumentsView> view, QSet<QString> knownCourseIds,
                                           QString label) {
    if (!view)
        co_return;
    view->setErrorMessage(std::nullopt);
    const QString waiting = tr("Still processing %1. We'll add your course as soon as it's ready.").arg(label);
    view->setInfoMessage(waiting);
    // The import's progress view covers the rows while it waits: it says the same.
    if (view->syllabusStatus())
        view->setSyllabusStatus(waiting);
    // The session's stop token: signing out cancels the wait.
    const std::stop_token ended = view->m_scope->stopToken();
    // At most kCourseChecks rounds of waiting, reloading and comparing.
    for (int attempt = 0; attempt < kCourseChecks; ++attempt) {
        if (!view)
            co_return;
        // Read from the screen each round.
        const std::chrono::milliseconds interval = view->m_courseWaitInterval;
        try {
            co_await kv::sleepFor(interval, ended);
        } catch (const kv::Cancelled&) {
            co_return; // the student signed out: nothing is waited for them any more
        }
        if (!view)
            co_return; // the screen went away: nobody is left to tell
        co_await view->loadLibrary();
        if (!view)
            co_return;
        // The first course whose id wasn't known before counts as the new one.
        for (const CourseSummary& course : view->courses()) {
            if (knownCourseIds.contains(course.courseId))
                continue;
            view->setInfoMessage(createdCourseText(course.displayName()));
            Haptics::success();
            co_return;
        }
    }
    // Out of rounds: a note to refresh later, with no error.
    if (view)
        view->setInfoMessage(DesignKit::desktopWords(tr("%1 is still processing. Pull down to refresh in a "
                                                        "minute; there's no need to upload it again."))
                                 .arg(label));
}
