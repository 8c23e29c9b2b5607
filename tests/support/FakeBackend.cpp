#include "FakeBackend.h"

#include <QCoreApplication>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <optional>
#include <utility>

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

// The backend client's requests that have not finished, to `port` on this machine or to anywhere:
// replies of the application's network managers (the clients borrow them) that carry the client's
// attempt number, or are a presigned upload's PUT. (A media player's download is none of them.)
int requestsInFlightTo(std::optional<quint16> port) {
    int running = 0;
    for (const QNetworkReply* reply : QCoreApplication::instance()->findChildren<QNetworkReply*>()) {
        const QNetworkRequest request = reply->request();
        const bool clients = request.hasRawHeader("X-Attempt") ||
                             request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray() == "PUT";
        if (clients && !reply->isFinished() && (!port || reply->url().port() == *port))
            ++running;
    }
    return running;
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
    if (reply.cutOff) {
        responder.writeBody(reply.body.left(reply.body.size() / 2));
        if (QTcpSocket* socket = responder.socket()) socket->disconnectFromHost();
        return;
    }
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
            // Keep the responder alive until the delayed answer is written; skip the answer when
            // the client has gone away meanwhile. The answer goes at once when the backend does.
            QPointer<QTcpSocket> socket(responder.socket());
            auto* held = new QHttpServerResponder(std::move(responder));
            const quint64 id = ++m_lastDelayed;
            m_delayed.insert(id, [held, reply, socket] {
                if (socket && socket->state() == QAbstractSocket::ConnectedState) respond(*held, reply);
                if (socket) delete held; // the responder's destructor touches the socket
            });
            QTimer::singleShot(reply.delayMs, this, [this, id] {
                if (const std::function<void()> answer = m_delayed.take(id)) answer();
            });
            return;
        }
        respond(responder, reply);
    });
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
    Q_ASSERT(m_port != 0);
}

FakeBackend::~FakeBackend() {
    // A test ends with its requests: what was held back or delayed is answered now, and every
    // answer still on its way from this server is read before the server goes, so none lands in
    // the next test (or fails there for a server that is gone). The wait is only within a test: a
    // backend that lives as long as the test object goes down with it, after the last test.
    const QStringList held = m_held.keys();
    for (const QString& route : held)
        for (const auto& answer : m_held.take(route))
            answer();
    for (const auto& answer : std::exchange(m_delayed, {}))
        answer();
    if (!QTest::currentTestFunction())
        return;
    QTest::qWaitFor([this] { return requestsInFlightTo(m_port) == 0; }, 20000);
}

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

int requestsInFlight() { return requestsInFlightTo(std::nullopt); }

QList<RecordedRequest> FakeBackend::requestsTo(const QString& path) const {
    QList<RecordedRequest> out;
    for (const auto& r : m_requests)
        if (r.path == path) out << r;
    return out;
}

} // namespace kvtest
