#pragma once
// A scriptable fake backend on 127.0.0.1 for tests. It records every request and answers from a
// per-test script: fixed replies or sequences per method and path, or a handler function.
// Unscripted requests get 404 with the body "no script for <METHOD> <path>".
#include <QByteArray>
#include <QHash>
#include <QHttpServer>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

namespace kvtest {

struct RecordedRequest {
    QByteArray method;                    // "GET", "POST", …
    QString path;                         // decoded path, e.g. "/api/jobs/7"
    QByteArray rawPath;                   // path exactly as sent (percent-encoding kept)
    QString query;                        // query as sent (still encoded), without "?"
    QMap<QByteArray, QByteArray> headers; // lower-cased names
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

struct Reply {
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers; // Content-Type defaults to application/json
    int delayMs = 0;
    // The head promises the whole body, only its first half is sent, then the connection closes.
    bool cutOff = false;

    static Reply json(const QByteArray& body, int status = 200) { return Reply{status, body, {}, 0}; }
    static Reply json(const QJsonDocument& doc, int status = 200) {
        return Reply{status, doc.toJson(QJsonDocument::Compact), {}, 0};
    }
    static Reply empty(int status) { return Reply{status, {}, {}, 0}; }
    static Reply redirect(const QUrl& to, int status = 302) {
        return Reply{status, {}, {{"Location", to.toEncoded()}}, 0};
    }
};

class FakeBackend : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;

    explicit FakeBackend(QObject* parent = nullptr);
    // Within a test, answers at once what is held back or delayed, and waits (up to 20 s) until the
    // app has read every answer of this server still on its way, so none lands in the next test.
    ~FakeBackend() override;

    QUrl baseUrl() const; // http://127.0.0.1:<port>
    quint16 port() const { return m_port; }

    // Answers `method path` (path without query) with `reply` every time.
    void on(const QByteArray& method, const QString& path, Reply reply);
    // Answers successive requests with successive replies; the last one repeats.
    void onSequence(const QByteArray& method, const QString& path, QList<Reply> replies);
    // Full control for a route; wins over fixed replies.
    void onHandler(const QByteArray& method, const QString& path, Handler handler);
    // Called for anything unscripted (default: 404).
    void setFallback(Handler handler) { m_fallback = std::move(handler); }
    // Holds the answers to `method path` back until release(): the request is recorded when it
    // arrives, its answer written only then, so a test can act while it is surely in flight.
    void hold(const QByteArray& method, const QString& path);
    void release(const QByteArray& method, const QString& path);
    // How many answers to `method path` are held back now.
    qsizetype heldCount(const QByteArray& method, const QString& path) const {
        return m_held.value(key(method, path)).size();
    }

    const QList<RecordedRequest>& requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString& path) const;
    void clearRequests() { m_requests.clear(); }

private:
    struct Route {
        QList<Reply> replies;
        int next = 0;
        Handler handler;
    };
    static QString key(const QByteArray& method, const QString& path) {
        return QString::fromLatin1(method) + u' ' + path;
    }

    QHttpServer m_server;
    quint16 m_port = 0;
    QHash<QString, Route> m_routes;
    QHash<QString, QList<std::function<void()>>> m_held; // by route: the answers waiting
    QHash<quint64, std::function<void()>> m_delayed;     // the delayed answers not yet written
    quint64 m_lastDelayed = 0;
    QList<RecordedRequest> m_requests;
    Handler m_fallback;
};

// How many requests of the app's backend clients are still on their way: the replies of the
// clients' network managers that have not finished. A reply finishes once its answer has been
// read, and the code awaiting it runs on at once, so a test waits for none to be left where it
// checks what came of its requests (a fake backend also waits for its own before it goes):
//   QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000);
int requestsInFlight();

} // namespace kvtest

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <stdexcept>

namespace kvtest {

template <typename X> struct TaskValue;
template <typename T> struct TaskValue<QCoro::Task<T>> { using type = T; };

namespace detail {
// One runner per result type rather than per call site: test files with many calls stay quick to
// compile.
template <typename T> T runToCompletion(QCoro::Task<T> task, int timeoutMs) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.quit(); });
        loop.exec();
    }
    if (!done)
        throw std::runtime_error("runTask: the task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}
} // namespace detail

// Runs a callable that returns a QCoro::Task to completion on the current thread (spinning an
// event loop), returning its value or rethrowing its exception. Gives up after `timeoutMs`.
template <typename Fn> auto runTask(Fn&& fn, int timeoutMs = 60000) {
    using TaskT = std::invoke_result_t<Fn&>;
    using T = typename TaskValue<std::remove_cvref_t<TaskT>>::type;
    return detail::runToCompletion<T>(fn(), timeoutMs);
}

} // namespace kvtest
