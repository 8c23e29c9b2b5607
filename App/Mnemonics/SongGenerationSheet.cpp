/*
 * Lets a student spend a song reward on turning one of their documents into a study song, choosing
 * an optional course filter, a document, a genre and optional key ideas. The sheet's state lives
 * in its members (selected course and document, genre, key ideas, loading and generating flags,
 * error, result), and each setter changes one of them and calls render(), which rebuilds the
 * menus, visibility and button state from that state. Once a result exists, render() swaps the
 * form for a result view instead. Showing the sheet starts loadDocuments() to fetch courses and
 * documents, and hiding it cancels that load. generate() builds a request from the state and hands
 * it to runGeneration(), which posts it, polls a job when the server enqueues one, and passes the
 * outcome to finishGeneration() only if the sheet still exists.
 */
#include "App/Mnemonics/SongGenerationSheet.h"

#include "App/Core/ErrorDescription.h"
#include "App/Core/SessionScope.h"
#include "App/Mnemonics/GenerationSourcePickers.h"
#include "App/Text/LyricsText.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "NetworkKit/APIError.h"
#include "NetworkKit/Jobs.h"
#include "Platform/Async.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace DesignKit;
using GenerationSourcePickers::EmptyRow;
using GenerationSourcePickers::FieldBox;
using GenerationSourcePickers::LoadingRow;
using GenerationSourcePickers::MenuFieldButton;
using NetworkKit::CourseSummary;
using NetworkKit::DocumentItem;
using NetworkKit::SongGenerationResult;
using NetworkKit::UserRewardItem;
using NetworkKit::UseSongRewardRequest;

namespace {

// The platform's standard pink.
constexpr DynamicColor kPink{1.0, 0.216, 0.373, 1, 1.0, 0.176, 0.333, 1};

// The overall limit handed to the job poll, alongside pollInterval() as the gap between polls.
constexpr double kPollTimeout = 240.0;
// A function-local static so setPollIntervalForTesting can change it. The value is shared by every
// sheet and starts at 2 seconds.
double& pollInterval() {
    static double seconds = 2.0;
    return seconds;
}

// A titled section: the title in subheadline medium above its content, spacing 6.
QWidget* section(const QString& title, QWidget* parent, QVBoxLayout** body) {
    // The caller receives the section's column through `body` so it can add its own widgets under
    // the heading. The heading is always the column's first item.
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* heading = plainLabel(title, AppFont::textStyle(TextStyle::subheadline, QFont::Medium), box);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    column->addWidget(heading);
    *body = column;
    return box;
}

// The key-ideas field: plain, no frame of its own, growing from one to three lines.
class KeyIdeasEdit : public QPlainTextEdit {
public:
    // Tab moves focus instead of inserting a tab character. The fixed vertical policy leaves the
    // height to fit(). Transparent backgrounds let the surrounding FieldBox show through, and a
    // zero document margin keeps fit()'s line arithmetic exact.
    explicit KeyIdeasEdit(QWidget* parent = nullptr) : QPlainTextEdit(parent) {
        setFrameShape(QFrame::NoFrame);
        setTabChangesFocus(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFont(AppFont::body());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        document()->setDocumentMargin(0);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { fit(); });
        fit();
    }
    // Counts visual lines: each block adds its laid-out line count, or 1 when it has no layout or
    // no lines yet. The count is clamped to 1–3 and converted to a height. For example, with a
    // line spacing of 17, three lines give 17*3+4 = 55; five lines also give 55, and the extra
    // lines scroll.
    void fit() {
        int lines = 0;
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
            lines += b.layout() && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
        lines = std::clamp(lines, 1, 3);
        setFixedHeight(fontMetrics().lineSpacing() * lines + 4);
    }

protected:
    // A new width re-wraps the text and changes the line count, so the height is refit after the
    // base class has relaid the text.
    void resizeEvent(QResizeEvent* e) override {
        QPlainTextEdit::resizeEvent(e);
        fit();
    }
};

} // namespace

