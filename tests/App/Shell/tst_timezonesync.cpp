// The time-zone sync against the fake backend: one PATCH per user and zone, stored on success only.
#include "App/Shell/TimezoneSync.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

using kvtest::FakeBackend;
using kvtest::Reply;

// Registering these two types lets the data-driven tests below use them as QFETCH columns: the
// optional user id and the fake backend's Reply.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(kvtest::Reply)

class TestTimezoneSync : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    // The settings file lives inside this temporary directory, so cleanup() must drop the settings
    // before the directory.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QSettings> settings;

    // Each call builds a fresh client against the fake backend, unless another base URL is given.
    // Its token source always yields "tok-1", which is why the first test expects the header
    // "Bearer tok-1".
    NetworkKit::APIClient client(QUrl base = {}) const {
        return NetworkKit::APIClient(
            base.isEmpty() ? backend->baseUrl() : base,
            []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok-1"); });
    }
    // Runs one syncZone call through kvtest::runTask, with a new client every time. Only the
    // backend's recorded requests and the settings file carry state from one call to the next.
    void sync(std::optional<QString> userId, QString zone, QUrl base = {}) {
        kvtest::runTask([&] { return TimezoneSync::syncZone(client(base), userId, settings.get(), zone); });
    }
    // Counts every request recorded at the timezone path since init(), so the count only grows
    // within a test.
    int patches() const { return backend->requestsTo("/api/user/timezone").size(); }

private slots:
    // Each test starts with a new backend that answers the PATCH with {"status":"ok"} and an empty
    // INI file, so no stored zone leaks between tests.
    void init() {
        backend = std::make_unique<FakeBackend>();
        backend->on("PATCH", "/api/user/timezone", Reply::json(QByteArray(R"({"status":"ok"})")));
        dir = std::make_unique<QTemporaryDir>();
        settings = std::make_unique<QSettings>(dir->filePath("prefs.ini"), QSettings::IniFormat);
    }
    // Settings are dropped before the temporary directory that holds their file, then the backend.
    void cleanup() {
        settings.reset();
        dir.reset();
        backend.reset();
    }

    // Trace: the first sync sends and stores Berlin (1 request). Repeating it sends nothing (1).
    // Chicago differs from the stored zone (2). user_2 has no stored key yet (3).
    void sendsOncePerUserAndZone() {
        sync(QStringLiteral("user_1"), QStringLiteral("Europe/Berlin"));
        QCOMPARE(patches(), 1);
        const kvtest::RecordedRequest r = backend->requestsTo("/api/user/timezone").first();
        QCOMPARE(r.json().object(), QJsonObject({{"timezone", "Europe/Berlin"}}));
        QCOMPARE(r.header("authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(settings->value("kestrova.syncedTimezone.user_1").toString(),
                 QStringLiteral("Europe/Berlin"));

        sync(QStringLiteral("user_1"), QStringLiteral("Europe/Berlin"));
        QCOMPARE(patches(), 1); // same user, same zone: no request at all

        sync(QStringLiteral("user_1"), QStringLiteral("America/Chicago")); // the device moved
        QCOMPARE(patches(), 2);
        QCOMPARE(settings->value("kestrova.syncedTimezone.user_1").toString(),
                 QStringLiteral("America/Chicago"));

        sync(QStringLiteral("user_2"), QStringLiteral("America/Chicago")); // another user on this device
        QCOMPARE(patches(), 3);
        // Both users now hold Chicago under their own keys, so neither call sends anything and the
        // count stays 3.
        sync(QStringLiteral("user_2"), QStringLiteral("America/Chicago"));
        sync(QStringLiteral("user_1"), QStringLiteral("America/Chicago"));
        QCOMPARE(patches(), 3);
    }

    // The stored value differs only in letter case, yet a request is sent. The comparison is
    // therefore case-sensitive, and the success overwrites the stored value.
    void comparisonIsExact() {
        settings->setValue("kestrova.syncedTimezone.u", "europe/berlin");
        sync(QStringLiteral("u"), QStringLiteral("Europe/Berlin"));
        QCOMPARE(patches(), 1);
        QCOMPARE(settings->value("kestrova.syncedTimezone.u").toString(), QStringLiteral("Europe/Berlin"));
    }

    void keyWithoutUser_data() {
        QTest::addColumn<std::optional<QString>>("userId");
        QTest::newRow("absent") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
    }
    // A missing and an empty user id both map to the bare key with no suffix. allKeys() shows that
    // nothing else is written.
    void keyWithoutUser() {
        QFETCH(std::optional<QString>, userId);
        QCOMPARE(TimezoneSync::storageKey(userId), QStringLiteral("kestrova.syncedTimezone"));
        sync(userId, QStringLiteral("Asia/Tokyo"));
        QCOMPARE(patches(), 1); // still sent without a user
        QCOMPARE(settings->value("kestrova.syncedTimezone").toString(), QStringLiteral("Asia/Tokyo"));
        QCOMPARE(settings->allKeys(), QStringList{"kestrova.syncedTimezone"});
    }

    // The code column is the APIError code expected in the log line: 0 for the 500 reply, 1 for
    // the two bodies that cannot be decoded.
    void failureStoresNothingLogsOnceAndRetriesNextTime_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("code");
        QTest::newRow("server error") << Reply::json(QByteArray(R"({"detail":"db down"})"), 500) << "0";
        QTest::newRow("undecodable answer") << Reply::json(QByteArray(R"({"status":5})")) << "1";
        QTest::newRow("not JSON at all") << Reply{200, "<html>", {{"Content-Type", "text/html"}}, 0} << "1";
    }
    void failureStoresNothingLogsOnceAndRetriesNextTime() {
        QFETCH(Reply, reply);
        QFETCH(QString, code);
        // Only the first reply fails. The second is an empty JSON object, which the retry below
        // must treat as success.
        backend->onSequence("PATCH", "/api/user/timezone", {reply, Reply::json(QByteArray("{}"))});
        LogCapture log;
        sync(QStringLiteral("u"), QStringLiteral("Europe/Paris"));
        QCOMPARE(patches(), 1);
        QVERIFY(!settings->contains("kestrova.syncedTimezone.u"));
        // Each failure leaves exactly one critical line in the Startup category.
        const QList<LoggedLine> lines = log.linesIn("com.kestrovanthel.app.Startup");
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtCriticalMsg);
        QVERIFY2(lines.first().message.startsWith(
                     "Timezone sync deferred domain=NetworkKit.APIError code=" + code + " description="),
                 qPrintable(lines.first().message));

        sync(QStringLiteral("u"), QStringLiteral("Europe/Paris")); // the next trigger repeats it
        QCOMPARE(patches(), 2);
        QCOMPARE(settings->value("kestrova.syncedTimezone.u").toString(), QStringLiteral("Europe/Paris"));
    }

    void noNetworkIsLoggedAsDeferred() {
        // A backend is started and destroyed only to get a port where nothing listens, so the
        // connection fails and is logged with code 2.
        quint16 deadPort;
        {
            FakeBackend gone;
            deadPort = gone.port();
        }
        LogCapture log;
        sync(QStringLiteral("u"), QStringLiteral("Europe/Paris"),
             QUrl(QStringLiteral("http://127.0.0.1:%1").arg(deadPort)));
        QVERIFY(!settings->contains("kestrova.syncedTimezone.u"));
        const QList<LoggedLine> lines = log.linesIn("com.kestrovanthel.app.Startup");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(
            lines.first().message.startsWith("Timezone sync deferred domain=NetworkKit.APIError code=2 "),
            qPrintable(lines.first().message));
    }

    void cancelledRunStoresNothing() {
        std::stop_source stop;
        // Stopped while the request is on the wire; its answer would come far later.
        backend->onHandler("PATCH", "/api/user/timezone", [&stop](const kvtest::RecordedRequest&) {
            stop.request_stop();
            return Reply{200, R"({"status":"ok"})", {}, 600'000};
        });
        LogCapture log;
        kvtest::runTask([&] {
            return TimezoneSync::syncZone(client(), QStringLiteral("u"), settings.get(),
                                          QStringLiteral("Europe/Oslo"), stop.get_token());
        });
        QVERIFY(!settings->contains("kestrova.syncedTimezone.u"));
        QCOMPARE(log.linesIn("com.kestrovanthel.app.Startup").size(), 1);
    }

    void sendsTheSystemZone() {
        const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
        if (zone.isEmpty())
            QSKIP("this machine reports no time zone");
        // sync() takes the zone from the system rather than from a parameter; the test is skipped
        // when that zone is empty.
        kvtest::runTask([&] { return TimezoneSync::sync(client(), QStringLiteral("u"), settings.get()); });
        QCOMPARE(patches(), 1);
        QCOMPARE(backend->requests().first().json()["timezone"].toString(), zone);
    }

    void emptyZoneSendsNothing() {
        // An empty zone produces no request at all.
        sync(QStringLiteral("u"), QString());
        QCOMPARE(patches(), 0);
    }
};

// No widgets are involved, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestTimezoneSync)
#include "tst_timezonesync.moc"
