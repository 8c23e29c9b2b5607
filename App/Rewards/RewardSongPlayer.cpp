/*
 * Implements the inline study-song player and its artwork tile. The constructor builds the
 * controls, and render() copies m_currentTime, m_duration and m_isPlaying onto the slider, the two
 * time labels and the button. The media player is made only on screen: showEvent asks for a paint,
 * paintEvent queues a zero-delay shot, and that shot calls setUpPlayer. hideEvent and the
 * destructor call tearDownPlayer. While a player exists, a timer polls its position into
 * handleTimeUpdate, the slider's signals go through handleScrubbing, and the end of the media goes
 * to handlePlaybackEnded. An accessibility factory makes the slider report "elapsed of total" as
 * its value.
 */
#include "App/Rewards/RewardSongPlayer.h"

#include "App/Reading/AudioSessionCoordinator.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/Color.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/ShadowPainter.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QAccessibleWidget>
#include <QAudioOutput>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMediaPlayer>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// The peak scale of the note, reached halfway through each pulse loop.
constexpr double kPulseScale = 1.08;

// The position slider reads out its time ("1:05 of 3:20") as its value.
class PositionSlider : public QSlider {
public:
    // The QSlider base gets no parent here; the owner is kept only so the accessible interface can
    // ask it for the time text.
    PositionSlider(RewardSongPlayer* owner) : QSlider(Qt::Horizontal), m_owner(owner) {}
    RewardSongPlayer* owner() const { return m_owner; }

private:
    RewardSongPlayer* m_owner;
};

class PositionSliderAccessible : public QAccessibleWidget {
public:
    explicit PositionSliderAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Slider) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return static_cast<PositionSlider*>(widget())->owner()->accessibleValue();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* sliderFactory(const QString& className, QObject* object) {
    // PositionSlider has no meta-object of its own: it is asked for as a QSlider.
    if (className == QLatin1String("QSlider"))
        if (auto* w = dynamic_cast<PositionSlider*>(object))
            return new PositionSliderAccessible(w);
    // Every other object gets nullptr, so Qt falls back to its own accessible interfaces.
    return nullptr;
}

QString css(const QColor& c) {
    // "#AARRGGBB" keeps the alpha in style sheets, for example the pressed colour at 85 %.
    return c.name(QColor::HexArgb);
}

// A time that counts while the song plays: the label is held at a fixed size (growing only when a
// longer time needs it), so the new text each second repaints the label and lays nothing out again.
void showTime(QLabel* label, const QString& text) {
    // An unchanged text returns early, so the label is neither updated nor resized.
    if (label->text() == text)
        return;
    label->setText(text);
    const QSize needed = label->sizeHint();
    // The width only grows and the height follows the hint both ways. Going from "9:59" to "10:00"
    // widens the label, and returning to "9:59" keeps the wider width.
    if (needed.width() > label->minimumWidth() || needed.height() != label->minimumHeight())
        label->setFixedSize(std::max(needed.width(), label->minimumWidth()), needed.height());
}

} // namespace

