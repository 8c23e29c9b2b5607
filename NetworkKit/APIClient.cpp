#include "NetworkKit/APIClient.h"

#include "Platform/NotificationCenter.h"
#include "Platform/WorkerPool.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent>

#include <utility>

using namespace std::chrono_literals;

namespace NetworkKit {

namespace {

// The backend is reached with a bearer token only: nothing an answer sets as a cookie goes out
// with a later request.
class NoCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// Set on a manager once one of its transfers has been cut short (cancelled or timed out).
constexpr char kCutShort[] = "kvTransferCutShort";
// Idle managers kept for the next clients on the application's thread.
constexpr qsizetype kKeptManagers = 4;

bool onApplicationThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QList<QPointer<QNetworkAccessManager>>& idleManagers() {
    static QList<QPointer<QNetworkAccessManager>> idle;
    return idle;
}

// Every manager made for the application's thread, until it is destroyed.
QSet<QNetworkAccessManager*>& liveManagers() {
    static QSet<QNetworkAccessManager*> live;
    return live;
}

// Managers go while the application object is still whole (idle ones, and ones waiting for a
// deferred delete that no event loop will run any more): left to the application's destruction,
// their network threads would still be dispatching events after the application is gone.
void deleteManagersAtExit() {
    idleManagers().clear();
    const QSet<QNetworkAccessManager*> live = std::exchange(liveManagers(), {});
    for (QNetworkAccessManager* manager : live)
        delete manager;
}

void trackManager(QNetworkAccessManager* manager) {
    static bool cleanupRegistered = false;
    if (!cleanupRegistered) {
        qAddPostRoutine(deleteManagersAtExit);
        cleanupRegistered = true;
    }
    liveManagers().insert(manager);
    QObject::connect(manager, &QObject::destroyed, [manager] { liveManagers().remove(manager); });
}

// A manager runs a network thread of its own, and deleting one waits on the caller's thread for
// that thread to end: with a manager per request the window stalled after requests on a busy
// machine. So clients on the application's thread borrow a manager and hand it back when done;
// managers are only made when none is idle and only deleted when more than a few are.
QNetworkAccessManager* borrowManager() {
    if (onApplicationThread()) {
        QList<QPointer<QNetworkAccessManager>>& idle = idleManagers();
        while (!idle.isEmpty())
            if (QNetworkAccessManager* kept = idle.takeLast())
                return kept;
    }
    auto* manager = new QNetworkAccessManager(onApplicationThread() ? QCoreApplication::instance() : nullptr);
    manager->setCookieJar(new NoCookieJar(manager));
    if (onApplicationThread())
        trackManager(manager);
    return manager;
}

// A manager goes back for another client only when every transfer it made ended by itself: one
// cut short may leave its connection busy with an answer nobody reads, and the next request must
// neither wait behind that answer nor be mixed up with it. Such a manager goes instead.
void returnManager(QNetworkAccessManager* manager) {
    if (!manager)
        return;
    // Already deleted at exit, with the client still holding it.
    if (onApplicationThread() && !liveManagers().contains(manager))
        return;
    bool reusable = !manager->property(kCutShort).toBool() && onApplicationThread() &&
                    manager->thread() == QThread::currentThread() && idleManagers().size() < kKeptManagers;
    if (reusable)
        for (const QNetworkReply* reply : manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
            if (!reply->isFinished())
                reusable = false;
    if (reusable) {
        idleManagers().append(manager);
        return;
    }
    // Never delete the manager from inside a coroutine that is resuming from one of its replies.
    manager->deleteLater();
}

void markCutShort(QNetworkReply* reply) {
    if (QNetworkAccessManager* manager = reply->manager())
        manager->setProperty(kCutShort, true);
}

using BorrowedManager = std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)>;

BorrowedManager borrowedManager() {
    return BorrowedManager(borrowManager(), [](QNetworkAccessManager* m) { returnManager(m); });
}

} // namespace

struct APIClient::Impl {
    QUrl baseURL;
    TokenProvider tokenProvider;
    Timeouts timeouts;
    RedirectRewriter redirects;
    QPointer<QNetworkAccessManager> manager;

