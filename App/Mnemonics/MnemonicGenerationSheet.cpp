/*
 * A form screen where a student picks a course, one of their documents, a mnemonic type, a
 * difficulty and optional key ideas, asks the server for a mnemonic, and then sees the result as a
 * card that opens the full page, can be saved as a picture and shared. Every setter and every
 * async step writes member state and then calls render(), which shows either the form or the
 * result, never both, and emits stateChanged. Loading, generation and image export run as
 * coroutines that hold the sheet only through a QPointer and check it after each await before
 * touching it. The enum helpers and the two test seams are free of widget state.
 */
#include "App/Mnemonics/MnemonicGenerationSheet.h"

#include "App/Core/ErrorDescription.h"
#include "App/Core/SessionScope.h"
#include "App/Mnemonics/ActivityView.h"
#include "App/Mnemonics/GenerationSourcePickers.h"
#include "App/Mnemonics/MnemonicAccentStyle.h"
#include "App/Mnemonics/MnemonicDetailView.h"
#include "App/Text/MnemonicContentView.h"
#include "App/Text/MnemonicView.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/AccessibilityAnnouncement.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/LayoutButton.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/SegmentedControl.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "Platform/Async.h"
#include "Platform/WorkerPool.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCoroFuture>
#include <QEvent>
#include <QFuture>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

using namespace DesignKit;
using namespace NetworkKit;
using GenerationSourcePickers::EmptyRow;
using GenerationSourcePickers::LoadingRow;
using GenerationSourcePickers::MenuFieldButton;

namespace {

// The platform's purple and green, as the rest of the mnemonic screens use them.
constexpr DynamicColor kPurple{0.749, 0.353, 0.949, 1, 0.686, 0.322, 0.871, 1};
constexpr DynamicColor kGreen{0.188, 0.820, 0.345, 1, 0.204, 0.780, 0.349, 1};

// Seconds between job polls, 2 by default. runGeneration reads it once when a job starts polling,
// so a change from setPollIntervalForTesting only affects jobs that start afterwards.
double& pollInterval() {
    static double seconds = 2.0;
    return seconds;
}
// Seconds a queued generation job may take before polling gives up.
constexpr double kPollTimeout = 240.0;

// Empty unless a test installs one. While it is empty, runImageExport draws the picture with a
// WebSnapshotRenderer.
MnemonicGenerationSheet::ImageRenderer& rendererOverride() {
    static MnemonicGenerationSheet::ImageRenderer renderer;
    return renderer;
}

QColor purple(const QPalette& palette) {
    return kPurple(palette);
}
QColor green(const QPalette& palette) {
    return kGreen(palette);
}
QColor secondary(const QPalette& palette) {
    return Color::secondaryForeground(palette);
}
QColor danger(const QPalette& palette) {
    return Color::danger(palette);
}

// A section's title. Pass true when the picker below it already speaks its own title ("Course,
// …"), so assistive tools don't read the title twice.
QLabel* sectionTitle(const QString& text, bool hiddenFromAccessibility) {
    QLabel* title = plainLabel(text, AppFont::textStyle(TextStyle::subheadline, QFont::Medium), nullptr);
    if (hiddenFromAccessibility)
        Accessibility::hide(title);
    return title;
}

// A column, leading-aligned, spacing 6: one form section.
QWidget* section(const QString& objectName, std::initializer_list<QWidget*> parts) {
    // Each call makes a new parentless box. The caller's layout takes ownership when it adds the
    // box.
    auto* box = new QWidget;
    box->setObjectName(objectName);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (QWidget* part : parts)
        column->addWidget(part);
    return box;
}

// A button whose label can give way to a small spinner and a progress text, centred together.
class ProgressButton : public QPushButton {
public:
    // The spinner is a child drawn over the button. It ignores the mouse so clicks still reach the
    // button, and it stays hidden until setLabel asks for busy.
    explicit ProgressButton(QWidget* parent = nullptr) : QPushButton(parent) {
        m_spinner = new ActivitySpinner(this, 16);
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_spinner->hide();
    }

    // Busy hides the icon and shows the spinner in the symbol's colour. Not busy shows the
    // symbol's icon, or no icon when `symbol` is empty. Callers pass the whole state on each
    // render, so repeated calls just reapply it.
    void setLabel(const QString& text, const QString& symbol, const QColor& color, bool busy) {
        m_busy = busy;
        m_spinner->setColor(color);
        m_spinner->setVisible(busy);
        setIcon(busy || symbol.isEmpty() ? QIcon() : Symbols::icon(symbol, color));
        // Room for the spinner before the centred text.
        setText(busy ? QStringLiteral("      ") + text : text);
        // Runs after setText, because the spinner's position depends on the width of the new,
        // padded text.
        placeSpinner();
    }
    bool isBusy() const { return m_busy; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        placeSpinner();
    }

private:
    void placeSpinner() {
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        // Puts the spinner where the centred text begins, over its six leading spaces. With width
        // 300 and text 120 wide, x = (300 − 120) / 2 = 90. When the text is wider than the button,
        // x stays at 8.
        const int x = std::max(8, (width() - textWidth) / 2);
        m_spinner->move(x, (height() - m_spinner->height()) / 2);
    }

    ActivitySpinner* m_spinner = nullptr;
    bool m_busy = false;
};

// The result card: one button holding the mnemonic, on a rounded secondary surface.
class ResultCardButton : public DesignKit::LayoutButton {
public:
    // Expanding width lets the card fill the form's column. Hover tracking lets paintEvent shade
    // the card under the pointer.
    explicit ResultCardButton(QWidget* parent = nullptr) : LayoutButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Pressed shading is stronger than hover shading. Dark themes lighten (130 pressed, 112
        // hover) and light themes darken (108, 103).
        QColor fill = Color::surfaceSecondary(this);
        if (isDown())
            fill = isDark(this) ? fill.lighter(130) : fill.darker(108);
        else if (underMouse())
            fill = isDark(this) ? fill.lighter(112) : fill.darker(103);
        QPainterPath path;
        // The half-pixel inset puts the 1-pixel separator stroke exactly on pixel rows, so the
        // edge isn't blurred across two.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(path, fill);
        painter.setPen(QPen(Color::separator(this), 1));
        painter.drawPath(path);
        if (DesignKit::hasKeyboardFocus(this))
            paintFocusRing(&painter, window()->palette(), QRectF(rect()).adjusted(1, 1, -1, -1), 12, fill);
    }
};

// The badge: text on a capsule of the purple at 15 %.
class Badge : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Draws the capsule first and lets QLabel draw the text on top of it.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = kPurple(palette());
        fill.setAlphaF(0.15);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // A radius of half the height makes both short ends fully round, whatever the badge's
        // width.
        const qreal r = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), r, r);
        // The first painter must end before QLabel::paintEvent opens its own, since Qt allows only
        // one active painter on a widget at a time.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// Makes `widget` and its descendants let clicks through to the card beneath. Texts keep the
