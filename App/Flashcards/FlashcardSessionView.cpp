/*
 * Runs a study session over a list of flashcards, one at a time. build() creates every widget
 * once. render() is the single place that maps the state fields (index, side shown, hint and
 * synonyms opened, enriching, submitting, error, compact layout) onto visibility and text, and
 * every state change sets its fields first and then calls render(). Grading posts a review through
 * a coroutine; on success the session moves to the next card or calls the exit callback after the
 * last one. Generating synonyms posts once for the course and keeps the returned terms keyed by
 * term; a generation counter tells the synonyms panel when to rebuild.
 */
#include "App/Flashcards/FlashcardSessionView.h"

#include "App/Core/Log.h"
#include "App/Core/OrientationGate.h"
#include "App/Core/SessionScope.h"
#include "App/Flashcards/FlashcardCardView.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "StudyKit/EdgeSpeechController.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using DesignKit::LabelWrap;
using DesignKit::plainLabel;

using namespace DesignKit;
using NetworkKit::Flashcard;
using NetworkKit::VocabularyTerm;

namespace {

constexpr int kSidePadding = 16; // the platform's default horizontal padding
constexpr int kRevealMs = 200;   // the hint, synonyms and turn fades
// Below this height (and wider than tall) the session shows the card alone: a phone held sideways
// or a very short window. Desktop windows, down to the smallest the app allows, keep everything.
constexpr int kCompactBelowHeight = 560;

// Vocabulary cards are told apart by their id prefix; a null card counts as not vocabulary.
bool isVocabulary(const Flashcard* card) {
    return card && card->id.startsWith(Flashcard::vocabularyIdPrefix());
}

// The platform's standard red, orange, blue and green, light and dark.
constexpr DynamicColor kGradeColours[4] = {
    {1.0, 0.271, 0.227, 1, 1.0, 0.231, 0.188, 1},
    {1.0, 0.624, 0.039, 1, 1.0, 0.584, 0.0, 1},
    {0.039, 0.518, 1.0, 1, 0.0, 0.478, 1.0, 1},
    {0.188, 0.820, 0.345, 1, 0.204, 0.780, 0.349, 1},
};

// Indexed by grade quality 0–3, in the same order as the grade buttons; translated with tr where
// used.
const char* const kGradeHints[4] = {
    "You'll see this card again very soon.",
    "Schedules the card for a shorter interval.",
    "Schedules the card for the next normal interval.",
    "Schedules the card for a longer interval.",
};

// Formats a colour as a CSS rgba() string with the given alpha, e.g. red 10, green 20, blue 30 at
// 0.15 gives "rgba(10,20,30,0.15)".
QString rgba(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// A small rounded button on a tint of the secondary brand colour, its symbol and text in that
// colour (drawn in applyColours).
QPushButton* borderedButton(const QString& text, const QString& symbol, QWidget* parent) {
    // The symbol name is kept in the "kvSymbol" property; applyColours looks for that property to
    // give every such button its icon and style sheet.
    auto* b = new QPushButton(text, parent);
    b->setFont(AppFont::captionBold());
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("kvSymbol", symbol);
    b->setIconSize(QSize(14, 14));
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

// A panel on a rounded fill of the secondary brand colour at 10 %.
class TintedPanel : public QWidget {
public:
    explicit TintedPanel(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Color::brandSecondary(this);
        fill.setAlphaF(0.10);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(path, fill);
    }
};

// The completion view's seal: drawn at a scale and opacity that its entrance animates.
class CompletionSeal : public QWidget {
public:
    explicit CompletionSeal(QWidget* parent) : QWidget(parent) {
        setFixedSize(96, 96);
        setAccessibleName(QObject::tr("Done"));
    }
    // Opacity is clamped when painting, so animation values outside 0..1 only affect the scale.
    void setProgress(double scale, double opacity) {
        m_scale = scale;
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(std::clamp(m_opacity, 0.0, 1.0));
        // The symbol is centred in the 96-px box; at the initial scale 0.4 it is 28.8 px across,
        // and 72 px at scale 1.
        const double side = 72 * m_scale;
        const QRectF r(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
        Symbols::paint(p, QStringLiteral("checkmark.seal.fill"), r, Color::success(this));
    }

private:
    double m_scale = 0.4;
    double m_opacity = 0;
};

} // namespace

// ---- free rules ---------------------------------------------------------------------------------

bool isShowingBack(bool promptWithBack, bool showBack) {
    // The prompt order and the turn combine as an exclusive or: prompting with the back and not
    // yet turned shows the back; turning then shows the front.
    return promptWithBack != showBack;
}

// The side names depend only on the card kind and the side shown; a null card gets Question and
// Answer.
QString sideLabel(const Flashcard* card, bool showingBack) {
    if (isVocabulary(card))
        return showingBack ? QStringLiteral("Definition") : QStringLiteral("Term");
    return showingBack ? QStringLiteral("Answer") : QStringLiteral("Question");
}

// Terms generated for the course are looked up by the card's front text. Each field takes the
// generated term's value if present, otherwise the card's own, otherwise stays empty, field by
// field: a generated term with synonyms but no usage note still keeps the card's own note.
FlashcardEnrichment enrichment(const Flashcard& card, const QHash<QString, VocabularyTerm>& generated) {
    const auto found = generated.constFind(card.front);
    const VocabularyTerm* term = found == generated.cend() ? nullptr : &found.value();
    FlashcardEnrichment values;
    if (term && term->synonyms)
        values.synonyms = *term->synonyms;
    else if (card.synonyms)
        values.synonyms = *card.synonyms;
    if (term && term->antonyms)
        values.antonyms = *term->antonyms;
    else if (card.antonyms)
        values.antonyms = *card.antonyms;
    if (term && term->relatedTerms)
        values.relatedTerms = *term->relatedTerms;
    else if (card.relatedTerms)
        values.relatedTerms = *card.relatedTerms;
    if (term && term->usageNote)
        values.usageNote = *term->usageNote;
    else if (card.usageNote)
        values.usageNote = *card.usageNote;
    return values;
}

// ---- the session ----------------------------------------------------------------------------------

bool FlashcardSessionView::storedPromptWithBack() {
    // With nothing stored, the session prompts with the back.
    return QSettings().value(QLatin1String(kPromptWithBackKey), true).toBool();
}

void FlashcardSessionView::storePromptWithBack(bool promptWithBack) {
    QSettings().setValue(QLatin1String(kPromptWithBackKey), promptWithBack);
}

QString FlashcardSessionView::gradeTitle(int quality) {
    const QStringList titles = NetworkKit::FlashcardGrades::titles();
    // A quality outside the titles list gives an empty title.
    return quality >= 0 && quality < titles.size() ? titles.at(quality) : QString();
}

FlashcardSessionView::FlashcardSessionView(std::shared_ptr<SessionScope> scope, QString courseTitle,
                                           QList<Flashcard> cards, bool reviewable,
                                           std::function<void()> onExit, QWidget* parent)
    : QWidget(parent), m_courseTitle(std::move(courseTitle)), m_cards(std::move(cards)),
      m_scope(std::move(scope)), m_reviewable(reviewable), m_onExit(std::move(onExit)) {
    setObjectName(QStringLiteral("flashcardSession"));
    setWindowTitle(m_courseTitle);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Read before build() and render(), which both depend on the prompt order.
    m_promptWithBack = storedPromptWithBack();
    m_speech = new StudyKit::EdgeSpeechController(this);
    build();
    render();
}

FlashcardSessionView::~FlashcardSessionView() {
    // Pairs with showEvent and hideEvent: landscape is released only if the view is destroyed
    // while still shown.
    if (isVisible())
        OrientationGate::setAllowsLandscape(false);
}

void FlashcardSessionView::installToolbar(QWidget* page) {
    if (!page)
        return;
    // Both items are created hidden in build(); this hands them to the page's navigation items. A
    // null page does nothing.
    NavigationStack::setLeadingItems(page, {m_exit.data()});
    NavigationStack::setToolbarItems(page, {m_sideOrder.data()});
}

const Flashcard* FlashcardSessionView::currentCard() const {
    // Null once the index leaves the list, which is also the completion state.
    return m_index >= 0 && m_index < m_cards.size() ? &m_cards.at(m_index) : nullptr;
}

QString FlashcardSessionView::displayedText() const {
    const Flashcard* card = currentCard();
    if (!card)
        return {};
    // The text of whichever side isShowingBack() selects, cut by textBeforeInContext; empty when
    // there is no current card.
    return NetworkKit::textBeforeInContext(isShowingBack() ? card->back : card->front);
}

bool FlashcardSessionView::isCompletionShown() const {
    // True for an empty deck or an index past the last card.
    return m_cards.isEmpty() || m_index >= m_cards.size();
}

bool FlashcardSessionView::isWideLayout() const {
    // Compact only when both hold: 900 × 500 is compact, while 500 × 500 and 900 × 600 are not.
    return height() < width() && height() < kCompactBelowHeight;
}

QPushButton* FlashcardSessionView::gradeButton(int quality) const {
    // Null for a quality outside the built buttons.
    return quality >= 0 && quality < m_gradeButtons.size() ? m_gradeButtons.at(quality) : nullptr;
}

// ---- building -------------------------------------------------------------------------------------

void FlashcardSessionView::build() {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    // Bar items (handed to the host's bar by installToolbar).
    m_exit = new QPushButton(tr("Exit"), this);
    m_exit->setObjectName(QStringLiteral("flashcardExit"));
    m_exit->setFlat(true);
    m_exit->setCursor(Qt::PointingHandCursor);
    m_exit->hide();
    connect(m_exit, &QPushButton::clicked, this, &FlashcardSessionView::endSession);
    m_sideOrder = new QToolButton(this);
    m_sideOrder->setObjectName(QStringLiteral("flashcardSideOrder"));
    m_sideOrder->setAutoRaise(true);
    m_sideOrder->setIconSize(QSize(18, 18));
    m_sideOrder->setAccessibleDescription(tr("Switches which side of the card you see first."));
    m_sideOrder->hide();
    connect(m_sideOrder, &QToolButton::clicked, this, &FlashcardSessionView::toggleSideOrder);

    // Progress header.
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("flashcardProgress"));
    m_progress->setTextFormat(Qt::PlainText);
    QFont progressFont = AppFont::footnote();
    // Asks for a monospaced family for the "n / total" counter.
    progressFont.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    m_progress->setFont(progressFont);
    m_progress->setAlignment(Qt::AlignHCenter);
    m_progress->setContentsMargins(0, 8, 0, 0);
    m_column->addWidget(m_progress);
    // Hidden together with the progress label in the compact layout and on completion.
    m_gap = new QWidget(this);
    m_gap->setMinimumHeight(8);
    m_gap->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_column->addWidget(m_gap);

    // The card.
    m_card = new FlashcardCardView(this);
    auto* cardRow = new QHBoxLayout;
    // 16 − 12 = 4 px here plus the card view's own 18-px shadow margin puts the face 22 px from
    // the edge.
    cardRow->setContentsMargins(kSidePadding - 12, 0, kSidePadding - 12, 0);
    cardRow->addWidget(m_card);
    m_column->addLayout(cardRow, 1);
    // A pointer tap plays a light haptic before turning; clicked (keyboard or accessibility press)
    // turns the card without one.
    connect(m_card, &FlashcardCardView::tapped, this, &FlashcardSessionView::handleCardTap);
    connect(m_card, &FlashcardCardView::clicked, this, &FlashcardSessionView::flipCard);

    // Controls column.
    m_controls = new QWidget(this);
    auto* controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(0);
    m_column->addWidget(m_controls);

    // A failed review's message heads the controls: the card above gives up the room, so nothing
    // below it moves and a second click on a grade lands on the same grade.
    m_errorHolder = new QWidget(m_controls);
    m_errorHolder->setObjectName(QStringLiteral("reviewErrorRow"));
    auto* error = new QVBoxLayout(m_errorHolder);
    error->setContentsMargins(kSidePadding, 8, kSidePadding, 0);
    controls->addWidget(m_errorHolder);

    // Hint slot.
    m_hintSlot = new QWidget(m_controls);
    m_hintSlot->setObjectName(QStringLiteral("hintSlot"));
    auto* hint = new QVBoxLayout(m_hintSlot);
    hint->setContentsMargins(kSidePadding, 8, kSidePadding, 0);
    hint->setSpacing(6);
    m_hintButton = borderedButton(tr("Need a hint?"), QStringLiteral("lightbulb"), m_hintSlot);
    m_hintButton->setObjectName(QStringLiteral("hintButton"));
    m_hintButton->setAccessibleDescription(tr("Reveals a one-line cue without showing the answer."));
    connect(m_hintButton, &QPushButton::clicked, this, &FlashcardSessionView::revealHint);
    hint->addWidget(m_hintButton, 0, Qt::AlignHCenter);
    m_hintText = plainLabel(QString(), AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold),
                            m_hintSlot, LabelWrap::yes);
    m_hintText->setObjectName(QStringLiteral("hintText"));
    m_hintText->setAlignment(Qt::AlignHCenter);
    hint->addWidget(m_hintText);
    m_hintSource = new QWidget(m_hintSlot);
    m_hintSource->setObjectName(QStringLiteral("hintSource"));
    // The source row is one accessible element named for the whole sentence.
    m_hintSource->setAccessibleName(tr("This hint comes from your class mnemonic."));
    auto* source = new QHBoxLayout(m_hintSource);
    source->setContentsMargins(0, 0, 0, 0);
    source->setSpacing(4);
    auto* sparkles = new QLabel(m_hintSource);
    sparkles->setObjectName(QStringLiteral("hintSourceSymbol"));
    sparkles->setFixedSize(12, 12);
    source->addStretch(1);
    source->addWidget(sparkles);
    auto* sourceText =
        plainLabel(tr("From your class mnemonic"), AppFont::textStyle(TextStyle::caption2), m_hintSource);
    source->addWidget(sourceText);
    source->addStretch(1);
    hint->addWidget(m_hintSource);
    // The hint (front) and the synonyms (back) share one cell; a card with a hint keeps the
    // hint's room after the turn, so the rows below stay where the pointer left them.
    auto* sideCell = new QGridLayout;
    sideCell->setContentsMargins(0, 0, 0, 0);
    sideCell->addWidget(m_hintSlot, 0, 0, Qt::AlignTop);
    controls->addLayout(sideCell);

    // Synonyms slot.
    m_synonymsSlot = new QWidget(m_controls);
    m_synonymsSlot->setObjectName(QStringLiteral("synonymsSlot"));
    auto* synonyms = new QVBoxLayout(m_synonymsSlot);
    synonyms->setContentsMargins(kSidePadding, 4, kSidePadding, 0);
    synonyms->setSpacing(6);
    m_showSynonymsButton =
        borderedButton(tr("Show synonyms"), QStringLiteral("textformat.abc"), m_synonymsSlot);
    m_showSynonymsButton->setObjectName(QStringLiteral("showSynonymsButton"));
    m_showSynonymsButton->setAccessibleDescription(
        tr("Shows synonyms, antonyms, and related terms for this term."));
    connect(m_showSynonymsButton, &QPushButton::clicked, this, &FlashcardSessionView::revealSynonyms);
    synonyms->addWidget(m_showSynonymsButton, 0, Qt::AlignHCenter);
    m_synonymsPanel = new TintedPanel(m_synonymsSlot);
    m_synonymsPanel->setObjectName(QStringLiteral("synonymsPanel"));
    m_synonymsPanel->setAccessibleName(tr("Synonyms and related terms"));
    m_synonymsPanelLayout = new QVBoxLayout(m_synonymsPanel);
    m_synonymsPanelLayout->setContentsMargins(14, 10, 14, 10);
    m_synonymsPanelLayout->setSpacing(10);
    synonyms->addWidget(m_synonymsPanel);
    m_generateSection = new QWidget(m_synonymsSlot);
    auto* generate = new QVBoxLayout(m_generateSection);
    generate->setContentsMargins(0, 0, 0, 0);
    generate->setSpacing(6);
    m_generateButton =
        borderedButton(tr("Generate synonyms"), QStringLiteral("textformat.abc"), m_generateSection);
    m_generateButton->setObjectName(QStringLiteral("generateSynonymsButton"));
    m_generateButton->setAccessibleDescription(
        tr("Generates synonyms and related terms for this course's vocabulary."));
    // Generation needs a course id; a card without one does nothing.
    connect(m_generateButton, &QPushButton::clicked, this, [this] {
        if (const Flashcard* card = currentCard(); card && card->courseId)
            generateSynonyms(*card->courseId);
    });
    generate->addWidget(m_generateButton, 0, Qt::AlignHCenter);
    m_enrichError =
        plainLabel(QString(), AppFont::textStyle(TextStyle::caption2), m_generateSection, LabelWrap::yes);
    m_enrichError->setObjectName(QStringLiteral("enrichError"));
    m_enrichError->setAlignment(Qt::AlignHCenter);
    generate->addWidget(m_enrichError);
    synonyms->addWidget(m_generateSection);
    sideCell->addWidget(m_synonymsSlot, 0, 0, Qt::AlignTop);

    // Read-aloud row.
    m_readRow = new QWidget(m_controls);
    m_readRow->setObjectName(QStringLiteral("readAloudRow"));
    auto* read = new QHBoxLayout(m_readRow);
    read->setContentsMargins(kSidePadding, 12, kSidePadding, 12);
    read->setSpacing(12);
    read->addStretch(1);
    // The front and back buttons get their titles in render(), by card kind.
    m_readFront = borderedButton(QString(), QStringLiteral("speaker.wave.2"), m_readRow);
    m_readBack = borderedButton(QString(), QStringLiteral("speaker.wave.2"), m_readRow);
    m_readBoth = borderedButton(tr("Both"), QStringLiteral("text.bubble"), m_readRow);
    m_readBoth->setAccessibleName(tr("Read question and answer aloud"));
    for (QPushButton* b : {m_readFront, m_readBack, m_readBoth})
        read->addWidget(b);
    read->addStretch(1);
    connect(m_readFront, &QPushButton::clicked, this, &FlashcardSessionView::readFront);
    connect(m_readBack, &QPushButton::clicked, this, &FlashcardSessionView::readBack);
    connect(m_readBoth, &QPushButton::clicked, this, &FlashcardSessionView::readBoth);
    controls->addWidget(m_readRow);

    // Caption, or the grade bar once turned.
    m_caption = plainLabel(DesignKit::desktopWords(tr("Tap card to flip")), AppFont::caption(), m_controls, LabelWrap::yes);
    m_caption->setObjectName(QStringLiteral("flipCaption"));
    m_caption->setAlignment(Qt::AlignHCenter);
    m_caption->setContentsMargins(0, 0, 0, 8);
    // The caption (front) and the grade bar (back) share one cell as tall as the bar, so the
    // hint and the read-aloud row do not jump when the bar appears.
    auto* gradeCell = new QGridLayout;
    gradeCell->setContentsMargins(0, 0, 0, 0);
    gradeCell->addWidget(m_caption, 0, 0, Qt::AlignTop);
    controls->addLayout(gradeCell);

    m_gradingSlot = new QWidget(m_controls);
    m_gradingSlot->setObjectName(QStringLiteral("gradingBar"));
    auto* grading = new QVBoxLayout(m_gradingSlot);
    grading->setContentsMargins(kSidePadding, 0, kSidePadding, 16);
    grading->setSpacing(10);
    auto* question =
        plainLabel(tr("How well did you know it?"), AppFont::textStyle(TextStyle::subheadline, QFont::Medium),
                   m_gradingSlot, LabelWrap::yes);
    question->setAlignment(Qt::AlignHCenter);
    grading->addWidget(question);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    // Four grades in a 2 × 2 grid, row quality / 2 and column quality % 2: 0 and 1 on top, 2 and 3
    // below.
    for (int quality = 0; quality < 4; ++quality) {
        auto* b = new QPushButton(gradeTitle(quality), m_gradingSlot);
        b->setObjectName(QStringLiteral("grade%1").arg(gradeTitle(quality)));
        b->setFont(AppFont::textStyle(TextStyle::subheadline, QFont::Bold));
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setAccessibleName(tr("Rate this card as ") + gradeTitle(quality).toLower());
        b->setAccessibleDescription(tr(kGradeHints[quality]));
        // The keys 1 to 4 grade a turned card as the buttons do (only while the bar shows).
        b->setShortcut(QKeySequence(Qt::Key_1 + quality));
        b->setToolTip(tr("%1 (key %2)").arg(tr(kGradeHints[quality])).arg(quality + 1));
        // Every grade goes through rate(), which ignores it while a review is in flight.
        connect(b, &QPushButton::clicked, this, [this, quality] { rate(quality); });
        grid->addWidget(b, quality / 2, quality % 2);
        m_gradeButtons.append(b);
    }
    grading->addLayout(grid);
    gradeCell->addWidget(m_gradingSlot, 0, 0);
    DesignKit::ignoreCarriedClick(m_gradingSlot); // it appears as the card turns


    // Completion.
    m_completion = new QWidget(this);
    m_completion->setObjectName(QStringLiteral("flashcardCompletion"));
    auto* done = new QVBoxLayout(m_completion);
    done->setSpacing(16);
    done->addStretch(1);
    auto* seal = new CompletionSeal(m_completion);
    m_completionSymbol = seal;
    done->addWidget(seal, 0, Qt::AlignHCenter);
    auto* title = plainLabel(tr("All caught up"), AppFont::textStyle(TextStyle::title2, QFont::Bold),
                             m_completion, LabelWrap::yes);
    title->setObjectName(QStringLiteral("completionTitle"));
    title->setAlignment(Qt::AlignHCenter);
    done->addWidget(title);
    auto* text = plainLabel(tr("You've reviewed every card in this deck."),
                            AppFont::textStyle(TextStyle::subheadline), m_completion, LabelWrap::yes);
    text->setAlignment(Qt::AlignHCenter);
    text->setContentsMargins(24, 0, 24, 0);
    done->addWidget(text);
    // The title and text start fully transparent; revealCompletion animates their opacity effects
    // up to 1.
    m_completionTexts = {title, text};
    for (QWidget* w : m_completionTexts) {
        auto* effect = new QGraphicsOpacityEffect(w);
        effect->setOpacity(0);
        w->setGraphicsEffect(effect);
    }
    m_completionBack = makePrimaryButton(tr("Back"), false, m_completion);
    DesignKit::ignoreCarriedClick(m_completionBack); // it appears as the last card is graded
    m_completionBack->setObjectName(QStringLiteral("completionBack"));
    done->addWidget(m_completionBack, 0, Qt::AlignHCenter);
    done->addStretch(1);
    // The primary style plays Back's light impact as the press begins.
    connect(m_completionBack, &QPushButton::clicked, this, &FlashcardSessionView::endSession);
    m_column->addWidget(m_completion, 1);

    // The space key turns the card wherever the focus is in this window.
    m_flipShortcut = new QShortcut(QKeySequence(Qt::Key_Space), this);
    m_flipShortcut->setContext(Qt::WindowShortcut);
    // Holding space turns the card once rather than flipping it back and forth.
    m_flipShortcut->setAutoRepeat(false);
    connect(m_flipShortcut, &QShortcut::activated, this, &FlashcardSessionView::flipCard);

    // Focusing the session focuses the card, so space and Enter reach it.
    setFocusProxy(m_card);
    // Must run after every widget exists, since it walks the child buttons and labels.
    applyColours();
}

void FlashcardSessionView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The synonyms panel's labels were given the old secondary colour when built, so its key is
    // reset to force a rebuild in render().
    if (event->type() == QEvent::PaletteChange) {
        applyColours();
        m_panelBuiltFor.reset();
        render();
    }
}

