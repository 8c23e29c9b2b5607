#pragma once
// Now Playing on Linux: the application as an MPRIS media player on the session bus
// (org.mpris.MediaPlayer2.kestrovanthel.<instance> at /org/mpris/MediaPlayer2), so the desktop's
// media controls and media keys show the entry and send their commands.
//
// - The bus name is taken at the first activate(); without a session bus nothing happens and
//   nothing is reported.
// - PlaybackStatus: Stopped without an entry, Paused at rate 0, Playing at rate 1 and for an entry
//   that has a title only (an outside player owns the audio).
// - Metadata: mpris:trackid (an object path), xesam:title, xesam:artist (a list) when there is an
//   artist, mpris:length in microseconds when a duration is given.
// - Play, Pause, PlayPause and Stop (as pause) go to the RemoteCommandCenter; CanPlay and CanPause
//   only while the entry belongs to a source (it has a rate) and the command has a handler. There
//   is no next, previous or seeking.
// - PropertiesChanged is sent by hand for every property that changed, never for Position
//   (clients ask for it); Seeked is sent when the position goes backwards.
#include "Platform/NowPlaying/NowPlayingCenter.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QPointer>
#include <QVariantMap>

namespace kv {

class RemoteCommandCenter;
class MprisPlayerAdaptor;

class MprisNowPlayingCenter : public NowPlayingCenter {
    Q_OBJECT
public:
    static inline const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
    static inline const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");

    // `instance` ends the bus name ("instance<pid>" for the app; tests choose their own).
    MprisNowPlayingCenter(RemoteCommandCenter* commands, QDBusConnection bus, QString instance,
                          QObject* parent = nullptr);
    ~MprisNowPlayingCenter() override;

    static QString defaultInstanceName();
    QString serviceName() const;
    bool isRegistered() const { return m_registered; }

    void setNowPlayingInfo(const std::optional<NowPlayingInfo>& info) override;
    std::optional<NowPlayingInfo> nowPlayingInfo() const override { return m_info; }
    void activate() override;

    // What the player interface reports.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qlonglong position() const; // microseconds
    bool canPlay() const;
    bool canPause() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canSeek() const;

    // D-Bus methods of the player interface.
    void sendPlay();
    void sendPause();
    void sendPlayPause();

private:
    QVariantMap playerProperties() const;
    void publishChanges(const QVariantMap& before);

    QPointer<RemoteCommandCenter> m_commands;
    QDBusConnection m_bus;
    QString m_instance;
    QObject* m_exported; // carries the two interface adaptors
    MprisPlayerAdaptor* m_player;
    bool m_registered = false;
    bool m_triedRegistering = false;
    std::optional<NowPlayingInfo> m_info;
    QElapsedTimer m_sinceUpdate; // since the elapsed time was last given
    QVariantMap m_lastPublished; // the player properties as last sent
    quint64 m_track = 0;
};

} // namespace kv
