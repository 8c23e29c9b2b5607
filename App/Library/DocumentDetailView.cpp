/*
 * Shows one document's study notes: a header, the reading-guide and narration cards, a notes area
 * that is a loading placeholder, the notes or an offer to generate them, and an inline error with
 * retry. Notes load on first show; generating posts a request that answers inline or hands back a
 * job that is polled. Both flows are coroutines that run on after the screen goes, checking a
 * QPointer and the m_lifetime stop token after each await before touching it. Flows finishing on a
 * live screen end in render, which picks the area, rebuilds the notes only for a new summary, and
 * refreshes the buttons.
 */
#include "App/Library/DocumentDetailView.h"

#include "App/Core/SessionScope.h"
#include "App/Flashcards/VocabFlashcardStudySheet.h"
#include "App/Library/LibraryErrorText.h"
#include "App/Reading/DocumentNarrationCard.h"
#include "App/Reading/PlaybackSpeedControl.h"
#include "App/Reading/ReadAloudController.h"
#include "App/Reading/ReadingGuideCard.h"
#include "App/Reading/WrappedText.h"
#include "App/Text/MarkdownText.h"
#include "App/Text/NotesSection.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/AccessibilityAnnouncement.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/Color.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Sheet.h"
#include "DesignKit/Skeleton.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "DesignKit/VirtualRows.h"
#include "NetworkKit/InternetDate.h"
#include "NetworkKit/Jobs.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

using DesignKit::plainLabel;

using namespace DesignKit;
using NetworkKit::DocumentItem;
using NetworkKit::DocumentKeyTerm;
using NetworkKit::DocumentSummary;
using NetworkKit::DocumentSummaryResponse;

namespace {

// A function-local static shared by every instance: 2 seconds unless a test changes it, used as
// the job poll interval in generateNotes.
double& pollInterval() {
    static double seconds = 2.0;
    return seconds;
}

void setForeground(QWidget* widget, const QColor& color) {
    DesignKit::setTextColour(widget, color);
}

// Secondary texts are marked so a change of appearance can give them the new secondary colour.
QLabel* secondaryLabel(const QString& text, const QFont& font, QWidget* parent) {
    QLabel* label = plainLabel(text, font, parent);
    label->setProperty("kvSecondary", true);
    // The colour comes from the parent's palette, so the parent must not be null.
    setForeground(label, Color::secondaryForeground(parent->palette()));
    return label;
}

// A button's icon turned into a spinning arc while the button stands for running work; deleting
// it gives the button its symbol back.
class SpinnerIcon : public QObject {
public:
    // Parented to the button so it goes with it; the angle runs from 0 to 360 every 900 ms and
    // loops forever (loop count -1), repainting the icon on each value.
    SpinnerIcon(QAbstractButton* button, QColor color) : QObject(button), m_button(button), m_color(color) {
        setObjectName(QStringLiteral("spinnerIcon"));
        m_anim.setStartValue(0);
        m_anim.setEndValue(360);
        m_anim.setDuration(900);
        m_anim.setLoopCount(-1);
        connect(&m_anim, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { paint(v.toInt()); });
        // The first frame is painted at once, so the old symbol does not linger until the first
        // animation tick.
        paint(0);
        m_anim.start();
    }