// The 64-point tile: the brand gradient with the note in white, the note pulsing while playing.
class RewardSongPlayer::Artwork : public QWidget {
public:
    // The widget is the 64-point tile plus the shadow margins on each side, and the contents
    // margins make contentsRect() exactly the tile.
    explicit Artwork(QWidget* parent) : QWidget(parent) {
        // Room around the tile for its shadow (a graphics effect would fight the card's own).
        const QMargins m = DesignKit::shadowMargins(shadowToken());
        setFixedSize(64 + m.left() + m.right(), 64 + m.top() + m.bottom());
        setContentsMargins(m);
        // The keyframes 1 → 1.08 → 1 with a loop count of -1 repeat until the pulse is stopped.
        m_pulse.setStartValue(1.0);
        m_pulse.setKeyValueAt(0.5, kPulseScale);
        m_pulse.setEndValue(1.0);
        m_pulse.setLoopCount(-1);
        // Each step stores the scale that paintEvent reads and asks for a repaint.
        QObject::connect(&m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_scale = v.toDouble();
            update();
        });
    }

    double scale() const { return m_scale; }
    bool isPulsing() const { return m_pulse.state() == QAbstractAnimation::Running; }

    // Both animations are stopped first so that only one ever drives m_scale. m_settle is a
    // QPointer, so once a finished settle has deleted itself the check below finds null.
    void setPlaying(bool playing) {
        m_pulse.stop();
        if (m_settle)
            m_settle->stop();
        // With reduced motion the note snaps to full size and neither animation runs, whatever the
        // state.
        if (DesignKit::ReducedMotion::isOn()) {
            m_scale = 1;
            update();
            return;
        }
        if (playing) {
            // Up and back on the standard curve, over and over.
            m_pulse.setEasingCurve(DesignKit::Motion::standard().easing());
            // Twice the standard duration, so the rise and the fall each take one standard
            // duration.
            m_pulse.setDuration(2 * DesignKit::Motion::standard().naturalDurationMs());
            m_pulse.start();
            return;
        }
        // Settles from wherever the pulse left off, for example from 1.05 back down to 1 on the
        // quick motion.
        auto* settle = new QVariantAnimation(this);
        settle->setStartValue(m_scale);
        settle->setEndValue(1.0);
        DesignKit::Motion::apply(settle, DesignKit::Motion::quick());
        QObject::connect(settle, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_scale = v.toDouble();
            update();
        });
        m_settle = settle;
        // DeleteWhenStopped frees the animation when it finishes or is stopped, and the QPointer
        // then reads null.
        settle->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // The brand colour at 25 %, 8 points of blur, 4 down.
    DesignKit::ShadowToken shadowToken() const {
        // The colour is read from the current palette on each call, so the constructor's margins
        // and each paint use the same shadow.
        QColor colour = DesignKit::Color::brandPrimary(this);
        colour.setAlphaF(0.25f);
        return {colour, 8, 0, 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF area = contentsRect();
        // The shadow is painted first, under the tile, with the tile's 12-point corner radius.
        DesignKit::paintShadow(p, area, 12, shadowToken());
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        gradient.setColorAt(0, DesignKit::Color::brandPrimary(this));
        gradient.setColorAt(1, DesignKit::Color::brandSecondary(this));
        QPainterPath tile;
        tile.addRoundedRect(area, 12, 12);
        p.fillPath(tile, gradient);
        QColor note(Qt::white);
        note.setAlphaF(0.92f);
        // The note box is 28 points scaled and centred, so at the 1.08 peak it measures 30.24
        // points.
        const double side = 28 * m_scale;
        const QRectF box(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        DesignKit::Symbols::paint(p, QStringLiteral("music.note"), box, note);
    }

private:
    QVariantAnimation m_pulse;
    QPointer<QVariantAnimation> m_settle;
    // Shared by the pulse and the settle animations. At most one of them runs at a time because
    // setPlaying stops both before starting either.
    double m_scale = 1;
};

RewardSongPlayer::RewardSongPlayer(QUrl audioURL, QString trackTitle, QWidget* parent)
    : QWidget(parent), m_audioURL(std::move(audioURL)), m_trackTitle(std::move(trackTitle)) {
    // A function-local static, so the factory is installed once per process, on the first player's
    // construction.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(sliderFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("rewardSongPlayer"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    m_artwork = new Artwork(this);
    m_artwork->setObjectName(QStringLiteral("songArtwork"));
    DesignKit::Accessibility::hide(m_artwork);
    row->addWidget(m_artwork, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    m_slider = new PositionSlider(this);
    // PositionSlider's constructor gives its QSlider no parent, so this makes the slider a child
    // of the player, to be laid out and deleted with it.
    m_slider->setParent(this);
    m_slider->setObjectName(QStringLiteral("playbackPosition"));
    m_slider->setAccessibleName(tr("Playback position"));
    // With m_duration still 0, sliderScale() gives a range of 0 to 10.
    m_slider->setRange(0, sliderScale());
    // The slider counts milliseconds: arrows move 5 s, Page keys 15 s, a wheel notch 15 s.
    m_slider->setSingleStep(5000);
    m_slider->setPageStep(15000);
    // A press and its release bracket a drag: the press sets seeking, and the release seeks to the
    // dragged time.
    connect(m_slider, &QSlider::sliderPressed, this, [this] { handleScrubbing(true); });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { handleScrubbing(false); });
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // Only the user moves the slider (render() sets it with signals blocked): a drag moves
        // the time shown; a key or a click on the track is a whole scrub at once.
        m_currentTime = value / 1000.0;
        // The slider is not held down during a key press or a click on the track. The
        // press/release pair then clears seeking and seeks to the new time at once.
        if (!m_slider->isSliderDown()) {
            handleScrubbing(true);
            handleScrubbing(false);
        }
        // m_isSeeking is already false after a key or click, so render() writes the same value
        // back, with signals blocked.
        render();
    });
    column->addWidget(m_slider);

    auto* times = new QWidget(this);
    auto* timeRow = new QHBoxLayout(times);
    timeRow->setContentsMargins(0, 0, 0, 0);
    QFont digits = DesignKit::AppFont::textStyle(DesignKit::TextStyle::caption2);
    digits.setStyleHint(QFont::Monospace, QFont::PreferMatch); // steady digits while the number counts
    m_elapsed = new QLabel(times);
    m_elapsed->setObjectName(QStringLiteral("elapsedTime"));
    m_remaining = new QLabel(times);
    m_remaining->setObjectName(QStringLiteral("remainingTime"));
    // Plain text, so a time string is never interpreted as rich text.
    for (QLabel* label : {m_elapsed, m_remaining}) {
        label->setTextFormat(Qt::PlainText);
        label->setFont(digits);
    }
    m_remaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    timeRow->addWidget(m_elapsed);
    timeRow->addStretch(1);
    timeRow->addWidget(m_remaining);
    // Hidden from assistive technology because the slider's accessible value already carries both
    // times.
    DesignKit::Accessibility::hide(times);
    column->addWidget(times);

    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("playPause"));
    m_button->setAutoDefault(false);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::footnote, QFont::DemiBold));
    m_button->setIconSize(QSize(14, 14));
    // The font height plus 16. refreshColours halves this height for the corner radius, which
    // gives a pill shape.
    m_button->setMinimumHeight(QFontMetrics(m_button->font()).height() + 16);
    connect(m_button, &QPushButton::clicked, this, &RewardSongPlayer::togglePlayback);
    column->addWidget(m_button);
    row->addLayout(column, 1);

    // Fills the slider range, both times and the button before any player exists, so the controls
    // read "0:00", "-0:00" and Play.
    render();
    refreshColours();
}

