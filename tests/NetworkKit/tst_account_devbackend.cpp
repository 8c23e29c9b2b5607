// The dev backend's account and engagement answers, read through the real endpoint groups: every
// fixture must decode into its record, and the changes a user makes must show up in later reads.
// Runs the dev-backend executable from the same build tree (skipped when it has not been built).
#include "NetworkKit/CalendarAPI.h"
#include "NetworkKit/CourseSetupAPI.h"
#include "NetworkKit/DeviceRecords.h"
#include "NetworkKit/GamificationRecords.h"
#include "NetworkKit/NotificationsAPI.h"
#include "NetworkKit/ReferralAPI.h"
#include "NetworkKit/RemoteURL.h"
#include "NetworkKit/StudySessionAPI.h"
#include "NetworkKit/UniversityAPI.h"
#include "NetworkKit/UserProfileRecords.h"
#include "support/FakeBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "support/ApiErrors.h"
#include "support/DevBackendProcess.h"

using namespace NetworkKit;

namespace {
// Starts one dev-backend process for the whole run, with a chosen demo password and song-audio
// delay, signs in as the demo user, and keeps the base URL, token and user id for every slot. Each
// slot builds an APIClient from that state, runs endpoint calls to completion through
// kvtest::runTask, and checks the answers against each other and against reads taken after its own
// changes. QtTest runs the slots in declaration order against one server, so changes carry over:
// notifications end up all read, and the last slot wipes the account's data. Failing calls are
// inspected through apiErrorOf, whose result carries the HTTP status.
const QString kPassword = QStringLiteral("account-test-password");
// How long the dev backend takes to make a study song's audio.
constexpr int kSongAudioMs = 2000;

using kvtest::apiErrorOf;
} // namespace

class TestAccountDevBackend : public QObject {
    Q_OBJECT

    kvtest::DevBackendProcess m_server;
    // Set by initTestCase from the running server; when initTestCase skips or fails, QtTest runs
    // no other slot, so no slot reads these before they are filled.
    QUrl m_base;
    QString m_token;
    QString m_userId;

    // The token is copied out so the provider coroutine always yields the token from sign-in;
    // nothing refreshes it, and a later change to m_token does not reach clients already made.
    APIClient client() const {
        const QString token = m_token;
        return APIClient(m_base, [token]() -> QCoro::Task<std::optional<QString>> { co_return token; });
    }

private slots:
    // Needs the dev-backend binary from this build tree; without it the whole test case is skipped
    // rather than failed.
    void initTestCase() {
        if (kvtest::DevBackendProcess::programPath().isEmpty())
            QSKIP("dev-backend is not built in this tree");
        // A default QProcessEnvironment is empty, so only these two variables are set in it; the
        // password given here is the same one signIn uses below.
        QProcessEnvironment env;
        env.insert(QStringLiteral("KV_DEV_DEMO_PASSWORD"), kPassword);
        env.insert(QStringLiteral("KV_DEV_SONG_AUDIO_MS"), QString::number(kSongAudioMs));
        QString error;
        QVERIFY2(m_server.start(env, &error), qPrintable(error));
        m_base = m_server.baseUrl();
        // Sign-in must succeed before any slot runs, since its token is what every client sends.
        const auto signedIn = m_server.signIn(QStringLiteral("demo@kestrovanthel.test"), kPassword);
        m_token = signedIn.token;
        m_userId = signedIn.userId;
        QVERIFY2(!m_token.isEmpty(), "sign-in failed");
    }