// window's text colour rather than the button's.
void passClicksThrough(QWidget* widget) {
    // Covers the widget itself and every descendant, not just direct children.
    QList<QWidget*> parts = widget->findChildren<QWidget*>();
    parts.prepend(widget);
    for (QWidget* part : parts) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        // No part can take focus, so Tab stops only at the card and Return presses it as a whole.
        part->setFocusPolicy(Qt::NoFocus);
        if (qobject_cast<QLabel*>(part))
            part->setForegroundRole(QPalette::WindowText);
    }
}

} // namespace

// --- Enumerations ---------------------------------------------------------------------------------

QList<MnemonicGenerationSheet::MnemonicType> MnemonicGenerationSheet::allTypes() {
    // This order sets the type picker's items and maps its indices back. rawValue and label look
    // types up in MnemonicTypes::all() by the enum's integer value, so the enum's numbering and
    // that list's order have to agree.
    return {MnemonicType::any,   MnemonicType::acronym, MnemonicType::acrostic,
            MnemonicType::rhyme, MnemonicType::story,   MnemonicType::methodOfLoci};
}

QString MnemonicGenerationSheet::rawValue(MnemonicType type) {
    // QList::value gives a default entry for an index out of range, so an unknown enum value
    // yields an empty string instead of a crash.
    return MnemonicTypes::all().value(int(type)).value;
}

QString MnemonicGenerationSheet::label(MnemonicType type) {
    // Same lookup as rawValue, returning the display title instead of the wire value.
    return MnemonicTypes::all().value(int(type)).title;
}

std::optional<MnemonicGenerationSheet::MnemonicType>
MnemonicGenerationSheet::mnemonicType(const QString& raw) {
    // A linear search over the six types. A string that matches no rawValue, including an empty
    // one, gives nullopt.
    for (MnemonicType type : allTypes())
        if (rawValue(type) == raw)
            return type;
    return std::nullopt;
}

QList<MnemonicGenerationSheet::Difficulty> MnemonicGenerationSheet::allDifficulties() {
    return {Difficulty::easy, Difficulty::medium, Difficulty::hard};
}

QString MnemonicGenerationSheet::rawValue(Difficulty difficulty) {
    // The wire values the request sends for each difficulty.
    switch (difficulty) {
    case Difficulty::easy:
        return QStringLiteral("easy");
    case Difficulty::medium:
        return QStringLiteral("medium");
    case Difficulty::hard:
        return QStringLiteral("hard");
    }
    // Reached only for an integer outside the three enumerators, which then counts as medium.
    return QStringLiteral("medium");
}

QString MnemonicGenerationSheet::label(Difficulty difficulty) {
    QString raw = rawValue(difficulty);
    // Upper-cases only the first letter, so "easy" becomes "Easy". The raw values are never empty,
    // so index 0 always exists.
    raw[0] = raw.at(0).toUpper();
    return raw;
}

std::optional<MnemonicGenerationSheet::Difficulty> MnemonicGenerationSheet::difficulty(const QString& raw) {
    // The reverse of rawValue. Matching is exact and case-sensitive, so "Easy" gives nullopt.
    for (Difficulty d : allDifficulties())
        if (rawValue(d) == raw)
            return d;
    return std::nullopt;
}

// --- Seams ----------------------------------------------------------------------------------------

void MnemonicGenerationSheet::setPollIntervalForTesting(double seconds) {
    // Writes the shared static, which affects every sheet in the process.
    pollInterval() = seconds;
}

void MnemonicGenerationSheet::setImageRendererForTesting(ImageRenderer renderer) {
    // Installs the renderer for every later export. Passing an empty renderer switches back to the
    // web renderer.
    rendererOverride() = std::move(renderer);
}

QString MnemonicGenerationSheet::imageFragment(const QString& mnemonic) {
    QString fragment = MnemonicView::fragmentForText(mnemonic);
    // A browser centres header cells and leaves data cells at the start: in a picture of a
    // table ("the ideas at a glance") the columns then look misaligned. Both start at the left,
    // on one top line, with room between the columns.
    if (fragment.contains(QLatin1String("<table"), Qt::CaseInsensitive))
        fragment.prepend(QStringLiteral(
            "<style>th, td { text-align: left; vertical-align: top; padding: 4px 8px 4px 0; }</style>"));
    // Fragments without a table come back exactly as MnemonicView made them.
    return fragment;
}

// --- Creation -------------------------------------------------------------------------------------

MnemonicGenerationSheet::MnemonicGenerationSheet(std::shared_ptr<SessionScope> scope,
                                                 QList<DocumentItem> documents, QList<CourseSummary> courses,
                                                 QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)), m_documents(std::move(documents)),
      m_courses(std::move(courses)) {
    // The object name lets tests and styles find the screen.
    setObjectName(QStringLiteral("mnemonicGenerationScreen"));
    setWindowTitle(tr("Create Mnemonic"));
    // build() must run first: render() and refreshColours() use the widgets it creates.
    build();
    render();
}

MnemonicGenerationSheet::~MnemonicGenerationSheet() {
    // Stops the document load that showEvent may have started, so its coroutine sees the stop
    // request after its await.
    m_appearance.cancel();
    if (m_activityView)
        delete m_activityView.data();
}

