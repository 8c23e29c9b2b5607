#pragma once
// The one owner of the application's spoken-audio session, the desktop's playback commands (media
// keys, the desktop's media controls) and the Now Playing entry, on behalf of the one long-form
// source that plays at a time.
//
// A source calls activate(this) when it starts to play (which stops any other source),
// relinquish(this) from its own stop(), and updateNowPlaying() after it changes state. A player
// that is no source takes the session over with a title alone (activateForExternalPlayer).
// Interruptions pause the source (and resume it when the interruption ends with should-resume);
// losing the audio output pauses it for good.
//
// Everything runs on the GUI thread.
#include "App/Reading/BackgroundAudioSource.h"

#include <QMetaObject>
#include <QPointer>
#include <QVariantMap>

#include <optional>

namespace kv {
class AudioSession;
class NowPlayingCenter;
class RemoteCommandCenter;
} // namespace kv

class AudioSessionCoordinator : public QObject {
    Q_OBJECT
public:
    AudioSessionCoordinator(kv::AudioSession* session, kv::NowPlayingCenter* nowPlaying,
                            kv::RemoteCommandCenter* commands, QObject* parent = nullptr);

    // The application's coordinator over the application's session, Now Playing centre and
    // command centre, made on first use and kept for the life of the process.
    static AudioSessionCoordinator& shared();
    // Makes shared() answer `coordinator` (nullptr restores the application's own).
    static void setSharedForTesting(AudioSessionCoordinator* coordinator);

    void activate(BackgroundAudioSource* source);
    void relinquish(BackgroundAudioSource* source);
    void activateForExternalPlayer(const QString& title);
    // Rebuilds the Now Playing entry from the current source (or removes it without one).
    void updateNowPlaying(std::optional<double> elapsed = std::nullopt,
                          std::optional<double> duration = std::nullopt);

    BackgroundAudioSource* source() const { return m_source.data(); }
    bool pausedByInterruption() const { return m_pausedByInterruption; }

private:
    void configureSession();
    void wireRemoteCommands();
    void installObservers();
    void handleInterruption(const QVariantMap& userInfo);
    void handleRouteChange(const QVariantMap& userInfo);

    QPointer<kv::AudioSession> m_session;
    QPointer<kv::NowPlayingCenter> m_nowPlaying;
    QPointer<kv::RemoteCommandCenter> m_commands;

    QPointer<BackgroundAudioSource> m_source;
    bool m_didWireRemoteCommands = false;
    QMetaObject::Connection m_interruptionObserver;
    QMetaObject::Connection m_routeChangeObserver;
    bool m_pausedByInterruption = false;
};
