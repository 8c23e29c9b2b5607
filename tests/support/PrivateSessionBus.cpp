/*
 * Runs a private dbus-daemon for a test. start() writes a bus configuration into the temporary
 * folder, launches the daemon on it in the foreground and takes the bus address from the first
 * line the daemon prints. address() is meaningful only after start() returns true. stop(), which
 * the destructor also calls, terminates the daemon.
 */
#include "PrivateSessionBus.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

namespace kvtest {

namespace {
QString daemonProgram() { return QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")); }
} // namespace

bool PrivateSessionBus::available() { return !daemonProgram().isEmpty(); }

bool PrivateSessionBus::start(QString* error) {
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder for the bus");
        return false;
    }
    // Like the stock session configuration, minus <standard_session_servicedirs/> and includes.
    const QByteArray config = QByteArrayLiteral(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:dir=") + QFile::encodeName(m_dir.path()) + QByteArrayLiteral("</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n");
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) {
        *error = QStringLiteral("cannot write %1").arg(configPath);
        return false;
    }
    file.close();
    // --nofork keeps the daemon a child of this QProcess so stop() can terminate it, and
    // --print-address=1 writes the bus address to standard output, which the code below reads.
    m_daemon.start(daemonProgram(), {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                                     QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted()) {
        *error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return false;
    }
    // The loop polls in 100 ms steps for at most 10 s until a whole line is buffered. If none
    // arrives, readLine() yields nothing, and the daemon's standard error is reported instead.
    const QDeadlineTimer deadline(10000);
    while (!m_daemon.canReadLine() && !deadline.hasExpired()) m_daemon.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty()) {
        *error = QStringLiteral("dbus-daemon printed no address: ") +
                 QString::fromUtf8(m_daemon.readAllStandardError());
        return false;
    }
    return true;
}

void PrivateSessionBus::stop() {
    // stop() does nothing when the daemon never started or has already exited, so the destructor
    // may run after a failed start().
    if (m_daemon.state() == QProcess::NotRunning) return;
    m_daemon.terminate();
    // The wait is capped at 5 s, and its result is not checked.
    m_daemon.waitForFinished(5000);
}

} // namespace kvtest