// ---- rendering ------------------------------------------------------------------------------------

namespace {
// Changes the policy only when the flag differs, so repeated renders do not reset the size policy
// each time.
void keepRoomWhenHidden(QWidget* widget, bool keep) {
    QSizePolicy policy = widget->sizePolicy();
    if (policy.retainSizeWhenHidden() == keep)
        return;
    policy.setRetainSizeWhenHidden(keep);
    widget->setSizePolicy(policy);
}
} // namespace

void FlashcardSessionView::render() {
    const bool done = isCompletionShown();
    const bool wide = isWideLayout();
    const Flashcard* card = currentCard();
    const bool vocabulary = isVocabulary(card);
    // The tooltip names the order that is currently in use.
    const QString sideOrderName = m_promptWithBack ? tr("Study term first") : tr("Study definition first");
    if (m_sideOrder) {
        m_sideOrder->setToolTip(sideOrderName);
        m_sideOrder->setAccessibleName(sideOrderName);
    }

    // On completion the card and every control are hidden; the card-specific updates below are
    // skipped.
    m_completion->setVisible(done);
    m_progress->setVisible(!done && !wide);
    m_gap->setVisible(!done && !wide);
    m_card->setVisible(!done);
    m_controls->setVisible(!done);

    if (!done && card) {
        // Shown one-based, e.g. index 2 of 12 reads "3 / 12".
        m_progress->setText(QStringLiteral("%1 / %2").arg(m_index + 1).arg(m_cards.size()));
        m_card->setSide(sideLabel(), displayedText());

        // Hint slot: the first side of a card with a hint.
        const bool hasHint = card->hint && !card->hint->isEmpty();
        // The hint belongs to the first side only, and never in the compact layout.
        m_hintSlot->setVisible(!wide && !m_showBack && hasHint);
        m_hintButton->setVisible(!m_showHint);
        m_hintText->setVisible(m_showHint);
        // The source row appears only for a hint whose source is "mnemonic".
        m_hintSource->setVisible(m_showHint && card->hintSource == QStringLiteral("mnemonic"));
        if (hasHint) {
            m_hintText->setText(*card->hint);
            m_hintText->setAccessibleName(tr("Hint: ") + *card->hint);
        }

        // Synonyms slot: after the turn.
        const FlashcardEnrichment values = enrichment(*card, m_generatedEnrichment);
        const bool panel = values.hasContent();
        // Offered only when there is nothing to show yet, on a vocabulary card that has a course
        // id.
        const bool canGenerate = !panel && vocabulary && card->courseId.has_value();
        // Appears after the turn, when there is a panel to show or the option to generate one.
        m_synonymsSlot->setVisible(!wide && m_showBack && (panel || canGenerate));
        m_showSynonymsButton->setVisible(panel && !m_showSynonyms);
        m_synonymsPanel->setVisible(panel && m_showSynonyms);
        // renderSynonymsPanel rebuilds only when its key changed, so repeated renders keep the
        // same rows.
        if (panel && m_showSynonyms)
            renderSynonymsPanel(*card, values);
        m_generateSection->setVisible(canGenerate);
        m_generateButton->setText(m_isEnriching ? tr("Generating…") : tr("Generate synonyms"));
        // The hourglass symbol marks a request in progress; the icon is redrawn here because
        // applyColours runs only on colour changes.
        m_generateButton->setProperty("kvSymbol", m_isEnriching ? QStringLiteral("hourglass")
                                                                : QStringLiteral("textformat.abc"));
        m_generateButton->setIcon(Symbols::icon(m_generateButton->property("kvSymbol").toString(),
                                                Color::brandSecondary(palette())));
        // Disabled while a request is in progress.
        DesignKit::setEnabledKeepingFocus(m_generateButton, !m_isEnriching);
        m_enrichError->setVisible(m_enrichErrorMessage.has_value());
        m_enrichError->setText(m_enrichErrorMessage.value_or(QString()));

        // Read-aloud row: titles by the kind of card, whatever side shows.
        const QString frontTitle = vocabulary ? tr("Term") : tr("Question");
        const QString backTitle = vocabulary ? tr("Definition") : tr("Answer");
        m_readFront->setText(frontTitle);
        m_readFront->setAccessibleName(tr("Read %1 aloud").arg(frontTitle.toLower()));
        m_readBack->setText(backTitle);
        m_readBack->setAccessibleName(tr("Read %1 aloud").arg(backTitle.toLower()));
        m_readRow->setVisible(!wide);

        m_caption->setVisible(!wide && !m_showBack);
        // The grading bar shows on the turned side of a reviewable session, in both layouts.
        m_gradingSlot->setVisible(m_showBack && m_reviewable);
        // Outside the compact layout the bar's height is kept while hidden, so the shared caption
        // cell is as tall as the bar and nothing moves on the turn.
        keepRoomWhenHidden(m_gradingSlot, !wide && m_reviewable);
        keepRoomWhenHidden(m_hintSlot, !wide && hasHint);
        // Grades are disabled while a review is in flight; the focus stays where it is.
        for (QPushButton* b : std::as_const(m_gradeButtons))
            DesignKit::setEnabledKeepingFocus(b, !m_isSubmitting);

        // A failed review says so in every layout.
        m_errorHolder->setVisible(m_errorMessage.has_value());
    }
    // Emitted after every render, including on completion.
    Q_EMIT stateChanged();
}