RewardSongPlayer::~RewardSongPlayer() {
    // The shell deletes a section's screen without hiding it first: never leave a song sounding.
    tearDownPlayer();
}

// For example, 65.5 rounds to 66 and gives "1:06", while 3725 gives "62:05". NaN, infinities and
// negative values return before any conversion.
QString RewardSongPlayer::formatTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0)
        return QStringLiteral("0:00");
    // std::round takes halves away from zero; the cap keeps the conversion defined.
    const auto total = static_cast<long long>(std::min(std::round(seconds), 9.0e15));
    return QString::asprintf("%lld:%02lld", total / 60, total % 60);
}

void RewardSongPlayer::setUpPlayer() {
    // Clears the pending request even when a player already exists.
    m_setUpAfterPaint = false;
    if (m_player)
        return;
    // The audio session is handed over before the player is made.
    AudioSessionCoordinator::shared().activateForExternalPlayer(m_trackTitle);
    m_player = new QMediaPlayer(this);
    // The output is a child of the player, so deleting the player in tearDownPlayer deletes it
    // too.
    m_output = new QAudioOutput(m_player);
    m_player->setAudioOutput(m_output);
    m_player->setSource(m_audioURL);
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        // Only the first positive duration is taken, and later reports are ignored. For example,
        // 200000 ms becomes 200 s.
        if (m_duration == 0 && ms > 0) {
            m_duration = ms / 1000.0;
            render();
        }
    });
    // Positions are polled every timeReportInterval (500 ms), not pushed by the player.
    m_timeObserver = new QTimer(this);
    m_timeObserver->setInterval(timeReportInterval);
    connect(m_timeObserver, &QTimer::timeout, this, [this] {
        if (m_player)
            handleTimeUpdate(m_player->position() / 1000.0);
    });
    m_timeObserver->start();
    // The handle is kept so that hasEndObserver() can report it and tearDownPlayer can disconnect
    // it.
    m_endObserver =
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia)
                handlePlaybackEnded();
        });
}

