/*
 * Builds the "Listen" screen around a DocumentNarrationPlayer that it reparents to itself, so the
 * player is destroyed with the screen. A stacked section shows one of three pages (preparing,
 * unavailable, controls), and render() chooses the page from the player's phase. render() runs
 * again on every player changed() signal and on palette or style changes. Non-spontaneous show and
 * hide events start and stop the player's load task. The header's pulse runs only in the playing
 * phase and only while reduced motion is off.
 */
#include "App/Reading/DocumentNarrationScreen.h"

#include "App/Reading/PlaybackSpeedControl.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/Color.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/FormControls.h"
#include "DesignKit/LineLimitedLabel.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using namespace DesignKit;
using Phase = DocumentNarrationPlayer::Phase;

namespace {
constexpr int kHeaderSize = 76;
constexpr int kMainButtonSize = 66;
constexpr int kContentMaxWidth = 600;
} // namespace

// The header symbol. While pulsing, its bars brighten and dim in a slow wave (the desktop's
// counterpart of a variable-colour symbol effect); under reduced motion it stays still.
class NarrationWaveformHeader : public QWidget {
public:
    // The pulse loops forever (loop count -1). Each step of the animation only triggers a repaint,
    // and a reduced-motion change re-evaluates whether the pulse should run.
    explicit NarrationWaveformHeader(QWidget* parent) : QWidget(parent) {
        setFixedSize(kHeaderSize, kHeaderSize);
        Accessibility::hide(this);
        m_pulse.setStartValue(0.0);
        m_pulse.setEndValue(1.0);
        m_pulse.setDuration(1400);
        m_pulse.setLoopCount(-1);
        connect(&m_pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });
        connect(&ReducedMotion::instance(), &ReducedMotion::changed, this, [this] { apply(); });
    }

    // Only the wish is stored here; apply() combines it with the reduced-motion setting, so
    // turning reduced motion off later resumes a wanted pulse.
    void setPulsing(bool pulsing) {
        m_wanted = pulsing;
        apply();
    }
    // Reports whether the animation is running, not whether pulsing was requested, so it is false
    // under reduced motion even after setPulsing(true).
    bool isPulsing() const { return m_pulse.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isPulsing()) {
            // 0.55 … 1 and back, smoothly.
            const double phase = m_pulse.currentValue().toDouble();
            // At phase 0 the cosine is 1, giving opacity 0.55 + 0.45 = 1.0. At phase 0.5 the
            // cosine is -1, giving 0.55. One full bright-dim-bright cycle takes 1400 ms.
            p.setOpacity(0.55 + 0.45 * (0.5 + 0.5 * std::cos(2 * M_PI * phase)));
        }
        Symbols::paint(p, QStringLiteral("waveform.circle.fill"), QRectF(rect()), Color::brandPrimary(this));
    }

private:
    // Starts or stops the animation only on a real change of state, so repeated calls don't
    // restart the wave from phase 0.
    void apply() {
        const bool run = m_wanted && !ReducedMotion::isOn();
        if (run && !isPulsing())
            m_pulse.start();
        else if (!run && isPulsing())
            m_pulse.stop();
        update();
    }

    QVariantAnimation m_pulse;
    bool m_wanted = false;
};

