#pragma once
// Reads short texts aloud (a document's study notes, a feed card): asks the backend's speech
// endpoint for an audio file and plays it at the chosen speed; when the text is too long for the
// endpoint (over 4096 user-perceived characters), the request fails, the answer holds no usable
// address (https, or http on this machine) or the file does not play, it speaks the same text
// with the device's speech synthesiser. Users never see an error from it.
//
// It is a BackgroundAudioSource of the AudioSessionCoordinator: the desktop's media controls
// pause and resume it, and another long-form source stops it.
//
// Using it in a screen (the document notes screen's Listen row, the feed's cards):
//
//     m_readAloud = new ReadAloudController(m_scope, this);
//     auto* speed = new PlaybackSpeedControl(m_readAloud->speed(), this);
//     connect(speed, &PlaybackSpeedControl::changed, m_readAloud, &ReadAloudController::setSpeed);
//     connect(m_readAloud, &ReadAloudController::speedChanged, speed, &PlaybackSpeedControl::setSpeed);
//     connect(m_readAloud, &ReadAloudController::phaseChanged, this, &NotesScreen::render);
//     // Listen while idle, Stop in every other phase:
//     //   idle → m_readAloud->speak(readAloudParts()); otherwise → m_readAloud->stop();
//     // and call m_readAloud->stop() from hideEvent(): destroying the controller stops nothing.
//
// Everything runs on the GUI thread.
#include "App/Reading/BackgroundAudioSource.h"
#include "Platform/Async.h"
#include "Platform/Audio/AudioPlayer.h"
#include "StudyKit/PlaybackSpeed.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>

class SessionScope;
namespace StudyKit {
class EdgeSpeechController;
}

class ReadAloudController : public BackgroundAudioSource {
    Q_OBJECT
public:
    enum class Phase { idle, loading, speaking, paused };
    Q_ENUM(Phase)

    // The longest text (in user-perceived characters) sent to the speech endpoint.
    static constexpr qsizetype kMaxServerCharacters = 4096;

    // Speed from the stored preference; device speech from kv::SpeechSynthesizer::create(); files
    // through kv::AudioPlayer::create(); the backend through `scope` (the signed-in student's); the
    // coordinator AudioSessionCoordinator::shared().
    explicit ReadAloudController(std::shared_ptr<SessionScope> scope, QObject* parent = nullptr);
    ~ReadAloudController() override;

    // Reads the texts, cleaned of markup and joined with ". ", from the start. Nothing to say
    // changes nothing (whatever plays goes on).
    void speak(const QStringList& parts);
    // Ends everything and goes idle.
    void stop() override;
    // Changes the speed at once and stores it.
    void setSpeed(StudyKit::PlaybackSpeed speed);

    Phase phase() const { return m_phase; }
    StudyKit::PlaybackSpeed speed() const { return m_speed; }
    std::optional<QString> lastSpokenText() const { return m_lastSpokenText; }
    // Now Playing title in place of "Reading notes".
    void setNowPlayingLabel(std::optional<QString> label) { m_nowPlayingLabel = std::move(label); }

    // BackgroundAudioSource
    QString title() const override;
    std::optional<QString> artist() const override { return std::nullopt; }
    bool isPlaying() const override { return m_phase == Phase::speaking; }
    void pause() override;
    void play() override;

    // The user-perceived characters (grapheme clusters) of `text`.
    static qsizetype characterCount(const QString& text);

    // Tests: the device speech and the current file player.
    StudyKit::EdgeSpeechController* device() const { return m_device; }
    kv::AudioPlayer* player() const { return m_player; }

Q_SIGNALS:
    void phaseChanged(ReadAloudController::Phase phase);
    void speedChanged(StudyKit::PlaybackSpeed speed);

private:
    void start(const QString& text);
    void playFile(const QUrl& url, const QString& text);
    void deviceSpeech(const QString& text);
    void tearDownPlayer();
    void setPhase(Phase phase);
    void deviceFinished(quint64 reading);

    Phase m_phase = Phase::idle;
    // Every start and stop begins a new reading; what the player and the device report counts only
    // for the reading it was started for, so a late report of an earlier one never ends this one.
    quint64 m_reading = 1;
    // The reading the device speaks for (0: none). Shared with the device's finish callback.
    std::shared_ptr<std::atomic<quint64>> m_deviceReading = std::make_shared<std::atomic<quint64>>(0);
    std::shared_ptr<SessionScope> m_scope;
    StudyKit::PlaybackSpeed m_speed;
    StudyKit::EdgeSpeechController* m_device;
    QPointer<kv::AudioPlayer> m_player;
    QList<QMetaObject::Connection> m_playerObservers;
    kv::TaskHandle m_request;
    std::optional<QString> m_lastSpokenText;
    std::optional<QString> m_nowPlayingLabel;
};
