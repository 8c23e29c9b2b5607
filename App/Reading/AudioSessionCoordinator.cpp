/*
 * Ties the one current background audio source to the platform audio session, the Now Playing
 * entry and the remote commands. activate makes a source current and configures the session. On
 * the first call that finds the collaborator, it also wires the remote commands and the session
 * observers, each only once per coordinator. relinquish and activateForExternalPlayer clear the
 * source. Remote commands, interruptions and route changes act on the current source through weak
 * pointers, then refresh the entry through updateNowPlaying.
 */
#include "App/Reading/AudioSessionCoordinator.h"

#include "Platform/Audio/AudioSession.h"
#include "Platform/NowPlaying/NowPlayingCenter.h"
#include "Platform/NowPlaying/RemoteCommandCenter.h"

#include <QCoreApplication>

#include <cmath>

using kv::AudioSession;
using kv::RemoteCommand;
using kv::RemoteCommandStatus;

namespace {
// The test override is held as a QPointer, so a destroyed test coordinator falls back to the
// application's own.
QPointer<AudioSessionCoordinator>& testingShared() {
    static QPointer<AudioSessionCoordinator> c;
    return c;
}
} // namespace

AudioSessionCoordinator::AudioSessionCoordinator(kv::AudioSession* session, kv::NowPlayingCenter* nowPlaying,
                                                 kv::RemoteCommandCenter* commands, QObject* parent)
    : QObject(parent), m_session(session), m_nowPlaying(nowPlaying), m_commands(commands) {}

AudioSessionCoordinator& AudioSessionCoordinator::shared() {
    if (testingShared())
        return *testingShared();
    // Built on the first call made without an override, and parented to the application object;
    // instance() is null when no application exists yet, and then it has no parent.
    static AudioSessionCoordinator* coordinator =
        new AudioSessionCoordinator(&AudioSession::shared(), &kv::NowPlayingCenter::shared(),
                                    &kv::RemoteCommandCenter::shared(), QCoreApplication::instance());
    return *coordinator;
}

void AudioSessionCoordinator::setSharedForTesting(AudioSessionCoordinator* coordinator) {
    testingShared() = coordinator;
}

void AudioSessionCoordinator::configureSession() {
    // The two calls are independent: a failed category still tries activation.
    if (m_session) {
        m_session->setCategory(AudioSession::Category::playback, AudioSession::Mode::spokenAudio,
                               AudioSession::Option::duckOthers);
        m_session->setActive(true);
    }
    if (m_nowPlaying)
        m_nowPlaying->activate();
}

void AudioSessionCoordinator::activate(BackgroundAudioSource* source) {
    if (!source)
        return;
    // A different earlier source is stopped before the switch; activating the same source again
    // only reconfigures and refreshes.
    if (m_source && m_source != source)
        m_source->stop();
    m_source = source;
    // Reset so that an interruption which paused an earlier source cannot resume this one.
    m_pausedByInterruption = false;
    configureSession();
    wireRemoteCommands();
    installObservers();
    updateNowPlaying();
}

void AudioSessionCoordinator::relinquish(BackgroundAudioSource* source) {
    // Ignored unless the caller is the current source, so a stale source that stops late cannot
    // clear a newer source's entry.
    if (!source || m_source != source)
        return;
    m_source = nullptr;
    m_pausedByInterruption = false;
    if (m_nowPlaying)
        m_nowPlaying->setNowPlayingInfo(std::nullopt);
}

void AudioSessionCoordinator::activateForExternalPlayer(const QString& title) {
    if (m_source)
        m_source->stop();
    // With no source, remote commands answer noSuchContent and interruptions are ignored until a
    // source activates.
    m_source = nullptr;
    m_pausedByInterruption = false;
    configureSession();
    if (m_nowPlaying)
        m_nowPlaying->setNowPlayingInfo(kv::NowPlayingInfo{title, {}, {}, {}, {}});
}