DocumentNarrationScreen::DocumentNarrationScreen(QString documentId, QString title,
                                                 DocumentNarrationPlayer* player, QWidget* parent)
    : QWidget(parent), m_documentId(std::move(documentId)), m_title(std::move(title)), m_player(player) {
    setWindowTitle(QStringLiteral("Listen"));
    // The screen becomes the player's parent, so Qt deletes the player with the screen's children.
    m_player->setParent(this);

    auto* column = new QVBoxLayout(this);
    m_column = column;
    column->setSpacing(24);
    // m_column must be assigned before this call because updateMargins() writes to it. For any
    // width below 632 the side margin is the minimum of 16.
    updateMargins();

    m_header = new NarrationWaveformHeader(this);
    column->addWidget(m_header, 0, Qt::AlignHCenter);

    m_titleLabel = new LineLimitedLabel(m_title, 2, this);
    m_titleLabel->setObjectName(QStringLiteral("narrationTitle"));
    m_titleLabel->setFont(AppFont::headline());
    m_titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The full title also goes to the tooltip and the accessible name, whatever the label itself
    // shows.
    m_titleLabel->setToolTip(m_title);
    m_titleLabel->setAccessibleName(m_title);
    column->addWidget(m_titleLabel);

    m_phaseSection = new QStackedWidget(this);
    // A Maximum vertical policy keeps the stacked section from growing past its size hint;
    // render() adjusts that hint to the visible page.
    m_phaseSection->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    // Preparing.
    m_preparing = new QWidget;
    {
        auto* l = new QVBoxLayout(m_preparing);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(12);
        auto* spinner = new ActivitySpinner(m_preparing);
        spinner->setAccessibleName(QStringLiteral("Preparing narration…"));
        l->addWidget(spinner, 0, Qt::AlignHCenter);
        auto* heading = new QLabel(QStringLiteral("Preparing narration…"), m_preparing);
        heading->setObjectName(QStringLiteral("preparingTitle"));
        heading->setFont(AppFont::textStyle(TextStyle::subheadline));
        heading->setAlignment(Qt::AlignHCenter);
        l->addWidget(heading);
        m_preparingCaption =
            new QLabel(QStringLiteral("Synthesizing the document in a natural voice. The first time "
                                      "can take a few seconds; replays are instant."),
                       m_preparing);
        m_preparingCaption->setObjectName(QStringLiteral("preparingCaption"));
        m_preparingCaption->setFont(AppFont::caption());
        m_preparingCaption->setWordWrap(true);
        m_preparingCaption->setAlignment(Qt::AlignHCenter);
        l->addWidget(m_preparingCaption);
    }
    m_phaseSection->addWidget(m_preparing);

    // Unavailable: the empty state is made again whenever the failure text changes.
    m_unavailableHolder = new QWidget;
    (new QVBoxLayout(m_unavailableHolder))->setContentsMargins(0, 0, 0, 0);
    m_phaseSection->addWidget(m_unavailableHolder);

    // The player controls.
    m_controls = new QWidget;
    {
        auto* l = new QVBoxLayout(m_controls);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(16);
        m_progress = new QProgressBar(m_controls);
        m_progress->setObjectName(QStringLiteral("narrationProgress"));
        // Progress is shown in thousandths: render() maps the player's progress of 0.4567 to
        // lround(456.7) = 457.
        m_progress->setRange(0, 1000);
        m_progress->setTextVisible(false);
        m_progress->setFixedHeight(6);
        m_progress->setAccessibleName(QStringLiteral("Narration progress"));
        l->addWidget(m_progress);

        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        m_segmentLabel = new QLabel(m_controls);
        m_segmentLabel->setObjectName(QStringLiteral("segmentLabel"));
        m_segmentLabel->setTextFormat(Qt::PlainText);
        m_segmentLabel->setFont(AppFont::caption());
        row->addWidget(m_segmentLabel);
        row->addStretch(1);
        m_speedControl = new PlaybackSpeedControl(m_player->speed(), m_controls);
        // A menu choice goes straight to the player. render() later pushes the player's speed back
        // into the control, so the control shows what the player kept.
        connect(m_speedControl, &PlaybackSpeedControl::changed, m_player, &DocumentNarrationPlayer::setSpeed);
        row->addWidget(m_speedControl);
        auto* rowHolder = new QWidget(m_controls);
        rowHolder->setLayout(row);
        row->setContentsMargins(0, 0, 0, 0);
        l->addWidget(rowHolder);

        m_mainButton = new QToolButton(m_controls);
        m_mainButton->setObjectName(QStringLiteral("playPauseButton"));
        m_mainButton->setAutoRaise(true);
        m_mainButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
        m_mainButton->setIconSize(QSize(kMainButtonSize, kMainButtonSize));
        m_mainButton->setFocusPolicy(Qt::StrongFocus);
        m_mainButton->setCursor(Qt::PointingHandCursor);
        DesignKit::useRoundFocusRing(m_mainButton);
        // The same click toggles play and pause, and it also replays after the end; render() only
        // changes the icon and the labels.
        connect(m_mainButton, &QToolButton::clicked, m_player, &DocumentNarrationPlayer::togglePlayPause);
        l->addWidget(m_mainButton, 0, Qt::AlignHCenter);
    }
    m_phaseSection->addWidget(m_controls);
    column->addWidget(m_phaseSection);

    // The stretch pushes the badge to the bottom of the column.
    column->addStretch(1);

    m_badge = new QWidget(this);
    m_badge->setObjectName(QStringLiteral("aiVoiceBadge"));
    {
        auto* l = new QHBoxLayout(m_badge);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(4);
        m_badgeSymbol = new QLabel(m_badge);
        l->addWidget(m_badgeSymbol);
        m_badgeText = new QLabel(QStringLiteral("AI-generated voice"), m_badge);
        m_badgeText->setFont(AppFont::textStyle(TextStyle::caption2));
        l->addWidget(m_badgeText);
    }
    m_badge->setAccessibleName(QStringLiteral("This audio uses an AI-generated voice"));
    Accessibility::combine(m_badge, QAccessible::StaticText);
    column->addWidget(m_badge, 0, Qt::AlignHCenter);

    // Every player state change repaints the whole screen through render().
    connect(m_player, &DocumentNarrationPlayer::changed, this, &DocumentNarrationScreen::render);
    // refreshColours() runs before render() and clears m_mainSymbol, so the first render() always
    // draws the button icon.
    refreshColours();
    render();
}

