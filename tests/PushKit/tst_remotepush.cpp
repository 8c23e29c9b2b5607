// The remote-push relay: token bytes become lower-case hex posts, failures their own post, and
// each posted token is registered with the backend.
#include "support/FakeBackend.h"
#include "NetworkKit/APIClient.h"
#include "Platform/AppInfo.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Push/RemotePushProvider.h"
#include "PushKit/DeviceTokenRegistrar.h"
#include "PushKit/PushKit.h"
#include "PushKit/RemotePushAppDelegate.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace PushKit;

namespace {

// Stands in for the push service: the test hands it the answer.
class ScriptedPushProvider : public kv::RemotePushProvider {
public:
    // Registration does nothing here: tokens and failures arrive only when the test calls answer
    // or fail. The test checks the posts straight after each call, so it relies on the delegate
    // handling each signal before the emit returns.
    void registerForRemoteNotifications() override {}
    void answer(const QByteArray& token) { Q_EMIT registered(token); }
    void fail(const QString& error) { Q_EMIT registrationFailed(error); }
};

// Records each post of the two push notification names, in arrival order. It keeps the name and
// the info map's object value; context is the receiver handed to observe.
struct PostRecorder {
    QObject context;
    QList<std::pair<QString, QVariant>> posts; // name, object
    PostRecorder() {
        for (const char* name : {didRegisterRemotePushToken, didFailRemotePushRegistration})
            kv::NotificationCenter::instance().observe(QString::fromLatin1(name), &context,
                                                       [this, name](const QVariantMap& info) {
                                                           // QVariantMap::value returns an invalid QVariant
                                                           // when the map has no kObjectKey entry.
                                                           posts.append({QString::fromLatin1(name), info.value(kObjectKey)});
                                                       });
    }
};

// Posts a token notification directly, skipping provider and delegate, so the registrar's handling
// of the info map is tested on its own.
void postToken(const QVariantMap& info) {
    kv::NotificationCenter::instance().post(QString::fromLatin1(didRegisterRemotePushToken), info);
}

} // namespace

