#pragma once
// A bare HTTP/1.1 server on 127.0.0.1 built on QTcpServer, for what a well-behaved server never
// does: go silent, stop after the status line, cut a body short, or trickle bytes. Each request
// (counted over all connections) takes the next scripted action; the last one repeats.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace kvtest {

struct RawAction {
    QByteArray head;    // status line and headers, ending in an empty line (nothing: send nothing)
    QByteArray body;    // sent after the head
    int delayMs = 0;    // wait before the head
    int trickleMs = 0;  // > 0: the body goes out one byte at a time at this interval
    bool close = false; // close the connection once everything is sent
    bool stall = false; // after the head (if any), send nothing more and keep the connection open

    // A complete answer; `extraHeaders` are whole "Name: value" lines without line ends.
    static RawAction answer(int status, const QByteArray& body, int delayMs = 0,
                            const QList<QByteArray>& extraHeaders = {});
    // No answer at all: the connection stays open and silent.
    static RawAction silence();
    // The status line and headers promise `promised` bytes, then the connection goes silent.
    static RawAction headersThenSilence(int status = 200, int promised = 100);
    // The status line and headers promise 100 bytes, 10 arrive, then the server closes.
    static RawAction cutOff(int status = 200);
    // A complete answer whose body arrives one byte every `intervalMs`.
    static RawAction trickle(int status, const QByteArray& body, int intervalMs);
    // A redirect to `location` (a path on this server or a full URL).
    static RawAction redirect(const QByteArray& location, int status = 302, int delayMs = 0);
};

class RawHttpServer : public QObject {
public:
    explicit RawHttpServer(QList<RawAction> script, QObject* parent = nullptr);
    ~RawHttpServer() override;

    QUrl baseUrl() const; // http://127.0.0.1:<port>
    // "METHOD /path?query" of every complete request, in arrival order.
    const QList<QByteArray>& requests() const { return m_requests; }
    // The value of header `name` (any case) in request `index` of requests(); empty when absent.
    QByteArray requestHeader(qsizetype index, const QByteArray& name) const {
        return m_headers.value(index).value(name.toLower());
    }
    int connections() const { return m_connections; }
    // Called once each request has been read and its scripted action has started.
    void setOnRequest(std::function<void()> onRequest) { m_onRequest = std::move(onRequest); }

private:
    void accept();
    void serve(class QTcpSocket* socket, const RawAction& action);

    QTcpServer m_server;
    QList<RawAction> m_script;
    QList<QByteArray> m_requests;
    QList<QMap<QByteArray, QByteArray>> m_headers; // per request, by lower-cased name
    int m_connections = 0;
    std::function<void()> m_onRequest;
};

} // namespace kvtest
