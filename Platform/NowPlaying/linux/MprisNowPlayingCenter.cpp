/*
 * Serves the MPRIS player on a D-Bus connection. The constructor attaches both adaptors to one
 * exported object, and activate() registers it once. setNowPlayingInfo() stores the entry and
 * restarts the clock used to extrapolate the position. Property values are computed on demand from
 * the entry and the remote command centre. publishChanges() snapshots them, compares the snapshot
 * with the last one sent, and emits a single PropertiesChanged carrying only the differences.
 * Nothing is sent until registration has succeeded. Play, pause and toggle calls are forwarded to
 * the command centre.
 */
#include "Platform/NowPlaying/linux/MprisNowPlayingCenter.h"

#include "Platform/NowPlaying/RemoteCommandCenter.h"
#include "Platform/NowPlaying/linux/MprisAdaptors.h"

#include <QCoreApplication>
#include <QDBusMessage>

#include <cmath>

namespace kv {
namespace {
// The instance name is appended to form the bus name.
const QString kServicePrefix = QStringLiteral("org.mpris.MediaPlayer2.kestrovanthel.");
// A track path is this prefix plus m_track, so each new track gets a new trackid.
const QString kTrackPrefix = QStringLiteral("/com/kestrovanthel/app/track/");

// No rate, or a positive rate, counts as playing; a rate of 0 counts as paused; no entry is not
// playing.
bool playing(const std::optional<NowPlayingInfo>& info) {
    return info && (!info->playbackRate || *info->playbackRate > 0);
}
} // namespace

MprisNowPlayingCenter::MprisNowPlayingCenter(RemoteCommandCenter* commands, QDBusConnection bus,
                                             QString instance, QObject* parent)
    : NowPlayingCenter(parent), m_commands(commands), m_bus(std::move(bus)), m_instance(std::move(instance)),
      m_exported(new QObject(this)) {
    new MprisRootAdaptor(m_exported);
    m_player = new MprisPlayerAdaptor(m_exported, this);
    m_sinceUpdate.start();
    // With no command centre, every Can* property is false and every incoming call is dropped.
    if (m_commands) {
        connect(m_commands, &RemoteCommandCenter::changed, this, [this] {
            // The Can* properties follow the handlers; publish what they changed.
            const QVariantMap before = m_lastPublished;
            publishChanges(before);
        });
    }
}

MprisNowPlayingCenter::~MprisNowPlayingCenter() {
    // Only what activate() registered is undone.
    if (m_registered) {
        m_bus.unregisterService(serviceName());
        m_bus.unregisterObject(kObjectPath);
    }
}

QString MprisNowPlayingCenter::defaultInstanceName() {
    // For example, pid 4321 gives "instance4321", which keeps concurrent processes on distinct bus
    // names.
    return QStringLiteral("instance") + QString::number(QCoreApplication::applicationPid());
}

QString MprisNowPlayingCenter::serviceName() const {
    return kServicePrefix + m_instance;
}

void MprisNowPlayingCenter::activate() {
    // m_triedRegistering is set only once a bus is connected. A missing bus is retried on later
    // calls, but a failed registration is not.
    if (m_triedRegistering)
        return;
    if (!m_bus.isConnected())
        return; // no session bus: stay silent, try again next time
    m_triedRegistering = true;
    if (!m_bus.registerObject(kObjectPath, m_exported, QDBusConnection::ExportAdaptors))
        return;
    // If the bus name is taken, the object registration is undone, so the two are never left
    // half-registered.
    if (!m_bus.registerService(serviceName())) {
        m_bus.unregisterObject(kObjectPath);
        return;
    }
    m_registered = true;
    // This baseline is what clients can now read; later PropertiesChanged signals carry only
    // differences from it.
    m_lastPublished = playerProperties();
}

void MprisNowPlayingCenter::setNowPlayingInfo(const std::optional<NowPlayingInfo>& info) {
    // The extrapolated position before the update, used below to detect a backward jump.
    const qlonglong before = position();
    // The same title and artist mean the same track; two missing artists compare equal.
    const bool sameTrack = m_info && info && m_info->title == info->title && m_info->artist == info->artist;
    // Only a new, non-empty entry advances the track number; clearing the entry keeps it.
    if (!sameTrack && info)
        ++m_track;
    m_info = info;
    // The position is extrapolated from the newly given elapsed time, so the clock starts over.
    m_sinceUpdate.restart();
    publishChanges(m_lastPublished);
    // Seeked is emitted only for a backward jump within one track. For example, if it was
    // extrapolated to 42 s and the update says 10 s, Seeked is sent; forward jumps and track
    // changes send nothing.
    if (m_registered && info && info->elapsedPlaybackTime && sameTrack && position() < before)
        Q_EMIT m_player->Seeked(position());
}

QString MprisNowPlayingCenter::playbackStatus() const {
    if (!m_info)
        return QStringLiteral("Stopped");
    return playing(m_info) ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QVariantMap MprisNowPlayingCenter::metadata() const {
    // With no entry, only the NoTrack trackid is reported.
    if (!m_info)
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral(
                                                      "/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
    QVariantMap out{
        {QStringLiteral("mpris:trackid"),
         QVariant::fromValue(QDBusObjectPath(kTrackPrefix + QString::number(m_track)))},
        {QStringLiteral("xesam:title"), m_info->title},
    };
    if (m_info->artist)
        out.insert(QStringLiteral("xesam:artist"), QStringList{*m_info->artist});
    // A length is given only for a finite, positive duration; for example, 215.5 s becomes
    // 215500000 µs.
    if (m_info->playbackDuration && std::isfinite(*m_info->playbackDuration) && *m_info->playbackDuration > 0)
        out.insert(QStringLiteral("mpris:length"), qlonglong(std::llround(*m_info->playbackDuration * 1e6)));
    return out;
}

qlonglong MprisNowPlayingCenter::position() const {
    // A missing or non-finite elapsed time reports 0.
    if (!m_info || !m_info->elapsedPlaybackTime || !std::isfinite(*m_info->elapsedPlaybackTime))
        return 0;
    // Negative elapsed times are clamped to 0, then wall time since the update is added at the
    // rate while the rate is positive. For example, 10 s elapsed at rate 1 plus 2500 ms gives 12.5
    // s, reported as 12500000 µs.
    double seconds = std::max(0.0, *m_info->elapsedPlaybackTime);
    if (m_info->playbackRate && *m_info->playbackRate > 0)
        seconds += double(m_sinceUpdate.elapsed()) / 1000.0 * *m_info->playbackRate;
    return qlonglong(std::llround(seconds * 1e6));
}

bool MprisNowPlayingCenter::canPlay() const {
    // Requires an entry that has a rate (0 included) and an available play command.
    return m_info && m_info->playbackRate && m_commands && m_commands->isAvailable(RemoteCommand::play);
}

bool MprisNowPlayingCenter::canPause() const {
    return m_info && m_info->playbackRate && m_commands && m_commands->isAvailable(RemoteCommand::pause);
}

bool MprisNowPlayingCenter::canGoNext() const {
    // Next, previous and seek depend only on the command centre, not on the entry.
    return m_commands && m_commands->isAvailable(RemoteCommand::nextTrack);
}

bool MprisNowPlayingCenter::canGoPrevious() const {
    return m_commands && m_commands->isAvailable(RemoteCommand::previousTrack);
}

bool MprisNowPlayingCenter::canSeek() const {
    return m_commands && m_commands->isAvailable(RemoteCommand::changePlaybackPosition);
}

void MprisNowPlayingCenter::sendPlay() {
    // The command's status is discarded; D-Bus callers get no answer.
    if (m_commands)
        m_commands->send(RemoteCommand::play);
}

void MprisNowPlayingCenter::sendPause() {
    if (m_commands)
        m_commands->send(RemoteCommand::pause);
}

void MprisNowPlayingCenter::sendPlayPause() {
    if (m_commands)
        m_commands->send(RemoteCommand::togglePlayPause);
}

// The properties PropertiesChanged may carry; Position is not among them, so it is never
// announced.
QVariantMap MprisNowPlayingCenter::playerProperties() const {
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("CanPlay"), canPlay()},
        {QStringLiteral("CanPause"), canPause()},
        {QStringLiteral("CanGoNext"), canGoNext()},
        {QStringLiteral("CanGoPrevious"), canGoPrevious()},
        {QStringLiteral("CanSeek"), canSeek()},
    };
}

void MprisNowPlayingCenter::publishChanges(const QVariantMap& before) {
    if (!m_registered)
        return;
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    // A key missing from `before` compares as an invalid QVariant, so comparing against an empty
    // map sends every property.
    for (auto it = now.constBegin(); it != now.constEnd(); ++it)
        if (before.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    // The snapshot is kept even when nothing changed, so the next comparison starts from the
    // current values.
    m_lastPublished = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The arguments are the interface name, the changed values, and an empty list of invalidated
    // properties.
    signal << kPlayerInterface << changed << QStringList();
    m_bus.send(signal);
}

} // namespace kv