// Colours that follow the appearance (light or dark palette).
void FlashcardSessionView::applyColours() {
    const QPalette pal = palette();
    // Sets only the label's text colour in its own palette copy.
    auto tint = [](QLabel* label, const QColor& colour) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    };
    const QColor secondary = Color::secondaryForeground(pal);
    const QColor brand2 = Color::brandSecondary(pal);
    tint(m_progress, secondary);
    tint(m_caption, secondary);
    // The hint appears as a rounded box of the secondary brand colour at 10 %, its text in that
    // colour.
    m_hintText->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px; padding: 10px 14px; }")
            .arg(brand2.name(), rgba(brand2, 0.10)));
    // Window text at 30 % opacity for the mnemonic source row.
    QColor tertiary = pal.color(QPalette::WindowText);
    tertiary.setAlphaF(0.3);
    // The symbol label is identified by its object name and gets a pixmap; every other label in
    // the row is tinted.
    for (QLabel* l : m_hintSource->findChildren<QLabel*>()) {
        if (l->objectName() == QLatin1String("hintSourceSymbol"))
            l->setPixmap(
                Symbols::pixmap(QStringLiteral("sparkles"), QSize(12, 12), tertiary, devicePixelRatioF()));
        else
            tint(l, tertiary);
    }
    // The first grade colour (red) marks the generation error.
    QColor red = kGradeColours[0](pal);
    tint(m_enrichError, red);
    const QColor brand2Ink = Color::brandSecondary(pal);
    const QString small =
        QStringLiteral("QPushButton { color: %1; background: %2; border: 2px solid transparent; border-radius: 8px;"
                       " padding: 5px 12px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:pressed { background: %4; }"
                       "QPushButton:focus { border-color: %5; }"
                       "QPushButton:disabled { color: %6; background: %7; }")
            .arg(brand2Ink.name(), rgba(brand2Ink, 0.15), rgba(brand2Ink, 0.21), rgba(brand2Ink, 0.28),
                 rgba(brand2Ink, 0.55), rgba(brand2Ink, 0.45), rgba(brand2Ink, 0.08));
    // Every descendant button that carries a "kvSymbol" gets its icon and the small style: hover,
    // press and disabled states step the tint from 8 % up to 28 %.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (const QString symbol = b->property("kvSymbol").toString(); !symbol.isEmpty()) {
            b->setIcon(Symbols::icon(symbol, brand2Ink));
            b->setStyleSheet(small);
        }
    // Grade buttons have no symbol property, so each gets its own colour by quality instead.
    for (int q = 0; q < m_gradeButtons.size(); ++q) {
        const QColor c = kGradeColours[q](pal);
        m_gradeButtons[q]->setStyleSheet(
            QStringLiteral(
                "QPushButton { color: %1; background: %2; border: 2px solid transparent; border-radius: 12px;"
                " padding: 10px 8px; }"
                "QPushButton:hover { background: %3; }"
                "QPushButton:focus { border-color: %1; }"
                "QPushButton:disabled { color: %4; background: %5; }")
                .arg(c.name(), rgba(c, 0.15), rgba(c, 0.22), rgba(c, 0.5), rgba(c, 0.08)));
    }
    if (m_sideOrder)
        m_sideOrder->setIcon(
            Symbols::icon(QStringLiteral("arrow.left.arrow.right"), Color::brandPrimary(pal)));
}