void AudioSessionCoordinator::updateNowPlaying(std::optional<double> elapsed,
                                               std::optional<double> duration) {
    if (!m_nowPlaying)
        return;
    if (!m_source) {
        m_nowPlaying->setNowPlayingInfo(std::nullopt);
        return;
    }
    kv::NowPlayingInfo info;
    info.title = m_source->title();
    // A rate of 1 or 0 marks the entry as playing or paused.
    info.playbackRate = m_source->isPlaying() ? 1.0 : 0.0;
    info.artist = m_source->artist();
    info.elapsedPlaybackTime = elapsed;
    // Only a finite, positive duration is published; NaN, infinity or zero leave it unset. The
    // elapsed time is passed through unchanged.
    if (duration && std::isfinite(*duration) && *duration > 0)
        info.playbackDuration = duration;
    m_nowPlaying->setNowPlayingInfo(info);
}

void AudioSessionCoordinator::wireRemoteCommands() {
    // Wired once per coordinator; the handlers always read the current source, so later
    // activations reuse them.
    if (m_didWireRemoteCommands || !m_commands)
        return;
    m_didWireRemoteCommands = true;
    const QPointer<AudioSessionCoordinator> weak(this);
    // Wraps an action into a command handler that answers noSuchContent when the coordinator is
    // gone or no source is current.
    const auto handler = [weak](void (*action)(BackgroundAudioSource*)) {
        return [weak, action]() -> RemoteCommandStatus {
            if (!weak || !weak->m_source)
                return RemoteCommandStatus::noSuchContent;
            action(weak->m_source);
            // Checked again after the source's action has run, before the coordinator is touched.
            if (weak)
                weak->updateNowPlaying();
            return RemoteCommandStatus::success;
        };
    };
    m_commands->addHandler(RemoteCommand::play, handler([](BackgroundAudioSource* s) { s->play(); }));
    m_commands->addHandler(RemoteCommand::pause, handler([](BackgroundAudioSource* s) { s->pause(); }));
    m_commands->addHandler(RemoteCommand::togglePlayPause, handler([](BackgroundAudioSource* s) {
                               if (s->isPlaying())
                                   s->pause();
                               else
                                   s->play();
                           }));
    // Only play, pause and toggle are offered; next, previous and seeking are switched off.
    m_commands->setEnabled(RemoteCommand::nextTrack, false);
    m_commands->setEnabled(RemoteCommand::previousTrack, false);
    m_commands->setEnabled(RemoteCommand::changePlaybackPosition, false);
}

void AudioSessionCoordinator::installObservers() {
    // A valid interruption connection marks both observers as installed, so each is connected at
    // most once.
    if (m_interruptionObserver || !m_session)
        return;
    m_interruptionObserver =
        connect(m_session, &AudioSession::interruption, this, &AudioSessionCoordinator::handleInterruption);
    m_routeChangeObserver =
        connect(m_session, &AudioSession::routeChange, this, &AudioSessionCoordinator::handleRouteChange);
}

void AudioSessionCoordinator::handleInterruption(const QVariantMap& userInfo) {
    const std::optional<uint> type =
        AudioSession::unsignedValue(userInfo, AudioSession::kInterruptionTypeKey);
    // With no type or no source there is nothing to pause or resume, and the entry is not
    // refreshed.
    if (!type || !m_source)
        return;
    if (*type == AudioSession::interruptionBegan) {
        if (m_source->isPlaying()) {
            // Marked only when the source was actually playing, so a source that was already
            // paused stays paused after the interruption.
            m_pausedByInterruption = true;
            m_source->pause();
        }
    } else if (*type == AudioSession::interruptionEnded) {
        const std::optional<uint> options =
            AudioSession::unsignedValue(userInfo, AudioSession::kInterruptionOptionKey);
        // Resumes only when the options carry the should-resume bit and this coordinator did the
        // pausing; the session is set up and activated again first.
        if (options && (*options & AudioSession::shouldResume) && m_pausedByInterruption) {
            configureSession();
            if (m_source)
                m_source->play();
        }
        // Cleared on every ended event, whether the source resumed or not.
        m_pausedByInterruption = false;
    }
    updateNowPlaying();
}

void AudioSessionCoordinator::handleRouteChange(const QVariantMap& userInfo) {
    const std::optional<uint> reason =
        AudioSession::unsignedValue(userInfo, AudioSession::kRouteChangeReasonKey);
    // Only the loss of the previous output device counts; other route changes leave playback
    // alone.
    if (!reason || *reason != AudioSession::oldDeviceUnavailable || !m_source)
        return;
    if (m_source->isPlaying()) {
        // Paused without setting m_pausedByInterruption, so no later interruption end resumes it.
        m_source->pause();
        updateNowPlaying();
    }
}