    static void set(QAbstractButton* button, bool spinning, const QString& symbol, const QColor& color) {
        auto* current =
            button->findChild<SpinnerIcon*>(QStringLiteral("spinnerIcon"), Qt::FindDirectChildrenOnly);
        // The spinner is found as the button's direct child by name; when the wanted state already
        // holds nothing changes, so render can call this every time without restarting the
        // animation.
        if (spinning == (current != nullptr))
            return;
        if (spinning) {
            new SpinnerIcon(button, color);
        } else {
            // Deleting the spinner stops its animation; the button then gets its symbol back, or
            // no icon when the symbol is empty, as for Generate.
            delete current;
            button->setIcon(symbol.isEmpty() ? QIcon() : Symbols::icon(symbol, color));
        }
    }

private:
    void paint(int angle) {
        const QSize size = m_button->iconSize();
        const qreal dpr = m_button->devicePixelRatioF();
        QPixmap pixmap(size * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is an eighth of the icon width, at least 1.5; a 16-pixel icon gives 2, and the
        // rect is inset by it so the stroke stays inside the pixmap.
        const double w = std::max(1.5, size.width() / 8.0);
        const QRectF r = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(w, w, -w, -w);
        QColor track = m_color;
        track.setAlphaF(0.25f);
        p.setPen(QPen(track, w));
        p.drawEllipse(r);
        p.setPen(QPen(m_color, w, Qt::SolidLine, Qt::RoundCap));
        // Qt arc angles are in sixteenths of a degree and positive turns counter-clockwise, so a
        // start of -angle makes the 100-degree arc move clockwise as the angle grows.
        p.drawArc(r, -angle * 16, 100 * 16);
        p.end();
        m_button->setIcon(QIcon(pixmap));
    }

    QAbstractButton* m_button;
    QColor m_color;
    QVariantAnimation m_anim;
};

// A rounded block on a background colour, holding one layout.
class RoundedBlock : public QWidget {
public:
    explicit RoundedBlock(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Radius::md, Radius::md);
        // The rounded rect is filled with groupedBackground on every paint, so the block follows a
        // palette change without being rebuilt.
        p.fillPath(path, Color::groupedBackground(this));
    }
};

// A key-concept line: a small brand-coloured dot level with the first line of the text.
QWidget* bulletLine(const QString& text) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(int(Spacing::sm));
    auto* label = new WrappedText(text, AppFont::body(), row);
    label->setObjectName(QStringLiteral("keyConceptText"));
    const QFontMetrics fm(label->font());
    auto* dot = new QLabel(row);
    dot->setObjectName(QStringLiteral("keyConceptDot"));
    // The dot is 6 pixels wide and one text line tall, aligned to the top of the row, so its
    // circle lines up with the first line of a wrapped text.
    dot->setFixedSize(6, fm.height());
    {
        const qreal dpr = row->devicePixelRatioF();
        QPixmap pixmap(QSize(6, fm.height()) * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Color::brandPrimary(row));
        // Centred on the first line's x-height.
        const double centre = fm.ascent() - fm.xHeight() / 2.0;
        // With an ascent of 14 and an x-height of 8 the centre is at 10, so the 3-pixel-radius dot
        // spans 7 to 13 at x 3.
        p.drawEllipse(QPointF(3, centre), 3, 3);
        p.end();
        dot->setPixmap(pixmap);
    }
    // The dot is decoration only; screen readers get the text alone.
    Accessibility::hide(dot);
    line->addWidget(dot, 0, Qt::AlignTop);
    line->addWidget(label, 1);
    return row;
}

// A key term's block: the term over its definition.
QWidget* keyTermBlock(const DocumentKeyTerm& term) {
    auto* block = new RoundedBlock(nullptr);
    block->setObjectName(QStringLiteral("keyTerm"));
    auto* texts = new QVBoxLayout(block);
    texts->setContentsMargins(int(Spacing::md), int(Spacing::md), int(Spacing::md), int(Spacing::md));
    texts->setSpacing(2);
    auto* name =
        new WrappedText(term.term, AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold), block);
    name->setObjectName(QStringLiteral("keyTermName"));
    texts->addWidget(name);
    auto* definition = new WrappedText(term.definition, AppFont::textStyle(TextStyle::subheadline), block);
    definition->setObjectName(QStringLiteral("keyTermDefinition"));
    // Marked like secondaryLabel's texts, so refreshColours recolours the definition after an
    // appearance change.
    definition->setProperty("kvSecondary", true);
    setForeground(definition, Color::secondaryForeground(block->palette()));
    texts->addWidget(definition);
    return block;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------------

DocumentDetailView::DocumentDetailView(std::shared_ptr<SessionScope> scope, DocumentItem document,
                                       QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)), m_document(std::move(document)) {
    setObjectName(QStringLiteral("documentDetailView"));
    setWindowTitle(tr("Lecture notes"));
    m_reader = new ReadAloudController(m_scope, this);
    // Both reader signals re-render, so the Listen button's text, icon and the speed chip follow
    // the reader.
    connect(m_reader, &ReadAloudController::phaseChanged, this, &DocumentDetailView::render);
    connect(m_reader, &ReadAloudController::speedChanged, this, &DocumentDetailView::render);
    buildFrame();
    refreshColours();
}

DocumentDetailView::~DocumentDetailView() {
    // Work still running sees the stop first and leaves the screen alone.
    m_lifetime.request_stop();
    // The reader is stopped, and an open flashcard sheet has its connections to this screen cut
    // before it is dismissed, so none of them reach the screen being destroyed.
    m_reader->stop();
    if (m_flashcardSheet) {
        m_flashcardSheet->disconnect(this);
        m_flashcardSheet->dismiss();
    }
}

void DocumentDetailView::setPollIntervalForTesting(double seconds) {
    // Zero or negative values fall back to the 2-second default; the value holds for every
    // instance made afterwards.
    pollInterval() = seconds > 0 ? seconds : 2.0;
}