    // Reads the profile and searches schools, then changes the profile and discoverability, so the
    // reads at the end see this slot's own writes.
    void profileAndSchools() {
        const APIClient c = client();
        const UserProfileDTO profile = kvtest::runTask([&] { return fetchUserProfile(c); });
        QCOMPARE(profile.userId, m_userId);
        QVERIFY(!profile.greetingName().isEmpty());
        // The demo profile must already have a school.
        QVERIFY(profile.universityId);

        const QList<University> found =
            kvtest::runTask([&] { return UniversityAPI(c).search(QStringLiteral("new york"), 20); });
        // found.first() is the reference record: looking it up by its id must return an equal
        // record, and an unknown id must answer 404.
        QVERIFY(found.size() >= 2);
        QCOMPARE(found.first().location(), QStringLiteral("New York, NY"));
        const University school =
            kvtest::runTask([&] { return UniversityAPI(c).university(found.first().id); });
        QCOMPARE(school, found.first());
        const auto missing =
            apiErrorOf([&] { return UniversityAPI(c).university(QStringLiteral("no/such")); });
        QVERIFY(missing);
        QCOMPARE(missing->status(), 404);

        // Only two fields are set; unset fields are left out of the request, so the name must come
        // back unchanged.
        UserProfileUpdateDTO update;
        update.universityId = school.id;
        update.studyTimePerWeek = 6;
        const UserProfileDTO updated = kvtest::runTask([&] { return updateUserProfile(c, update); });
        QCOMPARE(updated.universityId, school.id);
        QCOMPARE(updated.name, profile.name); // untouched fields stay

        const auto on = kvtest::runTask([&] { return NetworkDirectoryAPI(c).setDiscoverable(true); });
        QVERIFY(on.isSchoolDiscoverable);
        // hasUniversity holds because the update above set a school.
        const auto status = kvtest::runTask([&] { return NetworkDirectoryAPI(c).status(); });
        QVERIFY(status.isSchoolDiscoverable && status.hasUniversity);
    }

    // Reads the balance before buying so the purchase can be checked by arithmetic, then spends
    // the reward on a document and waits for its audio.
    void gamificationAndRewards() {
        const APIClient c = client();
        const QString uid = m_userId;
        const auto summary =
            kvtest::runTask([&] { return c.get<GamificationSummary>(GamificationPaths::summary()); });
        QVERIFY(summary.level >= 1);
        const auto level =
            kvtest::runTask([&] { return c.get<UserLevelDTO>(GamificationPaths::level(uid)); });
        QCOMPARE(level.currentLevel, summary.level);
        const auto before =
            kvtest::runTask([&] { return c.get<CreditsBalance>(GamificationPaths::credits(uid)); });
        // The summary's credits and the balance endpoint must agree before anything is bought.
        QCOMPARE(before.totalPoints, summary.credits);
        const auto catalog = kvtest::runTask(
            [&] { return c.get<QList<RewardCatalogItem>>(GamificationPaths::rewardCatalog()); });
        QVERIFY(catalog.size() >= 4);
        QVERIFY(std::any_of(catalog.begin(), catalog.end(), [](const auto& i) { return i.isComingSoon(); }));
        const auto owned = kvtest::runTask(
            [&] { return c.get<QList<UserRewardItem>>(GamificationPaths::userRewards(uid)); });
        QVERIFY(!owned.isEmpty());
        QVERIFY(std::any_of(owned.begin(), owned.end(), [](const auto& r) { return r.isUsedUp(); }));

        // Someone else's credits are refused.
        const auto other = apiErrorOf(
            [&] { return c.get<CreditsBalance>(GamificationPaths::credits(QStringLiteral("user_other"))); });
        QVERIFY(other);
        QCOMPARE(other->status(), 403);

        // Buy a study song and spend it on a document.
        const auto song = *std::find_if(catalog.begin(), catalog.end(), [](const auto& i) {
            return i.rewardType == QLatin1String("song_from_notes");
        });
        const PurchaseRewardRequest purchase{uid, song.rewardId};
        const auto bought = kvtest::runTask(
            [&] { return c.post<PurchaseRewardResponse>(GamificationPaths::purchaseReward(), purchase); });
        // The remaining credits are the old balance minus the item's cost, e.g. 120 before and a
        // cost of 50 leave 70.
        QCOMPARE(bought.creditsRemaining, before.totalPoints - song.creditCost);
        const UseSongRewardRequest use{uid, *bought.userRewardId, QStringLiteral("doc_bio101_ch3")};
        QElapsedTimer sinceUse; // started before the server starts the audio's clock
        sinceUse.start();
        const auto answer = kvtest::runTask([&] {
            return c.post<InlineOrEnqueued<SongGenerationResult>>(GamificationPaths::useSongReward(), use);
        });
        QVERIFY(answer.inlineResult() && answer.inlineResult()->lyrics);
        const auto afterUse = kvtest::runTask(
            [&] { return c.get<QList<UserRewardItem>>(GamificationPaths::userRewards(uid)); });
        // sinceUse runs from before the use request to after the list came back, so it can only
        // overstate the server's time since it started the audio; e.g. 1200 ms is under 2000 and
        // the audio must still be missing, while a slower round trip skips that check.
        const bool audioCannotBeReady = sinceUse.elapsed() < kSongAudioMs;
        const auto spent = std::find_if(afterUse.begin(), afterUse.end(), [&](const auto& r) {
            return r.userRewardId == *bought.userRewardId;
        });
        QVERIFY(spent != afterUse.end());
        QVERIFY(spent->isUsedUp());
        QCOMPARE(spent->kind(), RewardKind::song);
        // The song exists at once; its audio follows, and plays from this server.
        QVERIFY(spent->fulfillmentData && spent->fulfillmentData->songId);
        // (Asked for before the audio's time had come, however slowly the answer came back.)
        if (audioCannotBeReady)
            QVERIFY(!spent->fulfillmentData->audioUrl);
        // Polls the owned rewards every 100 ms for up to 30 s until the bought reward has an audio
        // URL; the reward and its fulfillment data must be present on every round.
        std::optional<UserRewardItem> sung;
        QDeadlineTimer giveUp(30000);
        while (!giveUp.hasExpired()) {
            const auto later = kvtest::runTask(
                [&] { return c.get<QList<UserRewardItem>>(GamificationPaths::userRewards(uid)); });
            const auto it = std::find_if(later.begin(), later.end(), [&](const auto& r) {
                return r.userRewardId == *bought.userRewardId;
            });
            QVERIFY(it != later.end() && it->fulfillmentData);
            if (it->fulfillmentData->audioUrl) {
                sung = *it;
                break;
            }
            // qWait keeps the event loop running while it waits.
            QTest::qWait(100);
        }
        QVERIFY2(sung, "the song's audio never came");
        // The URL must pass acceptableRemoteURL before it is fetched directly with a plain
        // QNetworkAccessManager, outside the API client.
        const std::optional<QUrl> audio = NetworkKit::acceptableRemoteURL(*sung->fulfillmentData->audioUrl);
        QVERIFY(audio);
        QNetworkAccessManager http;
        QNetworkReply* reply = http.get(QNetworkRequest(*audio));
        // Spins the event loop until the reply finishes, for at most 20 s.
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("audio/wav"));
        // A WAV file starts with the RIFF tag, so this checks the body as well as the content-type
        // header.
        QVERIFY(reply->readAll().startsWith("RIFF"));
        reply->deleteLater();

