// Loaded into a program with LD_PRELOAD by startup.py: notes when the first window is exposed
// (CLOCK_MONOTONIC, comparable with the launcher's clock) and the resident memory then and after
// a settling pause, writes them as JSON to $KV_PROBE_OUT and ends the program. The program
// itself is not changed.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <time.h>

namespace {

qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

class Probe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_seen && event->type() == QEvent::Expose) {
            if (auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed()) {
                m_seen = true;
                m_exposedNs = monotonicNs();
                m_exposedKb = residentKb();
                const int settle = qEnvironmentVariableIntValue("KV_PROBE_SETTLE_MS");
                QTimer::singleShot(settle > 0 ? settle : 2000, this, [this] { finish(); });
            }
        }
        return false;
    }

private:
    void finish() {
        QFile out(qEnvironmentVariable("KV_PROBE_OUT"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(QStringLiteral(
                          "{\"first_window_ns\": %1, \"rss_first_window_kb\": %2, \"rss_settled_kb\": %3}\n")
                          .arg(m_exposedNs)
                          .arg(m_exposedKb)
                          .arg(residentKb())
                          .toUtf8());
        out.close();
        std::fflush(nullptr);
        _Exit(0); // the measurement is taken; the program's shutdown is not part of it
    }

    bool m_seen = false;
    qint64 m_exposedNs = 0;
    qint64 m_exposedKb = 0;
};

void installProbe() {
    if (!qEnvironmentVariableIsSet("KV_PROBE_OUT"))
        return;
    QCoreApplication::instance()->installEventFilter(new Probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