// The Generate button: the primary look, "sparkles" and "Generate Song", or a white spinner and
// "Composing…" while a generation runs.
class SongComposeButton : public QPushButton {
public:
    // The spinner angle runs from 0 to 360 over 900 ms and loops forever (loop count -1). Each
    // tick redraws the icon only while busy, so a stray tick after stop() leaves the sparkles icon
    // alone. setBusy(false) sets the initial text and icon.
    explicit SongComposeButton(QWidget* parent = nullptr) : QPushButton(parent) {
        PrimaryButtonStyle{.fullWidth = true}.apply(this);
        m_spin.setStartValue(0.0);
        m_spin.setEndValue(360.0);
        m_spin.setDuration(900);
        m_spin.setLoopCount(-1);
        connect(&m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            if (m_busy)
                setIcon(spinnerIcon(v.toDouble()));
        });
        setBusy(false);
    }
    // The icon side is four fifths of the font height; a 20 px font gives 16 px. When busy, the
    // icon is drawn at angle 0 at once, so the spinner shows before the animation's first tick.
    void setBusy(bool busy) {
        m_busy = busy;
        const int side = QFontMetrics(font()).height() * 4 / 5;
        setIconSize(QSize(side, side));
        if (busy) {
            setText(SongGenerationSheet::tr("Composing…"));
            setIcon(spinnerIcon(0));
            m_spin.start();
        } else {
            m_spin.stop();
            setText(SongGenerationSheet::tr("Generate Song"));
            setIcon(Symbols::icon(QStringLiteral("sparkles"), Qt::white));
        }
    }
    bool isBusy() const { return m_busy; }

private:
    // Draws at the device pixel ratio so the icon stays sharp. A ring at 30% alpha forms the
    // track, with a 100° white arc on top. QPainter angles are in sixteenths of a degree, and the
    // negated start makes the arc turn clockwise as the angle grows. The 1.5 inset keeps the
    // 2.2-wide pen inside the pixmap.
    QIcon spinnerIcon(double angle) const {
        const QSize size = iconSize();
        const qreal dpr = devicePixelRatioF();
        QPixmap pm(size * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1.5, 1.5, -1.5, -1.5);
        QColor track(Qt::white);
        track.setAlphaF(0.3f);
        p.setPen(QPen(track, 2.2));
        p.drawEllipse(r);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(r, int(-angle * 16), 100 * 16);
        return QIcon(pm);
    }

    QVariantAnimation m_spin;
    bool m_busy = false;
};

// --- Genres --------------------------------------------------------------------------------------

QList<SongGenerationSheet::Genre> SongGenerationSheet::allGenres() {
    // This order is the genre menu's order: buildForm maps a chosen index back through this list,
    // so labels and genres must stay in the same sequence.
    return {Genre::pop, Genre::hipHop,   Genre::rock, Genre::lofi,
            Genre::rnb, Genre::acoustic, Genre::edm,  Genre::country};
}

// The string sent as the request's genre. The return after the switch is reached only for a value
// outside the listed enumerators, which then falls back to "pop".
QString SongGenerationSheet::rawValue(Genre genre) {
    switch (genre) {
    case Genre::pop:
        return QStringLiteral("pop");
    case Genre::hipHop:
        return QStringLiteral("hip-hop");
    case Genre::rock:
        return QStringLiteral("rock");
    case Genre::lofi:
        return QStringLiteral("lo-fi");
    case Genre::rnb:
        return QStringLiteral("r&b");
    case Genre::acoustic:
        return QStringLiteral("acoustic");
    case Genre::edm:
        return QStringLiteral("edm");
    case Genre::country:
        return QStringLiteral("country");
    }
    return QStringLiteral("pop");
}

// The text shown in the genre menu and on its button; the fallback matches rawValue's.
QString SongGenerationSheet::label(Genre genre) {
    switch (genre) {
    case Genre::pop:
        return QStringLiteral("Pop");
    case Genre::hipHop:
        return QStringLiteral("Hip-Hop");
    case Genre::rock:
        return QStringLiteral("Rock");
    case Genre::lofi:
        return QStringLiteral("Lo-fi");
    case Genre::rnb:
        return QStringLiteral("R&B");
    case Genre::acoustic:
        return QStringLiteral("Acoustic");
    case Genre::edm:
        return QStringLiteral("EDM");
    case Genre::country:
        return QStringLiteral("Country");
    }
    return QStringLiteral("Pop");
}

// The inverse of rawValue, found by a linear, exact and case-sensitive comparison. For example,
// "hip-hop" gives hipHop, while "Hip-Hop" or any unknown string gives nullopt.
std::optional<SongGenerationSheet::Genre> SongGenerationSheet::genreFromRaw(const QString& raw) {
    for (Genre g : allGenres())
        if (rawValue(g) == raw)
            return g;
    return std::nullopt;
}