void DocumentDetailView::buildFrame() {
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body resizes with the viewport and never scrolls sideways, so long texts wrap to the
    // page width.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("notesBody"));
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(int(Spacing::lg), int(Spacing::lg), int(Spacing::lg), int(Spacing::lg));
    m_column->setSpacing(int(Spacing::lg));

    // The header: the document's name and its type.
    {
        auto* header = new QWidget(body);
        header->setObjectName(QStringLiteral("header"));
        auto* column = new QVBoxLayout(header);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(int(Spacing::xs));
        QLabel* name = plainLabel(m_document.displayName(), AppFont::title(), header);
        name->setObjectName(QStringLiteral("documentName"));
        name->setWordWrap(true);
        Accessibility::markHeading(name, m_document.displayName());
        column->addWidget(name);
        if (const std::optional<QString> type = m_document.typeLabel())
            column->addWidget(secondaryLabel(*type, AppFont::caption(), header));
        m_column->addWidget(header);
    }

    // The reading guide and the full narration.
    m_cards = new QWidget(body);
    m_cards->setObjectName(QStringLiteral("cards"));
    {
        auto* column = new QVBoxLayout(m_cards);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(int(Spacing::lg));
        for (QWidget* card : {makeReadingGuideCard(), makeNarrationCard()})
            if (card)
                column->addWidget(card);
        // A card that comes back null is skipped, and the container hides when it holds none, so
        // it takes no spacing in the column.
        m_cards->setVisible(column->count() > 0);
    }
    m_column->addWidget(m_cards);

    // The notes area: exactly one of the placeholder, the notes and the empty state shows.
    m_skeleton = new QWidget(body);
    m_skeleton->setObjectName(QStringLiteral("notesSkeleton"));
    m_skeleton->setAccessibleName(tr("Loading notes"));
    {
        auto* column = new QVBoxLayout(m_skeleton);
        column->setContentsMargins(0, int(Spacing::sm), 0, 0);
        column->setSpacing(int(Spacing::md));
        // The first skeleton row is capped at 160 pixels wide, standing in for a short heading
        // above longer lines.
        auto* first = new SkeletonRow(1, m_skeleton);
        first->setMaximumWidth(160);
        column->addWidget(first);
        column->addWidget(new SkeletonRow(4, m_skeleton));
        column->addWidget(new SkeletonRow(3, m_skeleton));
        column->addWidget(new StillLoadingLine(m_skeleton));
    }
    m_column->addWidget(m_skeleton);

    m_notes = new QWidget(body);
    m_notes->setObjectName(QStringLiteral("notes"));
    auto* notesColumn = new QVBoxLayout(m_notes);
    notesColumn->setContentsMargins(0, 0, 0, 0);
    notesColumn->setSpacing(int(Spacing::lg));
    m_column->addWidget(m_notes);

    m_empty = makeEmptyState(body);
    m_column->addWidget(m_empty);

    // Holds at most one InlineErrorView, which render replaces whenever the message changes.
    m_errorSlot = new QWidget(body);
    m_errorSlot->setObjectName(QStringLiteral("errorSlot"));
    auto* errorColumn = new QVBoxLayout(m_errorSlot);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_errorSlot);
    // The stretch keeps the content at the top when it is shorter than the viewport.
    m_column->addStretch(1);

    m_scroll->setWidget(body);
    // The scroll area, its viewport and the body are transparent, so the window's background shows
    // through.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pageLayout(m_scroll, PageWidth::standard));
}

QWidget* DocumentDetailView::makeReadingGuideCard() {
    // The document's reading guide, pushed on this stack.
    return new ReadingGuideCard(m_scope, m_document);
}

QWidget* DocumentDetailView::makeNarrationCard() {
    // "Listen to full document", pushed on this stack.
    return new DocumentNarrationCard(m_scope, m_document);
}

QWidget* DocumentDetailView::makeEmptyState(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, int(Spacing::xl), 0, int(Spacing::xl));
    column->setSpacing(int(Spacing::md));

    auto* symbol = new QLabel(box);
    symbol->setObjectName(QStringLiteral("emptySymbol"));
    symbol->setAlignment(Qt::AlignCenter);
    Accessibility::hide(symbol);
    column->addWidget(symbol);

    QLabel* title = plainLabel(tr("No notes yet"), AppFont::headline(), box);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    QLabel* message = secondaryLabel(
        tr("Generate study notes from this document — a summary, key concepts, and key terms."),
        AppFont::textStyle(TextStyle::subheadline), box);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    column->addWidget(message);

    // Generate and its hint are made once with the empty state and live as long as the screen,
    // unlike the notes' buttons, which renderNotes makes anew.
    m_generate = new QPushButton(tr("Generate notes"), box);
    m_generate->setObjectName(QStringLiteral("generateButton"));
    PrimaryButtonStyle{.fullWidth = true}.apply(m_generate);
    m_generate->setIconSize(QSize(18, 18));
    connect(m_generate, &QPushButton::clicked, this, &DocumentDetailView::startNotesGeneration);
    column->addWidget(m_generate);

    m_generateHint =
        secondaryLabel(tr("Large documents can take up to 30 seconds."), AppFont::caption(), box);
    m_generateHint->setAlignment(Qt::AlignCenter);
    m_generateHint->setWordWrap(true);
    column->addWidget(m_generateHint);
    return box;
}