    Impl(QUrl base, TokenProvider provider, Timeouts limits)
        : baseURL(base), tokenProvider(std::move(provider)), timeouts(limits), redirects(base),
          manager(borrowManager()) {}
    ~Impl() { returnManager(manager); }
};

namespace {

constexpr int kMaxRedirects = 20;

// Numbers the attempts of one request: 1, then 2 for a GET's retry. Redirects within an attempt,
// and Qt's own resend of an attempt whose answer was cut off, carry the same number, so a server
// (and a test) can tell the client's retries apart. Servers ignore it.
constexpr char kAttemptHeader[] = "X-Attempt";

struct Outcome {
    enum class Kind {
        answer,  // an HTTP answer, received in full
        failed,  // the transfer failed (no answer, or one cut off part-way)
        notHttp, // finished without an HTTP status
    };
    Kind kind = Kind::failed;
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    QUrl redirectTarget;

    static Outcome timedOut() {
        Outcome out;
        out.error = QNetworkReply::TimeoutError;
        out.errorString = QStringLiteral("The request timed out.");
        return out;
    }
};

// `refusedToken`: the token of a request the backend answered 401 (none for a failing provider).
void postAuthenticationFailure(const std::optional<QString>& refusedToken = std::nullopt) {
    QVariantMap info;
    if (refusedToken && !refusedToken->isEmpty())
        info.insert(QString::fromLatin1(kRefusedTokenKey), *refusedToken);
    kv::NotificationCenter::instance().post(QString::fromLatin1(kAPIClientAuthenticationFailure), info);
}

// Asks the provider for the token of one attempt. A provider that says the request's session has
// ended (APIError::unauthorized) fails it unsent with nothing to recover; any other failure posts
// the notification.
QCoro::Task<std::optional<QString>> attemptToken(const APIClient::TokenProvider& provider) {
    if (!provider)
        co_return std::nullopt;
    try {
        co_return co_await provider();
    } catch (const kv::Cancelled&) {
        throw;
    } catch (const APIError& e) {
        if (e.kind() != APIError::Kind::unauthorized)
            postAuthenticationFailure();
        throw;
    } catch (...) {
        postAuthenticationFailure();
        throw;
    }
}

// The errors Qt reports for an HTTP answer that arrived in full but carries an error status.
// Every other error means the transfer itself failed, even after a status line came in.
bool isHttpStatusError(QNetworkReply::NetworkError e) {
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
           (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError) ||
           e == QNetworkReply::ProtocolInvalidOperationError ||
           e == QNetworkReply::ProxyAuthenticationRequiredError;
}

// Aborts from a fresh event, so the reply's finished signal (and the coroutine it resumes) never
// runs inside the timer or stop callback that asked for the abort.
void abortLater(const QPointer<QNetworkReply>& reply) {
    if (auto* r = reply.data())
        QMetaObject::invokeMethod(
            r,
            [reply] {
                if (reply && !reply->isFinished()) {
                    markCutShort(reply);
                    reply->abort();
                }
            },
            Qt::QueuedConnection);
}

// One transfer, awaited. Ends early on the stop token (then throws kv::Cancelled), after
// `inactivity` without any data moving either way, or at `deadline` (both a time-out error).
QCoro::Task<Outcome> transfer(QNetworkAccessManager* manager, QNetworkRequest request, QByteArray method,
                              std::optional<QByteArray> body, std::chrono::milliseconds inactivity,
                              std::optional<QDeadlineTimer> deadline, std::stop_token st) {
    kv::throwIfCancelled(st);
    if (deadline && deadline->hasExpired())
        co_return Outcome::timedOut();
    if (!manager) // the application is going away
        throw kv::Cancelled();
    QNetworkReply* raw = body ? manager->sendCustomRequest(request, method, *body)
                              : manager->sendCustomRequest(request, method);
    QPointer<QNetworkReply> reply(raw);
    bool timedOut = false;
    const auto timeOut = [&timedOut, reply] {
        if (!reply || reply->isFinished())
            return;
        timedOut = true;
        abortLater(reply);
    };

    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, raw, timeOut);
    const auto moved = [&idle] { idle.start(); };
    QObject::connect(raw, &QNetworkReply::uploadProgress, &idle, moved);
    QObject::connect(raw, &QNetworkReply::downloadProgress, &idle, moved);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &idle, moved);
    idle.start(inactivity);