void FlashcardSessionView::renderSynonymsPanel(const Flashcard&, const FlashcardEnrichment& values) {
    // The key pairs the card index with the enrichment generation; the panel is rebuilt only when
    // either changes or the key was reset.
    const std::pair<int, quint64> key{m_index, m_enrichmentGeneration};
    if (m_panelBuiltFor == key)
        return;
    m_panelBuiltFor = key;
    // Deletes the previous rows and their layout items before rebuilding.
    while (QLayoutItem* item = m_synonymsPanelLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QPalette pal = palette();
    QColor secondary = Color::secondaryForeground(pal);
    auto secondaryLabel = [&](const QString& text, QFont font) {
        QLabel* l = plainLabel(text, font, m_synonymsPanel, LabelWrap::yes);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, secondary);
        l->setPalette(p);
        return l;
    };
    // One row per synonym: the word, then its example sentence when there is a non-empty one.
    for (const NetworkKit::SynonymItem& item : values.synonyms) {
        auto* row = new QWidget(m_synonymsPanel);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(plainLabel(
            item.synonym, AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold), row, LabelWrap::yes));
        if (item.exampleSentence && !item.exampleSentence->isEmpty()) {
            QLabel* example = plainLabel(*item.exampleSentence, AppFont::caption(), row, LabelWrap::yes);
            QPalette p = example->palette();
            p.setColor(QPalette::WindowText, secondary);
            example->setPalette(p);
            column->addWidget(example);
        }
        m_synonymsPanelLayout->addWidget(row);
    }
    // Antonyms and related terms each become one caption line, joined by ", "; empty lists add
    // nothing.
    if (!values.antonyms.isEmpty())
        m_synonymsPanelLayout->addWidget(secondaryLabel(
            tr("Antonyms: ") + values.antonyms.join(QStringLiteral(", ")), AppFont::caption()));
    if (!values.relatedTerms.isEmpty())
        m_synonymsPanelLayout->addWidget(secondaryLabel(
            tr("Related: ") + values.relatedTerms.join(QStringLiteral(", ")), AppFont::caption()));
    if (!values.usageNote.isEmpty()) {
        QFont italic = AppFont::caption();
        italic.setItalic(true);
        m_synonymsPanelLayout->addWidget(secondaryLabel(values.usageNote, italic));
    }
}