// --- Rules ---------------------------------------------------------------------------------------

QList<DocumentItem> SongGenerationSheet::filteredDocuments(const QList<DocumentItem>& documents,
                                                           const QList<CourseSummary>& courses,
                                                           const std::optional<QString>& courseId) {
    // With no course chosen, or a chosen id that is not among `courses`, every document is offered
    // unfiltered. Otherwise only documents whose courseId the course's matches() accepts are kept,
    // in their original order.
    if (!courseId)
        return documents;
    const auto course = std::find_if(courses.begin(), courses.end(),
                                     [&](const CourseSummary& c) { return c.courseId == *courseId; });
    if (course == courses.end())
        return documents;
    QList<DocumentItem> out;
    for (const DocumentItem& d : documents)
        if (course->matches(d.courseId))
            out.append(d);
    return out;
}

// The instance form applies the static rule to the sheet's current lists and course selection.
QList<DocumentItem> SongGenerationSheet::filteredDocuments() const {
    return filteredDocuments(m_documents, m_courses, m_selectedCourseID);
}

// Falls back to "All courses" both when nothing is selected and when the selected id is no longer
// in the loaded courses.
QString SongGenerationSheet::selectedCourseLabel() const {
    if (m_selectedCourseID)
        for (const CourseSummary& c : m_courses)
            if (c.courseId == *m_selectedCourseID)
                return c.displayName();
    return tr("All courses");
}

// Searches only the documents the current filter offers, so a selection outside that filter shows
// the placeholder text.
QString SongGenerationSheet::selectedDocumentLabel() const {
    if (m_selectedDocumentID)
        for (const DocumentItem& d : filteredDocuments())
            if (d.id == *m_selectedDocumentID)
                return d.displayName();
    return tr("Select a document…");
}

// Key ideas are trimmed, and an empty or whitespace-only result leaves subject unset; "  water
// cycle \n" becomes "water cycle". The course id comes from the document itself, not from the
// sheet's course filter.
UseSongRewardRequest SongGenerationSheet::songRequest(const UserRewardItem& reward,
                                                      const DocumentItem& document, Genre genre,
                                                      const QString& keyIdeas) {
    UseSongRewardRequest request;
    request.userId = reward.userId;
    request.userRewardId = reward.userRewardId;
    request.documentId = document.id;
    request.genre = rawValue(genre);
    const QString subject = keyIdeas.trimmed();
    if (!subject.isEmpty())
        request.subject = subject;
    request.courseId = document.courseId;
    return request;
}

// --- Screen --------------------------------------------------------------------------------------

SongGenerationSheet::SongGenerationSheet(std::shared_ptr<SessionScope> scope, UserRewardItem reward,
                                         QList<DocumentItem> documents, QList<CourseSummary> courses,
                                         QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)), m_reward(std::move(reward)),
      m_documents(std::move(documents)), m_courses(std::move(courses)) {
    // build() creates every widget first, because render() reads them to fill menus and visibility
    // from the initial state.
    setObjectName(QStringLiteral("songGenerationScreen"));
    setWindowTitle(tr("Create Song"));
    build();
    render();
}

SongGenerationSheet::~SongGenerationSheet() = default;

QPushButton* SongGenerationSheet::generateButton() const {
    return m_generate;
}

// A value of zero or less restores the 2-second default. Because the interval is static, the
// change reaches every sheet, including those created later.
void SongGenerationSheet::setPollIntervalForTesting(double seconds) {
    pollInterval() = seconds > 0 ? seconds : 2.0;
}