    QTimer total;
    total.setSingleShot(true);
    if (deadline) {
        QObject::connect(&total, &QTimer::timeout, raw, timeOut);
        total.start(std::chrono::ceil<std::chrono::milliseconds>(deadline->remainingTimeAsDuration()));
    }
    {
        std::stop_callback onStop(st, [reply] { abortLater(reply); });
        if (!raw->isFinished())
            co_await kv::nextSignal(raw, &QNetworkReply::finished);
    }
    idle.stop();
    total.stop();
    if (!reply) throw kv::Cancelled();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> cleanup(raw, [](QNetworkReply* r) { r->deleteLater(); });
    kv::throwIfCancelled(st);
    // A reply that finished on its own before the abort came through keeps its own outcome.
    if (timedOut && raw->error() == QNetworkReply::OperationCanceledError)
        co_return Outcome::timedOut();

    Outcome out;
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (raw->error() != QNetworkReply::NoError && !isHttpStatusError(raw->error())) {
        out.kind = Outcome::Kind::failed;
        out.error = raw->error();
        out.errorString = raw->errorString();
    } else if (status.isValid()) {
        out.kind = Outcome::Kind::answer;
        out.status = status.toInt();
        out.body = raw->readAll();
        out.redirectTarget = raw->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        // Qt keeps the error of an error status even when the connection then drops mid-body, so
        // a body shorter than its announced length is checked here. (When Qt unpacks a
        // compressed body it drops the header, so the length always counts the bytes read.)
        const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && out.status != 204 && out.status != 304 &&
            out.body.size() < announced.toLongLong()) {
            out = Outcome();
            out.error = QNetworkReply::RemoteHostClosedError;
            out.errorString = QStringLiteral("The network connection was lost.");
        }
    } else {
        out.kind = Outcome::Kind::notHttp;
    }
    co_return out;
}