QWidget* DocumentDetailView::makeListenRow(QWidget* parent) {
    // Built anew by each renderNotes; it sets m_listen, m_speed and m_meta, which renderButtons
    // fills in.
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("listenRow"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Spacing::xs));
    auto* row = new QHBoxLayout;
    row->setSpacing(int(Spacing::xs));
    m_listen = new QPushButton(box);
    m_listen->setObjectName(QStringLiteral("listenButton"));
    SecondaryButtonStyle{}.apply(m_listen);
    m_listen->setFont(AppFont::textStyle(TextStyle::subheadline, QFont::Medium));
    m_listen->setIconSize(QSize(16, 16));
    // As wide as its wider label, so the speed chip beside it keeps its place when "Listen" turns
    // into "Stop".
    m_listen->setIcon(Symbols::icon(QStringLiteral("speaker.wave.3"), Color::secondaryForeground(palette())));
    // Each label is set in turn and the larger size hint kept as the minimum width; the text left
    // behind is replaced by renderButtons.
    for (const QString& text : {tr("Listen"), tr("Stop")}) {
        m_listen->setText(text);
        m_listen->setMinimumWidth(std::max(m_listen->minimumWidth(), m_listen->sizeHint().width()));
    }
    connect(m_listen, &QPushButton::clicked, this, &DocumentDetailView::toggleReadAloud);
    row->addWidget(m_listen, 0, Qt::AlignVCenter);
    m_speed = new PlaybackSpeedControl(m_reader->speed(), box);
    // The chip's changes go straight to the reader, whose speedChanged then re-renders this
    // screen.
    connect(m_speed, &PlaybackSpeedControl::changed, m_reader, &ReadAloudController::setSpeed);
    row->addWidget(m_speed, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addLayout(row);
    m_meta = secondaryLabel({}, AppFont::caption(), box);
    m_meta->setObjectName(QStringLiteral("metaLine"));
    m_meta->setWordWrap(true);
    column->addWidget(m_meta);
    return box;
}

QWidget* DocumentDetailView::makeKeyTerms(const QList<DocumentKeyTerm>& terms, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Spacing::sm));
    // The terms are captured by value, so the row factory and the measure keep their own list
    // after the summary is replaced.
    auto* rows = new VirtualRows(
        terms.size(), [terms](qsizetype i) { return keyTermBlock(terms.at(i)); }, int(Spacing::sm));
    // Blocks far from the view are measured on the texts of one block of the same make, swapped.
    std::shared_ptr<QWidget> probe(keyTermBlock({}));
    probe->ensurePolished();
    auto* name = probe->findChild<WrappedText*>(QStringLiteral("keyTermName"));
    auto* definition = probe->findChild<WrappedText*>(QStringLiteral("keyTermDefinition"));
    name->ensurePolished();
    definition->ensurePolished();
    // The margins and spacing are read from the probe, so the measure matches keyTermBlock's
    // layout without repeating its numbers.
    const QMargins pad = probe->layout()->contentsMargins();
    const int gap = probe->layout()->spacing();
    rows->setMeasure([terms, probe, name, definition, pad, gap](qsizetype i, int width, QDeadlineTimer deadline) {
        // Laid out as the block's own texts will be (they find these layouts), a piece at a time.
        const int inner = std::max(1, width - pad.left() - pad.right());
        const std::optional<int> term = name->heightShowing(terms.at(i).term, inner, deadline);
        // When heightShowing gives no height, -1 is returned instead of a guessed height.
        if (!term)
            return -1;
        const std::optional<int> text = definition->heightShowing(terms.at(i).definition, inner, deadline);
        if (!text)
            return -1;
        // Each text counts at least its minimum height; with 12 pixels of padding above and below,
        // a 20-pixel term, a gap of 2 and a 36-pixel definition, the block is 12 + 20 + 2 + 36 +
        // 12 = 82.
        return pad.top() + std::max(name->minimumHeight(), *term) + gap +
               std::max(definition->minimumHeight(), *text) + pad.bottom();
    });
    column->addWidget(rows);
    m_flashcards = new QPushButton(tr("Study as flashcards"), box);
    m_flashcards->setObjectName(QStringLiteral("flashcardsButton"));
    PrimaryButtonStyle{.fullWidth = true}.apply(m_flashcards);
    m_flashcards->setFont(AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold));
    m_flashcards->setIcon(Symbols::icon(QStringLiteral("rectangle.on.rectangle.angled"), Qt::white));
    m_flashcards->setIconSize(QSize(16, 16));
    m_flashcards->setAccessibleDescription(tr("Study these key terms as flippable flashcards."));
    // The captured terms are the list this section was built from, so the button studies exactly
    // what it shows.
    connect(m_flashcards, &QPushButton::clicked, this, [this, terms] { studyKeyTermsAsFlashcards(terms); });
    column->addWidget(m_flashcards);
    return box;
}