void MnemonicGenerationSheet::build() {
    // Zero margins: the page layout and the column supply all the spacing.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("mnemonicGenerationColumn"));
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(18);

    // Header: the symbol, the title and what the screen does.
    {
        auto* header = new QWidget(column);
        header->setObjectName(QStringLiteral("header"));
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        m_headerSymbol = new QLabel(header);
        m_headerSymbol->setFixedSize(28, 28);
        Accessibility::hide(m_headerSymbol);
        row->addWidget(m_headerSymbol, 0, Qt::AlignVCenter);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        QLabel* title = plainLabel(tr("Create Mnemonic"), AppFont::headline(), header);
        title->setObjectName(QStringLiteral("headerTitle"));
        Accessibility::markHeading(title, title->text());
        lines->addWidget(title);
        QLabel* subtitle = plainLabel(tr("Generated from one of your documents"), AppFont::caption(), header);
        subtitle->setObjectName(QStringLiteral("headerSubtitle"));
        MnemonicAccentStyle::keepTextColor(subtitle, secondary);
        lines->addWidget(subtitle);
        row->addLayout(lines, 1);
        stack->addWidget(header);
    }

    // The form and the result both sit in the same column, and render() shows only one of them at
    // a time.
    m_form = buildForm();
    m_resultView = buildResult();
    // The result takes the form's place and "Try another" brings the form back: neither takes
    // the second click of the double-click that made it appear.
    DesignKit::ignoreCarriedClick(m_form);
    DesignKit::ignoreCarriedClick(m_resultView);
    stack->addWidget(m_form);
    stack->addWidget(m_resultView);
    stack->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("mnemonicGenerationScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(column);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only the scroll area goes into the page layout, so the header scrolls along with the form.
    outer->addWidget(pageLayout(scroll, PageWidth::narrow));

    // Return presses the focused button (or opens the focused menu); elsewhere it generates.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        // Scoped to the sheet and its children, so Return does nothing while focus is in another
        // window or pane.
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(false); // a held key acts once
        connect(shortcut, &QShortcut::activated, this, [this] {
            // The key ideas field is a QPlainTextEdit, so it takes Return itself as a new line and
            // this shortcut doesn't fire there.
            QWidget* focus = QApplication::focusWidget();
            if (auto* button = qobject_cast<QAbstractButton*>(focus); button && isAncestorOf(button)) {
                if (!button->isEnabled())
                    return;
                if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->menu())
                    tool->showMenu();
                else
                    button->click();
                return;
            }
            // Return generates only while the form is showing. generate() also ignores presses
            // during a running generation.
            if (!m_result && m_generateButton->isEnabled())
                generate();
        });
    }
    // Runs last because it styles widgets created by buildForm and buildResult. The badge and
    // expand symbol are still null here and are skipped.
    refreshColours();
}

