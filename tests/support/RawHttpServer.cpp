/*
 * A scripted HTTP server. accept() gives each connection a byte buffer and cuts complete requests
 * out of it. Each request's line and headers are recorded, and the request is matched to a
 * RawAction by its position among all requests. serve() then plays out that action's delay, head,
 * body (whole or trickled), stall and close through timers.
 */
#include "RawHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace kvtest {

namespace {

// The reason phrase is always "Status" and the content type always JSON; callers add anything else
// through `extra`.
QByteArray statusHead(int status, qsizetype contentLength, const QList<QByteArray>& extra = {}) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    head += "Content-Type: application/json\r\n";
    head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    for (const QByteArray& line : extra)
        head += line + "\r\n";
    return head + "\r\n";
}

// The length of the first complete request in `buffer` (head and body), or 0 while incomplete.
qsizetype completeRequestLength(const QByteArray& buffer) {
    // Example: a 30-byte head followed by "\r\n\r\n" with "Content-Length: 5" gives a total of 30
    // + 4 + 5 = 39 bytes. A 38-byte buffer therefore yields 0, and a 45-byte buffer yields 39,
    // leaving 6 bytes for the next request.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return 0;
    qsizetype bodyLength = 0;
    for (const QByteArray& line : buffer.left(headEnd).split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.toLower().startsWith("content-length:"))
            bodyLength = l.mid(15).trimmed().toLongLong();
    }
    const qsizetype total = headEnd + 4 + bodyLength;
    return buffer.size() >= total ? total : 0;
}

} // namespace

RawAction RawAction::answer(int status, const QByteArray& body, int delayMs,
                            const QList<QByteArray>& extraHeaders) {
    RawAction a;
    a.head = statusHead(status, body.size(), extraHeaders);
    a.body = body;
    a.delayMs = delayMs;
    return a;
}

RawAction RawAction::silence() {
    RawAction a;
    a.stall = true;
    return a;
}

RawAction RawAction::headersThenSilence(int status, int promised) {
    RawAction a;
    a.head = statusHead(status, promised);
    a.stall = true;
    return a;
}

RawAction RawAction::cutOff(int status) {
    RawAction a;
    a.head = statusHead(status, 100);
    // The body is nine characters plus 'x', which makes the 10 bytes delivered against the 100
    // promised.
    a.body = R"({"course_)";
    a.body += 'x';
    a.close = true;
    return a;
}

RawAction RawAction::trickle(int status, const QByteArray& body, int intervalMs) {
    RawAction a = answer(status, body);
    a.trickleMs = intervalMs;
    return a;
}

RawAction RawAction::redirect(const QByteArray& location, int status, int delayMs) {
    RawAction a = answer(status, {}, delayMs, {"Location: " + location});
    return a;
}

RawHttpServer::RawHttpServer(QList<RawAction> script, QObject* parent)
    : QObject(parent), m_script(std::move(script)) {
    // Port 0 lets the system pick a free port, which baseUrl() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &RawHttpServer::accept);
}

RawHttpServer::~RawHttpServer() {
    m_server.close();
}

QUrl RawHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void RawHttpServer::accept() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        // The buffer is shared with the lambda, so each connection keeps its own partial data
        // between readyRead signals.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // The loop serves every complete request already buffered, so two requests arriving in
            // one read each get an action.
            while (const qsizetype length = completeRequestLength(*buffer)) {
                const QByteArray request = buffer->left(length);
                buffer->remove(0, length);
                const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
                const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
                m_requests.append(requestLine.value(0) + ' ' + requestLine.value(1));
                QMap<QByteArray, QByteArray> headers;
                for (qsizetype i = 1; i < lines.size(); ++i)
                    if (const qsizetype colon = lines.at(i).indexOf(':'); colon > 0)
                        headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                       lines.at(i).mid(colon + 1).trimmed());
                m_headers.append(headers);
                // Request n, counted from 1 across all connections, takes script entry n, or the
                // last entry once n passes the end. With two entries, the third request gets
                // min(3, 2) - 1 = index 1. An empty script means silence.
                const RawAction action =
                    m_script.isEmpty()
                        ? RawAction::silence()
                        : m_script.at(std::min<qsizetype>(m_requests.size(), m_script.size()) - 1);
                serve(socket, action);
                if (m_onRequest)
                    m_onRequest();
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void RawHttpServer::serve(QTcpSocket* socket, const RawAction& action) {
    // The socket deletes itself on disconnect, so each delayed or trickled step checks the guard
    // before writing.
    QPointer<QTcpSocket> guard(socket);
    const auto finish = [guard, action] {
        if (!guard)
            return;
        if (action.close)
            guard->disconnectFromHost();
    };
    const auto sendBody = [guard, action, finish] {
        // A stalled action has already written its head; it skips the body and also skips
        // finish(), so `close` has no effect.
        if (!guard || action.stall)
            return;
        if (action.trickleMs <= 0 || action.body.isEmpty()) {
            guard->write(action.body);
            finish();
            return;
        }
        // `next` is shared by the timer's ticks, and each tick writes one byte and advances it.
        // After the last byte, the timer is stopped and deleted, and finish() runs.
        auto next = std::make_shared<qsizetype>(0);
        auto* timer = new QTimer(guard);
        connect(timer, &QTimer::timeout, guard, [guard, timer, next, action, finish] {
            guard->write(action.body.mid((*next)++, 1));
            if (*next >= action.body.size()) {
                timer->stop();
                timer->deleteLater();
                finish();
            }
        });
        timer->start(action.trickleMs);
    };
    const auto sendHead = [guard, action, sendBody] {
        if (!guard)
            return;
        if (!action.head.isEmpty())
            guard->write(action.head);
        sendBody();
    };
    // The delay timer uses the socket as its context, so the pending head is dropped if the socket
    // is destroyed first.
    if (action.delayMs > 0)
        QTimer::singleShot(action.delayMs, socket, sendHead);
    else
        sendHead();
}

} // namespace kvtest
