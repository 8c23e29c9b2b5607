// The update checker against the fake backend, with a pinned clock and installed build, and the
// banner it puts over the window content.
#include "App/Shell/MacUpdateBanner.h"
#include "App/Shell/MacUpdateBannerModifier.h"
#include "App/Shell/MacUpdateChecker.h"
#include "DesignKit/ExternalLinks.h"
#include "DesignKit/ReducedMotion.h"
#include "Platform/AppInfo.h"
#include "Platform/Clock.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <limits>

using kvtest::FakeBackend;
using kvtest::Reply;

// Registers the reply type with Qt's meta-type system, which `QTest::addColumn<Reply>` and
// `QFETCH(Reply, ...)` in the rejected-answers table require.
Q_DECLARE_METATYPE(kvtest::Reply)

namespace {
// The manifest path, shared by the fake backend's route, the checker's configured URL and the
// check that the built-in default URL ends in the same path.
const QString kPath = QStringLiteral("/download/mac-appcast.json");
// The logging category whose lines the log captures count; the checker's failures are expected to
// be written under it.
const QString kUpdates = QStringLiteral("com.kestrovanthel.app.Updates");
// The pinned "now" every test starts from; stored fetch times and the day-long fetch interval are
// measured against it.
const QDateTime kNow = QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);

// Builds a valid manifest body with the given build, a short version "2.<build>" and a fixed https
// download link. `extra` is pasted before the closing brace, so it must start with a comma;
// manifest(121) gives `{"latestBuild": 121, "shortVersion": "2.121", "downloadURL": "..."}`.
QByteArray manifest(qint64 build, const QString& extra = QString()) {
    return QString::fromUtf8("{\"latestBuild\": %1, \"shortVersion\": \"2.%1\", \"downloadURL\": "
                             "\"https://www.example.com/dl\"%2}")
        .arg(build)
        .arg(extra)
        .toUtf8();
}
} // namespace

class TestMacUpdateChecker : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    // Holds the INI file behind `settings`, so it must outlive `settings`; cleanup resets them in
    // that order.
    std::unique_ptr<QTemporaryDir> dir;
    // Given to the checker as a raw pointer by `setDefaults`, so it is reset only after the
    // checker.
    std::unique_ptr<QSettings> settings;
    // Built fresh for each test by init() and pointed at the fake backend by configure().
    std::unique_ptr<MacUpdateChecker> checker;
    // Read by the test clock installed in init(); assigning it moves the checker's notion of the
    // current time without any waiting.
    QDateTime now = kNow;

    // Runs one update check to completion through the test task runner, so its fetch, storage and
    // evaluation are finished when this returns.
    void check() {
        kvtest::runTask([&] { return checker->check(); });
    }
    // The number of requests the fake backend has recorded on the manifest path since init().
    int fetches() const { return backend->requestsTo(kPath).size(); }
    // The build the checker currently offers, or nullopt when nothing is offered (none newer,
    // dismissed, or no manifest).
    std::optional<qint64> offeredBuild() const {
        if (!checker->availableUpdate())
            return std::nullopt;
        return checker->availableUpdate()->latestBuild;
    }
    // Points a checker at the test settings and at the fake backend's address with the manifest
    // path. The banner test uses it for the checker that the banner modifier creates.
    void configure(MacUpdateChecker* c) {
        c->setDefaults(settings.get());
        QUrl url = backend->baseUrl();
        url.setPath(kPath);
        c->setManifestURL(url);
    }

