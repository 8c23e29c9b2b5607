/*
 * Answers the MPRIS adaptors' property reads and method calls. The root adaptor works out the
 * application's name and desktop entry itself. The player adaptor hands every property read and
 * every call to its MprisNowPlayingCenter, which computes the values and turns calls into remote
 * commands.
 */
#include "Platform/NowPlaying/linux/MprisAdaptors.h"

#include "Platform/AppInfo.h"
#include "Platform/NowPlaying/linux/MprisNowPlayingCenter.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace kv {

// Tries the display name, then the application name, then a fixed name, so identity is never
// empty.
QString MprisRootAdaptor::identity() const {
    const QString display = QGuiApplication::applicationDisplayName();
    if (!display.isEmpty())
        return display;
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Kestrovanthel") : name;
}

// Falls back to the bundle identifier when no desktop file name was set.
QString MprisRootAdaptor::desktopEntry() const {
    const QString name = QGuiApplication::desktopFileName();
    return name.isEmpty() ? AppInfo::bundleIdentifier() : name;
}

QString MprisPlayerAdaptor::playbackStatus() const {
    return m_center->playbackStatus();
}
QVariantMap MprisPlayerAdaptor::metadata() const {
    return m_center->metadata();
}
qlonglong MprisPlayerAdaptor::position() const {
    return m_center->position();
}
bool MprisPlayerAdaptor::canGoNext() const {
    return m_center->canGoNext();
}
bool MprisPlayerAdaptor::canGoPrevious() const {
    return m_center->canGoPrevious();
}
bool MprisPlayerAdaptor::canPlay() const {
    return m_center->canPlay();
}
bool MprisPlayerAdaptor::canPause() const {
    return m_center->canPause();
}
bool MprisPlayerAdaptor::canSeek() const {
    return m_center->canSeek();
}
void MprisPlayerAdaptor::Pause() {
    m_center->sendPause();
}
void MprisPlayerAdaptor::PlayPause() {
    m_center->sendPlayPause();
}
void MprisPlayerAdaptor::Stop() {
    // Stop has no command of its own and is sent as pause.
    m_center->sendPause();
}
void MprisPlayerAdaptor::Play() {
    m_center->sendPlay();
}

} // namespace kv