DocumentNarrationScreen::~DocumentNarrationScreen() {
    // The player goes with the screen; release the audio before anything else goes.
    m_player->disconnect(this);
    stopNarration();
}

// The shown position is clamped to the total. An index of 4 of 5 gives "Segment 5 of 5", an index
// of 5 also gives "Segment 5 of 5", and a total of 0 gives "Segment 0 of 0".
QString DocumentNarrationScreen::segmentText(int currentIndex, int totalSegments) {
    return QStringLiteral("Segment %1 of %2")
        .arg(std::min(currentIndex + 1, totalSegments))
        .arg(totalSegments);
}

void DocumentNarrationScreen::startNarration() {
    // An existing load task, running or finished, blocks a second load until stopNarration()
    // clears it.
    if (m_player->loadTask())
        return;
    m_player->setDocumentTitle(m_title);
    auto task = std::make_unique<kv::TaskHandle>();
    // The coroutine holds only a QPointer and a copy of the id. If the player is destroyed before
    // the load's first step, the check below ends the task without touching it.
    const QPointer<DocumentNarrationPlayer> player(m_player);
    const QString id = m_documentId;
    // The handle is set before the load runs its first step, so the load sees itself as the
    // player's task from the start.
    kv::TaskHandle* handle = task.get();
    m_player->setLoadTask(std::move(task));
    handle->start([player, id](std::stop_token st) -> QCoro::Task<> {
        if (!player)
            co_return;
        // The stop token lets clearLoadTask() cancel the load while it runs.
        co_await player->load(id, st);
    });
}

void DocumentNarrationScreen::stopNarration() {
    // Clearing the task first cancels any running load, and it also allows the next
    // startNarration() to load again.
    m_player->clearLoadTask();
    m_player->tearDownPlayback();
}

bool DocumentNarrationScreen::isHeaderPulsing() const {
    return m_header->isPulsing();
}

void DocumentNarrationScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // so they don't start a second load.
    if (!event->spontaneous())
        startNarration();
}

void DocumentNarrationScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Spontaneous hides (minimising, for example) are ignored, so narration continues in the
    // background.
    if (!event->spontaneous())
        stopNarration();
}

void DocumentNarrationScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateMargins();
}

// At a width of 1000, side = (1000 - 600) / 2 = 200. At 700 it is 50. At 600 or less it falls to
// 16. The top margin is always 44 and the bottom 8.
void DocumentNarrationScreen::updateMargins() {
    // One centred column, at most kContentMaxWidth wide, with the standard margins at least.
    const int side = std::max(16, (width() - kContentMaxWidth) / 2);
    m_column->setContentsMargins(side, 16 + 28, side, 8);
}

void DocumentNarrationScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // Colours depend on the palette, and render() redraws the button icon because
        // refreshColours() cleared its symbol.
        refreshColours();
        render();
    }
}

void DocumentNarrationScreen::refreshColours() {
    m_mainSymbol.clear(); // the button's icon is drawn again in the new colours
    const QColor secondary = Color::secondaryForeground(palette());
    // The caption, the segment row and the badge text all use the secondary foreground colour.
    for (QLabel* l : {m_preparingCaption, m_segmentLabel, m_badgeText}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, secondary);
        l->setPalette(p);
    }
    // The sparkles symbol is square and as tall as one line of the badge font, drawn at the
    // screen's device pixel ratio.
    const int side = QFontMetrics(m_badgeText->font()).height();
    m_badgeSymbol->setPixmap(
        Symbols::pixmap(QStringLiteral("sparkles"), QSize(side, side), secondary, devicePixelRatioF()));
}

void DocumentNarrationScreen::render() {
    const Phase phase = m_player->phase();
    // The header pulses only while playing; loading, failed, paused and finished all keep it
    // still.
    m_header->setPulsing(phase.kind == Phase::playing);

    switch (phase.kind) {
    case Phase::loading:
        m_phaseSection->setCurrentWidget(m_preparing);
        break;
    case Phase::failed:
        // A new empty state is made only when none exists or the failure text changed.
        // m_unavailable is a QPointer, so it reads null if the view was destroyed elsewhere, and
        // delete on null does nothing.
        if (!m_unavailable || m_unavailableText != phase.failureText) {
            delete m_unavailable;
            m_unavailableText = phase.failureText;
            m_unavailable = new EmptyStateView(QStringLiteral("exclamationmark.triangle"),
                                               QStringLiteral("Narration unavailable"), m_unavailableText);
            m_unavailableHolder->layout()->addWidget(m_unavailable);
        }
        m_phaseSection->setCurrentWidget(m_unavailableHolder);
        break;
    case Phase::playing:
    case Phase::paused:
    case Phase::finished: {
        m_phaseSection->setCurrentWidget(m_controls);
        m_progress->setValue(int(std::lround(m_player->progress() * 1000)));
        m_segmentLabel->setText(segmentText(m_player->currentIndex(), m_player->totalSegments()));
        // Passing the speed back keeps the menu's check mark on the speed the player actually
        // uses.
        m_speedControl->setSpeed(m_player->speed());
        QString symbol;
        QString label;
        if (phase.kind == Phase::playing) {
            symbol = QStringLiteral("pause.circle.fill");
            label = QStringLiteral("Pause");
        } else if (phase.kind == Phase::finished) {
            symbol = QStringLiteral("arrow.counterclockwise.circle.fill");
            label = QStringLiteral("Replay narration");
        } else {
            symbol = QStringLiteral("play.circle.fill");
            label = QStringLiteral("Play");
        }
        // The pixmap is rebuilt only when the symbol changes or the icon is missing. After a
        // palette change the cleared m_mainSymbol forces a redraw in the new colours.
        if (symbol != m_mainSymbol || m_mainButton->icon().isNull()) {
            m_mainSymbol = symbol;
            m_mainButton->setIcon(QIcon(Symbols::pixmap(symbol, QSize(kMainButtonSize, kMainButtonSize),
                                                         Color::brandPrimary(this), devicePixelRatioF())));
        }
        DesignKit::setRoleText(m_mainButton, label); // Play, Pause and Replay share one spot
        m_mainButton->setToolTip(label);
        m_mainButton->setAccessibleName(label);
        break;
    }
    }
    // The stacked section takes the height of the page it shows.
    for (int i = 0; i < m_phaseSection->count(); ++i)
        m_phaseSection->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                                 m_phaseSection->widget(i) == m_phaseSection->currentWidget()
                                                     ? QSizePolicy::Preferred
                                                     : QSizePolicy::Ignored);
    m_phaseSection->adjustSize();
    m_phaseSection->updateGeometry();
}
