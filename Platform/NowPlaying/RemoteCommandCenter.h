#pragma once
// The playback commands the desktop sends (media keys, the desktop's media controls): the
// application adds a handler per command and may disable commands it does not offer. The
// platform side (MPRIS on Linux) calls send(); tests do the same.
#include <QHash>
#include <QObject>

#include <functional>

namespace kv {

enum class RemoteCommand { play, pause, togglePlayPause, nextTrack, previousTrack, changePlaybackPosition };

// A handler's answer.
enum class RemoteCommandStatus : int {
    success = 0,
    noSuchContent = 100,
    noActionableNowPlayingItem = 110,
    commandFailed = 200
};

class RemoteCommandCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<RemoteCommandStatus()>;

    using QObject::QObject;

    static RemoteCommandCenter& shared();

    // Handlers are kept for the life of the centre; the last one added answers.
    void addHandler(RemoteCommand command, Handler handler);
    bool hasHandler(RemoteCommand command) const { return m_handlers.contains(command); }
    // Commands are enabled until disabled.
    void setEnabled(RemoteCommand command, bool enabled);
    bool isEnabled(RemoteCommand command) const { return !m_disabled.contains(command); }
    // Whether sending the command can reach a handler.
    bool isAvailable(RemoteCommand command) const { return isEnabled(command) && hasHandler(command); }

    // Runs the command's handler; a disabled command or one without a handler fails.
    RemoteCommandStatus send(RemoteCommand command);

Q_SIGNALS:
    // A handler was added or a command enabled or disabled.
    void changed();

private:
    QHash<RemoteCommand, Handler> m_handlers;
    QHash<RemoteCommand, bool> m_disabled;
};

} // namespace kv