QWidget* DocumentDetailView::makeKeyConcepts(const QStringList& concepts, QWidget* parent) {
    auto* rows = new VirtualRows(
        concepts.size(), [concepts](qsizetype i) { return bulletLine(concepts.at(i)); }, int(Spacing::xs),
        parent);
    // Lines far from the view are measured on the text of one line of the same make, swapped: the
    // dot keeps its width and the text takes the rest.
    std::shared_ptr<QWidget> probe(bulletLine(QString()));
    probe->ensurePolished();
    auto* text = probe->findChild<WrappedText*>(QStringLiteral("keyConceptText"));
    auto* dot = probe->findChild<QLabel*>(QStringLiteral("keyConceptDot"));
    text->ensurePolished();
    const int gap = probe->layout()->spacing();
    rows->setMeasure([concepts, probe, text, dot, gap](qsizetype i, int width, QDeadlineTimer deadline) {
        const std::optional<int> h =
            text->heightShowing(concepts.at(i), std::max(1, width - dot->width() - gap), deadline);
        if (!h)
            return -1;
        // The row is as tall as the taller of the dot, which is one line high, and the text.
        return std::max(dot->height(), std::max(text->minimumHeight(), *h));
    });
    return rows;
}

// ---- appearance ------------------------------------------------------------------------------------

void DocumentDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show loads; coming back to the screen after a pushed one keeps the notes
    // already loaded.
    if (m_didLoad)
        return;
    m_didLoad = true;
    startLoad();
}

void DocumentDetailView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the screen (back, or a screen pushed over it) stops reading; minimising does not.
    if (!event->spontaneous())
        m_reader->stop();
}

// ---- loading and generating ---------------------------------------------------------------------

void DocumentDetailView::startLoad() {
    loadNotes(); // runs on by itself; guarded against the screen going away
}

QCoro::Task<> DocumentDetailView::loadNotes() {
    // A second call while a load runs returns at once; the error view's retry also comes here
    // through startLoad.
    if (m_isLoading)
        co_return;
    QPointer<DocumentDetailView> self(this);
    // The destructor requests the stop before members go away, so the token and the QPointer
    // together tell the code after the await whether it may touch the screen.
    const std::stop_token st = m_lifetime.get_token();
    m_isLoading = true;
    m_errorMessage.reset();
    render();

    std::optional<DocumentSummaryResponse> answer;
    std::optional<QString> failure;
    try {
        const QString path = NetworkKit::StudyNotesPaths::summary(m_document);
        const NetworkKit::APIClient client = m_scope->makeClient();
        // The stop token goes to the GET, so destroying the screen can end the request early.
        answer = co_await client.get<DocumentSummaryResponse>(path, st);
    } catch (...) {
        failure = tr("Couldn't load notes: ") + libraryErrorText(std::current_exception());
    }
    // After the await nothing of this object is touched unless it still exists and no stop was
    // requested.
    if (!self || st.stop_requested())
        co_return;

    // On failure the previous summary is kept, so notes already shown stay in place under the
    // error.
    if (answer)
        m_summary = answer->summary;
    else
        m_errorMessage = failure;
    m_isLoading = false;
    if (m_errorMessage)
        announceForAccessibility(*m_errorMessage);
    render();
}

void DocumentDetailView::startNotesGeneration() {
    Haptics::impact(HapticImpactStyle::light);
    generateNotes(); // not kept: it runs to its end, touching the screen only while it exists
}

QCoro::Task<> DocumentDetailView::generateNotes() {
    // Like loadNotes, a second tap while generating returns at once; renderButtons also disables
    // both buttons meanwhile.
    if (m_isGenerating)
        co_return;
    QPointer<DocumentDetailView> self(this);
    const std::stop_token st = m_lifetime.get_token();
    m_isGenerating = true;
    m_errorMessage.reset();
    render();

    std::optional<DocumentSummaryResponse> result;
    std::optional<QString> failure;
    try {
        const NetworkKit::GenerateSummaryRequest request =
            NetworkKit::GenerateSummaryRequest::forDocument(m_document);
        const QString path = NetworkKit::StudyNotesPaths::generate();
        const NetworkKit::APIClient client = m_scope->makeClient();
        // The request itself is never cancelled: the backend finishes what it started.
        auto answer =
            co_await client.post<NetworkKit::InlineOrEnqueued<DocumentSummaryResponse>>(path, request);
        // An inline answer is used as it is; otherwise the job is polled every pollInterval()
        // seconds with the stop token, and 240.0 is passed on to poll unchanged.
        if (const DocumentSummaryResponse* inlineResult = answer.inlineResult()) {
            result = *inlineResult;
        } else if (self && !st.stop_requested()) {
            const QString jobId = answer.enqueued()->jobId;
            const NetworkKit::JobsAPI jobs(m_scope->makeClient());
            result = co_await jobs.poll<DocumentSummaryResponse>(jobId, pollInterval(), 240.0, {}, st);
        }
    } catch (...) {
        failure = tr("Generation failed: ") + libraryErrorText(std::current_exception());
    }
    if (!self || st.stop_requested())
        co_return;

    // A thrown failure wins, then a result with content replaces the summary; an empty answer or a
    // summary without content keeps the old notes and shows the generic generation-failed text.
    if (failure) {
        m_errorMessage = failure;
    } else if (result && result->summary && result->summary->hasContent()) {
        m_summary = result->summary;
        Haptics::success();
    } else {
        m_errorMessage = NetworkKit::notesGenerationFailedText();
    }
    m_isGenerating = false;
    // Screen readers hear the error at once instead of finding it later in the page.
    if (m_errorMessage)
        announceForAccessibility(*m_errorMessage);
    render();
}

