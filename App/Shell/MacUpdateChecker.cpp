/*
 * Fetches, decodes and evaluates the update manifest. decode turns JSON into a MacAppcast with
 * strict type checks, and any failure throws a ManifestError that comes back as an error reason.
 * check() first re-evaluates the manifest cached in the settings, then calls fetch() only when the
 * last accepted fetch is older than the interval. fetch() stores an accepted body and the current
 * date, then evaluates it. evaluate compares the manifest with the installed and dismissed builds,
 * and setAvailableUpdate signals only on a real change.
 */
#include "App/Shell/MacUpdateChecker.h"

#include "App/Core/Log.h"
#include "Platform/AppInfo.h"
#include "Platform/Async.h"
#include "Platform/Clock.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QThreadStorage>

#include <cmath>
#include <limits>

#include "App/Core/MakerWebsite.h"

namespace {

// Appended to the maker site address by defaultManifestURL.
constexpr auto kManifestPath = "/download/mac-appcast.json";
// Passed to setTransferTimeout: the request is aborted when no bytes arrive within 10 seconds.
constexpr int kFetchTimeoutMs = 10'000;

// Thrown by the helpers below and caught only in decode, where the reason becomes the error text.
struct ManifestError {
    QString reason;
};

// A value must be a finite JSON number with no fraction that fits in qint64. Example: 42 passes,
// 42.5 fails, and the text "42" fails because isDouble is false.
qint64 requiredInteger(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        throw ManifestError{QStringLiteral("the key \"%1\" is missing").arg(key)};
    const double d = v.toDouble();
    if (!v.isDouble() || !std::isfinite(d) || std::trunc(d) != d || d < -9.2e18 || d > 9.2e18)
        throw ManifestError{QStringLiteral("the value of \"%1\" is not an integer").arg(key)};
    return v.toInteger();
}

std::optional<qint64> optionalInteger(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    // A present value goes through the required checks, so a wrongly typed one throws instead of
    // counting as absent.
    return requiredInteger(o, key);
}

std::optional<QString> optionalString(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw ManifestError{QStringLiteral("the value of \"%1\" is not a text").arg(key)};
    return v.toString();
}

std::optional<bool> optionalBool(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isBool())
        throw ManifestError{QStringLiteral("the value of \"%1\" is not a boolean").arg(key)};
    return v.toBool();
}

// One network manager for the checker's plain web requests (no backend client, no token).
QNetworkAccessManager* sharedNetworkManager() {
    // One manager per thread, parented to the application. The QPointer turns null if that manager
    // is deleted, and a new one is then made.
    static QThreadStorage<QPointer<QNetworkAccessManager>> managers;
    QPointer<QNetworkAccessManager>& nam = managers.localData();
    if (!nam)
        nam = new QNetworkAccessManager(QCoreApplication::instance());
    return nam;
}

} // namespace

std::optional<MacAppcast> MacAppcast::decode(const QByteArray& json, QString* error) {
    try {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw ManifestError{
                QStringLiteral("the manifest is not valid JSON (%1)").arg(parseError.errorString())};
        if (!doc.isObject())
            throw ManifestError{QStringLiteral("the manifest is not a JSON object")};
        const QJsonObject o = doc.object();

        MacAppcast m;
        m.latestBuild = requiredInteger(o, QStringLiteral("latestBuild"));
        m.shortVersion = optionalString(o, QStringLiteral("shortVersion"));
        // Read as an optional string so a missing link gets its own message and a non-text value
        // the typed one.
        const std::optional<QString> link = optionalString(o, QStringLiteral("downloadURL"));
        if (!link)
            throw ManifestError{QStringLiteral("the key \"downloadURL\" is missing")};
        // Strict mode makes ill-formed text invalid; an empty string is rejected too.
        m.downloadURL = QUrl(*link, QUrl::StrictMode);
        if (link->isEmpty() || !m.downloadURL.isValid())
            throw ManifestError{QStringLiteral("the value of \"downloadURL\" is not a valid URL")};
        // This also requires an absolute address with a host.
        if (!MacUpdateChecker::isAllowedURL(m.downloadURL))
            throw ManifestError{QStringLiteral("the download link is not an https address")};
        m.releaseNotes = optionalString(o, QStringLiteral("releaseNotes"));
        m.minSupportedBuild = optionalInteger(o, QStringLiteral("minSupportedBuild"));
        m.critical = optionalBool(o, QStringLiteral("critical"));
        return m;
    } catch (const ManifestError& e) {
        if (error)
            *error = e.reason;
        return std::nullopt;
    }
}

MacUpdateChecker::MacUpdateChecker(QObject* parent) : QObject(parent), m_manifestURL(defaultManifestURL()) {}

MacUpdateChecker::~MacUpdateChecker() = default;

QUrl MacUpdateChecker::defaultManifestURL() {
    return makerPage(QString::fromLatin1(kManifestPath));
}

