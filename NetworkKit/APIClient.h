#pragma once
// The one HTTP client for the backend: JSON over HTTPS relative to one base URL, a bearer token
// from the token provider on every request, one retry for GET on 502/503/504 and transient
// transfer errors, and a fixed mapping of answers to APIError. A 401 (or a failing token
// provider) posts "NetworkKit.apiClientAuthenticationFailure" on the GUI thread.
//
// A transfer that fails part-way (the connection drops after the status line, a body is cut
// short) is a transport error whatever status came first, never an answer. A transfer that goes
// quiet for longer than the inactivity limit, or outlasts the total limit, fails as a time-out.
//
// Each call site builds its own client; copies share one network manager. Every operation takes
// an optional stop token: a stopped request is aborted and the task ends with kv::Cancelled.
//
// A large answer (kWorkerDecodeBytes and more) is parsed and decoded on a worker thread, so a list
// of any length never holds up the calling thread; the caller resumes with the value (or the same
// decoding error) once the worker is done, or with kv::Cancelled when it was stopped meanwhile.
#include "NetworkKit/APIError.h"
#include "NetworkKit/RedirectRewriter.h"
#include "NetworkKit/WireCodec.h"
#include "Platform/Async.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

class QIODevice;
class QNetworkAccessManager;

namespace NetworkKit {

// The name of the in-process notification posted on a 401 or a failing token provider.
inline constexpr auto kAPIClientAuthenticationFailure = "NetworkKit.apiClientAuthenticationFailure";
// Its user information after a 401 of a request that carried a token: that token, so the sign-in
// client can drop it if it still holds it.
inline constexpr auto kRefusedTokenKey = "refusedToken";

class APIClient {
public:
    // Supplies the bearer token, asked before every attempt of a request: a non-empty text is sent
    // as "Bearer <text>"; nothing or an empty text sends no Authorization header; a thrown error
    // stops the request and reaches the caller. APIError::unauthorized thrown by the provider means
    // the request's session has ended: it fails unsent, and no notification is posted.
    using TokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;
    using FormPairs = QList<std::pair<QString, QString>>;

    struct MultipartField {
        QString name;
        QString value;
    };
    struct MultipartFile {
        QString name;
        QString filename;
        QString mimeType;
        QByteArray data;
    };