QWidget* MnemonicGenerationSheet::buildForm() {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("form"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Course.
    m_coursePicker =
        new MenuFieldButton(tr("Course, "), DesignKit::desktopWords(tr("Double tap to change the course.")));
    m_coursePicker->setObjectName(QStringLiteral("coursePicker"));
    connect(m_coursePicker, &MenuFieldButton::chosen, this, [this](int index) {
        // Item 0 is "All courses" and item i is m_courses[i − 1]. With three courses, index 2
        // picks the second course. An index past the end is ignored.
        if (index <= 0)
            setSelectedCourseID(std::nullopt);
        else if (index - 1 < m_courses.size())
            setSelectedCourseID(m_courses.at(index - 1).courseId);
    });
    m_courseSection =
        section(QStringLiteral("courseSection"), {sectionTitle(tr("Course"), true), m_coursePicker});
    column->addWidget(m_courseSection);

    // Document.
    m_documentPicker = new MenuFieldButton(tr("Document, "),
                                           DesignKit::desktopWords(tr("Double tap to change the document.")));
    m_documentPicker->setObjectName(QStringLiteral("documentPicker"));
    connect(m_documentPicker, &MenuFieldButton::chosen, this, [this](int index) {
        // The picker's titles came from filteredDocuments() in renderForm, so the same filtering
        // here turns the index back into the document it showed.
        const QList<DocumentItem> offered = filteredDocuments();
        if (index >= 0 && index < offered.size())
            setSelectedDocumentID(offered.at(index).id);
    });
    m_loadingRow = new LoadingRow;
    m_emptyRow = new EmptyRow;
    column->addWidget(
        section(QStringLiteral("documentSection"),
                {sectionTitle(tr("Document"), true), m_loadingRow, m_emptyRow, m_documentPicker}));

    // Mnemonic type.
    m_typePicker = new MenuFieldButton(
        tr("Mnemonic type, "), DesignKit::desktopWords(tr("Double tap to change the mnemonic type.")));
    m_typePicker->setObjectName(QStringLiteral("typePicker"));
    {
        QStringList labels;
        // Labels follow allTypes(), so the index the picker reports is the position in allTypes().
        for (MnemonicType type : allTypes())
            labels << label(type);
        m_typePicker->setItems(labels);
    }
    connect(m_typePicker, &MenuFieldButton::chosen, this, [this](int index) {
        const QList<MnemonicType> types = allTypes();
        if (index >= 0 && index < types.size())
            setType(types.at(index));
    });
    column->addWidget(
        section(QStringLiteral("typeSection"), {sectionTitle(tr("Mnemonic type"), true), m_typePicker}));

    // Difficulty.
    m_difficultyControl = new SegmentedControl;
    m_difficultyControl->setObjectName(QStringLiteral("difficultyControl"));
    m_difficultyControl->setAccessibleName(tr("Difficulty"));
    for (Difficulty d : allDifficulties())
        m_difficultyControl->addSegment(label(d));
    // Uses the enum's integer as the segment index, which matches because allDifficulties lists
    // easy, medium and hard in enum order.
    m_difficultyControl->setCurrentIndex(int(m_difficulty));
    // renderForm sets this index back only when it differs, and setDifficulty returns early on no
    // change, so the two never feed each other in a loop.
    connect(m_difficultyControl, &SegmentedControl::currentIndexChanged, this, [this](int index) {
        const QList<Difficulty> all = allDifficulties();
        if (index >= 0 && index < all.size())
            setDifficulty(all.at(index));
    });
    column->addWidget(section(QStringLiteral("difficultySection"),
                              {sectionTitle(tr("Difficulty"), false), m_difficultyControl}));

    // Key ideas: a field that grows from one line to three.
    {
        auto* titleRow = new QWidget;
        auto* titleLine = new QHBoxLayout(titleRow);
        titleLine->setContentsMargins(0, 0, 0, 0);
        titleLine->setSpacing(0);
        QLabel* main = sectionTitle(tr("Key ideas to focus on"), false);
        QLabel* optional = plainLabel(tr("  (optional)"), AppFont::caption(), nullptr);
        MnemonicAccentStyle::keepTextColor(optional, secondary);
        titleLine->addWidget(main, 0, Qt::AlignBaseline);
        titleLine->addWidget(optional, 0, Qt::AlignBaseline);
        titleLine->addStretch(1);

        // Tab moves focus instead of typing a tab, which keeps the field in the form's Tab order.
        m_keyIdeasField = new QPlainTextEdit;
        m_keyIdeasField->setObjectName(QStringLiteral("keyIdeasField"));
        m_keyIdeasField->setPlaceholderText(tr("e.g. mitochondria, ATP, cellular respiration"));
        m_keyIdeasField->setAccessibleName(tr("Key ideas to focus on (optional)"));
        m_keyIdeasField->setTabChangesFocus(true);
        m_keyIdeasField->setFont(AppFont::body());
        m_keyIdeasField->setFrameShape(QFrame::NoFrame);
        m_keyIdeasField->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_keyIdeasField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_keyIdeasField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Counts wrapped lines too, so a long single paragraph grows the field just like typed
        // line breaks do.
        auto fitLines = [this] {
            // Visual lines (wrapped ones count), between one and three.
            int lines = 0;
            // A block that isn't laid out yet counts as one line.
            for (QTextBlock block = m_keyIdeasField->document()->begin(); block.isValid();
                 block = block.next())
                lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
            // The text can be longer than three lines; beyond that the field stops growing and its
            // vertical scroll bar takes over.
            lines = std::clamp(lines, 1, 3);
            const int lineHeight = QFontMetrics(m_keyIdeasField->font()).lineSpacing();
            // A fixed 10 per side plus the document's margin on each side. With a 17-pixel line
            // spacing and a margin of 4, three lines give 3 × 17 + 20 + 8 = 79 pixels.
            const int chrome = 2 * 10 + 2 * int(m_keyIdeasField->document()->documentMargin());
            m_keyIdeasField->setFixedHeight(lines * lineHeight + chrome);
        };
        // The document layout reports size changes after rewrapping, so the height follows both
        // typing and width changes of the sheet.
        connect(m_keyIdeasField->document()->documentLayout(),
                &QAbstractTextDocumentLayout::documentSizeChanged, this, fitLines);
        // The field is the source of m_keyIdeas while the user types; setKeyIdeas covers the other
        // direction.
        connect(m_keyIdeasField, &QPlainTextEdit::textChanged, this,
                [this] { m_keyIdeas = m_keyIdeasField->toPlainText(); });
        fitLines();

        QLabel* caption = plainLabel(tr("We'll steer the mnemonic toward these ideas."), AppFont::caption(),
                                     nullptr, LabelWrap::yes);
        caption->setObjectName(QStringLiteral("keyIdeasCaption"));
        MnemonicAccentStyle::keepTextColor(caption, secondary);
        column->addWidget(section(QStringLiteral("keyIdeasSection"), {titleRow, m_keyIdeasField, caption}));
    }

    // The error line, then Generate.
    m_errorLine = plainLabel({}, AppFont::footnote(), nullptr, LabelWrap::yes);
    m_errorLine->setObjectName(QStringLiteral("errorLine"));
    // Mouse-selectable so an error message can be copied.
    m_errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    MnemonicAccentStyle::keepTextColor(m_errorLine, danger);
    column->addWidget(m_errorLine);

    auto* generate = new ProgressButton;
    generate->setObjectName(QStringLiteral("generateButton"));
    PrimaryButtonStyle{.fullWidth = true}.apply(generate);
    // `this->` is needed here: inside this function the local `generate` button hides the member
    // function of the same name. The returned task is dropped.
    connect(generate, &QPushButton::clicked, this, [this] { this->generate(); });
    m_generateButton = generate;
    column->addWidget(m_generateButton);
    return form;
}

QWidget* MnemonicGenerationSheet::buildResult() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("resultView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // "Mnemonic ready".
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        m_readySymbol = new QLabel(view);
        m_readySymbol->setFixedSize(18, 18);
        Accessibility::hide(m_readySymbol);
        m_readyText = plainLabel(tr("Mnemonic ready"),
                                 AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold), view);
        m_readyText->setObjectName(QStringLiteral("readyText"));
        MnemonicAccentStyle::keepTextColor(m_readyText, green);
        row->addWidget(m_readySymbol, 0, Qt::AlignVCenter);
        row->addWidget(m_readyText, 0, Qt::AlignVCenter);
        row->addStretch(1);
        column->addLayout(row);
    }

    // The card; its content is rebuilt for each result.
    m_resultCard = new ResultCardButton(view);
    m_resultCard->setObjectName(QStringLiteral("resultCard"));
    m_resultCard->setAccessibleDescription(
        DesignKit::desktopWords(tr("Double tap to expand the full mnemonic.")));
    Accessibility::combine(m_resultCard, QAccessible::Button);
    m_resultCardColumn = new QVBoxLayout(m_resultCard);
    m_resultCardColumn->setContentsMargins(14, 14, 14, 14);
    m_resultCardColumn->setSpacing(10);
    // Opening the detail view is the card's only click action; its child widgets let clicks
    // through to it.
    connect(m_resultCard, &QPushButton::clicked, this, &MnemonicGenerationSheet::openDetail);
    column->addWidget(m_resultCard);

    // A ProgressButton, so while the image is being made it can show the spinner and "Preparing
    // image…".
    auto* save = new ProgressButton(view);
    save->setObjectName(QStringLiteral("saveAsImageButton"));
    SecondaryButtonStyle{.fullWidth = true}.apply(save);
    connect(save, &QPushButton::clicked, this, &MnemonicGenerationSheet::saveAsImage);
    m_saveButton = save;
    column->addWidget(m_saveButton);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_tryAnotherButton = new QPushButton(tr("Try another"), view);
    m_tryAnotherButton->setObjectName(QStringLiteral("tryAnotherButton"));
    m_tryAnotherButton->setCursor(Qt::PointingHandCursor);
    m_tryAnotherButton->setFont(AppFont::textStyle(TextStyle::body, QFont::Medium));
    m_tryAnotherButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_tryAnotherButton, &QPushButton::clicked, this, &MnemonicGenerationSheet::tryAnother);
    m_doneButton = new QPushButton(tr("Done"), view);
    m_doneButton->setObjectName(QStringLiteral("doneButton"));
    PrimaryButtonStyle{.fullWidth = true}.apply(m_doneButton);
    connect(m_doneButton, &QPushButton::clicked, this, &MnemonicGenerationSheet::done);
    actions->addWidget(m_tryAnotherButton, 1);
    actions->addWidget(m_doneButton, 1);
    column->addLayout(actions);
    return view;
}