bool MacUpdateChecker::isAllowedURL(const QUrl& url) {
    // Relative and hostless addresses fail before the scheme is looked at.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    // Lowercased so "HTTPS" passes as well.
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    if (url.host().compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

QSettings* MacUpdateChecker::defaults() const {
    // An explicitly set store wins; if it has been deleted the QPointer is null and the lazily
    // made own QSettings is used instead.
    if (m_defaults)
        return m_defaults;
    if (!m_ownDefaults)
        m_ownDefaults = std::make_unique<QSettings>();
    return m_ownDefaults.get();
}

void MacUpdateChecker::setDefaults(QSettings* settings) {
    m_defaults = settings;
}

void MacUpdateChecker::setAvailableUpdate(std::optional<MacAppcast> update) {
    // Uses the defaulted field-wise equality, so an identical manifest emits nothing.
    if (update == m_availableUpdate)
        return;
    m_availableUpdate = std::move(update);
    Q_EMIT availableUpdateChanged();
}

QCoro::Task<> MacUpdateChecker::check(std::stop_token st) {
    QSettings* store = defaults();

    // The cached copy is evaluated first so an offer appears without waiting for the network; an
    // undecodable cache is skipped silently.
    const QVariant cached = store->value(QLatin1String(kCachedManifestKey));
    if (cached.isValid()) {
        if (const auto manifest = MacAppcast::decode(cached.toByteArray()))
            evaluate(*manifest);
    }

    const QVariant stored = store->value(QLatin1String(kLastFetchKey));
    QDateTime lastFetch;
    // Only a stored QDateTime counts; anything else leaves lastFetch invalid and a fetch follows.
    if (stored.typeId() == QMetaType::QDateTime)
        lastFetch = stored.toDateTime();
    // A missing or unreadable date counts as the distant past; one in the future means "not yet".
    if (lastFetch.isValid()) {
        // In seconds. Example: fetched 3 hours ago gives 10800 < 86400, so no fetch; a future date
        // gives a negative value and also no fetch.
        const double elapsed = lastFetch.msecsTo(kv::Clock::now()) / 1000.0;
        if (elapsed < m_minFetchInterval)
            co_return;
    }
    if (st.stop_requested())
        co_return;
    co_await fetch(st);
}

QCoro::Task<> MacUpdateChecker::fetch(std::stop_token st) {
    // After the await, `this` may have been destroyed; self tells.
    QPointer<MacUpdateChecker> self(this);
    const QUrl url = m_manifestURL;
    // The address can be changed through setManifestURL, so it is checked before any request.
    if (!isAllowedURL(url)) {
        qCDebug(Logger::updates).noquote()
            << "update check failed:"
            << QStringLiteral("the manifest address %1 is not https").arg(url.toString());
        co_return;
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(kFetchTimeoutMs);
    // Both the local HTTP cache and intermediaries are bypassed, so a stale manifest is not
    // served.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    QNetworkReply* reply = sharedNetworkManager()->get(request);
    // The finished signal has already been sent for a finished reply, so waiting is only done
    // otherwise.
    if (!reply->isFinished())
        co_await kv::nextSignal(reply, &QNetworkReply::finished);
    // Scheduled before the early returns so the reply is freed on every path; it stays readable
    // until the event loop deletes it.
    reply->deleteLater();
    if (!self || st.stop_requested())
        co_return;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP response came back at all, such as a network failure or a timeout.
    if (!status.isValid()) {
        if (reply->error() != QNetworkReply::NoError)
            qCDebug(Logger::updates).noquote() << "update check failed:" << reply->errorString();
        co_return;
    }
    // Any other status is dropped without touching the cache or the date, so the next check tries
    // again.
    if (status.toInt() != 200)
        co_return;

    const QByteArray body = reply->readAll();
    QString reason;
    const std::optional<MacAppcast> manifest = MacAppcast::decode(body, &reason);
    if (!manifest) {
        qCDebug(Logger::updates).noquote() << "update check failed:" << reason;
        co_return;
    }
    // The date is stored only with an accepted body, so a failed fetch is retried on the next
    // check.
    QSettings* store = defaults();
    store->setValue(QLatin1String(kCachedManifestKey), body);
    store->setValue(QLatin1String(kLastFetchKey), kv::Clock::now());
    evaluate(*manifest);
}

void MacUpdateChecker::evaluate(const MacAppcast& manifest) {
    bool ok = false;
    // A missing or non-numeric dismissed build counts as 0.
    qint64 dismissed = defaults()->value(QLatin1String(kDismissedBuildKey)).toLongLong(&ok);
    if (!ok)
        dismissed = 0;
    // Example: installed 120 and manifest 125 with 125 dismissed clears the offer; a manifest for
    // 126 is offered. A manifest that is not newer also clears an existing offer.
    if (currentBuildNumber() < manifest.latestBuild && dismissed < manifest.latestBuild)
        setAvailableUpdate(manifest);
    else
        setAvailableUpdate(std::nullopt);
}

void MacUpdateChecker::dismiss() {
    // The build is recorded before the offer is cleared, since clearing drops it.
    if (m_availableUpdate)
        defaults()->setValue(QLatin1String(kDismissedBuildKey), m_availableUpdate->latestBuild);
    setAvailableUpdate(std::nullopt);
}

qint64 currentBuildNumber() {
    constexpr qint64 kNeverOlder = std::numeric_limits<qint64>::max();
    const QVariant value = kv::AppInfo::value(QStringLiteral("CFBundleVersion"));
    const QString text = value.typeId() == QMetaType::QString ? value.toString() : QString();
    // Only optional sign and digits pass. Example: "120" gives 120, while "1.4" or " 120" gives
    // the maximum. Overflow makes ok false, so it gives the maximum too.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(text).hasMatch())
        return kNeverOlder;
    bool ok = false;
    const qint64 build = text.toLongLong(&ok, 10);
    return ok ? build : kNeverOlder;
}