// ---- read-aloud and flashcards -------------------------------------------------------------------

void DocumentDetailView::toggleReadAloud() {
    Haptics::impact(HapticImpactStyle::light);
    // When idle, the summary's parts are spoken, an empty list when there is no summary; any other
    // phase stops the reader.
    if (m_reader->phase() == ReadAloudController::Phase::idle)
        m_reader->speak(m_summary ? readAloudParts(*m_summary) : QStringList());
    else
        m_reader->stop();
}

void DocumentDetailView::studyKeyTermsAsFlashcards(const QList<DocumentKeyTerm>& terms) {
    // Nothing happens while m_flashcardSheet is set, so repeated taps do not stack sheets.
    if (m_flashcardSheet)
        return;
    Haptics::selection();
    QList<std::pair<QString, QString>> pairs;
    pairs.reserve(terms.size());
    for (const DocumentKeyTerm& term : terms)
        pairs.append({term.term, term.definition});
    m_vocabDeck =
        VocabFlashcardDeck(isolated(m_document.displayName()) + QStringLiteral(" · Key terms"), pairs);
    QPointer<DocumentDetailView> self(this);
    // m_vocabDeck keeps the deck while the sheet shows it; the sheet's close resets it only if
    // this screen still exists, checked through the QPointer.
    m_flashcardSheet = VocabFlashcardStudySheet::present(this, m_scope, *m_vocabDeck, [self] {
        if (self)
            self->m_vocabDeck.reset();
    });
}

// ---- rules ---------------------------------------------------------------------------------------------

QStringList DocumentDetailView::readAloudParts(const DocumentSummary& summary) {
    QStringList parts;
    // Spoken order: the summary as plain text with markdown removed, then one line of concepts,
    // then a "Key terms." heading and one "term: definition" per term; concepts A and B give "Key
    // concepts: A, B". Missing or empty parts are left out, so an empty summary gives an empty
    // list.
    if (summary.summaryText && !summary.summaryText->isEmpty()) {
        const QString plain = MarkdownText::plainText(*summary.summaryText);
        if (!plain.isEmpty())
            parts << plain;
    }
    if (summary.keyConcepts && !summary.keyConcepts->isEmpty())
        parts << QStringLiteral("Key concepts: ") + summary.keyConcepts->join(QStringLiteral(", "));
    if (summary.keyTerms && !summary.keyTerms->isEmpty()) {
        parts << QStringLiteral("Key terms.");
        for (const DocumentKeyTerm& term : std::as_const(*summary.keyTerms))
            parts << term.term + QStringLiteral(": ") + term.definition;
    }
    return parts;
}

QString DocumentDetailView::domainLabel(const QString& domain) {
    // Lower-cased first, so "stem" in any case gives "STEM"; otherwise it splits on '_' and '-',
    // drops empty pieces and capitalises each word, so "social_sciences" gives "Social Sciences"
    // and "life--science" gives "Life Science".
    const QString lower = domain.toLower();
    if (lower == u"stem")
        return QStringLiteral("STEM");
    static const QRegularExpression separators(QStringLiteral("[_-]"));
    QStringList words;
    for (const QString& piece : lower.split(separators, Qt::SkipEmptyParts)) {
        // Every word of the piece starts with a capital letter.
        QString word = piece;
        bool atStart = true;
        for (QChar& c : word) {
            if (c.isSpace()) {
                atStart = true;
            } else if (atStart) {
                c = c.toUpper();
                atStart = false;
            }
        }
        words << word;
    }
    return words.join(u' ');
}