void MnemonicGenerationSheet::refreshColours() {
    // Symbol pixmaps are drawn at the screen's pixel ratio in palette colours, so they are redrawn
    // here whenever the palette changes.
    const qreal dpr = devicePixelRatioF();
    m_headerSymbol->setPixmap(
        Symbols::pixmap(QStringLiteral("brain.head.profile"), QSize(28, 28), purple(palette()), dpr));
    m_readySymbol->setPixmap(
        Symbols::pixmap(QStringLiteral("checkmark.seal.fill"), QSize(18, 18), green(palette()), dpr));
    if (m_expandSymbol)
        m_expandSymbol->setPixmap(Symbols::pixmap(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                                  QSize(12, 12), secondary(palette()), dpr));
    if (m_badge) {
        // The badge is recreated for each result, so its text colour is set again each time
        // refreshColours runs after a rebuild.
        QPalette badge = m_badge->palette();
        badge.setColor(QPalette::WindowText, purple(palette()));
        m_badge->setPalette(badge);
    }
    // Style sheets hold colour names and don't follow the palette by themselves, so they are
    // rebuilt from the current palette. The separator uses HexArgb because the plain name() drops
    // alpha.
    m_keyIdeasField->setStyleSheet(
        QStringLiteral(
            "QPlainTextEdit#keyIdeasField { background: %1; border: 1px solid %2; border-radius: 10px;"
            " padding: 6px; color: %3; }"
            "QPlainTextEdit#keyIdeasField:focus { border: 2px solid %4; }")
            .arg(Color::surfaceSecondary(this).name(), Color::separator(this).name(QColor::HexArgb),
                 palette().color(QPalette::Text).name(), palette().color(QPalette::Highlight).name()));
    // Same reason: the pressed shade is taken from the tertiary surface when this runs, 12 %
    // darker.
    m_tryAnotherButton->setStyleSheet(
        QStringLiteral(
            "QPushButton#tryAnotherButton { background: %1; color: %2; border: none; border-radius: 10px;"
            " padding: 12px 16px; }"
            "QPushButton#tryAnotherButton:pressed { background: %3; }")
            .arg(Color::surfaceTertiary(this).name(), palette().color(QPalette::WindowText).name(),
                 Color::surfaceTertiary(this).darker(112).name()));
    // The focus ring is given the button's own fill colour, so it is reapplied along with that
    // colour.
    useKitFocusRing(m_tryAnotherButton, Color::surfaceTertiary(this), 10);
}

void MnemonicGenerationSheet::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Palette changes can arrive while build() is still running. The field check skips them until
    // every widget that refreshColours touches exists. render() then gives the progress buttons
    // their colours again.
    if (event->type() == QEvent::PaletteChange && m_keyIdeasField) {
        refreshColours();
        render();
    }
}

// --- State ----------------------------------------------------------------------------------------

void MnemonicGenerationSheet::setType(MnemonicType type) {
    // No equality check: choosing the current type again still renders.
    m_type = type;
    render();
}

void MnemonicGenerationSheet::setDifficulty(Difficulty difficulty) {
    // Returning early on no change keeps renderForm's index sync from rendering over and over.
    if (m_difficulty == difficulty)
        return;
    m_difficulty = difficulty;
    render();
}

void MnemonicGenerationSheet::setSelectedCourseID(std::optional<QString> courseId) {
    if (courseId == m_selectedCourseID)
        return;
    m_selectedCourseID = std::move(courseId);
    // The course-change rule: a chosen document the new course does not hold is cleared.
    if (m_selectedDocumentID) {
        // Under "All courses" (nullopt) filteredDocuments returns every document, so widening the
        // filter never clears the choice. Moving from course A to course B clears a document that
        // belongs to A.
        const QList<DocumentItem> offered = filteredDocuments();
        const bool kept = std::any_of(offered.begin(), offered.end(),
                                      [&](const DocumentItem& d) { return d.id == *m_selectedDocumentID; });
        if (!kept)
            m_selectedDocumentID.reset();
    }
    render();
}

void MnemonicGenerationSheet::setSelectedDocumentID(std::optional<QString> documentId) {
    // Takes any ID without checking it against m_documents. request() returns nullopt for an ID it
    // can't find.
    m_selectedDocumentID = std::move(documentId);
    render();
}

void MnemonicGenerationSheet::setKeyIdeas(const QString& text) {
    m_keyIdeas = text;
    // Writes the field only when its text differs. setPlainText clears undo history and moves the
    // cursor, and textChanged would then write the same value back.
    if (m_keyIdeasField->toPlainText() != text)
        m_keyIdeasField->setPlainText(text);
}

QList<DocumentItem> MnemonicGenerationSheet::filteredDocuments() const {
    // Without a course filter, every document is offered.
    if (!m_selectedCourseID)
        return m_documents;
    QList<DocumentItem> offered;
    // Documents with no course are offered only under "All courses".
    for (const DocumentItem& document : m_documents)
        if (document.courseId && *document.courseId == *m_selectedCourseID)
            offered.append(document);
    return offered;
}

QString MnemonicGenerationSheet::selectedCourseLabel() const {
    if (m_selectedCourseID)
        for (const CourseSummary& course : m_courses)
            if (course.courseId == *m_selectedCourseID)
                return course.displayName();
    // Also used when the selected ID matches none of the loaded courses.
    return tr("All courses");
}

QString MnemonicGenerationSheet::selectedDocumentLabel() const {
    if (m_selectedDocumentID)
        for (const DocumentItem& document : m_documents)
            if (document.id == *m_selectedDocumentID)
                return document.displayName();
    return tr("Select a document…");
}

std::optional<MnemonicGenerationRequest> MnemonicGenerationSheet::request() const {
    // Returns nullopt without a selected document, and also when the ID is no longer among the
    // loaded documents. generate() then does nothing.
    if (!m_selectedDocumentID)
        return std::nullopt;
    for (const DocumentItem& document : m_documents) {
        if (document.id != *m_selectedDocumentID)
            continue;
        MnemonicGenerationRequest request;
        // No inline text is sent: the server works from documentId, and the document's name goes
        // along as the topic.
        request.content = std::nullopt;
        request.documentId = document.id;
        request.mnemonicType = rawValue(m_type);
        request.difficulty = rawValue(m_difficulty);
        request.topic = document.displayName();
        request.courseId = document.courseId;
        // The free text is turned into the request's key ideas by
        // MnemonicGenerationRequest::keyIdeasFrom.
        request.keyIdeas = MnemonicGenerationRequest::keyIdeasFrom(m_keyIdeas);
        // The generated mnemonic is stored as well as returned.
        request.store = true;
        return request;
    }
    return std::nullopt;
}