void FlashcardSessionView::setErrorMessage(std::optional<QString> message) {
    // The same message again leaves the current error view in place.
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    // Any previous view is deleted; a new one is created only for a message, so nullopt clears the
    // row.
    delete m_errorView;
    m_errorView = nullptr;
    if (m_errorMessage) {
        m_errorView = new InlineErrorView(*m_errorMessage, {}, m_errorHolder);
        m_errorView->setObjectName(QStringLiteral("reviewError"));
        m_errorHolder->layout()->addWidget(m_errorView);
    }
}

void FlashcardSessionView::fadeIn(QWidget* widget) {
    // Installing the effect replaces any effect already on the widget, so a second fade restarts
    // from 0.
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    // The animation is parented to the effect and goes away with it.
    auto* animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(kRevealMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QPointer<QWidget> target(widget);
    // The effect is removed when the fade ends, so the widget paints without it afterwards.
    connect(animation, &QPropertyAnimation::finished, widget, [target] {
        if (target)
            target->setGraphicsEffect(nullptr);
    });
    animation->start();
}

void FlashcardSessionView::animateFlip() {
    // Nothing fades under reduced motion or while the card is hidden.
    if (ReducedMotion::isOn() || !m_card->isVisible())
        return;
    fadeIn(m_card->textLabel());
}

// ---- state changes --------------------------------------------------------------------------------

void FlashcardSessionView::setIndex(int index) {
    if (index == m_index)
        return;
    // Rendering is left to the caller.
    m_index = index;
    // A new card starts on its first side with both panels closed.
    m_showBack = false;
    m_showHint = false;
    m_showSynonyms = false;
    m_panelBuiltFor.reset();
}

void FlashcardSessionView::setShowBack(bool showBack) {
    if (showBack == m_showBack)
        return;
    m_showBack = showBack;
    // Turning to the back closes the hint, so it is closed again when the front returns; any turn
    // closes the synonyms.
    if (showBack)
        m_showHint = false;
    m_showSynonyms = false;
}

void FlashcardSessionView::flipCard() {
    setShowBack(!m_showBack);
    // Rendered before the fade so the label already holds the new side's text.
    render();
    animateFlip();
}

void FlashcardSessionView::handleCardTap() {
    Haptics::impact(HapticImpactStyle::light);
    flipCard();
}

void FlashcardSessionView::toggleSideOrder() {
    Haptics::selection();
    m_promptWithBack = !m_promptWithBack;
    storePromptWithBack(m_promptWithBack);
    // The new order starts on its prompt side. With promptWithBack true and the front not yet
    // turned the back shows; after the toggle the front shows.
    setShowBack(false);
    render();
}

// Reads the front whatever side is showing; readBack and readBoth do the same for their sides.
void FlashcardSessionView::readFront() {
    Haptics::selection();
    if (const Flashcard* card = currentCard())
        m_speech->speak(NetworkKit::textBeforeInContext(card->front));
}

void FlashcardSessionView::readBack() {
    Haptics::selection();
    if (const Flashcard* card = currentCard())
        m_speech->speak(NetworkKit::textBeforeInContext(card->back));
}

void FlashcardSessionView::readBoth() {
    Haptics::selection();
    if (const Flashcard* card = currentCard())
        m_speech->speakParts(
            {NetworkKit::textBeforeInContext(card->front), NetworkKit::textBeforeInContext(card->back)});
}

void FlashcardSessionView::revealHint() {
    Haptics::selection();
    m_showHint = true;
    // Rendered first so the hint text is visible before its fade starts.
    render();
    fadeIn(m_hintText);
}

void FlashcardSessionView::revealSynonyms() {
    Haptics::selection();
    m_showSynonyms = true;
    render();
    fadeIn(m_synonymsPanel);
}

// ---- synonyms -------------------------------------------------------------------------------------

void FlashcardSessionView::generateSynonyms(const QString& courseId) {
    Haptics::selection();
    // The returned task is not awaited; the coroutine runs on its own.
    enrichSynonyms(courseId);
}

QCoro::Task<> FlashcardSessionView::enrichSynonyms(QString courseId) {
    // A second request while one is in progress does nothing.
    if (m_isEnriching)
        co_return;
    m_isEnriching = true;
    m_enrichErrorMessage.reset();
    // Shows "Generating…" on a disabled button and clears any old error before the request.
    render();
    QPointer<FlashcardSessionView> self(this);
    std::optional<NetworkKit::VocabularyResponse> answer;
    try {
        const QString path = NetworkKit::VocabularyPaths::enrichSynonyms(courseId);
        const NetworkKit::EmptyBody body;
        const NetworkKit::APIClient client = m_scope->makeClient();
        // Any exception leaves the answer empty, which is reported as the generic error below.
        answer = co_await client.post<NetworkKit::VocabularyResponse>(path, body);
    } catch (...) {
        answer.reset();
    }
    // The view may have been destroyed during the await; nothing is touched then.
    if (!self)
        co_return;
    bool opened = false;
    if (answer) {
        QHash<QString, VocabularyTerm> table;
        // Keyed by term text, matching enrichment()'s lookup by card front; a duplicated term
        // keeps the later entry.
        for (const VocabularyTerm& term : std::as_const(answer->vocabulary))
            table.insert(term.term, term);
        // Replaces the whole previous table; the bumped generation forces the panel to rebuild.
        m_generatedEnrichment = std::move(table);
        ++m_enrichmentGeneration;
        m_panelBuiltFor.reset();
        opened = !m_showSynonyms;
        m_showSynonyms = true;
    } else {
        m_enrichErrorMessage = tr("Couldn't generate synonyms. Please try again.");
    }
    m_isEnriching = false;
    render();
    // Fades in only a panel that was closed before and is now on screen.
    if (opened && m_synonymsPanel->isVisible())
        fadeIn(m_synonymsPanel);
}

// ---- grading --------------------------------------------------------------------------------------

void FlashcardSessionView::rate(int quality) {
    // One review at a time: a grade that arrives while one is on its way does nothing.
    if (m_isSubmitting || !currentCard())
        return;
    // Hardest grade (0) plays a warning, easiest (3) a success, and the middle two a selection
    // tick.
    switch (quality) {
    case 0:
        Haptics::warning();
        break;
    case 3:
        Haptics::success();
        break;
    default:
        Haptics::selection();
        break;
    }
    submitReview(quality);
}

QCoro::Task<> FlashcardSessionView::submitReview(int quality) {
    if (m_isSubmitting)
        co_return;
    const Flashcard* card = currentCard();
    if (!card)
        co_return;
    // Claimed before the first await, so a second grade in the same turn finds it taken.
    m_isSubmitting = true;
    setErrorMessage(std::nullopt);
    render();
    // The request is built from this copy of the card.
    const Flashcard graded = *card;
    QPointer<FlashcardSessionView> self(this);
    std::exception_ptr failure;
    try {
        const QString path = NetworkKit::FlashcardPaths::review(graded.id);
        const NetworkKit::FlashcardReviewRequest body =
            NetworkKit::FlashcardReviewRequest::forCard(graded, quality);
        const NetworkKit::APIClient client = m_scope->makeClient();
        co_await client.post<NetworkKit::FlashcardReviewResponse>(path, body);
    } catch (...) {
        failure = std::current_exception();
    }
    // The review is done on the backend either way; only the session that sent it, while it
    // still exists and has not ended, hears how it went.
    if (!self || self->m_ended)
        co_return;
    if (failure) {
        // The grade is offered again: submitting is cleared and the buttons re-enable.
        setErrorMessage(Logger::describeError(failure).description);
        m_isSubmitting = false;
        render();
        co_return;
    }
    // Any reading of the graded card stops before the next one shows.
    m_speech->stop();
    if (m_index + 1 < m_cards.size()) {
        setIndex(m_index + 1);
        m_isSubmitting = false;
        render();
        co_return;
    }
    endSession();
    // The exit callback may have destroyed the view, so it is touched only if it still exists.
    if (self) {
        m_isSubmitting = false;
        render();
    }
}

void FlashcardSessionView::endSession() {
    // Set before the callback, so a review still in flight ignores its result.
    m_ended = true;
    if (m_onExit)
        m_onExit();
}

// ---- completion -----------------------------------------------------------------------------------

void FlashcardSessionView::revealCompletion() {
    m_doneRevealed = true;
    auto* seal = static_cast<CompletionSeal*>(m_completionSymbol);
    // Progress p drives the seal's scale 0.4 + 0.6p (0.4 to 1.0) and its opacity, and the texts'
    // opacity clamped to 0..1.
    auto apply = [this, seal](double p) {
        seal->setProgress(0.4 + 0.6 * p, p);
        for (QWidget* w : std::as_const(m_completionTexts))
            if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect()))
                effect->setOpacity(std::clamp(p, 0.0, 1.0));
    };
    if (ReducedMotion::isOn()) {
        // Under reduced motion the final state shows at once.
        apply(1.0);
    } else {
        apply(0.0);
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        Motion::apply(animation, Motion::bouncy());
        connect(animation, &QVariantAnimation::valueChanged, this,
                [apply](const QVariant& v) { apply(v.toDouble()); });
        // Starts 50 ms later; the animation deletes itself when it stops.
        QTimer::singleShot(50, animation,
                           [animation] { animation->start(QAbstractAnimation::DeleteWhenStopped); });
    }
    // The success haptic follows a quarter of a second later, whatever happens to the screen.
    QTimer::singleShot(250, qApp, [] { Haptics::success(); });
}

// ---- on screen ------------------------------------------------------------------------------------

void FlashcardSessionView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Landscape is allowed only while the session is on screen; hideEvent and the destructor take
    // it back.
    OrientationGate::setAllowsLandscape(true);
    render();
    if (isCompletionShown())
        revealCompletion();
}

void FlashcardSessionView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    OrientationGate::setAllowsLandscape(false);
}

void FlashcardSessionView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = isWideLayout();
    // Renders again only when the size crosses between the full and compact layouts.
    if (wide != m_renderedWide) {
        m_renderedWide = wide;
        render();
    }
}
