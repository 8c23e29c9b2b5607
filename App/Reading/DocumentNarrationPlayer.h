#pragma once
// Narrates one whole document: asks the backend for the document's narration, follows the
// backend's narration job while the audio is being made, then plays the segments one after
// another in a queue player at the stored playback speed. While it plays it is the
// AudioSessionCoordinator's current source, so the desktop's media controls drive it and show it
// as playing now.
//
// Its owner (DocumentNarrationScreen) sets documentTitle, runs load() in a task it keeps with
// setLoadTask() unless one is set already, and on leaving calls stop(): the load is cancelled and
// the audio released. Every change of what it shows is announced by changed(). A failure ends in
// one short text (errorMessage) and one line on the DocNarration log; a cancelled load changes
// nothing and logs nothing.
//
// Everything runs on the GUI thread.
#include "App/Reading/BackgroundAudioSource.h"
#include "NetworkKit/APIClient.h"
#include "NetworkKit/SpeechRecords.h"
#include "Platform/Async.h"
#include "Platform/Audio/AudioQueuePlayer.h"
#include "StudyKit/PlaybackSpeed.h"

#include <QList>
#include <QUrl>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>

class SessionScope;
class DocumentNarrationPlayer : public BackgroundAudioSource {
    Q_OBJECT
public:
    // Where the narration stands; two failures are equal when their texts are.
    struct Phase {
        enum Kind { loading, playing, paused, finished, failed };
        Kind kind = loading;
        QString failureText; // failed only

        static Phase failure(QString text) { return {failed, std::move(text)}; }
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    // How a narration job ended without audio.
    struct NarrationJobError : std::exception {
        enum Kind { failed, malformed, timedOut };
        Kind kind;
        std::optional<QString> error; // failed: the job's own error text, when it gave one
        NarrationJobError(Kind k, std::optional<QString> e = std::nullopt);
        const char* what() const noexcept override { return m_what.constData(); }

    private:
        QByteArray m_what;
    };

    static constexpr int kMaxJobPolls = 90;
    static constexpr std::chrono::milliseconds kProgressInterval{250};

    // Speed from the stored preference; the backend through `scope` (the signed-in student's);
    // audio through kv::AudioQueuePlayer::create(); the coordinator AudioSessionCoordinator::shared().
    explicit DocumentNarrationPlayer(std::shared_ptr<SessionScope> scope, QObject* parent = nullptr);
    ~DocumentNarrationPlayer() override;

    // Requests the narration of `documentId`, follows its job when needed and starts playing. Never
    // throws; the outcome shows in phase(). `st` is the owning task's token.
    QCoro::Task<> load(QString documentId, std::stop_token st = {});

    void togglePlayPause();
    // Publishes, stores and applies `speed`.
    void setSpeed(StudyKit::PlaybackSpeed speed);
    // Releases the audio (and the coordinator); what is shown keeps its values.
    void tearDownPlayback();

    // The user text for a failed load.
    static QString errorMessage(std::exception_ptr error);

    Phase phase() const { return m_phase; }
    int currentIndex() const { return m_currentIndex; }
    int totalSegments() const { return m_totalSegments; }
    QString provider() const { return m_provider; }
    double itemProgress() const { return m_itemProgress; }
    StudyKit::PlaybackSpeed speed() const { return m_speed; }
    // Share of the whole narration played, 0…1.
    double progress() const;
    QList<QUrl> segmentURLs() const { return m_segmentURLs; }

    std::optional<QString> documentTitle() const { return m_documentTitle; }
    void setDocumentTitle(std::optional<QString> title) { m_documentTitle = std::move(title); }

    // The load the owner started, if any (also once it has finished).
    kv::TaskHandle* loadTask() const { return m_loadTask.get(); }
    void setLoadTask(std::unique_ptr<kv::TaskHandle> task) { m_loadTask = std::move(task); }
    // Cancels the load and forgets it.
    void clearLoadTask() { m_loadTask.reset(); }

    // Pause between two status requests of a narration job (2 s).
    void setPollInterval(std::chrono::milliseconds interval) { m_pollInterval = interval; }

    // BackgroundAudioSource
    QString title() const override;
    std::optional<QString> artist() const override;
    bool isPlaying() const override { return m_phase.kind == Phase::playing; }
    void pause() override;
    void play() override;
    void stop() override;

    // The playing queue and the items made for it (tests).
    kv::AudioQueuePlayer* player() const { return m_player.get(); }
    QList<kv::AudioQueueItem> items() const { return m_items; }

    // Steps of load and playback, public for tests.
    QCoro::Task<NetworkKit::DocumentNarration> pollJob(QString jobId, NetworkKit::APIClient client,
                                                       std::stop_token st);
    void preparePlaylist(const NetworkKit::DocumentNarration& playlist);
    void startPlayback();
    void handleItemEnd(const std::optional<kv::AudioQueueItem>& item);
    void updateProgress();

Q_SIGNALS:
    // phase, currentIndex, totalSegments, provider, itemProgress or speed changed.
    void changed();

private:
    void setPhase(Phase phase);
    void publish();

    Phase m_phase;
    int m_currentIndex = 0;
    int m_totalSegments = 0;
    QString m_provider;
    std::optional<QString> m_documentTitle;
    double m_itemProgress = 0;
    std::shared_ptr<SessionScope> m_scope;
    StudyKit::PlaybackSpeed m_speed;
    std::unique_ptr<kv::AudioQueuePlayer> m_player;
    QList<QUrl> m_segmentURLs;
    QList<kv::AudioQueueItem> m_items;
    QMetaObject::Connection m_endObserver;
    kv::AudioQueuePlayer::TimeObserverToken m_timeObserver = 0;
    std::unique_ptr<kv::TaskHandle> m_loadTask;
    std::chrono::milliseconds m_pollInterval{2000};
};