QString MnemonicGenerationSheet::resultAccessibleName(const QString& type) {
    // With a type of "acronym" this gives "Acronym mnemonic". An empty type gives just "
    // mnemonic".
    return MnemonicDetailView::capitalizedType(type) + tr(" mnemonic");
}

// --- Loading --------------------------------------------------------------------------------------

void MnemonicGenerationSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shows that come from the window system, such as restoring a minimised window, load nothing;
    // only shows the app itself makes do.
    if (event->spontaneous())
        return;
    // Each appearance (also coming back from the full mnemonic) loads when nothing is there yet.
    if (!GenerationSourcePickers::shouldLoadDocuments(m_isLoadingDocuments, m_documents))
        return;
    // The coroutine may run after the sheet is gone, so it reaches the sheet only through a
    // QPointer checked before use.
    QPointer<MnemonicGenerationSheet> self(this);
    // m_appearance provides the stop token and the destructor cancels it. Each new start goes
    // through the same member.
    m_appearance.start([self](std::stop_token st) -> QCoro::Task<> {
        if (self)
            co_await self->loadDocuments(st);
    });
}

QCoro::Task<> MnemonicGenerationSheet::loadDocuments(std::stop_token st) {
    // Checked again because the state may have changed between showEvent and this coroutine
    // running.
    if (!GenerationSourcePickers::shouldLoadDocuments(m_isLoadingDocuments, m_documents))
        co_return;
    QPointer<MnemonicGenerationSheet> self(this);
    // Sets the flag and renders before the first await, so the loading row shows and a second load
    // can't start.
    m_isLoadingDocuments = true;
    render();

    std::optional<BootstrapResponse> loaded;
    std::exception_ptr failure;
    try {
        APIClient client = m_scope->makeClient();
        // Any exception, including a stop, lands in `failure`; the checks below decide what is
        // kept.
        loaded = co_await GenerationSourcePickers::fetchBootstrap(std::move(client), st);
    } catch (...) {
        failure = std::current_exception();
    }
    // A screen that is going away takes nothing.
    if (!self || st.stop_requested())
        co_return;
    // A successful load replaces both lists. The current course and document selections stay as
    // they are, even if they are no longer in the new lists.
    if (loaded) {
        m_documents = std::move(loaded->documents);
        m_courses = std::move(loaded->courses);
    } else {
        // loadErrorText turns the captured exception into text for the error line under the form.
        m_errorMessage = GenerationSourcePickers::loadErrorText(failure);
    }
    m_isLoadingDocuments = false;
    render();
}

// --- Generation -----------------------------------------------------------------------------------

QCoro::Task<> MnemonicGenerationSheet::generate() {
    // The flag is set here, before anything is awaited: a second press in the same moment (or a
    // press while a generation runs) starts nothing.
    if (m_isGenerating)
        return kv::finishedTask();
    // Built before the flag is set, so a press with no usable document leaves the sheet unchanged.
    std::optional<MnemonicGenerationRequest> body = request();
    if (!body)
        return kv::finishedTask();
    m_isGenerating = true;
    m_errorMessage.reset();
    render();
    // Hands over a QPointer and the shared scope rather than `this`, so the request can outlive
    // the sheet.
    return runGeneration(QPointer<MnemonicGenerationSheet>(this), m_scope, std::move(*body));
}