    // The limits of every request. Tests shorten them; the app keeps the defaults.
    struct Timeouts {
        // Longest wait for further data of a transfer (uploads included).
        std::chrono::milliseconds inactivity{60'000};
        // Longest one attempt of a request may take in all, redirects included. Presigned uploads
        // have no total limit: a large file may take as long as it keeps moving.
        std::chrono::milliseconds total{300'000};
        // The pause before a GET's second attempt.
        std::chrono::milliseconds retryPause{1'500};
    };

    APIClient(QUrl baseURL, TokenProvider tokenProvider);
    APIClient(QUrl baseURL, TokenProvider tokenProvider, Timeouts timeouts);
    QUrl baseURL() const;
    Timeouts timeouts() const;

    template <typename R>
    QCoro::Task<R> get(QString path, std::stop_token st = {}) const {
        return decoded<R>(send(std::move(path), QStringLiteral("GET"), std::nullopt, jsonType(), st), st);
    }
    template <typename R, typename B>
    QCoro::Task<R> post(QString path, B body, std::stop_token st = {}) const {
        return withJsonBody<R, B>(*this, std::move(path), QStringLiteral("POST"), std::move(body), st);
    }
    template <typename R, typename B>
    QCoro::Task<R> put(QString path, B body, std::stop_token st = {}) const {
        return withJsonBody<R, B>(*this, std::move(path), QStringLiteral("PUT"), std::move(body), st);
    }
    template <typename R, typename B>
    QCoro::Task<R> patch(QString path, B body, std::stop_token st = {}) const {
        return withJsonBody<R, B>(*this, std::move(path), QStringLiteral("PATCH"), std::move(body), st);
    }
    // DELETE (named `del` because `delete` is a C++ keyword).
    template <typename R>
    QCoro::Task<R> del(QString path, std::stop_token st = {}) const {
        return decoded<R>(send(std::move(path), QStringLiteral("DELETE"), std::nullopt, jsonType(), st), st);
    }
    template <typename R>
    QCoro::Task<R> postMultipart(QString path, QList<MultipartField> fields, MultipartFile file,
                                 std::stop_token st = {}) const {
        const QString boundary = newBoundary();
        return decoded<R>(send(std::move(path), QStringLiteral("POST"), multipartBody(boundary, fields, file),
                               multipartContentType(boundary), st),
                          st);
    }
    template <typename R>
    QCoro::Task<R> postForm(QString path, FormPairs pairs, std::stop_token st = {}) const {
        return decoded<R>(send(std::move(path), QStringLiteral("POST"), formBody(pairs),
                               QStringLiteral("application/x-www-form-urlencoded"), st),
                          st);
    }

    // PUT of raw bytes to an absolute presigned storage URL: no token, no retry, no notification;
    // a non-2xx answer fails with server(status, "S3 PUT failed").
    QCoro::Task<> uploadPresigned(QUrl url, QByteArray data, QString contentType, std::stop_token st = {}) const;
    // The same PUT with the body read from `data` as it is sent, so a large file never sits in
    // memory whole. `data` must be open for reading, positioned at the start, hold at least `size`
    // bytes and stay alive until the task ends. Sent with "Content-Length: size" (signed storage
    // refuses chunked bodies); the bytes on the wire are the same as with the overload above.
    QCoro::Task<> uploadPresigned(QUrl url, QIODevice* data, qint64 size, QString contentType,
                                  std::stop_token st = {}) const;

    // The request core: answers the 2xx body bytes or throws (APIError, the token provider's own
    // error, or kv::Cancelled).
    QCoro::Task<QByteArray> send(QString path, QString method, std::optional<QByteArray> body,
                                 QString contentType, std::stop_token st = {}) const;

    // The absolute URL for `path` (which may carry an already-encoded query after its first "?").
    std::optional<QUrl> makeURL(const QString& path) const { return makeURL(baseURL(), path); }
    static std::optional<QUrl> makeURL(const QUrl& baseURL, const QString& path);

    static QByteArray multipartBody(const QString& boundary, const QList<MultipartField>& fields,
                                    const MultipartFile& file);
    static QString newBoundary();
    static QString multipartContentType(const QString& boundary) {
        return QStringLiteral("multipart/form-data; boundary=") + boundary;
    }
    static QByteArray formBody(const FormPairs& pairs);
    static bool isTransient(int networkError);
    static QString jsonType() { return QStringLiteral("application/json"); }

    // Decodes a 2xx body; a body that does not decode becomes APIError::decoding.
    template <typename R>
    static R decodeAnswer(const QByteArray& body) {
        try {
            return decodeJson<R>(body);
        } catch (const DecodingError& e) {
            throw APIError::decoding(e.description());
        }
    }

    // Answers of at least this many bytes are decoded on a worker thread.
    static constexpr qsizetype kWorkerDecodeBytes = 128 * 1024;

    // Decodes a 2xx body as decodeAnswer does, on a worker thread when the body is large.
    template <typename R>
    static QCoro::Task<R> decodeBody(QByteArray body, std::stop_token st = {}) {
        if (body.size() < kWorkerDecodeBytes)
            co_return decodeAnswer<R>(body);
        // The worker owns its copy of the bytes and writes only the shared result; the caller
        // reads it after the worker has finished.
        auto result = std::make_shared<std::optional<R>>();
        std::function<void()> job = [body = std::move(body), result] { result->emplace(decodeAnswer<R>(body)); };
        co_await onWorker(std::move(job), st);
        co_return std::move(**result);
    }

    struct Impl;

private:
    // Runs `job` on a worker thread and resumes on the calling thread when it has ended: with the
    // job's own exception, or kv::Cancelled when `st` was stopped meanwhile.
    static QCoro::Task<> onWorker(std::function<void()> job, std::stop_token st);

    template <typename R>
    static QCoro::Task<R> decoded(QCoro::Task<QByteArray> answer, std::stop_token st) {
        QByteArray body = co_await std::move(answer);
        co_return co_await decodeBody<R>(std::move(body), st);
    }
    template <typename R, typename B>
    static QCoro::Task<R> withJsonBody(APIClient client, QString path, QString method, B body,
                                       std::stop_token st) {
        // An unencodable body fails here, with the encoder's own error, before anything is sent.
        QByteArray bytes = encodeJson(body);
        QByteArray answer = co_await client.send(std::move(path), std::move(method), std::move(bytes), jsonType(), st);
        co_return co_await decodeBody<R>(std::move(answer), st);
    }

    std::shared_ptr<Impl> d;
};

// The record of requests that carry nothing: encodes as "{}".
struct EmptyBody {
    QJsonValue toJson() const { return QJsonObject(); }
};

} // namespace NetworkKit