void RewardSongPlayer::tearDownPlayer() {
    // The timer goes first so that no tick reaches the player while it is being deleted. Every
    // step is guarded, so a second call, for example from the destructor after a hide, does
    // nothing more.
    if (m_timeObserver) {
        m_timeObserver->stop();
        delete m_timeObserver;
        m_timeObserver = nullptr;
    }
    if (m_endObserver) {
        disconnect(m_endObserver);
        m_endObserver = {};
    }
    if (m_player) {
        // Drops every player-to-this connection, including the durationChanged handler.
        m_player->disconnect(this);
        m_player->pause();
        delete m_player; // and its audio output
        m_player = nullptr;
        m_output = nullptr;
    }
    // Resets the button and the artwork and renders. m_currentTime and m_duration stay as they
    // were, so a player made again later keeps the earlier length, because the duration handler
    // only fills a zero.
    setPlaying(false);
}

void RewardSongPlayer::togglePlayback() {
    // With no player the button does nothing at all, not even the haptic.
    if (!m_player)
        return;
    DesignKit::Haptics::impact(DesignKit::HapticImpactStyle::light);
    if (m_isPlaying)
        m_player->pause();
    else
        m_player->play();
    // The state is flipped here rather than read back from the player.
    setPlaying(!m_isPlaying);
}

void RewardSongPlayer::handleScrubbing(bool editing) {
    m_isSeeking = editing;
    // For example, a m_currentTime of 65.4321 seeks to 65432 ms.
    if (!editing && m_player)
        m_player->setPosition(std::llround(m_currentTime * 1000));
}

void RewardSongPlayer::handleTimeUpdate(double seconds) {
    // While dragging, polled positions are ignored so the slider does not jump back under the
    // finger.
    if (m_isSeeking)
        return;
    m_currentTime = std::isfinite(seconds) ? seconds : 0;
    // Picks up the length from the poll if no usable durationChanged arrived.
    if (m_duration == 0 && m_player && m_player->duration() > 0)
        m_duration = m_player->duration() / 1000.0;
    render();
}

void RewardSongPlayer::handlePlaybackEnded() {
    // Pausing first lets the artwork settle and the button read Play before the rewind to 0.
    setPlaying(false);
    if (m_player)
        m_player->setPosition(0);
    m_currentTime = 0;
    render();
}

void RewardSongPlayer::setPlaying(bool playing) {
    // The artwork and the signal react only to a real change, but the controls are rendered every
    // time.
    const bool changed = playing != m_isPlaying;
    m_isPlaying = playing;
    if (changed) {
        m_artwork->setPlaying(playing);
        Q_EMIT playingChanged(playing);
    }
    render();
}

QString RewardSongPlayer::accessibleValue() const {
    return tr("%1 of %2").arg(formatTime(m_currentTime), formatTime(m_duration));
}

double RewardSongPlayer::artworkScale() const {
    return m_artwork->scale();
}

bool RewardSongPlayer::isPulsing() const {
    return m_artwork->isPulsing();
}

// For example, an unknown length gives max(0, 0.01) s = 10 ms, and 200.4 s gives 200400. The clamp
// keeps the result within int.
int RewardSongPlayer::sliderScale() const {
    // Milliseconds; at least 10 (0.01 s) while the length is unknown.
    return int(std::clamp<double>(std::llround(std::max(m_duration, 0.01) * 1000), 10, INT_MAX));
}