QCoro::Task<> MnemonicGenerationSheet::runGeneration(QPointer<MnemonicGenerationSheet> self,
                                                     std::shared_ptr<SessionScope> scope,
                                                     MnemonicGenerationRequest body) {
    std::optional<MnemonicResponse> response;
    std::exception_ptr failure;
    bool signedOut = false;
    try {
        // The sheet is reached only through `self`; the shared scope keeps the session the client
        // is made from alive.
        QString path = MnemonicPaths::generate();
        // The student's who asked (the screen is there while the click starts this).
        const APIClient client = scope->makeClient();
        InlineOrEnqueued<MnemonicResponse> answer =
            co_await client.post<InlineOrEnqueued<MnemonicResponse>>(std::move(path), std::move(body));
        // The server either answers at once or returns a job to poll; both end in a
        // MnemonicResponse.
        if (const MnemonicResponse* inlineResult = answer.inlineResult()) {
            response = *inlineResult;
        } else {
            // Followed to its end even when the screen has gone, but not past the student's
            // session; nothing shows while it runs.
            QString jobId = answer.enqueued()->jobId;
            // Polls every pollInterval() seconds for up to kPollTimeout seconds. The scope's stop
            // token ends the wait when the session ends, which surfaces as kv::Cancelled.
            const JobsAPI jobs(client);
            JobsAPI::StatusCallback noStatus;
            // The interval is read once here, so a later change to pollInterval() doesn't affect a
            // job already polling.
            const double interval = pollInterval();
            MnemonicResponse polled = co_await jobs.poll<MnemonicResponse>(
                std::move(jobId), interval, kPollTimeout, std::move(noStatus), scope->stopToken());
            response = std::move(polled);
        }
    } catch (const kv::Cancelled&) {
        // Cancellation is reported to no one: the flag only stops the error message below.
        signedOut = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // A result that arrives after the sheet has gone is dropped. Since the request set store to
    // true, the server keeps it.
    if (!self)
        co_return;
    // Cleared on every outcome, so Generate works again after a failure or a cancellation.
    self->m_isGenerating = false;
    if (response)
        self->setResult(std::move(*response));
    else if (!signedOut) // a student who has gone is told nothing
        self->m_errorMessage = tr("Generation failed: ") + QuizErrors::localizedDescription(failure);
    // Renders even after a cancellation, so the busy button goes back to normal.
    self->render();
}

void MnemonicGenerationSheet::setResult(MnemonicResponse response) {
    // The announcement is made only when a result arrives with none showing; replacing a shown
    // result says nothing.
    const bool arrived = !m_result;
    m_result = std::move(response);
    render();
    // Announced after render() so the result view is already on screen when assistive tools speak.
    if (arrived)
        announceForAccessibility(tr("Your mnemonic is ready."));
}

void MnemonicGenerationSheet::tryAnother() {
    if (!m_result)
        return;
    // The course, document, type, difficulty and key ideas are all kept, so the student can
    // generate again straight away.
    m_result.reset();
    render();
    // Focus goes to Generate after render() brings the form back; the result's buttons it was on
    // are now hidden.
    m_generateButton->setFocus(Qt::OtherFocusReason);
}

void MnemonicGenerationSheet::done() {
    // dismiss returns false when the sheet isn't on a navigation stack; the sheet then closes its
    // own window.
    if (!NavigationStack::dismiss(this))
        close();
}

void MnemonicGenerationSheet::openDetail() {
    // m_showDetail stops a double click from pushing two pages.
    if (!m_result || m_showDetail)
        return;
    // Without an enclosing stack the card does nothing and the flag stays clear.
    NavigationStack* stack = NavigationStack::of(this);
    if (!stack)
        return;
    // The page gets copies of the result's fields, so a later Try another doesn't change what it
    // shows.
    auto* page = new MnemonicDetailView(m_result->mnemonic, m_result->explanation, m_result->type);
    m_showDetail = true;
    QPointer<MnemonicGenerationSheet> self(this);
    // The flag is cleared only when the pushed page is destroyed. The QPointer guards the case
    // where the sheet goes first.
    connect(page, &QObject::destroyed, this, [self] {
        if (!self)
            return;
        self->m_showDetail = false;
        self->render();
    });
    // The stack takes the page; nothing here keeps a pointer to it.
    stack->push(page);
}

// --- Image export ---------------------------------------------------------------------------------

void MnemonicGenerationSheet::saveAsImage() {
    // Set before anything is awaited, so a double press renders once.
    if (!m_result || m_isRendering)
        return;
    // The flag is set and rendered before any await, so the save button is disabled and busy
    // straight away.
    m_isRendering = true;
    render();
    // Shown now: the first web renderer can keep the window busy for a moment while it starts.
    m_saveButton->repaint();
    // Passes the text by value and the sheet as a QPointer, so closing the sheet mid-export
    // touches nothing freed. The returned task is dropped.
    runImageExport(QPointer<MnemonicGenerationSheet>(this), m_result->mnemonic);
}

QCoro::Task<> MnemonicGenerationSheet::runImageExport(QPointer<MnemonicGenerationSheet> self,
                                                      QString mnemonic) {
    // The picture shows what the card shows: plain text keeps its characters and line breaks.
    QString fragment = imageFragment(mnemonic);
    // Empty when the renderer couldn't draw; that ends in the error message below.
    std::optional<QImage> image;
    // A test renderer, if one is set, takes the place of the web renderer for every export.
    if (const ImageRenderer& injected = rendererOverride()) {
        image = co_await injected(std::move(fragment));
    } else {
        // Held until its render has answered.
        auto renderer = std::make_unique<WebSnapshotRenderer>(480);
        // The unique_ptr lives in the coroutine frame, so the renderer stays alive across this
        // await.
        image = co_await renderer->render(std::move(fragment));
    }
    // Stays empty when there is no image or the PNG write fails; either case shows "Couldn't
    // render image.".
    std::optional<QUrl> url;
    if (image) {
        // Encoding a tall picture takes long enough to freeze the window: a worker writes it. The
        // worker holds its own copy of the picture, so the sheet may close meanwhile; the file is
        // still written whole (it replaces the last one atomically) and nobody is told.
        QFuture<std::optional<QUrl>> written =
            QtConcurrent::run(kv::workerPool(), [picture = std::move(*image)] {
                return writeSnapshotPNG(picture, QStringLiteral("mnemonic"));
            });
        // The image was moved into the worker; reset releases what is left in the frame before the
        // long await.
        image.reset();
        url = co_await written;
    }
    // When the sheet has gone, the written file is left as it is and nothing is shown.
    if (!self)
        co_return;
    // Cleared before either branch, so the save button works again after success or failure.
    self->m_isRendering = false;
    if (url) {
        // Each payload carries its own id, which presentShare's finished handler compares against.
        self->m_sharePayload = SharePayload(*url);
        self->render();
        self->presentShare();
    } else {
        self->m_errorMessage = tr("Couldn't render image.");
        self->render();
    }
}

void MnemonicGenerationSheet::presentShare() {
    if (!m_sharePayload)
        return;
    // Closes a share dialog that is still open before opening the next. Its later finished signal
    // is ignored below because its id is older.
    if (m_activityView) {
        m_activityView->close();
        m_activityView->deleteLater();
    }
    // Parented to the sheet and deleted on close. m_activityView is a QPointer, so it becomes null
    // once the dialog is deleted.
    auto* share = new ActivityView(QVariantList{m_sharePayload->url}, this);
    // With this attribute the dialog frees itself when closed, so the sheet only has to delete it
    // in its destructor if it is still open.
    share->setAttribute(Qt::WA_DeleteOnClose);
    m_activityView = share;
    const QUuid id = m_sharePayload->id;
    QPointer<MnemonicGenerationSheet> self(this);
    // Clears the payload only if it is still the one this dialog showed. A newer export keeps its
    // own payload when an older dialog closes.
    connect(share, &QDialog::finished, this, [self, id] {
        if (!self || !self->m_sharePayload || self->m_sharePayload->id != id)
            return;
        self->m_sharePayload.reset();
        self->render();
    });
    // open() shows the dialog without blocking, so the sheet keeps handling events while it is up.
    share->open();
}

// --- Drawing --------------------------------------------------------------------------------------

void MnemonicGenerationSheet::render() {
    // The form and the result never show together.
    if (m_result)
        renderResult();
    else
        renderForm();
    // The result takes the form's place: the focus the form held ("Generate Mnemonic") goes to the
    // result's default button, not along the chain past the sheet.
    if (m_result) {
        // The side being shown is made visible before the other is hidden, so its button exists to
        // take focus.
        m_resultView->setVisible(true);
        // Focus that was on the hidden form moves to Done; setVisibleKeepingFocus is passed the
        // target explicitly.
        DesignKit::setVisibleKeepingFocus(m_form, false, m_doneButton);
    } else {
        m_form->setVisible(true);
        DesignKit::setVisibleKeepingFocus(m_resultView, false, m_generateButton);
    }
    // Emitted after every render, whatever changed.
    Q_EMIT stateChanged();
}

void MnemonicGenerationSheet::renderForm() {
    // Course section: only with courses.
    m_courseSection->setVisible(!m_courses.isEmpty());
    // Rebuilt on every render, so courses that arrive from a load show up without any extra step.
    // Item 0 stays "All courses", matching the index rule in buildForm.
    QStringList courseTitles{tr("All courses")};
    for (const CourseSummary& course : std::as_const(m_courses))
        courseTitles << course.displayName();
    // setLabel follows setItems, so the field shows the current selection by name rather than
    // whatever setItems may leave behind.
    m_coursePicker->setItems(courseTitles);
    m_coursePicker->setLabel(selectedCourseLabel());

    // Document section: loading, empty or the menu.
    const QList<DocumentItem> offered = filteredDocuments();
    // At most one of the loading row, the empty row and the picker is visible at a time.
    m_loadingRow->setVisible(m_isLoadingDocuments);
    m_emptyRow->setVisible(!m_isLoadingDocuments && offered.isEmpty());
    // Given whether no documents exist at all, so it can tell that case apart from a course that
    // holds none.
    m_emptyRow->setText(GenerationSourcePickers::emptyDocumentsText(m_documents.isEmpty()));
    m_documentPicker->setVisible(!m_isLoadingDocuments && !offered.isEmpty());
    QStringList documentTitles;
    for (const DocumentItem& document : offered)
        documentTitles << document.displayName();
    m_documentPicker->setItems(documentTitles);
    m_documentPicker->setLabel(selectedDocumentLabel());

    m_typePicker->setLabel(label(m_type));
    // Set only when it differs, so a render doesn't re-emit currentIndexChanged without need.
    if (m_difficultyControl->currentIndex() != int(m_difficulty))
        m_difficultyControl->setCurrentIndex(int(m_difficulty));

    m_errorLine->setVisible(m_errorMessage.has_value());
    // The error stays until a generation starts or a new error replaces it; loading documents
    // successfully doesn't clear it.
    m_errorLine->setText(m_errorMessage.value_or(QString()));

    // Generate: disabled while generating or without a document; dimmed only without a document.
    const bool hasDocument = m_selectedDocumentID.has_value();
    // While a generation runs the button stays at full strength but takes no clicks (generate()
    // ignores them too); without a document it is disabled and faded.
    m_generateButton->setEnabled(hasDocument);
    // While generating, the button ignores the mouse but stays enabled, so it isn't dimmed.
    m_generateButton->setAttribute(Qt::WA_TransparentForMouseEvents, m_isGenerating);
    // A "busy" property that style rules can select on.
    m_generateButton->setProperty("busy", m_isGenerating);
    auto* generate = static_cast<ProgressButton*>(m_generateButton);
    // The label's text and spinner are white, drawn on the primary button's fill.
    generate->setLabel(m_isGenerating ? tr("Generating…") : tr("Generate Mnemonic"),
                       QStringLiteral("sparkles"), Qt::white, m_isGenerating);
}

void MnemonicGenerationSheet::renderResult() {
    const MnemonicResponse& response = *m_result;
    // The card is rebuilt only for a response that differs from the one shown (MnemonicResponse's
    // == decides). Palette-change renders and save-state renders then keep the existing widgets
    // and their focus.
    if (!m_shownResult || !(*m_shownResult == response)) {
        m_shownResult = response;
        // Rebuild the card's content for this result.
        while (QLayoutItem* item = m_resultCardColumn->takeAt(0)) {
            // Widgets are deleted outright. For a nested layout, only its direct items are removed
            // and their widgets deleted.
            if (QWidget* w = item->widget())
                delete w;
            else if (QLayout* l = item->layout()) {
                while (QLayoutItem* inner = l->takeAt(0)) {
                    delete inner->widget();
                    delete inner;
                }
            }
            delete item;
        }
        // The old badge and expand symbol were deleted with the card content; nulling them keeps
        // refreshColours from using stale pointers before they are rebuilt.
        m_badge = nullptr;
        m_expandSymbol = nullptr;

        auto* top = new QWidget(m_resultCard);
        auto* topRow = new QHBoxLayout(top);
        topRow->setContentsMargins(0, 0, 0, 0);
        const QString typeText = MnemonicDetailView::capitalizedType(response.type);
        m_badge = new Badge(top);
        m_badge->setObjectName(QStringLiteral("typeBadge"));
        m_badge->setTextFormat(Qt::PlainText);
        m_badge->setText(typeText);
        m_badge->setFont(AppFont::captionBold());
        m_badge->setContentsMargins(8, 3, 8, 3);
        // An empty type gives empty text, and the badge is then hidden.
        m_badge->setVisible(!typeText.isEmpty());
        topRow->addWidget(m_badge, 0, Qt::AlignTop);
        topRow->addStretch(1);
        m_expandSymbol = new QLabel(top);
        m_expandSymbol->setFixedSize(12, 12);
        topRow->addWidget(m_expandSymbol, 0, Qt::AlignTop);
        m_resultCardColumn->addWidget(top);

        // MnemonicContentView lays the mnemonic out inside the card.
        m_resultContent = new MnemonicContentView(response.mnemonic, m_resultCard);
        m_resultContent->setObjectName(QStringLiteral("resultContent"));
        m_resultCardColumn->addWidget(m_resultContent);

        m_resultExplanation = nullptr;
        // Shown only when an explanation exists and isn't empty; otherwise the pointer stays null.
        if (response.explanation && !response.explanation->isEmpty()) {
            m_resultExplanation = plainLabel(*response.explanation, AppFont::footnote(), m_resultCard);
            m_resultExplanation->setObjectName(QStringLiteral("resultExplanation"));
            m_resultExplanation->setWordWrap(true);
            MnemonicAccentStyle::keepTextColor(m_resultExplanation, secondary);
            m_resultCardColumn->addWidget(m_resultExplanation);
        }

        m_tapToExpand = plainLabel(DesignKit::desktopWords(tr("Tap to expand")),
                                   AppFont::textStyle(TextStyle::caption2, QFont::Medium), m_resultCard);
        m_tapToExpand->setObjectName(QStringLiteral("tapToExpand"));
        MnemonicAccentStyle::keepTextColor(m_tapToExpand, purple);
        m_resultCardColumn->addWidget(m_tapToExpand);

        // The card is one button: clicks anywhere on it open the full mnemonic.
        for (QWidget* part : m_resultCard->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            passClicksThrough(part);
        // The name comes from the type alone; the mnemonic's text isn't part of it.
        m_resultCard->setAccessibleName(resultAccessibleName(response.type));
        // Colours the new badge and expand symbol, which didn't exist when colours were last set.
        refreshColours();
    }

    // Disabled while an image is being made; focus on the save button is moved rather than lost.
    DesignKit::setEnabledKeepingFocus(m_saveButton, !m_isRendering);
    // The ProgressButton cast holds because buildResult created m_saveButton as one. The busy
    // label shows the spinner in purple.
    static_cast<ProgressButton*>(m_saveButton)
        ->setLabel(m_isRendering ? tr("Preparing image…") : tr("Save as Image"),
                   QStringLiteral("square.and.arrow.up"), purple(palette()), m_isRendering);
}
