#include "NetworkKit/APIClient.h"

#include "Platform/NotificationCenter.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUuid>

using namespace std::chrono_literals;

namespace NetworkKit {

struct APIClient::Impl {
    QUrl baseURL;
    TokenProvider tokenProvider;
    RedirectRewriter redirects;
    QNetworkAccessManager* manager;

    Impl(QUrl base, TokenProvider provider)
        : baseURL(base), tokenProvider(std::move(provider)), redirects(base), manager(new QNetworkAccessManager) {
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    ~Impl() {
        // Never delete the manager from inside a coroutine that is resuming from one of its replies.
        manager->deleteLater();
    }
};

namespace {

constexpr auto kRequestTimeout = 60s;  // longest wait for further data
constexpr auto kResourceTimeout = 300s; // longest time one transfer may take in all
constexpr auto kRetryPause = 1500ms;
constexpr int kMaxRedirects = 20;

struct Outcome {
    bool httpAnswer = false;
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    QUrl redirectTarget;
};

void postAuthenticationFailure() {
    kv::NotificationCenter::instance().post(QString::fromLatin1(kAPIClientAuthenticationFailure));
}

// One transfer, awaited. Aborts on the stop token (then throws kv::Cancelled) and after the
// total resource time-out (then reports a time-out error).
QCoro::Task<Outcome> transfer(QNetworkAccessManager* manager, QNetworkRequest request, QByteArray method,
                              std::optional<QByteArray> body, std::stop_token st) {
    kv::throwIfCancelled(st);
    request.setTransferTimeout(int(std::chrono::milliseconds(kRequestTimeout).count()));
    QNetworkReply* raw = body ? manager->sendCustomRequest(request, method, *body)
                              : manager->sendCustomRequest(request, method);
    QPointer<QNetworkReply> reply(raw);
    bool timedOut = false;
    QTimer total;
    total.setSingleShot(true);
    QObject::connect(&total, &QTimer::timeout, raw, [&timedOut, reply] {
        if (!reply || reply->isFinished()) return;
        timedOut = true;
        reply->abort();
    });
    total.start(kResourceTimeout);
    {
        // The abort runs on the reply's thread and only if the reply still exists.
        std::stop_callback onStop(st, [reply] {
            if (auto* r = reply.data())
                QMetaObject::invokeMethod(
                    r, [reply] { if (reply && !reply->isFinished()) reply->abort(); }, Qt::QueuedConnection);
        });
        if (!raw->isFinished()) co_await kv::nextSignal(raw, &QNetworkReply::finished);
    }
    total.stop();
    if (!reply) throw kv::Cancelled();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> cleanup(raw, [](QNetworkReply* r) { r->deleteLater(); });
    kv::throwIfCancelled(st);

    Outcome out;
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        out.httpAnswer = true;
        out.status = status.toInt();
        out.body = raw->readAll();
        out.redirectTarget = raw->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    } else {
        out.error = timedOut ? QNetworkReply::TimeoutError : raw->error();
        out.errorString = timedOut ? QStringLiteral("The request timed out.") : raw->errorString();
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
    const APIClient client(d->baseURL, {}); // only for makeURL
    const std::optional<QUrl> url = client.makeURL(path);
    if (!url) throw APIError::server(-1, QStringLiteral("invalid path: ") + path);

    QNetworkRequest request(*url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setRawHeader("Accept", "application/json");

    std::optional<QString> token;
    if (d->tokenProvider) {
        try {
            token = co_await d->tokenProvider();
        } catch (const kv::Cancelled&) {
            throw;
        } catch (...) {
            postAuthenticationFailure();
            throw;
        }
    }
    kv::throwIfCancelled(st);
    if (token && !token->isEmpty()) request.setRawHeader("Authorization", "Bearer " + token->toUtf8());

    const int maxAttempts = method == QLatin1String("GET") ? 2 : 1;
    for (int attempt = 1;; ++attempt) {
        QNetworkRequest current = request;
        QByteArray currentMethod = method.toLatin1();
        std::optional<QByteArray> currentBody = body;
        Outcome out;
        for (int hop = 0;; ++hop) {
            out = co_await transfer(d->manager, current, currentMethod, currentBody, st);
            if (!out.httpAnswer || !isRedirect(out.status) || !out.redirectTarget.isValid() ||
                out.redirectTarget.isEmpty() || hop >= kMaxRedirects)
                break;
            // Follow the redirect, re-pointed at the backend host.
            current.setUrl(d->redirects.rewrite(current.url().resolved(out.redirectTarget)));
            const bool keepsMethod = out.status == 307 || out.status == 308;
            if (!keepsMethod && currentMethod != "GET" && currentMethod != "HEAD") {
                currentMethod = "GET";
                currentBody.reset();
            }
        }

        if (!out.httpAnswer) {
            if (attempt < maxAttempts && APIClient::isTransient(out.error)) {
                co_await kv::sleepFor(kRetryPause, st);
                continue;
            }
            throw APIError::transport(out.errorString, out.error);
        }
        if (out.status >= 200 && out.status <= 299) co_return out.body;
        if ((out.status == 502 || out.status == 503 || out.status == 504) && attempt < maxAttempts) {
            co_await kv::sleepFor(kRetryPause, st);
            continue;
        }
        if (out.status == 401) {
            postAuthenticationFailure();
            throw APIError::unauthorized();
        }
        throw APIError::server(out.status, utf8Text(out.body));
    }
}

QCoro::Task<> uploadImpl(QUrl url, QByteArray data, QString contentType, std::stop_token st) {
    // The shared default session: default redirect handling, no token.
    auto manager = std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)>(
        new QNetworkAccessManager, [](QNetworkAccessManager* m) { m->deleteLater(); });
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    const Outcome out = co_await transfer(manager.get(), request, "PUT", data, st);
    if (!out.httpAnswer) throw APIError::transport(out.errorString, out.error);
    if (out.status < 200 || out.status > 299) throw APIError::server(out.status, QStringLiteral("S3 PUT failed"));
}

// The streamed PUT: one transfer whose body QNetworkAccessManager reads from `data` as it sends.
QCoro::Task<> uploadStreamImpl(QUrl url, QPointer<QIODevice> data, qint64 size, QString contentType,
                               std::stop_token st) {
    kv::throwIfCancelled(st);
    if (!data || !data->isReadable() || size < 0)
        throw APIError::transport(QStringLiteral("The file to upload is not readable."));
    auto manager = std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)>(
        new QNetworkAccessManager, [](QNetworkAccessManager* m) { m->deleteLater(); });
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setHeader(QNetworkRequest::ContentLengthHeader, size);
    request.setTransferTimeout(int(std::chrono::milliseconds(kRequestTimeout).count()));
    QNetworkReply* raw = manager->sendCustomRequest(request, "PUT", data.data());
    QPointer<QNetworkReply> reply(raw);
    {
        std::stop_callback onStop(st, [reply] {
            if (auto* r = reply.data())
                QMetaObject::invokeMethod(
                    r, [reply] { if (reply && !reply->isFinished()) reply->abort(); }, Qt::QueuedConnection);
        });
        if (!raw->isFinished()) co_await kv::nextSignal(raw, &QNetworkReply::finished);
    }
    if (!reply) throw kv::Cancelled();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> cleanup(raw, [](QNetworkReply* r) { r->deleteLater(); });
    kv::throwIfCancelled(st);
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) throw APIError::transport(raw->errorString(), raw->error());
    if (status.toInt() < 200 || status.toInt() > 299)
        throw APIError::server(status.toInt(), QStringLiteral("S3 PUT failed"));
}

} // namespace

APIClient::APIClient(QUrl baseURL, TokenProvider tokenProvider)
    : d(std::make_shared<Impl>(std::move(baseURL), std::move(tokenProvider))) {}

QUrl APIClient::baseURL() const { return d->baseURL; }

QCoro::Task<QByteArray> APIClient::send(QString path, QString method, std::optional<QByteArray> body,
                                        QString contentType, std::stop_token st) const {
    return sendImpl(d, std::move(path), std::move(method), std::move(body), std::move(contentType), st);
}

QCoro::Task<> APIClient::uploadPresigned(QUrl url, QByteArray data, QString contentType,
                                         std::stop_token st) const {
    return uploadImpl(std::move(url), std::move(data), std::move(contentType), st);
}

QCoro::Task<> APIClient::uploadPresigned(QUrl url, QIODevice* data, qint64 size, QString contentType,
                                         std::stop_token st) const {
    return uploadStreamImpl(std::move(url), QPointer<QIODevice>(data), size, std::move(contentType), st);
}

std::optional<QUrl> APIClient::makeURL(const QString& path) const {
    if (!d->baseURL.isValid()) return std::nullopt;
    QUrl url = d->baseURL;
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