class TestRemotePush : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Clears the app-info values that registersTokensWithTheBackend installs, so no later test
    // sees them.
    void cleanup() { kv::AppInfo::setValuesForTesting({}); }

    // Pins the literal notification names; observers that match on these strings stop hearing
    // posts if a name changes.
    void notificationNames() {
        QCOMPARE(QString::fromLatin1(didTapStudyReminder), QStringLiteral("com.kestrovanthel.PushKit.didTapStudyReminder"));
        QCOMPARE(QString::fromLatin1(didRegisterRemotePushToken),
                 QStringLiteral("com.kestrovanthel.PushKit.didRegisterRemotePushToken"));
        QCOMPARE(QString::fromLatin1(didFailRemotePushRegistration),
                 QStringLiteral("com.kestrovanthel.PushKit.didFailRemotePushRegistration"));
        QCOMPARE(QString::fromLatin1(PushKit::version), QStringLiteral("1.1.0"));
    }

    // Each byte becomes exactly two lower-case hex digits, leading zeros kept. For example, 0x00
    // 0x1f 0xa0 gives "001fa0", and no bytes give an empty string.
    void hexEncodedToken_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded, lower-case") << QByteArray("\x00\x1f\xa0", 3) << "001fa0";
        QTest::newRow("0a ff 00") << QByteArray("\x0a\xff\x00", 3) << "0aff00";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void hexEncodedToken() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(RemotePushAppDelegate::hexEncodedToken(bytes), text);
        // The bytes run 7, 15, … up to 31*8+7 = 255, so the check covers high bytes. Thirty-two
        // bytes must yield exactly 64 lower-case hex characters.
        QByteArray token(32, '\0');
        for (int i = 0; i < 32; ++i) token[i] = char(i * 8 + 7);
        const QString hex = RemotePushAppDelegate::hexEncodedToken(token);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(hex).hasMatch());
    }

    // Each provider answer becomes its own post, a repeated token included. A failure is posted
    // under the failure name with the error text as its object.
    void relaysEachAnswerOnce() {
        ScriptedPushProvider provider;
        RemotePushAppDelegate delegate(&provider);
        PostRecorder recorder;
        provider.answer(QByteArray("\x00\x1f\xa0", 3));
        provider.answer(QByteArray("\x00\x1f\xa0", 3)); // the same token again: posted again
        provider.fail(QStringLiteral("no service"));
        QCOMPARE(recorder.posts.size(), 3);
        // The posted object is the hex string, not the raw token bytes.
        QCOMPARE(recorder.posts.at(0), std::make_pair(QString::fromLatin1(didRegisterRemotePushToken), QVariant("001fa0")));
        QCOMPARE(recorder.posts.at(1), recorder.posts.at(0));
        QCOMPARE(recorder.posts.at(2),
                 std::make_pair(QString::fromLatin1(didFailRemotePushRegistration), QVariant("no service")));
    }

    // The desktop provider must end in a failure with non-empty text and never emit a token. The
    // spy waits up to 20 seconds for that failure.
    void desktopProviderNeverYieldsAToken() {
        kv::DesktopRemotePushProvider provider;
        QSignalSpy tokens(&provider, &kv::RemotePushProvider::registered);
        QSignalSpy failures(&provider, &kv::RemotePushProvider::registrationFailed);
        provider.registerForRemoteNotifications();
        QVERIFY(failures.wait(20000));
        QCOMPARE(tokens.count(), 0);
        QVERIFY(!failures.first().first().toString().isEmpty());
    }

    // app_version goes into the body only when the short version string in app info is text. The
    // integer 2 leaves the key out, and unrelated keys such as "x" never reach the body. The
    // platform is "ios" in both rows.
    void registersTokensWithTheBackend_data() {
        QTest::addColumn<QVariantMap>("appInfo");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("with version") << QVariantMap{{"CFBundleShortVersionString", "2.1"}, {"x", 1}}
                                      << QByteArray(R"({"app_version":"2.1","device_token":"0aff00","platform":"ios"})");
        QTest::newRow("version not text") << QVariantMap{{"CFBundleShortVersionString", 2}}
                                          << QByteArray(R"({"device_token":"0aff00","platform":"ios"})");
    }
    void registersTokensWithTheBackend() {
        QFETCH(QVariantMap, appInfo);
        QFETCH(QByteArray, body);
        kv::AppInfo::setValuesForTesting(appInfo);
        kvtest::FakeBackend backend;
        backend.on("POST", QStringLiteral("/api/mobile/devices/register"),
                   kvtest::Reply::json(QByteArray(R"({"success":true,"message":"ok"})")));
        int clients = 0;
        // The factory runs once per registration, so counting its calls shows a new APIClient for
        // every token. Its callback supplies the bearer token.
        DeviceTokenRegistrar registrar(DeviceTokenRegistrar::backendRegistration([&] {
            ++clients;
            return NetworkKit::APIClient(backend.baseUrl(), []() -> QCoro::Task<std::optional<QString>> {
                co_return QStringLiteral("session-token");
            });
        }));

        ScriptedPushProvider provider;
        RemotePushAppDelegate delegate(&provider);
        provider.answer(QByteArray("\x0a\xff\x00", 3));
        provider.answer(QByteArray("\x0a\xff\x00", 3));
        // Two identical tokens give two requests, so the registrar does not deduplicate.
        QTRY_COMPARE_WITH_TIMEOUT(backend.requests().size(), 2, 20000); // not coalesced
        QCOMPARE(clients, 2);                       // a fresh client each time
        const auto& request = backend.requests().first();
        QCOMPARE(request.header("authorization"), QByteArray("Bearer session-token"));
        QCOMPARE(request.json(), QJsonDocument::fromJson(body));
        // Waits until every request has finished, so no late reply reaches the next test's
        // backend.
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // no answer left for the next test
    }

    // A map without kObjectKey, or with a non-string object, is ignored. A registration that
    // throws is swallowed, and the next token is still tried. startedRegistrations counts only the
    // two string tokens.
    void ignoresOtherObjectsAndDropsFailures() {
        QStringList registered;
        int failing = 0;
        DeviceTokenRegistrar registrar([&](QString token) -> QCoro::Task<> {
            registered.append(token);
            // Only the first call throws, so "aa" fails and "bb" goes through.
            if (++failing == 1) throw std::runtime_error("backend down");
            co_return;
        });
        postToken({});
        postToken({{kObjectKey, 42}});
        QVERIFY(registered.isEmpty());
        postToken({{kObjectKey, QStringLiteral("aa")}}); // fails quietly
        postToken({{kObjectKey, QStringLiteral("bb")}}); // the next token tries again
        QCOMPARE(registered, (QStringList{"aa", "bb"}));
        QCOMPARE(registrar.startedRegistrations(), 2);
    }

    // The session-token callback returns nullopt and the reply carries only "success". The request
    // must still go out once.
    void registrationFailureIsDropped() {
        kvtest::FakeBackend backend;
        backend.on("POST", QStringLiteral("/api/mobile/devices/register"), kvtest::Reply::json(QByteArray(R"({"success":true})")));
        DeviceTokenRegistrar registrar(DeviceTokenRegistrar::backendRegistration([&] {
            return NetworkKit::APIClient(backend.baseUrl(), []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        }));
        postToken({{kObjectKey, QStringLiteral("0aff00")}});
        QTRY_COMPARE_WITH_TIMEOUT(backend.requests().size(), 1, 20000);
        // The undecodable answer ends the task quietly.
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000);
        // Once nothing is in flight the count is still one, so the failure triggers no retry.
        QCOMPARE(backend.requests().size(), 1);
    }
};

// Creates a QCoreApplication, which is all the notification center and networking here need.
QTEST_GUILESS_MAIN(TestRemotePush)
#include "tst_remotepush.moc"