void RewardSongPlayer::render() {
    {
        // Blocked so that setRange and setValue fire no valueChanged, which the constructor's
        // handler would otherwise take for a user scrub and seek.
        const QSignalBlocker quiet(m_slider);
        m_slider->setRange(0, sliderScale());
        // During a drag the slider keeps the value the user put it at.
        if (!m_isSeeking)
            m_slider->setValue(int(std::clamp<double>(std::llround(m_currentTime * 1000), 0, INT_MAX)));
    }
    showTime(m_elapsed, formatTime(m_currentTime));
    // The remaining time is floored at 0, so a position of 201 s in a 200 s song reads "-0:00".
    showTime(m_remaining, QStringLiteral("-") + formatTime(std::max(m_duration - m_currentTime, 0.0)));
    // The button changes only with the playing state (a new icon lays the card out again).
    if (m_buttonShowsPlaying != m_isPlaying) {
        m_buttonShowsPlaying = m_isPlaying;
        DesignKit::setRoleText(m_button, m_isPlaying ? tr("Pause") : tr("Play"));
        m_button->setAccessibleName(m_isPlaying ? tr("Pause song") : tr("Play song"));
        m_button->setIcon(DesignKit::Symbols::icon(
            m_isPlaying ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), Qt::white));
    }
    // The value-change event is built only when an assistive client is listening.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(m_slider, accessibleValue());
        QAccessible::updateAccessibility(&event);
    }
}

void RewardSongPlayer::refreshColours() {
    const QColor brand = DesignKit::Color::brandPrimary(this);
    QColor pressed = brand;
    pressed.setAlphaF(0.85f);
    // The radius is half the button's minimum height, and the focus border is the palette's
    // highlight lightened by 30 %.
    m_button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                                           "border-radius: %2px; padding: 4px 12px; }"
                                           "QPushButton:pressed { background: %3; }"
                                           "QPushButton:focus { border: 2px solid %4; }")
                                .arg(css(brand))
                                .arg(m_button->minimumHeight() / 2)
                                .arg(css(pressed), css(palette().color(QPalette::Highlight).lighter(130))));
    QPalette sliderPalette = m_slider->palette();
    // The slider's filled groove takes the brand colour.
    sliderPalette.setColor(QPalette::Highlight, brand);
    m_slider->setPalette(sliderPalette);
    const QColor secondary = DesignKit::Color::secondaryForeground(palette());
    for (QLabel* label : {m_elapsed, m_remaining}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, secondary);
        label->setPalette(p);
    }
}

void RewardSongPlayer::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Palette changes re-run the colouring so that the style sheet and the label palettes follow
    // the new colours.
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}

void RewardSongPlayer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows, such as a window being restored, never start a set-up, and neither does a
    // show while a player exists.
    if (event->spontaneous() || m_player)
        return;
    // Made once the player has painted, in the turn after: making a media player can take tens
    // of milliseconds (the media framework opens the sound device), and the screen that shows
    // this one should be on the glass first. A player scrolled out of view is made when it is
    // scrolled into it.
    m_setUpAfterPaint = true;
    // Asks for a paint, and that paint queues the set-up.
    update();
}

void RewardSongPlayer::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // No request, or a shot already queued, means nothing is scheduled.
    if (!m_setUpAfterPaint || m_setUpQueued)
        return;
    m_setUpAfterPaint = false;
    m_setUpQueued = true;
    // The zero-delay shot runs after this paint has finished. It checks visibility again because
    // the player may have been hidden in between.
    QTimer::singleShot(0, this, [this] {
        m_setUpQueued = false;
        if (isVisible())
            setUpPlayer();
    });
}

void RewardSongPlayer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Only an explicit hide, such as the screen being hidden, tears down. A spontaneous hide, such
    // as a minimised window, keeps the song going. Clearing the flag cancels a set-up still
    // waiting for its paint.
    if (!event->spontaneous()) {
        m_setUpAfterPaint = false;
        tearDownPlayer();
    }
}