private slots:
    // Reduced motion is forced on once for the whole run.
    void initTestCase() { DesignKit::ReducedMotion::instance().setOverrideForTesting(true); }

    // Each test gets a fresh backend, a fresh settings file in a new temporary directory, the
    // clock reset to kNow, and an installed build of 120 with short version 2.0.
    void init() {
        backend = std::make_unique<FakeBackend>();
        dir = std::make_unique<QTemporaryDir>();
        settings = std::make_unique<QSettings>(dir->filePath("prefs.ini"), QSettings::IniFormat);
        checker = std::make_unique<MacUpdateChecker>();
        configure(checker.get());
        now = kNow;
        kv::Clock::setForTesting([this] { return now; });
        kv::AppInfo::setValuesForTesting({{"CFBundleVersion", "120"}, {"CFBundleShortVersionString", "2.0"}});
    }
    // Tears down in reverse order of dependency and clears the clock, app-info and link-opener
    // overrides, so no test inherits another's hooks.
    void cleanup() {
        checker.reset();
        settings.reset();
        dir.reset();
        backend.reset();
        kv::Clock::setForTesting({});
        kv::AppInfo::setValuesForTesting({});
        DesignKit::ExternalLinks::setOpenerForTesting({});
    }

    // An unconfigured checker offers nothing; its minimum fetch interval is 86400 seconds, one
    // day, and its built-in manifest URL is https on the same path the tests use.
    void startsEmptyAndTouchesNothing() {
        MacUpdateChecker fresh;
        QCOMPARE(fresh.availableUpdate(), std::nullopt);
        QCOMPARE(fresh.minFetchInterval(), 86400.0);
        QCOMPARE(MacUpdateChecker::defaultManifestURL().scheme(), QStringLiteral("https"));
        QCOMPARE(MacUpdateChecker::defaultManifestURL().path(), kPath);
    }

    // Against the installed build 120, only a strictly greater latestBuild is offered: 121 is, 120
    // and 119 are not.
    void firstLaunchFetchesAndComparesBuilds_data() {
        QTest::addColumn<qint64>("latest");
        QTest::addColumn<bool>("offered");
        QTest::newRow("newer build") << qint64(121) << true;
        QTest::newRow("same build") << qint64(120) << false;
        QTest::newRow("older build") << qint64(119) << false;
    }
    void firstLaunchFetchesAndComparesBuilds() {
        QFETCH(qint64, latest);
        QFETCH(bool, offered);
        backend->on("GET", kPath, Reply::json(manifest(latest)));
        check();
        QCOMPARE(fetches(), 1);
        const kvtest::RecordedRequest r = backend->requestsTo(kPath).first();
        // The manifest request goes out without credentials.
        QVERIFY(!r.hasHeader("authorization"));
        QCOMPARE(offeredBuild().has_value(), offered);
        // Accepted either way: stored exactly as received, with the time of the fetch.
        QCOMPARE(settings->value("mac.update.cachedManifest").toByteArray(), manifest(latest));
        QCOMPARE(settings->value("mac.update.lastFetch").toDateTime(), kNow);
    }

    // A cache fetched three hours earlier is under the one-day interval, so the check offers the
    // cached 125 without contacting the backend.
    void cachedManifestShowsAtLaunchWithoutNetwork() {
        settings->setValue("mac.update.cachedManifest", manifest(125));
        settings->setValue("mac.update.lastFetch", kNow.addSecs(-3 * 3600));
        check();
        QCOMPARE(fetches(), 0);
        QCOMPARE(offeredBuild(), 125);
        QCOMPARE(checker->availableUpdate()->downloadURL, QUrl("https://www.example.com/dl"));

        // 21 h after kNow is 24 h, or 86400 s, after the fetch at kNow - 3 h, which meets the
        // interval and triggers a fetch.
        now = kNow.addSecs(21 * 3600); // exactly a day after the last fetch: fetched again
        backend->on("GET", kPath, Reply::json(manifest(126)));
        check();
        QCOMPARE(fetches(), 1);
        QCOMPARE(offeredBuild(), 126);
    }

    // The dismissal is stored by build number, so it hides 121 but not the later 122.
    void laterIsRememberedPerBuild() {
        backend->onSequence("GET", kPath, {Reply::json(manifest(121)), Reply::json(manifest(122))});
        check();
        QCOMPARE(offeredBuild(), 121);
        // Spy attached after the first check, so it counts only the change made by dismiss().
        QSignalSpy changed(checker.get(), &MacUpdateChecker::availableUpdateChanged);
        checker->dismiss();
        QCOMPARE(offeredBuild(), std::nullopt);
        QCOMPARE(settings->value("mac.update.dismissedBuild").toLongLong(), 121);
        QCOMPARE(changed.size(), 1);

        check(); // same day: the cached 121 stays hidden
        QCOMPARE(fetches(), 1);
        QCOMPARE(offeredBuild(), std::nullopt);

        // One day after the fetch at kNow, the interval has passed, and the second scripted reply,
        // 122, is served.
        now = kNow.addDays(1);
        check(); // 122 is published
        QCOMPARE(fetches(), 2);
        QCOMPARE(offeredBuild(), 122);

        checker->dismiss();
        // With nothing offered, the second dismiss neither emits nor overwrites the stored 122.
        checker->dismiss(); // nothing offered: nothing changes
        QCOMPARE(settings->value("mac.update.dismissedBuild").toLongLong(), 122);
    }

    // The change signal fires only when the outcome of an evaluation differs: the same manifest
    // twice gives one signal, changed release notes give a second.
    void reevaluatingTheSameManifestIsSilent() {
        const MacAppcast m = *MacAppcast::decode(manifest(130));
        QSignalSpy changed(checker.get(), &MacUpdateChecker::availableUpdateChanged);
        checker->evaluate(m);
        checker->evaluate(m);
        QCOMPARE(changed.size(), 1);
        MacAppcast other = m;
        other.releaseNotes = QStringLiteral("Faster sync");
        checker->evaluate(other);
        QCOMPARE(changed.size(), 2);
        // The installed build is read again on each evaluation; with 130 installed, the manifest's
        // 130 is no longer newer, so the offer is withdrawn with a third signal.
        kv::AppInfo::setValuesForTesting({{"CFBundleVersion", "130"}}); // the new build got installed
        checker->evaluate(other);
        QCOMPARE(offeredBuild(), std::nullopt);
        QCOMPARE(changed.size(), 3);
    }

    // HTTP error statuses are rejected without a log line, even with a valid body (the 500 row);
    // bodies that arrive with a success status but fail to decode are logged once.
    void rejectedAnswersStoreNothing_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("logged");
        QTest::newRow("304") << Reply::empty(304) << false;
        QTest::newRow("404") << Reply::json(QByteArray("{\"detail\":\"gone\"}"), 404) << false;
        QTest::newRow("500 with a valid manifest") << Reply::json(manifest(140), 500) << false;
        QTest::newRow("not JSON") << Reply{200, "<html>oops</html>", {{"Content-Type", "text/html"}}, 0}
                                  << true;
        QTest::newRow("no downloadURL") << Reply::json(QByteArray("{\"latestBuild\": 140}")) << true;
        QTest::newRow("latestBuild is text")
            << Reply::json(QByteArray("{\"latestBuild\":\"140\",\"downloadURL\":\"https://e.com\"}")) << true;
        QTest::newRow("download link over plain http")
            << Reply::json(QByteArray("{\"latestBuild\":140,\"downloadURL\":\"http://example.com/dl\"}"))
            << true;
    }
    // The cache and lastFetch are seeded two days old so the fetch is due. After a rejected reply
    // both stay unchanged and the cached 125 is still offered.
    void rejectedAnswersStoreNothing() {
        QFETCH(Reply, reply);
        QFETCH(bool, logged);
        settings->setValue("mac.update.cachedManifest", manifest(125));
        settings->setValue("mac.update.lastFetch", kNow.addDays(-2));
        backend->on("GET", kPath, reply);
        LogCapture log;
        check();
        QCOMPARE(fetches(), 1);
        QCOMPARE(settings->value("mac.update.cachedManifest").toByteArray(), manifest(125));
        QCOMPARE(settings->value("mac.update.lastFetch").toDateTime(), kNow.addDays(-2));
        QCOMPARE(offeredBuild(), 125); // the cached copy still speaks
        const QList<LoggedLine> lines = log.linesIn(kUpdates);
        QCOMPARE(lines.size(), logged ? 1 : 0);
        if (logged) {
            // Failures are logged at debug level with a fixed prefix and the reason after it.
            QCOMPARE(lines.first().type, QtDebugMsg);
            QVERIFY2(lines.first().message.startsWith("update check failed: "),
                     qPrintable(lines.first().message));
        }
        // Because lastFetch was not updated, the fetch is still due on the next check.
        check(); // nothing was accepted, so the next activation tries again
        QCOMPARE(fetches(), 2);
    }

    void unreachableServerIsLoggedOnly() {
        // A backend is started and destroyed at once so its port is left with nothing listening.
        quint16 deadPort;
        {
            FakeBackend gone;
            deadPort = gone.port();
        }
        checker->setManifestURL(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(deadPort).arg(kPath)));
        LogCapture log;
        check();
        QCOMPARE(offeredBuild(), std::nullopt);
        // A failed fetch leaves no fetch time, so the next check tries again.
        QVERIFY(!settings->contains("mac.update.lastFetch"));
        QCOMPARE(log.linesIn(kUpdates).size(), 1);
    }

    // The manifest URL is plain http to a non-loopback host. The check logs one line and records
    // no fetch time.
    void plainHttpManifestIsNeverFetched() {
        checker->setManifestURL(QUrl("http://updates.example.com/download/mac-appcast.json"));
        LogCapture log;
        check();
        QCOMPARE(log.linesIn(kUpdates).size(), 1);
        QVERIFY(!settings->contains("mac.update.lastFetch"));
    }

    // A stored fetch time two days ahead counts as the last fetch. No fetch happens at kNow, nor
    // at 86399 s after that future time, and one happens at kNow + 3 days, exactly 86400 s after
    // it.
    void lastFetchInTheFuture() {
        settings->setValue("mac.update.lastFetch", kNow.addDays(2));
        backend->on("GET", kPath, Reply::json(manifest(121)));
        check();
        now = kNow.addDays(2).addSecs(86399);
        check();
        QCOMPARE(fetches(), 0);
        now = kNow.addDays(3);
        check();
        QCOMPARE(fetches(), 1);
        QCOMPARE(offeredBuild(), 121);
    }

    // None of the three unreadable values blocks the check. The bad fetch time lets the fetch go
    // ahead, the broken cache is not offered, and "lots" dismisses nothing, so 121 is offered with
    // nothing logged.
    void unreadableStoredValuesAreIgnored() {
        settings->setValue("mac.update.cachedManifest", QByteArray("{broken"));
        settings->setValue("mac.update.lastFetch", QStringLiteral("yesterday"));
        settings->setValue("mac.update.dismissedBuild", QStringLiteral("lots"));
        backend->on("GET", kPath, Reply::json(manifest(121)));
        LogCapture log;
        check();
        QCOMPARE(fetches(), 1);
        QCOMPARE(offeredBuild(), 121);
        QCOMPARE(log.linesIn(kUpdates).size(), 0);
    }

    void installedBuild_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("expected");
        // The value for an installed build that cannot be read. No manifest build can exceed it,
        // so such an install is never offered an update (see the dotted-build test).
        const qint64 never = std::numeric_limits<qint64>::max();
        QTest::newRow("plain") << QVariant("120") << qint64(120);
        QTest::newRow("plus sign") << QVariant("+7") << qint64(7);
        QTest::newRow("minus sign") << QVariant("-3") << qint64(-3);
        QTest::newRow("dotted version") << QVariant("1.4.2") << never;
        QTest::newRow("digits and a letter") << QVariant("12a") << never;
        QTest::newRow("inner space") << QVariant("1 2") << never;
        QTest::newRow("empty") << QVariant("") << never;
        // 2^63, one past the qint64 maximum, so it overflows and is treated as unreadable.
        QTest::newRow("beyond 64 bits") << QVariant("9223372036854775808") << never;
        // An integer QVariant is rejected; only a text value is parsed.
        QTest::newRow("not a text") << QVariant(120) << never;
        QTest::newRow("missing") << QVariant() << never;
    }
    void installedBuild() {
        QFETCH(QVariant, value);
        QFETCH(qint64, expected);
        QVariantMap values{{"CFBundleShortVersionString", "2.0"}};
        if (value.isValid())
            values.insert("CFBundleVersion", value);
        kv::AppInfo::setValuesForTesting(values);
        QCOMPARE(currentBuildNumber(), expected);
    }

    void dottedInstalledBuildNeverOffers() {
        kv::AppInfo::setValuesForTesting({{"CFBundleVersion", "1.4.2"}});
        backend->on("GET", kPath, Reply::json(manifest(999999)));
        check();
        QCOMPARE(offeredBuild(), std::nullopt);
    }

    // Unknown keys and null optional fields are accepted. Optional fields of the wrong type,
    // fractional builds, and download links that are empty, relative, file or malformed are
    // rejected.
    void manifestDecoding_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("extra keys") << manifest(5, ", \"channel\": \"beta\", \"sha\": [1]") << true;
        QTest::newRow("critical and minimum build")
            << manifest(5, ", \"critical\": true, \"minSupportedBuild\": 200") << true;
        QTest::newRow("null optionals")
            << manifest(5, ", \"releaseNotes\": null, \"critical\": null") << true;
        // A JSON number with no fraction is accepted as a build; 5.5 in the next row is not.
        QTest::newRow("integral double")
            << QByteArray("{\"latestBuild\": 5.0, \"downloadURL\": \"https://e.com\"}") << true;
        QTest::newRow("fractional build")
            << QByteArray("{\"latestBuild\": 5.5, \"downloadURL\": \"https://e.com\"}") << false;
        QTest::newRow("critical as text") << manifest(5, ", \"critical\": \"yes\"") << false;
        QTest::newRow("notes as number") << manifest(5, ", \"releaseNotes\": 3") << false;
        QTest::newRow("invalid URL") << QByteArray(
                                            "{\"latestBuild\": 5, \"downloadURL\": \"https://exa mple.com\"}")
                                     << false;
        QTest::newRow("empty URL") << QByteArray("{\"latestBuild\": 5, \"downloadURL\": \"\"}") << false;
        QTest::newRow("relative URL")
            << QByteArray("{\"latestBuild\": 5, \"downloadURL\": \"/download\"}") << false;
        QTest::newRow("file URL") << QByteArray(
                                         "{\"latestBuild\": 5, \"downloadURL\": \"file:///etc/passwd\"}")
                                  << false;
        // Plain http for the download link is accepted for loopback only; the rejected-answers
        // table refuses it for other hosts.
        QTest::newRow("loopback http")
            << QByteArray("{\"latestBuild\": 5, \"downloadURL\": \"http://127.0.0.1:9/dl\"}") << true;
        QTest::newRow("missing build") << QByteArray("{\"downloadURL\": \"https://e.com\"}") << false;
        QTest::newRow("array") << QByteArray("[]") << false;
    }
    void manifestDecoding() {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QString reason;
        const std::optional<MacAppcast> m = MacAppcast::decode(json, &reason);
        QCOMPARE(m.has_value(), decodes);
        // The reason is filled exactly when decoding fails.
        QCOMPARE(reason.isEmpty(), decodes);
    }

    // The critical flag and minSupportedBuild are exposed, but dismissing still hides the offer.
    void criticalUpdatesAreOfferedAndDismissedLikeAnyOther() {
        backend->on("GET", kPath,
                    Reply::json(manifest(121, ", \"critical\": true, \"minSupportedBuild\": 121")));
        check();
        QCOMPARE(offeredBuild(), 121);
        QCOMPARE(checker->availableUpdate()->critical, true);
        checker->dismiss();
        QCOMPARE(offeredBuild(), std::nullopt);
    }

    // The banner modifier makes its own checker, which configure() points at the backend. The
    // banner appears after that checker's check completes, so the test waits for it.
    void bannerOverTheContent() {
        backend->on(
            "GET", kPath,
            Reply::json(manifest(121, ", \"releaseNotes\": \"Offline flashcards and a calmer timer.\"")));
        QList<QUrl> opened;
        // Opened links are recorded instead of launched.
        DesignKit::ExternalLinks::setOpenerForTesting([&](const QUrl& url) { opened.append(url); });

        QWidget content;
        content.resize(900, 600);
        auto* modifier = new MacUpdateBannerModifier(&content);
        configure(modifier->checker());
        content.show();
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        QTRY_VERIFY_WITH_TIMEOUT(modifier->banner(), 20000);
        MacUpdateBanner* banner = modifier->banner();
        QCOMPARE(banner->parentWidget(), &content);
        QCOMPARE(banner->titleLabel()->text(),
                 QStringLiteral("A new version of Kestrovanthel is available."));
        QVERIFY(banner->notesLabel()->isVisible());
        QCOMPARE(banner->notesLabel()->textFormat(), Qt::PlainText);
        // The banner spans the content's full width and sits on its bottom edge, and it follows
        // when the content is resized.
        QCOMPARE(banner->geometry().bottom(), content.rect().bottom());
        QCOMPARE(banner->width(), content.width());
        QCOMPARE(banner->downloadButton()->accessibleDescription(),
                 QStringLiteral("Opens the download page in your browser."));

        content.resize(700, 500);
        QTRY_COMPARE_WITH_TIMEOUT(banner->width(), 700, 20000);
        QCOMPARE(banner->geometry().bottom(), content.rect().bottom());

        QTest::mouseClick(banner->downloadButton(), Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl("https://www.example.com/dl")});
        // The download button opens the manifest's link and leaves the banner and offer in place.
        QVERIFY(modifier->banner()); // downloading keeps the offer

        // Saves a screenshot only when KV_TEST_OUTPUT names a directory.
        if (const QString dir = qEnvironmentVariable("KV_TEST_OUTPUT"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            content.grab().save(dir + "/update-banner.png");
        }

        QTest::mouseClick(banner->laterButton(), Qt::LeftButton);
        // "Later" clears the modifier's banner pointer at once and stores the dismissed build. The
        // widget itself is gone only after deferred deletion, hence the wait on findChildren.
        QCOMPARE(modifier->banner(), nullptr);
        QCOMPARE(settings->value("mac.update.dismissedBuild").toLongLong(), 121);
        QTRY_VERIFY_WITH_TIMEOUT(content.findChildren<MacUpdateBanner*>().isEmpty(), 20000);
    }

    void bannerWithoutNotesShowsTitleOnly() {
        // An empty notes string hides the notes label and leaves the title.
        MacUpdateBanner banner(*MacAppcast::decode(manifest(121, ", \"releaseNotes\": \"\"")), {});
        banner.show();
        QVERIFY(!banner.notesLabel()->isVisible());
        QVERIFY(banner.titleLabel()->isVisible());
    }

    // The manifest's notes are the manifest's words: markup in them is shown, never obeyed, in
    // the label and in its tool tip (which would otherwise guess rich text).
    void releaseNotesStayPlainText() {
        // The backslash-escaped quotes keep the attribute quotes valid inside the JSON string, so
        // the decoded notes hold the literal `<img src="...">` markup.
        const QString notes =
            QStringLiteral("<b>Bold</b> claims & <img src=\\\"https://example.com/x.png\\\"> more");
        MacUpdateBanner banner(
            *MacAppcast::decode(manifest(121, QStringLiteral(", \"releaseNotes\": \"%1\"").arg(notes))), {});
        banner.resize(900, 80);
        banner.show();
        QCOMPARE(banner.notesLabel()->textFormat(), Qt::PlainText);
        const QString raw = banner.update().releaseNotes.value();
        QVERIFY(raw.contains(QStringLiteral("<b>")));
        // The tool tip is parsed as HTML; it renders back to exactly the raw notes and contains no
        // image tag, so the markup is escaped rather than interpreted.
        QTextDocument tip;
        tip.setHtml(banner.notesLabel()->toolTip());
        QCOMPARE(tip.toPlainText(), raw);
        QVERIFY(!tip.toHtml().contains(QStringLiteral("<img")));
    }
};

// Generates main() for the test object; the moc include supplies its Q_OBJECT code.
QTEST_MAIN(TestMacUpdateChecker)
#include "tst_macupdatechecker.moc"
