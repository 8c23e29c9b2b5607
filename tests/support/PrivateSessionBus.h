#pragma once
// A session bus of the test's own: a dbus-daemon on a temporary socket whose configuration lists no
// service folders, so nothing the machine has installed (a notification daemon, a portal) can be
// activated on it and every service a test sees is one the test registered itself.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kvtest {

class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus() { stop(); }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // False when dbus-daemon is not installed (the caller skips).
    static bool available();
    // Starts the daemon and waits for its address; on failure returns false with `error` set.
    bool start(QString* error);
    void stop();
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

} // namespace kvtest