// The content sits in a widget-resizable scroll area, and the trailing stretch keeps the form at
// the top when there is spare height. refreshColours() runs last, after the header's symbol
// exists.
void SongGenerationSheet::build() {
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("songSheetContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(20, 20, 20, 20);
    m_contentLayout->setSpacing(18);
    m_contentLayout->addWidget(buildHeader());
    m_form = buildForm();
    m_contentLayout->addWidget(m_form);
    m_contentLayout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("songSheetScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(m_content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pageLayout(scroll, PageWidth::medium));
    refreshColours();
}

QWidget* SongGenerationSheet::buildHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("songSheetHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_symbol = new QLabel(header);
    // The symbol is as tall as a title2 line; refreshColours() renders its pixmap at this fixed
    // size, so the size must be set first.
    const int side = QFontMetrics(AppFont::textStyle(TextStyle::title2)).height();
    m_symbol->setFixedSize(side, side);
    Accessibility::hide(m_symbol);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = plainLabel(tr("Create Study Song"), AppFont::headline(), header);
    title->setObjectName(QStringLiteral("headerTitle"));
    titles->addWidget(title);
    auto* subtitle =
        plainLabel(tr("Turns a document into a song to help it stick"), AppFont::caption(), header);
    subtitle->setObjectName(QStringLiteral("headerSubtitle"));
    subtitle->setWordWrap(true);
    // Labels collected here are recoloured with the palette's secondary foreground by
    // refreshColours() whenever the palette changes.
    m_secondaryLabels.append(subtitle);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    Accessibility::markHeading(title, title->text());
    return header;
}

QWidget* SongGenerationSheet::buildForm() {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("songForm"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Course.
    QVBoxLayout* body = nullptr;
    m_courseSection = section(tr("Course"), form, &body);
    m_courseSection->setObjectName(QStringLiteral("courseSection"));
    m_courseMenu =
        new MenuFieldButton(tr("Course, "), DesignKit::desktopWords(tr("Double tap to change the course.")), m_courseSection);
    m_courseMenu->setObjectName(QStringLiteral("courseMenu"));
    // Index 0 is the "All courses" entry that fillMenus() puts first, so index i maps to
    // m_courses[i-1]. An index past the list is ignored.
    connect(m_courseMenu, &MenuFieldButton::chosen, this, [this](int index) {
        if (index == 0)
            setSelectedCourseID(std::nullopt);
        else if (index - 1 < m_courses.size())
            setSelectedCourseID(m_courses.at(index - 1).courseId);
    });
    body->addWidget(m_courseMenu);
    column->addWidget(m_courseSection);

    // Document: the loading row, the empty row or the menu.
    auto* documentSection = section(tr("Document"), form, &body);
    documentSection->setObjectName(QStringLiteral("documentSection"));
    m_loadingRow = new LoadingRow(documentSection);
    body->addWidget(m_loadingRow);
    m_emptyRow = new EmptyRow(documentSection);
    body->addWidget(m_emptyRow);

    m_documentMenu =
        new MenuFieldButton(tr("Document, "), DesignKit::desktopWords(tr("Double tap to choose a document.")), documentSection);
    m_documentMenu->setObjectName(QStringLiteral("documentMenu"));
    // m_offeredDocumentIDs is rebuilt by fillMenus() in the same loop as the menu titles, so a
    // menu index maps to the id of the title shown there.
    connect(m_documentMenu, &MenuFieldButton::chosen, this, [this](int index) {
        if (index >= 0 && index < m_offeredDocumentIDs.size())
            setSelectedDocumentID(m_offeredDocumentIDs.at(index));
    });
    body->addWidget(m_documentMenu);
    column->addWidget(documentSection);

    // Genre.
    auto* genreSection = section(tr("Genre"), form, &body);
    genreSection->setObjectName(QStringLiteral("genreSection"));
    m_genreMenu = new MenuFieldButton(tr("Genre, "), DesignKit::desktopWords(tr("Double tap to change the genre.")), genreSection);
    m_genreMenu->setObjectName(QStringLiteral("genreMenu"));
    QStringList genreLabels;
    for (Genre g : allGenres())
        genreLabels.append(label(g));
    m_genreMenu->setItems(genreLabels);
    // The menu items were built from allGenres() in order, so the index maps straight back through
    // the same list.
    connect(m_genreMenu, &MenuFieldButton::chosen, this, [this](int index) {
        const QList<Genre> genres = allGenres();
        if (index >= 0 && index < genres.size())
            setGenre(genres.at(index));
    });
    body->addWidget(m_genreMenu);
    column->addWidget(genreSection);

    // Key ideas.
    auto* ideas = new QWidget(form);
    ideas->setObjectName(QStringLiteral("keyIdeasSection"));
    auto* ideasColumn = new QVBoxLayout(ideas);
    ideasColumn->setContentsMargins(0, 0, 0, 0);
    ideasColumn->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    auto* ideasTitle = plainLabel(tr("Key ideas to focus on"),
                                  AppFont::textStyle(TextStyle::subheadline, QFont::Medium), ideas);
    auto* optional = plainLabel(tr("  (optional)"), AppFont::caption(), ideas);
    m_secondaryLabels.append(optional);
    titleRow->addWidget(ideasTitle);
    titleRow->addWidget(optional, 0, Qt::AlignBaseline);
    titleRow->addStretch(1);
    ideasColumn->addLayout(titleRow);
    auto* fieldBox = new FieldBox(ideas);
    auto* fieldLine = new QVBoxLayout(fieldBox);
    fieldLine->setContentsMargins(10, 10, 10, 10);
    m_keyIdeasField = new KeyIdeasEdit(fieldBox);
    m_keyIdeasField->setObjectName(QStringLiteral("keyIdeasField"));
    m_keyIdeasField->setPlaceholderText(tr("e.g. the water cycle, evaporation, condensation"));
    m_keyIdeasField->setAccessibleName(tr("Key ideas to focus on"));
    // Every edit feeds setKeyIdeas(). That call ignores equal text, and render() writes back only
    // a differing text, so the two never loop.
    connect(m_keyIdeasField, &QPlainTextEdit::textChanged, this,
            [this] { setKeyIdeas(m_keyIdeasField->toPlainText()); });
    fieldLine->addWidget(m_keyIdeasField);
    ideasColumn->addWidget(fieldBox);
    auto* caption = plainLabel(tr("We'll write the song around these ideas."), AppFont::caption(), ideas);
    m_secondaryLabels.append(caption);
    ideasColumn->addWidget(caption);
    column->addWidget(ideas);

    // The error line, then Generate.
    m_errorLabel = plainLabel(QString(), AppFont::footnote(), form);
    m_errorLabel->setObjectName(QStringLiteral("errorLine"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_errorLabel);

    m_generate = new SongComposeButton(form);
    m_generate->setObjectName(QStringLiteral("generateSongButton"));
    // As the default button, Generate is what Return activates while focus sits in the form.
    m_generate->setDefault(true);
    m_generate->setAutoDefault(true);
    connect(m_generate, &QPushButton::clicked, this, [this] { generate(); });
    column->addWidget(m_generate);

    // Tab order follows the form from top to bottom.
    setTabOrder(m_courseMenu, m_documentMenu);
    setTabOrder(m_documentMenu, m_genreMenu);
    setTabOrder(m_genreMenu, m_keyIdeasField);
    setTabOrder(m_keyIdeasField, m_generate);
    return form;
}

// Builds the result view at most once and only after a result arrives. It is inserted at the
// form's index, so it takes the form's place above the now-hidden form.
void SongGenerationSheet::buildResult() {
    if (m_resultView || !m_result)
        return;
    auto* view = new QWidget(m_content);
    view->setObjectName(QStringLiteral("songResult"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(8);
    m_resultSymbol = new QLabel(view);
    const int side = QFontMetrics(AppFont::textStyle(TextStyle::subheadline)).height();
    m_resultSymbol->setFixedSize(side, side);
    Accessibility::hide(m_resultSymbol);
    headerRow->addWidget(m_resultSymbol);
    auto* title = plainLabel(tr("Your song is composing"),
                             AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold), view);
    title->setObjectName(QStringLiteral("resultTitle"));
    headerRow->addWidget(title, 1);
    column->addLayout(headerRow);

    auto* message =
        plainLabel(DesignKit::desktopWords(tr("We're setting your notes to music. The finished track will "
                                              "appear under My Rewards in a minute or two — pull to "
                                              "refresh there.")),
                   AppFont::footnote(), view);
    message->setObjectName(QStringLiteral("resultMessage"));
    message->setWordWrap(true);
    m_secondaryLabels.append(message);
    column->addWidget(message);

    const std::optional<QString>& lyrics = m_result->lyrics;
    // The lyrics preview appears only when the result carries non-empty lyrics; otherwise
    // m_lyricsToggle and m_lyricsText stay null.
    if (lyrics && !lyrics->isEmpty()) {
        auto* group = new QWidget(view);
        group->setObjectName(QStringLiteral("lyricsPreview"));
        auto* groupColumn = new QVBoxLayout(group);
        groupColumn->setContentsMargins(0, 0, 0, 0);
        groupColumn->setSpacing(0);
        m_lyricsToggle = new QToolButton(group);
        m_lyricsToggle->setObjectName(QStringLiteral("previewLyricsToggle"));
        m_lyricsToggle->setText(tr("Preview lyrics"));
        m_lyricsToggle->setCheckable(true);
        m_lyricsToggle->setChecked(false);
        m_lyricsToggle->setAutoRaise(true);
        m_lyricsToggle->setArrowType(Qt::RightArrow);
        m_lyricsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_lyricsToggle->setFont(AppFont::textStyle(TextStyle::subheadline, QFont::Medium));
        m_lyricsToggle->setCursor(Qt::PointingHandCursor);
        // A disclosure row, not a pressed-in button, whether open or closed.
        m_lyricsToggle->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; "
                                                     "padding: 2px 0px; }"));
        groupColumn->addWidget(m_lyricsToggle, 0, Qt::AlignLeft);
        m_lyricsText = new LyricsText(*lyrics, group);
        m_lyricsText->setObjectName(QStringLiteral("previewLyrics"));
        m_lyricsText->setFont(AppFont::footnote());
        m_lyricsText->setContentsMargins(0, 6, 0, 0);
        m_lyricsText->setVisible(false);
        groupColumn->addWidget(m_lyricsText);
        // Opening points the arrow down and shows the lyrics; closing reverses both.
        connect(m_lyricsToggle, &QToolButton::toggled, this, [this](bool open) {
            m_lyricsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            m_lyricsText->setVisible(open);
        });
        column->addWidget(group);
    }

    m_doneButton = makePrimaryButton(tr("Done"), true, view);
    m_doneButton->setObjectName(QStringLiteral("doneButton"));
    m_doneButton->setDefault(true);
    connect(m_doneButton, &QPushButton::clicked, this, &SongGenerationSheet::done);
    column->addWidget(m_doneButton);

    m_resultView = view;
    DesignKit::ignoreCarriedClick(m_resultView); // in the form's place
    m_contentLayout->insertWidget(m_contentLayout->indexOf(m_form), view);
    refreshColours();
}

// The course titles carry "All courses" first, which makes every course index one greater than its
// place in m_courses. The offered document ids are cleared and refilled alongside the titles so
// the two lists stay the same length.
void SongGenerationSheet::fillMenus() {
    QStringList courseTitles{tr("All courses")};
    for (const CourseSummary& c : std::as_const(m_courses))
        courseTitles.append(c.displayName());
    m_courseMenu->setItems(courseTitles);
    QStringList documentTitles;
    m_offeredDocumentIDs.clear();
    for (const DocumentItem& d : filteredDocuments()) {
        documentTitles.append(d.displayName());
        m_offeredDocumentIDs.append(d.id);
    }
    m_documentMenu->setItems(documentTitles);
}

// This has two modes. Once a result exists, only the result view is shown and the method returns
// early, so the form's widgets are no longer refreshed. Both paths emit stateChanged.
void SongGenerationSheet::render() {
    if (m_result) {
        buildResult();
        // The result takes the form's place: the focus the form held ("Generate") goes to the
        // result's default button, not along the chain past the sheet.
        if (m_resultView)
            m_resultView->show();
        DesignKit::setVisibleKeepingFocus(m_form, false, m_doneButton);
        Q_EMIT stateChanged();
        return;
    }
    fillMenus();
    // The course section appears only when there are courses to filter by.
    m_courseSection->setVisible(!m_courses.isEmpty());
    m_courseMenu->setLabel(selectedCourseLabel());

    const QList<DocumentItem> offered = filteredDocuments();
    m_loadingRow->setVisible(m_isLoadingDocuments);
    // Exactly one document row shows: the loading row while loading, the empty row when loading is
    // done and the filter leaves nothing, or the menu otherwise. The empty text is told whether
    // the whole list is empty, so "no documents" can differ from "none in this course".
    const bool empty = !m_isLoadingDocuments && offered.isEmpty();
    m_emptyRow->setVisible(empty);
    m_emptyRow->setText(GenerationSourcePickers::emptyDocumentsText(m_documents.isEmpty()));
    m_documentMenu->setVisible(!m_isLoadingDocuments && !offered.isEmpty());
    m_documentMenu->setLabel(selectedDocumentLabel());
    m_genreMenu->setLabel(label(m_genre));

    // setPlainText resets the cursor and fires textChanged, so the field is written only when the
    // state differs from what the user typed.
    if (m_keyIdeasField->toPlainText() != m_keyIdeas)
        m_keyIdeasField->setPlainText(m_keyIdeas);

    m_errorLabel->setVisible(m_errorMessage.has_value());
    m_errorLabel->setText(m_errorMessage.value_or(QString()));

    m_generate->setBusy(m_isGenerating);
    // While a generation runs the button keeps full strength but takes no clicks; generate()
    // refuses keyboard presses too. Without a document it is disabled and faded.
    m_generate->setEnabled(m_selectedDocumentID.has_value());
    m_generate->setAttribute(Qt::WA_TransparentForMouseEvents, m_isGenerating);
    Q_EMIT stateChanged();
}

// Re-renders both symbols in the pink of the current palette and recolours the text colours. The
// result symbol and the lyrics text are recoloured only after buildResult() has created them.
void SongGenerationSheet::refreshColours() {
    m_symbol->setPixmap(
        Symbols::pixmap(QStringLiteral("music.note"), m_symbol->size(), kPink(this), devicePixelRatioF()));
    if (m_resultSymbol)
        m_resultSymbol->setPixmap(Symbols::pixmap(QStringLiteral("music.note.list"), m_resultSymbol->size(),
                                                  kPink(this), devicePixelRatioF()));
    for (QLabel* label : std::as_const(m_secondaryLabels))
        setTextColour(label, Color::secondaryForeground(palette()));
    setTextColour(m_errorLabel, Color::danger(this));
    if (m_lyricsText)
        setTextColour(m_lyricsText, withAlpha(palette().color(QPalette::WindowText), 0.85));
}

// m_symbol is checked because palette changes can arrive before build() has created the header.
void SongGenerationSheet::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_symbol)
        refreshColours();
}

// Handles only plain Return or Enter; the keypad modifier is allowed so the keypad Enter key
// works. A focused, visible menu opens on Enter. Once a result exists, Enter presses Done.
// Otherwise Generate is clicked only when canGenerate() allows it. Every other key goes to the
// base class.
void SongGenerationSheet::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (auto* menu = qobject_cast<MenuFieldButton*>(focusWidget()); menu && menu->isVisible()) {
        menu->showMenu();
        return;
    }
    if (m_result) {
        if (m_doneButton)
            m_doneButton->click();
        return;
    }
    if (canGenerate())
        m_generate->click();
}