        // A session ended with 0 minutes must echo its own id and that duration.
        const auto session = kvtest::runTask([&] { return StudySessionAPI(c).start(uid); });
        const auto ended = kvtest::runTask([&] { return StudySessionAPI(c).end(uid, session.sessionId, 0); });
        QCOMPARE(ended.sessionId, session.sessionId);
        QCOMPARE(ended.durationMinutes, 0);
    }

    // Needs unread notifications in the fixture: with 3 unread, marking one leaves 2, markAllRead
    // reports those 2, and the count then reads 0. The server keeps this state, so on a second run
    // against the same server the unread check would no longer hold.
    void notifications() {
        const NotificationsAPI api(client());
        const auto list = kvtest::runTask([&] { return api.list(50); });
        QVERIFY(list.notifications.size() >= 3);
        QVERIFY(list.unread >= 1);
        QVERIFY(std::any_of(list.notifications.begin(), list.notifications.end(), [](const auto& n) {
            // At least one adaptive-quiz notification must resolve a course id.
            return n.kind() == NotificationKind::adaptiveQuiz && n.courseId();
        }));
        const auto firstUnread = *std::find_if(list.notifications.begin(), list.notifications.end(),
                                               [](const auto& n) { return !n.isRead; });
        kvtest::runTask([&] { return api.markRead(firstUnread.id); });
        QCOMPARE(kvtest::runTask([&] { return api.unreadCount(); }).count, list.unread - 1);
        QCOMPARE(kvtest::runTask([&] { return api.markAllRead(); }).count, list.unread - 1);
        QCOMPARE(kvtest::runTask([&] { return api.unreadCount(); }).count, 0);
    }

    // Covers the calendar feed, referrals, course setup and device registration; the second
    // calendar preview is compared with the first, so the course created here must add events to
    // it.
    void calendarReferralsCourseAndDevice() {
        const APIClient c = client();
        const auto feed = kvtest::runTask([&] { return CalendarAPI(c).issueFeed(); });
        QCOMPARE(QUrl(feed.webcalUrl).scheme(), QStringLiteral("webcal"));
        // Revoking the feed just issued must report revoked as true.
        QCOMPARE(kvtest::runTask([&] { return CalendarAPI(c).revokeFeed(); }).revoked, true);
        const auto preview = kvtest::runTask([&] { return CalendarAPI(c).preview(); });
        QVERIFY(preview.events && !preview.events->isEmpty());
        // The total counts study weeks (all-day, shared by the courses of a week), not events.
        QSet<QString> weekStarts;
        for (const auto& e : *preview.events)
            if (e.kind == QStringLiteral("study_week")) {
                QVERIFY(e.allDay.value_or(false));
                weekStarts.insert(e.startsAt);
            }
        // With 3 distinct study-week starts, total is 3 however many study_week events share those
        // weeks; courses is also 3 before the new course is added below.
        QCOMPARE(preview.counts->total, qint64(weekStarts.size()));
        QCOMPARE(weekStarts.size(), 3);
        QCOMPARE(preview.counts->courses, 3);

        const auto stats = kvtest::runTask([&] { return ReferralAPI(c).stats(); });
        QVERIFY(!stats.referralCode.isEmpty());
        const SendReferralInviteRequest invite{QStringLiteral("friend@example.org")};
        // Each sent invite must raise totalReferralsSent by exactly one.
        QVERIFY(kvtest::runTask([&] { return ReferralAPI(c).sendInvite(invite); }).success);
        QCOMPARE(kvtest::runTask([&] { return ReferralAPI(c).stats(); }).totalReferralsSent,
                 stats.totalReferralsSent + 1);

        ClassInfoRequest cls{QStringLiteral("Chemistry 110")};
        const auto created = kvtest::runTask([&] { return CourseAPI(c).submitClassInfo(cls); });
        // The new course's id comes from resolvedCourseId and is needed for the study plan below.
        QVERIFY(created.resolvedCourseId());
        SyllabusInfoRequest info{QStringLiteral("Chemistry 110")};
        info.learningObjectives = QList<QString>{QStringLiteral("Atoms"), QStringLiteral("Bonds")};
        const auto plan = kvtest::runTask(
            [&] { return CourseAPI(c).generateStudyPlan(*created.resolvedCourseId(), info); });
        QVERIFY(plan.isSuccess());
        // The plan for the new course must add exactly two events to the preview.
        QCOMPARE(kvtest::runTask([&] { return CalendarAPI(c).preview(); }).events->size(),
                 preview.events->size() + 2);

        const DeviceRegistrationRequest device{QStringLiteral("0aff00"), QStringLiteral("ios")};
        QVERIFY(kvtest::runTask([&] {
                    return c.post<DeviceRegistrationResponse>(kDeviceRegistrationPath, device);
                }).success);
    }

    // Runs last in declaration order because it wipes the data earlier slots read. It marks the
    // profile with a background value, deletes the account, then reads the profile again with the
    // same token and expects the marker gone.
    void deletingTheAccountForgetsTheDataButLeavesTheSignIn() {
        const APIClient c = client();
        UserProfileUpdateDTO update;
        update.background = QStringLiteral("forget-me");
        QCOMPARE(kvtest::runTask([&] { return updateUserProfile(c, update); }).background,
                 QStringLiteral("forget-me"));
        QCOMPARE(kvtest::runTask([&] { return NetworkKit::deleteAccount(c); }).status,
                 QStringLiteral("deleted"));
        // The session still works (the sign-in record is deleted separately), over fresh data.
        const UserProfileDTO after = kvtest::runTask([&] { return fetchUserProfile(c); });
        QVERIFY(after.background != QStringLiteral("forget-me"));
    }
};

QTEST_GUILESS_MAIN(TestAccountDevBackend)
#include "tst_account_devbackend.moc"
