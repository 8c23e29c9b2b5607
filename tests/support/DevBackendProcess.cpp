/*
 * Finds the built dev-backend program, starts it on a port it picks itself and learns its base URL
 * from its output, then signs users in against it. start() must succeed before signIn(), which
 * resolves its path against the URL that start() recorded. stop() asks the process to end, then
 * kills it after 5 s.
 */
#include "DevBackendProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

namespace kvtest {

QString DevBackendProcess::programPath() {
    // Tests sit at any depth under <build>/tests; look for the build root above them.
    QDir dir(QCoreApplication::applicationDirPath());
    // Tries the application directory and at most four parents above it; cdUp failing at the
    // filesystem root ends the search early.
    for (int up = 0; up < 5; ++up) {
        const QString exe = dir.filePath(QStringLiteral("tools/dev-backend/dev-backend"));
        if (QFileInfo(exe).isExecutable())
            return exe;
        if (!dir.cdUp())
            break;
    }
    return QString();
}

bool DevBackendProcess::start(const QProcessEnvironment& extra, QString* error) {
    const QString exe = programPath();
    if (exe.isEmpty()) {
        if (error)
            *error = QStringLiteral("dev-backend is not built in this tree");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Entries in `extra` override system variables of the same name.
    env.insert(extra);
    m_process.setProcessEnvironment(env);
    // Port 0 lets the server choose a free port, so the address is only known once its output
    // names it.
    m_process.start(exe, {QStringLiteral("--port"), QStringLiteral("0")});
    static const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
    QString seen;
    QDeadlineTimer deadline(60000); // a busy machine starts it slowly
    // Output builds up in `seen` because a line can arrive split across reads; the loop also ends
    // as soon as the process exits.
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(100);
        seen += QString::fromUtf8(m_process.readAllStandardOutput());
        if (const auto match = listening.match(seen); match.hasMatch()) {
            m_base = QUrl(match.captured(1));
            return true;
        }
    }
    if (error)
        *error = QStringLiteral("dev-backend did not start: ") + seen;
    return false;
}

void DevBackendProcess::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
}

DevBackendProcess::SignedIn DevBackendProcess::signIn(const QString& identifier,
                                                      const QString& password) const {
    QNetworkAccessManager nam;
    QNetworkRequest request(m_base.resolved(QUrl(QStringLiteral("/auth/v1/sign_ins"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = nam.post(
        request, QJsonDocument(QJsonObject{{"identifier", identifier}, {"password", password}}).toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Skips the loop when the reply has already finished, since its finished signal would then
    // never quit it.
    if (!reply->isFinished())
        loop.exec();
    const QJsonObject session =
        QJsonDocument::fromJson(reply->readAll()).object().value("session").toObject();
    reply->deleteLater();
    // Missing fields read as empty strings, so a failed sign-in yields an empty token and user id.
    return {session.value("token").toObject().value("jwt").toString(),
            session.value("user").toObject().value("id").toString()};
}

} // namespace kvtest