std::optional<QString> utf8Text(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QCoro::Task<QByteArray> sendImpl(std::shared_ptr<APIClient::Impl> d, QString path, QString method,
                                 std::optional<QByteArray> body, QString contentType, std::stop_token st) {
    const std::optional<QUrl> url = APIClient::makeURL(d->baseURL, path);
    if (!url)
        throw APIError::server(-1, QStringLiteral("invalid path: ") + path);

    QNetworkRequest request(*url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setRawHeader("Accept", "application/json");
    // Redirects are followed below, re-pointed at the backend host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    const APIClient::Timeouts limits = d->timeouts;
    const int maxAttempts = method == QLatin1String("GET") ? 2 : 1;
    for (int attempt = 1;; ++attempt) {
        // The token is asked for before every attempt: it is the same one while it is good, and a
        // new one when it ran out during the attempt before (a time-out takes a minute).
        const std::optional<QString> token = co_await attemptToken(d->tokenProvider);
        kv::throwIfCancelled(st);
        QNetworkRequest current = request;
        if (token && !token->isEmpty()) current.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        current.setRawHeader(kAttemptHeader, QByteArray::number(attempt));
        QByteArray currentMethod = method.toLatin1();
        std::optional<QByteArray> currentBody = body;
        // One total limit for the attempt, however many redirects it follows.
        const QDeadlineTimer deadline(limits.total);
        Outcome out;
        // Every request (method and address) this attempt has sent: a redirect back to one of them
        // is a loop.
        const auto requestKey = [](const QByteArray& method, const QUrl& url) {
            return QString::fromLatin1(method) + u' ' + url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
        };
        QSet<QString> visited{requestKey(currentMethod, current.url())};
        for (int hop = 0;; ++hop) {
            out = co_await transfer(d->manager, current, currentMethod, currentBody, limits.inactivity,
                                    deadline, st);
            if (out.kind != Outcome::Kind::answer || !isRedirect(out.status) ||
                !out.redirectTarget.isValid() || out.redirectTarget.isEmpty() || hop >= kMaxRedirects)
                break;
            // Follow the redirect, re-pointed at the backend host.
            const QUrl next = d->redirects.rewrite(current.url().resolved(out.redirectTarget));
            const bool keepsMethod = out.status == 307 || out.status == 308;
            if (!keepsMethod && currentMethod != "GET" && currentMethod != "HEAD") {
                currentMethod = "GET";
                currentBody.reset();
            }
            const QString key = requestKey(currentMethod, next);
            if (visited.contains(key))
                throw APIError::server(out.status,
                                       QStringLiteral("The server redirected the request in a loop."));
            visited.insert(key);
            current.setUrl(next);
        }

        if (out.kind == Outcome::Kind::failed) {
            if (attempt < maxAttempts && APIClient::isTransient(out.error)) {
                co_await kv::sleepFor(limits.retryPause, st);
                continue;
            }
            throw APIError::transport(out.errorString, out.error);
        }
        if (out.kind == Outcome::Kind::notHttp)
            throw APIError::server(-1);
        if (out.status >= 200 && out.status <= 299)
            co_return out.body;
        if ((out.status == 502 || out.status == 503 || out.status == 504) && attempt < maxAttempts) {
            co_await kv::sleepFor(limits.retryPause, st);
            continue;
        }
        if (out.status == 401) {
            postAuthenticationFailure(token);
            throw APIError::unauthorized(token && !token->isEmpty());
        }
        throw APIError::server(out.status, utf8Text(out.body));
    }
}

QCoro::Task<> uploadImpl(QUrl url, QByteArray data, QString contentType, std::chrono::milliseconds inactivity,
                         std::stop_token st) {
    // The shared default session: default redirect handling, no token, and no total limit.
    const BorrowedManager manager = borrowedManager();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    const Outcome out = co_await transfer(manager.get(), request, "PUT", data, inactivity, std::nullopt, st);
    if (out.kind == Outcome::Kind::failed)
        throw APIError::transport(out.errorString, out.error);
    if (out.kind == Outcome::Kind::notHttp)
        throw APIError::server(-1);
    if (out.status < 200 || out.status > 299)
        throw APIError::server(out.status, QStringLiteral("S3 PUT failed"));
}

// The streamed PUT: one transfer whose body QNetworkAccessManager reads from `data` as it sends.
QCoro::Task<> uploadStreamImpl(QUrl url, QPointer<QIODevice> data, qint64 size, QString contentType,
                               std::chrono::milliseconds inactivity, std::stop_token st) {
    kv::throwIfCancelled(st);
    if (!data || !data->isReadable() || size < 0)
        throw APIError::transport(QStringLiteral("The file to upload is not readable."));
    const BorrowedManager manager = borrowedManager();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setHeader(QNetworkRequest::ContentLengthHeader, size);
    request.setTransferTimeout(int(inactivity.count())); // Qt restarts it whenever data moves
    QNetworkReply* raw = manager->sendCustomRequest(request, "PUT", data.data());
    QPointer<QNetworkReply> reply(raw);
    {
        std::stop_callback onStop(st, [reply] {
            if (auto* r = reply.data())
                QMetaObject::invokeMethod(
                    r,
                    [reply] {
                        if (reply && !reply->isFinished()) {
                            markCutShort(reply);
                            reply->abort();
                        }
                    },
                    Qt::QueuedConnection);
        });
        if (!raw->isFinished()) co_await kv::nextSignal(raw, &QNetworkReply::finished);
    }
    if (!reply) throw kv::Cancelled();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> cleanup(raw, [](QNetworkReply* r) { r->deleteLater(); });
    kv::throwIfCancelled(st);
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A transfer that breaks off after the status line is a transport failure like one that never
    // got an answer: the storage's "200" says nothing when the rest of its answer is lost.
    const bool broken = raw->error() != QNetworkReply::NoError && !isHttpStatusError(raw->error());
    if (!status.isValid() || broken) {
        if (raw->error() == QNetworkReply::OperationCanceledError) // our transfer time-out, not the caller
            throw APIError::transport(QStringLiteral("The request timed out."), QNetworkReply::TimeoutError);
        throw APIError::transport(raw->errorString(), raw->error());
    }
    if (status.toInt() < 200 || status.toInt() > 299)
        throw APIError::server(status.toInt(), QStringLiteral("S3 PUT failed"));
    // An answer shorter than its announced length was cut off too.
    const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && status.toInt() != 204 && raw->readAll().size() < announced.toLongLong())
        throw APIError::transport(QStringLiteral("The network connection was lost."),
                                  QNetworkReply::RemoteHostClosedError);
}

} // namespace

APIClient::APIClient(QUrl baseURL, TokenProvider tokenProvider)
    : APIClient(std::move(baseURL), std::move(tokenProvider), Timeouts{}) {}

APIClient::APIClient(QUrl baseURL, TokenProvider tokenProvider, Timeouts timeouts)
    : d(std::make_shared<Impl>(std::move(baseURL), std::move(tokenProvider), timeouts)) {}

QUrl APIClient::baseURL() const { return d->baseURL; }

APIClient::Timeouts APIClient::timeouts() const {
    return d->timeouts;
}

QCoro::Task<QByteArray> APIClient::send(QString path, QString method, std::optional<QByteArray> body,
                                        QString contentType, std::stop_token st) const {
    return sendImpl(d, std::move(path), std::move(method), std::move(body), std::move(contentType), st);
}