QString DocumentDetailView::mediumDate(const QDateTime& moment, const QLocale& locale) {
    // The date uses ICU's medium style for the locale's canonical name; when ICU makes no
    // formatter, Qt's short date of the local time stands in.
    const icu::Locale icuLocale = icu::Locale::createCanonical(locale.name().toUtf8().constData());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icuLocale));
    if (!format)
        return QLocale(locale).toString(moment.toLocalTime().date(), QLocale::ShortFormat);
    icu::UnicodeString text;
    // ICU takes milliseconds since the epoch as a UDate, and its UTF-16 buffer is copied into a
    // QString of the same length.
    format->format(UDate(moment.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

std::optional<QString> DocumentDetailView::notesMetaLine(const DocumentSummary& summary,
                                                         const QLocale& locale) {
    QStringList entries;
    // An empty domain or "unknown" in any case is left out, as is a generatedAt that does not
    // parse; with neither the result is nullopt, while "stem" with a date gives "STEM · Generated
    // " and the medium date.
    if (summary.domain && !summary.domain->isEmpty() && summary.domain->toLower() != u"unknown")
        entries << domainLabel(*summary.domain);
    if (summary.generatedAt)
        if (const std::optional<QDateTime> moment = NetworkKit::parseInternetDateTime(*summary.generatedAt))
            entries << QStringLiteral("Generated ") + mediumDate(*moment, locale);
    if (entries.isEmpty())
        return std::nullopt;
    return entries.join(QStringLiteral(" · "));
}

// ---- rendering -------------------------------------------------------------------------------------

QString DocumentDetailView::notesArea() const {
    // Loading wins over everything, so during a reload the placeholder hides notes already shown;
    // a summary without content counts as empty.
    if (m_isLoading)
        return QStringLiteral("loading");
    if (m_summary && m_summary->hasContent())
        return QStringLiteral("notes");
    return QStringLiteral("empty");
}

void DocumentDetailView::render() {
    const QString area = notesArea();
    // The notes are rebuilt only when not built yet or when the summary differs from the one last
    // shown; refreshColours clears m_notesBuilt to force a rebuild of the same summary.
    if (area == u"notes" && (!m_notesBuilt || m_shownSummary != m_summary))
        renderNotes();
    m_skeleton->setVisible(area == u"loading");
    if (area == u"notes" && m_notes->isHidden()) {
        // Showing lays the notes out at their current width; give them the column's width first, or
        // long notes are laid out once at a stale width only to be laid out again at the real one.
        const QMargins margins = m_column->contentsMargins();
        // The width is the parent's width less the column margins; before the first layout it can
        // be zero or less, and the size is then left alone.
        const int width = m_notes->parentWidget()->width() - margins.left() - margins.right();
        if (width > 0)
            m_notes->resize(width, m_notes->height());
    }
    m_notes->setVisible(area == u"notes");
    // The first notes take the place of "Generate notes": the focus it kept goes to the notes (Tab
    // goes on into them), not along the chain past the screen.
    DesignKit::setVisibleKeepingFocus(m_empty, area == u"empty", area == u"notes" ? m_notes : nullptr);

    // The error view is replaced only when the message changes, so plain re-renders keep the same
    // view and its focus; the old one is hidden at once and deleted later because render can run
    // from inside its own retry click.
    if (m_shownError != m_errorMessage) {
        m_shownError = m_errorMessage;
        if (m_errorView) {
            m_errorView->hide();
            m_errorView->deleteLater();
            m_errorView = nullptr;
        }
        if (m_errorMessage) {
            m_errorView = new InlineErrorView(
                *m_errorMessage, [this] { startLoad(); }, m_errorSlot);
            m_errorView->setObjectName(QStringLiteral("notesError"));
            m_errorSlot->layout()->addWidget(m_errorView);
        }
    }
    // The slot hides with no error, so it adds no spacing to the column.
    m_errorSlot->setVisible(m_errorView != nullptr);

    renderButtons();
    Q_EMIT rendered();
}

void DocumentDetailView::renderNotes() {
    m_notesBuilt = true;
    // The shown summary is stored for the comparison in render.
    m_shownSummary = m_summary;
    auto* column = static_cast<QVBoxLayout*>(m_notes->layout());

    // Keep keyboard focus on the same control when the notes are replaced (after Regenerate).
    const bool regenerateFocused = m_regenerate && m_regenerate->hasFocus();
    const bool listenFocused = m_listen && m_listen->hasFocus();
    // Old widgets are hidden at once and deleted by the event loop later; the pointers into them
    // are cleared below so renderButtons skips the listen row and Regenerate until they are built
    // again.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_listen = nullptr;
    m_speed = nullptr;
    m_meta = nullptr;
    m_regenerate = nullptr;
    m_flashcards = nullptr;
    // With no summary the notes stay empty, and render shows the empty state instead.
    if (!m_summary)
        return;
    const DocumentSummary& summary = *m_summary;

    column->addWidget(makeListenRow(m_notes));

    if (summary.hasSummaryText()) {
        auto* section = new NotesSection(tr("Summary"), QStringLiteral("doc.text"),
                                         new MarkdownText(*summary.summaryText), m_notes);
        section->setObjectName(QStringLiteral("summarySection"));
        column->addWidget(section);
    }

    const QList<DocumentKeyTerm> terms = summary.keyTerms.value_or(QList<DocumentKeyTerm>());
    const QStringList concepts = summary.keyConcepts.value_or(QStringList());
    // Key terms win over key concepts: when both exist only the terms are shown, though
    // readAloudParts speaks both.
    if (!terms.isEmpty()) {
        auto* section = new NotesSection(tr("Key terms"), QStringLiteral("character.book.closed"),
                                         makeKeyTerms(terms, nullptr), m_notes);
        section->setObjectName(QStringLiteral("keyTermsSection"));
        column->addWidget(section);
    } else if (!concepts.isEmpty()) {
        auto* section = new NotesSection(tr("Key concepts"), QStringLiteral("lightbulb"),
                                         makeKeyConcepts(concepts, nullptr), m_notes);
        section->setObjectName(QStringLiteral("keyConceptsSection"));
        column->addWidget(section);
    }

    m_regenerate = new QPushButton(m_notes);
    m_regenerate->setObjectName(QStringLiteral("regenerateButton"));
    SecondaryButtonStyle{.fullWidth = true}.apply(m_regenerate);
    m_regenerate->setIconSize(QSize(16, 16));
    connect(m_regenerate, &QPushButton::clicked, this, &DocumentDetailView::startNotesGeneration);
    column->addSpacing(int(Spacing::sm));
    column->addWidget(m_regenerate);

    // Wrapped labels settle their heights once they are polished on screen; lay the new notes out
    // again then, or a section keeps the height measured before and cuts its last line.
    QTimer::singleShot(0, m_notes, [notes = m_notes] {
        for (QLayout* layout : notes->findChildren<QLayout*>())
            layout->invalidate();
    });

    // Regenerate's focus is checked first, so when both were somehow focused it is the one
    // restored.
    if (regenerateFocused)
        m_regenerate->setFocus(Qt::OtherFocusReason);
    else if (listenFocused)
        m_listen->setFocus(Qt::OtherFocusReason);
}

void DocumentDetailView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // m_refreshingColours keeps palette changes made during refreshColours from starting it again.
    if (event->type() == QEvent::PaletteChange && !m_refreshingColours)
        refreshColours();
}

void DocumentDetailView::refreshColours() {
    m_refreshingColours = true;
    const QColor secondary = Color::secondaryForeground(palette());
    // Only labels marked kvSecondary are recoloured; other labels keep their colours.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->property("kvSecondary").toBool())
            setForeground(label, secondary);
    if (auto* symbol = m_empty->findChild<QLabel*>(QStringLiteral("emptySymbol")))
        symbol->setPixmap(
            Symbols::pixmap(QStringLiteral("note.text"), QSize(44, 44), secondary, devicePixelRatioF()));
    // Icons, dots and key-term blocks are drawn in the appearance's colours: build them anew.
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(m_generate), static_cast<QAbstractButton*>(m_regenerate)})
        if (button)
            delete button->findChild<QObject*>(QStringLiteral("spinnerIcon"), Qt::FindDirectChildrenOnly);
    // Forces render to rebuild the notes even though the summary is unchanged.
    m_notesBuilt = false;
    render();
    m_refreshingColours = false;
}