// --- State changes -------------------------------------------------------------------------------

void SongGenerationSheet::setGenre(Genre genre) {
    // No equality check: choosing the same genre again still re-renders.
    m_genre = genre;
    render();
}

// Choosing the current course again does nothing. A document selection that the new filter no
// longer offers is cleared, so Generate cannot stay enabled for a document the menu does not show.
void SongGenerationSheet::setSelectedCourseID(const std::optional<QString>& courseId) {
    if (courseId == m_selectedCourseID)
        return;
    m_selectedCourseID = courseId;
    if (m_selectedDocumentID) {
        const QList<DocumentItem> offered = filteredDocuments();
        const bool held = std::any_of(offered.begin(), offered.end(),
                                      [&](const DocumentItem& d) { return d.id == *m_selectedDocumentID; });
        if (!held)
            m_selectedDocumentID.reset();
    }
    render();
}

// There is no equality check here; render() runs even when the same document is chosen again.
void SongGenerationSheet::setSelectedDocumentID(const std::optional<QString>& documentId) {
    m_selectedDocumentID = documentId;
    render();
}

void SongGenerationSheet::setKeyIdeas(const QString& text) {
    if (text == m_keyIdeas)
        return;
    m_keyIdeas = text;
    render();
}

// --- Loading -------------------------------------------------------------------------------------

