/*
 * Creates the process-wide now-playing centre once and returns it. On Linux it is an MPRIS centre
 * on the session bus, wired to the shared remote command centre; elsewhere it is a recording
 * centre. Both are parented to the application object.
 */
#include "Platform/NowPlaying/NowPlayingCenter.h"

#include "Platform/NowPlaying/RemoteCommandCenter.h"

#include <QCoreApplication>

#ifdef Q_OS_LINUX
#include "Platform/NowPlaying/linux/MprisNowPlayingCenter.h"
#endif

namespace kv {

NowPlayingCenter& NowPlayingCenter::shared() {
#ifdef Q_OS_LINUX
    // A function-local static pointer, so the centre is built only on the first call and every
    // later call returns that same object.
    static NowPlayingCenter* center =
        new MprisNowPlayingCenter(&RemoteCommandCenter::shared(), QDBusConnection::sessionBus(),
                                  MprisNowPlayingCenter::defaultInstanceName(), QCoreApplication::instance());
#else
    static NowPlayingCenter* center = new RecordingNowPlayingCenter(QCoreApplication::instance());
#endif
    return *center;
}

} // namespace kv
