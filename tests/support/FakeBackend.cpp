#include "FakeBackend.h"

#include <QCoreApplication>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace kvtest {

namespace {
QByteArray methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

void respond(QHttpServerResponder& responder, const Reply& reply) {
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    bool hasType = false;
    for (const auto& [k, v] : reply.headers) {
        if (k.compare("content-type", Qt::CaseInsensitive) == 0) hasType = true;
        responder.writeHeader(k, v);
    }
    if (!hasType && !reply.body.isEmpty()) responder.writeHeader("Content-Type", "application/json");
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}
} // namespace

FakeBackend::FakeBackend(QObject* parent) : QObject(parent) {
    m_fallback = [](const RecordedRequest& r) {
        return Reply{404, "no script for " + r.method + ' ' + r.path.toUtf8(), {{"Content-Type", "text/plain"}}, 0};
    };
    m_server.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        RecordedRequest rec;
        rec.method = methodName(request.method());
        rec.path = request.url().path();
        rec.rawPath = request.url().path(QUrl::FullyEncoded).toUtf8();
        rec.query = request.url().query(QUrl::FullyEncoded);
        for (const auto& [k, v] : request.headers()) rec.headers.insert(k.toLower(), v);
        rec.body = request.body();
        m_requests.append(rec);

        Reply reply;
        auto it = m_routes.find(key(rec.method, rec.path));
        if (it == m_routes.end()) {
            reply = m_fallback(rec);
        } else if (it->handler) {
            reply = it->handler(rec);
        } else {
            reply = it->replies.at(std::min<int>(it->next, it->replies.size() - 1));
            ++it->next;
        }
        if (const QString route = key(rec.method, rec.path); m_held.contains(route)) {
            QPointer<QTcpSocket> socket(responder.socket());
            auto* held = new QHttpServerResponder(std::move(responder));
            m_held[route].append([held, reply, socket] {
                if (socket && socket->state() == QAbstractSocket::ConnectedState) respond(*held, reply);
                if (socket) delete held; // the responder's destructor touches the socket
            });
            return;
        }
        if (reply.delayMs > 0) {
            // Keep the responder alive until the delayed answer is written.
            // Keep the responder alive until the delayed answer is written; skip the answer when
            // the client has gone away meanwhile.
            QPointer<QTcpSocket> socket(responder.socket());
            auto* held = new QHttpServerResponder(std::move(responder));
            QTimer::singleShot(reply.delayMs, this, [held, reply, socket] {
                if (socket && socket->state() == QAbstractSocket::ConnectedState) respond(*held, reply);
                if (socket) delete held; // the responder's destructor touches the socket
            });
            return;
        }
        respond(responder, reply);
    });
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
    Q_ASSERT(m_port != 0);
}

FakeBackend::~FakeBackend() = default;

QUrl FakeBackend::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

void FakeBackend::hold(const QByteArray& method, const QString& path) {
    m_held.insert(key(method, path), {});
}

void FakeBackend::release(const QByteArray& method, const QString& path) {
    const QList<std::function<void()>> waiting = m_held.take(key(method, path));
    for (const auto& answer : waiting) answer();
}

void FakeBackend::on(const QByteArray& method, const QString& path, Reply reply) {
    m_routes.insert(key(method, path), Route{{std::move(reply)}, 0, {}});
}

void FakeBackend::onSequence(const QByteArray& method, const QString& path, QList<Reply> replies) {
    m_routes.insert(key(method, path), Route{std::move(replies), 0, {}});
}

void FakeBackend::onHandler(const QByteArray& method, const QString& path, Handler handler) {
    m_routes.insert(key(method, path), Route{{}, 0, std::move(handler)});
}

int requestsInFlight() {
    int running = 0;
    // The clients' network managers belong to the application, their replies to the managers.
    for (const QNetworkReply* reply : QCoreApplication::instance()->findChildren<QNetworkReply*>())
        if (!reply->isFinished())
            ++running;
    return running;
}

QList<RecordedRequest> FakeBackend::requestsTo(const QString& path) const {
    QList<RecordedRequest> out;
    for (const auto& r : m_requests)
        if (r.path == path) out << r;
    return out;
}

} // namespace kvtest