void SongGenerationSheet::showEvent(QShowEvent* event) {
    // Spontaneous show events from the window system, such as restoring a minimised window, do not
    // restart loading; only a programmatic show does. The coroutine holds a QPointer and checks it
    // before touching the sheet.
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    QPointer<SongGenerationSheet> self(this);
    m_loadTask.start([self](std::stop_token st) -> QCoro::Task<> {
        if (self)
            co_await self->loadDocuments(st);
    });
}

// A programmatic hide cancels the load; the load then ends without an error and is retried on the
// next show.
void SongGenerationSheet::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_loadTask.cancel();
}

// Returns at once when GenerationSourcePickers::shouldLoadDocuments declines. Otherwise it sets
// the loading flag and renders, so the loading row shows during the fetch.
QCoro::Task<> SongGenerationSheet::loadDocuments(std::stop_token st) {
    if (!GenerationSourcePickers::shouldLoadDocuments(m_isLoadingDocuments, m_documents))
        co_return;
    m_isLoadingDocuments = true;
    render();
    QPointer<SongGenerationSheet> self(this);
    std::optional<NetworkKit::BootstrapResponse> answer;
    std::exception_ptr failure;
    try {
        NetworkKit::APIClient client = m_scope->makeClient();
        answer = co_await GenerationSourcePickers::fetchBootstrap(std::move(client), st);
    } catch (...) {
        failure = std::current_exception();
    }
    // The sheet can be destroyed while the fetch is pending, so `self` is checked before any
    // member is touched.
    if (!self)
        co_return;
    // A successful answer replaces both lists outright; any existing document selection is kept as
    // it stands.
    if (answer) {
        m_documents = std::move(answer->documents);
        m_courses = std::move(answer->courses);
    } else if (!st.stop_requested()) {
        m_errorMessage = GenerationSourcePickers::loadErrorText(failure);
    }
    // A load cut short because the screen went out of view is no error: showing it again loads
    // anew.
    m_isLoadingDocuments = false;
    render();
}