void DocumentDetailView::renderButtons() {
    const QColor white(Qt::white);
    const QColor secondary = Color::brandSecondary(this);

    m_generate->setText(m_isGenerating ? tr("Generating…") : tr("Generate notes"));
    DesignKit::setEnabledKeepingFocus(m_generate, !m_isGenerating);
    // An empty symbol means Generate is left with no icon once the spinner stops.
    SpinnerIcon::set(m_generate, m_isGenerating, {}, white);
    m_generateHint->setVisible(m_isGenerating);

    if (m_regenerate) {
        m_regenerate->setText(m_isGenerating ? tr("Regenerating…") : tr("Regenerate notes"));
        DesignKit::setEnabledKeepingFocus(m_regenerate, !m_isGenerating);
        // A freshly built Regenerate has no icon, so the arrow is set here; SpinnerIcon::set swaps
        // it for the spinner while generating and puts the arrow back after.
        if (!m_isGenerating && m_regenerate->icon().isNull())
            m_regenerate->setIcon(Symbols::icon(QStringLiteral("arrow.clockwise"), secondary));
        SpinnerIcon::set(m_regenerate, m_isGenerating, QStringLiteral("arrow.clockwise"), secondary);
    }

    if (m_listen) {
        const bool idle = m_reader->phase() == ReadAloudController::Phase::idle;
        DesignKit::setRoleText(m_listen, idle ? tr("Listen") : tr("Stop"));
        m_listen->setIcon(
            Symbols::icon(idle ? QStringLiteral("speaker.wave.3") : QStringLiteral("stop.fill"), secondary));
        m_listen->setAccessibleName(idle ? tr("Listen to these notes") : tr("Stop reading notes"));
        m_listen->setToolTip(m_listen->accessibleName());
        // The chip is set from the reader each render, so a speed changed elsewhere shows here
        // too.
        m_speed->setSpeed(m_reader->speed());
        const std::optional<QString> meta = m_summary ? notesMetaLine(*m_summary) : std::nullopt;
        m_meta->setText(meta.value_or(QString()));
        // The meta line hides when there is neither a usable domain nor a date.
        m_meta->setVisible(meta && !meta->isEmpty());
    }
}

QStringList DocumentDetailView::visibleTexts() const {
    QStringList texts;
    QWidget* body = m_scroll->widget();
    // Labels come first and buttons after, each in findChildren order; isVisibleTo counts only
    // visibility relative to the body, so texts are found even when the screen itself is hidden,
    // and empty texts are skipped.
    for (const QLabel* label : body->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(body) || label->text().isEmpty())
            continue;
        texts << label->text();
    }
    for (const QAbstractButton* button : body->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(body) && !button->text().isEmpty())
            texts << button->text();
    return texts;
}