QCoro::Task<> APIClient::onWorker(std::function<void()> job, std::stop_token st) {
    QFuture<std::exception_ptr> running =
        QtConcurrent::run(kv::workerPool(), [job = std::move(job)]() -> std::exception_ptr {
            try {
                job();
            } catch (...) {
                return std::current_exception();
            }
            return nullptr;
        });
    const std::exception_ptr failure = co_await running;
    kv::throwIfCancelled(st);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> APIClient::uploadPresigned(QUrl url, QByteArray data, QString contentType,
                                         std::stop_token st) const {
    return uploadImpl(std::move(url), std::move(data), std::move(contentType), d->timeouts.inactivity, st);
}

QCoro::Task<> APIClient::uploadPresigned(QUrl url, QIODevice* data, qint64 size, QString contentType,
                                         std::stop_token st) const {
    return uploadStreamImpl(std::move(url), QPointer<QIODevice>(data), size, std::move(contentType),
                            d->timeouts.inactivity, st);
}

std::optional<QUrl> APIClient::makeURL(const QUrl& baseURL, const QString& path) {
    if (!baseURL.isValid())
        return std::nullopt;
    QUrl url = baseURL;
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    const QString pathPart = q < 0 ? path : path.left(q);
    url.setPath(url.path(QUrl::FullyEncoded) + pathPart, QUrl::TolerantMode);
    if (q < 0) {
        url.setQuery(QString());
    } else {
        QString query = path.mid(q + 1);
        if (query.isNull()) query = QStringLiteral(""); // "…?" keeps an empty query
        url.setQuery(query, QUrl::TolerantMode);
    }
    if (!url.isValid()) return std::nullopt;
    return url;
}

QByteArray APIClient::multipartBody(const QString& boundary, const QList<MultipartField>& fields,
                                    const MultipartFile& file) {
    // Names travel inside quoted header parameters: escape quotes and line breaks so that a
    // name cannot end the parameter, add a header or start a part.
    const auto quoted = [](const QString& s) {
        QByteArray b = s.toUtf8();
        b.replace("\"", "%22").replace("\r", "%0D").replace("\n", "%0A");
        return b;
    };
    const QByteArray crlf = "\r\n";
    const QByteArray dashBoundary = "--" + boundary.toUtf8();
    QByteArray out;
    for (const MultipartField& f : fields) {
        out += dashBoundary + crlf;
        out += "Content-Disposition: form-data; name=\"" + quoted(f.name) + "\"" + crlf + crlf;
        out += f.value.toUtf8() + crlf;
    }
    out += dashBoundary + crlf;
    out += "Content-Disposition: form-data; name=\"" + quoted(file.name) + "\"; filename=\"" + quoted(file.filename) +
           "\"" + crlf;
    QByteArray mime = file.mimeType.toUtf8();
    mime.replace("\r", "").replace("\n", "");
    out += "Content-Type: " + mime + crlf + crlf;
    out += file.data + crlf;
    out += dashBoundary + "--" + crlf;
    return out;
}

QString APIClient::newBoundary() {
    return QStringLiteral("----KVBoundary-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QByteArray APIClient::formBody(const FormPairs& pairs) {
    const auto escape = [](const QString& s) {
        QByteArray out;
        for (const char32_t c : s.toUcs4()) {
            const QString ch = QString::fromUcs4(&c, 1);
            const auto cat = QChar::category(c);
            const bool letterMarkNumber = (cat >= QChar::Mark_NonSpacing && cat <= QChar::Number_Other) ||
                                          (cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other);
            if (letterMarkNumber || c == U'-' || c == U'.' || c == U'_' || c == U'~') {
                out += ch.toUtf8();
            } else {
                for (const char byte : ch.toUtf8()) out += '%' + QByteArray::number(uchar(byte), 16).toUpper().rightJustified(2, '0');
            }
        }
        return out;
    };
    QList<QByteArray> parts;
    for (const auto& [key, value] : pairs) parts << escape(key) + '=' + escape(value);
    return parts.join('&');
}

bool APIClient::isTransient(int networkError) {
    switch (networkError) {
    case QNetworkReply::TimeoutError:           // timed out
    case QNetworkReply::RemoteHostClosedError:  // connection lost
    case QNetworkReply::ConnectionRefusedError: // cannot connect to host
    case QNetworkReply::HostNotFoundError:      // cannot find host / DNS failure
        return true;
    default:
        return false;
    }
}

} // namespace NetworkKit