// --- Generation ----------------------------------------------------------------------------------

QCoro::Task<> SongGenerationSheet::generate() {
    // Set here, in the click, so a burst of clicks sends one request.
    if (m_isGenerating || !m_selectedDocumentID)
        return kv::finishedTask();
    const auto document = std::find_if(m_documents.begin(), m_documents.end(),
                                       [&](const DocumentItem& d) { return d.id == *m_selectedDocumentID; });
    if (document == m_documents.end())
        return kv::finishedTask();
    m_isGenerating = true;
    // Any earlier error is cleared, and render() shows the spinner before the request is sent.
    m_errorMessage.reset();
    UseSongRewardRequest request = songRequest(m_reward, *document, m_genre, m_keyIdeas);
    render();
    return runGeneration(QPointer<SongGenerationSheet>(this), m_scope, std::move(request));
}

// The sheet is passed as a QPointer and the scope by value, so the request can finish even if the
// sheet is destroyed meanwhile. The server either answers inline or enqueues a job, which is then
// polled until the timeout or the session's stop token ends it.
QCoro::Task<> SongGenerationSheet::runGeneration(QPointer<SongGenerationSheet> self,
                                                 std::shared_ptr<SessionScope> scope,
                                                 UseSongRewardRequest request) {
    Outcome outcome;
    try {
        // The student's who asked (the screen is there while the click starts this).
        const NetworkKit::APIClient client = scope->makeClient();
        QString path = NetworkKit::GamificationPaths::useSongReward();
        using Answer = NetworkKit::InlineOrEnqueued<SongGenerationResult>;
        Answer answer = co_await client.post<Answer>(std::move(path), std::move(request));
        if (const SongGenerationResult* inlineResult = answer.inlineResult()) {
            outcome.result = *inlineResult;
        } else {
            QString jobId = answer.enqueued()->jobId;
            const NetworkKit::JobsAPI jobs(client);
            // Not past the student's session.
            outcome.result = co_await jobs.poll<SongGenerationResult>(std::move(jobId), pollInterval(),
                                                                      kPollTimeout, {}, scope->stopToken());
        }
    } catch (const kv::Cancelled&) {
        // Cancellation through the session ends in a silent signedOut outcome; any other exception
        // is kept to be reported.
        outcome.signedOut = true;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    // The outcome is delivered only if the sheet still exists; otherwise it is dropped.
    if (self)
        self->finishGeneration(std::move(outcome));
}

// A result makes the next render() swap in the result view. A failure becomes an error line under
// the form. A signed-out outcome sets neither. The generating flag is cleared in every case, so
// Generate works again after a failure.
void SongGenerationSheet::finishGeneration(Outcome outcome) {
    if (outcome.result)
        m_result = std::move(outcome.result);
    else if (!outcome.signedOut) // a student who has gone is told nothing
        m_errorMessage = tr("Generation failed: ") + QuizErrors::localizedDescription(outcome.failure);
    m_isGenerating = false;
    render();
}

// Dismisses the sheet through the navigation stack that presented it.
void SongGenerationSheet::done() {
    NavigationStack::dismiss(this);
}
