/*
 * Picks the opener the app uses (a test's, else one desktop opener) and opens URLs through the
 * desktop. On Linux, for schemes other than http, https and file, a child xdg-mime process is
 * started, and its finished or failed-to-start signal decides whether openUrl is tried at all.
 * Every other URL is opened from a zero-delay timer, so the completion never runs inside open().
 */
#include "Platform/UrlOpener.h"

#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace kv {

namespace {
UrlOpener*& testOpener() {
    static UrlOpener* opener = nullptr;
    return opener;
}

void openNow(const QUrl& url, const UrlOpener::Completion& done) {
    const bool accepted = QDesktopServices::openUrl(url);
    if (done)
        done(accepted);
}
} // namespace

UrlOpener& UrlOpener::shared() {
    if (UrlOpener* opener = testOpener())
        return *opener;
    static DesktopUrlOpener desktop;
    return desktop;
}

void UrlOpener::setSharedForTesting(UrlOpener* opener) {
    testOpener() = opener;
}

void DesktopUrlOpener::open(const QUrl& url, Completion done) {
#ifdef Q_OS_LINUX
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
        scheme != QLatin1String("file")) {
        // Made without a parent; finish deletes it later, once it has finished or could not start.
        auto* process = new QProcess;
        process->setProcessChannelMode(QProcess::SeparateChannels);
        auto finish = [process, url, done](bool handlerKnown) {
            // Disconnecting first keeps any later signal from running finish again and calling
            // done a second time.
            process->disconnect();
            process->deleteLater();
            if (handlerKnown)
                openNow(url, done);
            else if (done)
                done(false);
        };
        QObject::connect(process, &QProcess::finished, process,
                         [process, finish](int code, QProcess::ExitStatus status) {
                             // Only a clean exit with non-empty output, the name of a handler,
                             // counts as a known handler.
                             const bool named = status == QProcess::NormalExit && code == 0 &&
                                                !process->readAllStandardOutput().trimmed().isEmpty();
                             finish(named);
                         });
        QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
            // After other errors finished still follows and answers; a failed start is the one
            // case that ends without it.
            if (error == QProcess::FailedToStart)
                finish(false);
        });
        process->start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                    QStringLiteral("x-scheme-handler/") + scheme});
        return;
    }
#endif
    // Answer after returning, as the desktop would.
    QTimer::singleShot(0, [url, done] { openNow(url, done); });
}

} // namespace kv
