#pragma once
// Tells the user when a newer build of the app has been published.
//
// A small JSON manifest on the maker's web site is fetched at most once a day (over https), the
// last accepted copy is kept in the settings, and its build number is compared with the installed
// one. "Later" is remembered per build: only a still newer build brings the banner back. Nothing
// is downloaded or installed by the app; "Download" opens the manifest's page in the browser.
#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stop_token>

// The update manifest. Keys are exactly the field names (no key conversion); unknown keys are
// ignored; an optional key that is missing or null is absent.
struct MacAppcast {
    qint64 latestBuild = 0;
    std::optional<QString> shortVersion;
    QUrl downloadURL;
    std::optional<QString> releaseNotes;
    std::optional<qint64> minSupportedBuild;
    std::optional<bool> critical;

    bool operator==(const MacAppcast&) const = default;

    // Decodes a manifest, or nothing with the reason in `error`. A missing or wrongly typed
    // required field fails the whole manifest, and so does a download link that is not an
    // absolute https address (http only to this machine).
    static std::optional<MacAppcast> decode(const QByteArray& json, QString* error = nullptr);
};

class MacUpdateChecker : public QObject {
    Q_OBJECT
public:
    static constexpr auto kLastFetchKey = "mac.update.lastFetch";
    static constexpr auto kCachedManifestKey = "mac.update.cachedManifest";
    static constexpr auto kDismissedBuildKey = "mac.update.dismissedBuild";

    // Touches neither the network nor the settings.
    explicit MacUpdateChecker(QObject* parent = nullptr);
    ~MacUpdateChecker() override;

    // The manifest on the maker's web site, "<site>/download/mac-appcast.json".
    static QUrl defaultManifestURL();
    // Whether the app may fetch from or open `url`: absolute https with a host, or http to a
    // loopback address (the local dev backend).
    static bool isAllowedURL(const QUrl& url);

    const std::optional<MacAppcast>& availableUpdate() const { return m_availableUpdate; }

    QUrl manifestURL() const { return m_manifestURL; }
    void setManifestURL(const QUrl& url) { m_manifestURL = url; }
    double minFetchInterval() const { return m_minFetchInterval; } // seconds
    // The store for the cached manifest, the fetch date and the dismissed build; not owned.
    // Defaults to the application's QSettings.
    QSettings* defaults() const;
    void setDefaults(QSettings* settings);

    // Re-evaluates the cached manifest, then fetches when the last accepted fetch is at least a
    // day old. Never throws.
    QCoro::Task<> check(std::stop_token st = {});
    // Fetches the manifest; an accepted one is stored with the current date and evaluated.
    QCoro::Task<> fetch(std::stop_token st = {});
    // Offers `manifest` when it is newer than the installed build and than the dismissed one.
    void evaluate(const MacAppcast& manifest);
    // "Later": remembers the offered build and hides the offer.
    void dismiss();

Q_SIGNALS:
    // Emitted only when the offered update actually changes.
    void availableUpdateChanged();

private:
    void setAvailableUpdate(std::optional<MacAppcast> update);

    std::optional<MacAppcast> m_availableUpdate;
    QUrl m_manifestURL;
    double m_minFetchInterval = 86400;
    QPointer<QSettings> m_defaults;
    mutable std::unique_ptr<QSettings> m_ownDefaults;
};

// The installed build number; the largest 64-bit integer when it is missing or not a plain
// decimal integer, so that no manifest can ever look newer.
qint64 currentBuildNumber();
