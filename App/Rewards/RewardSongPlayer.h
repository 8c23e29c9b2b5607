#pragma once
// The inline player of a delivered study song: an artwork tile, the position slider with the
// elapsed and the remaining time, and one Play/Pause button.
//
// It makes its media player when it comes on screen (in the turn after its first paint, so the
// screen is drawn first; after handing the audio session over to an
// outside player, which stops narration and read-aloud and puts the track title into Now
// Playing) and releases it when it leaves the screen or goes; it never starts playing by itself.
// The position is read every half second; while the slider is dragged those reports are
// ignored and the player seeks only when the slider is let go. At the end of the song the player
// goes back to the start, paused. A file that cannot be loaded shows nothing: the times read
// "0:00" and the button still switches. The artwork's note pulses while playing, never with
// reduced motion.
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <optional>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QPushButton;
class QSlider;
class QTimer;
class QVariantAnimation;

class RewardSongPlayer : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds timeReportInterval{500};

    RewardSongPlayer(QUrl audioURL, QString trackTitle, QWidget* parent = nullptr);
    ~RewardSongPlayer() override;

    // "%d:%02d" of the seconds rounded half away from zero; "0:00" for a negative or non-finite
    // value. Minutes are not folded into hours.
    static QString formatTime(double seconds);

    QUrl audioURL() const { return m_audioURL; }
    QString trackTitle() const { return m_trackTitle; }

    // The player's state.
    QMediaPlayer* player() const { return m_player; }
    bool isPlaying() const { return m_isPlaying; }
    double duration() const { return m_duration; }
    double currentTime() const { return m_currentTime; }
    bool isSeeking() const { return m_isSeeking; }
    bool hasTimeObserver() const { return m_timeObserver != nullptr; }
    bool hasEndObserver() const { return bool(m_endObserver); }

    // The operations behind the controls (and the observations).
    void togglePlayback();
    void handleScrubbing(bool editing);
    void handleTimeUpdate(double seconds);
    void handlePlaybackEnded();

    // "1:05 of 3:20": the slider's accessible value.
    QString accessibleValue() const;
    // The artwork note's scale right now (1 at rest, up to 1.08 while pulsing).
    double artworkScale() const;
    bool isPulsing() const;

    // The parts (for tests and tooling).
    QSlider* slider() const { return m_slider; }
    QLabel* elapsedLabel() const { return m_elapsed; }
    QLabel* remainingLabel() const { return m_remaining; }
    QPushButton* playButton() const { return m_button; }

Q_SIGNALS:
    void playingChanged(bool playing);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setUpPlayer();
    void tearDownPlayer();
    void setPlaying(bool playing);
    void render();
    void refreshColours();
    int sliderScale() const;

    QUrl m_audioURL;
    QString m_trackTitle;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    QTimer* m_timeObserver = nullptr;
    QMetaObject::Connection m_endObserver;
    bool m_isPlaying = false;
    double m_duration = 0;
    double m_currentTime = 0;
    bool m_isSeeking = false;
    bool m_setUpAfterPaint = false;
    bool m_setUpQueued = false;

    class Artwork;
    Artwork* m_artwork = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_elapsed = nullptr;
    QLabel* m_remaining = nullptr;
    QPushButton* m_button = nullptr;
    std::optional<bool> m_buttonShowsPlaying; // the state the button was last drawn for
};
