/*
 * Keeps one handler per playback command and a set of disabled commands. send() runs a handler
 * only when its command is both enabled and handled, and each effective change emits changed().
 */
#include "Platform/NowPlaying/RemoteCommandCenter.h"

#include <QCoreApplication>

namespace kv {

RemoteCommandCenter& RemoteCommandCenter::shared() {
    static RemoteCommandCenter* center = new RemoteCommandCenter(QCoreApplication::instance());
    return *center;
}

void RemoteCommandCenter::addHandler(RemoteCommand command, Handler handler) {
    // insert replaces any earlier handler for the command, so the latest one answers; changed() is
    // emitted for a replacement too.
    m_handlers.insert(command, std::move(handler));
    Q_EMIT changed();
}

void RemoteCommandCenter::setEnabled(RemoteCommand command, bool enabled) {
    // An unchanged state returns early, so changed() fires only on a real switch.
    if (enabled == isEnabled(command))
        return;
    if (enabled)
        m_disabled.remove(command);
    else
        m_disabled.insert(command, true);
    Q_EMIT changed();
}

RemoteCommandStatus RemoteCommandCenter::send(RemoteCommand command) {
    // Disabled or unhandled commands never reach a handler and answer commandFailed.
    if (!isAvailable(command))
        return RemoteCommandStatus::commandFailed;
    // A copy: the handler may add handlers while it runs.
    const Handler handler = m_handlers.value(command);
    return handler();
}

} // namespace kv
