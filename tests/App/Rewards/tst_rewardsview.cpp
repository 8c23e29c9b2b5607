// The Rewards section: the marketplace card rules, the owned reward card rules, the owned
// rewards list and its follow-up screens, the screen's five-request load against the fake backend
// (partial failures, the error states, overlapping loads) and purchases (the student's lock over
// their screens, the reload, the toast and the switch to My Rewards), and pictures of both segments.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Mnemonics/MnemonicDetailView.h"
#include "App/Mnemonics/SongGenerationSheet.h"
#include "App/Rewards/CatalogCard.h"
#include "App/Rewards/MarketplaceListView.h"
#include "App/Rewards/MyRewardsListView.h"
#include "App/Rewards/ProgressHeaderView.h"
#include "App/Rewards/RewardCard.h"
#include "App/Rewards/RewardFollowUps.h"
#include "App/Rewards/RewardsPurchaser.h"
#include "App/Rewards/RewardsView.h"
#include "DesignKit/AccessibilityAnnouncement.h"
#include "DesignKit/Color.h"
#include "DesignKit/ConfettiBurst.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/SegmentedControl.h"
#include "DesignKit/Toast.h"
#include "support/FakeBackend.h"
#include "support/PaintedPixels.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QtTest>

#include <memory>

using kvtest::FakeBackend;
using kvtest::RecordedRequest;
using kvtest::Reply;
using NetworkKit::RewardCatalogItem;
using NetworkKit::RewardCategoryFilter;
using NetworkKit::UserRewardItem;
using namespace std::chrono_literals;

// Registers RewardCard::SongBody with the meta-type system so that QTest::addColumn and QFETCH can
// carry it as a data column in songBody_data.
Q_DECLARE_METATYPE(RewardCard::SongBody)

namespace {

// Starts from a full, valid catalog entry (rw_x, "Reward X", study_tools, theme, 50 credits,
// active) and lets the row's fields overwrite or add keys, then decodes it with the app's own
// decoder. For example, {"credit_cost", 1} yields a 1-credit item whose summary reads "Reward X, 1
// credits".
RewardCatalogItem catalogItem(const QJsonObject& extra) {
    QJsonObject o{{"reward_id", "rw_x"},    {"name", "Reward X"}, {"category", "study_tools"},
                  {"reward_type", "theme"}, {"credit_cost", 50},  {"status", "active"}};
    // QJsonObject::insert replaces an existing key, so a row's value always wins over the default
    // of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return NetworkKit::decodeJson<RewardCatalogItem>(QJsonValue(o));
}

// Builds an owned reward the same way. The defaults have no reward_name and no reward_type, which
// is why rows that leave both out expect summaries that begin "Reward, Reward".
UserRewardItem owned(const QJsonObject& extra) {
    QJsonObject o{{"user_reward_id", "urw_x"},
                  {"user_id", "u1"},
                  {"reward_id", "rw_x"},
                  {"usage_count", 0},
                  {"fulfillment_status", "active"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return NetworkKit::decodeJson<UserRewardItem>(QJsonValue(o));
}

// Only total_points varies between tests. The header, the marketplace and the purchase reload all
// read that figure, so 260 here is the "260" the header tests expect.
QJsonObject credits(qint64 points) {
    return {{"bronze_credits", 3},   {"silver_credits", 1},    {"gold_credits", 0},
            {"platinum_credits", 0}, {"total_points", points}, {"lifetime_earned", 400},
            {"lifetime_spent", 140}};
}

// Level 4 is what the marketplace compares against requires_level when the level request answers.
// The header shows it as "Level 4" with the name "Scholar".
const QJsonObject kLevel{{"current_level", 4},
                         {"level_name", "Scholar"},
                         {"current_xp", 140},
                         {"total_xp", 1340},
                         {"xp_to_next_level", 260}};

// Three entries chosen to cover the button rules at 260 credits and level 4. The 40-credit theme
// and the 120-credit song are purchasable. The 900-credit tutor is coming_soon and needs level 6,
// so it is not.
QJsonArray catalogJson() {
    return {QJsonObject{{"reward_id", "rw_theme_midnight"},
                        {"name", "Midnight theme"},
                        {"description", "A calm dark theme."},
                        {"category", "personalization"},
                        {"reward_type", "theme"},
                        {"credit_cost", 40},
                        {"status", "active"}},
            QJsonObject{{"reward_id", "rw_song_notes"},
                        {"name", "Study song from your notes"},
                        {"category", "study_tools"},
                        {"reward_type", "song_from_notes"},
                        {"credit_cost", 120},
                        {"original_price_usd", 2.99},
                        {"usage_limit", 1},
                        {"status", "active"}},
            QJsonObject{{"reward_id", "rw_tutor"},
                        {"name", "30-minute tutor session"},
                        {"category", "premium_experiences"},
                        {"reward_type", "tutor"},
                        {"credit_cost", 900},
                        {"original_price_usd", 25.0},
                        {"requires_level", 6},
                        {"status", "coming_soon"}}};
}

// Two owned rewards: a mnemonic whose guide has been delivered, and a pending song with no
// fulfillment_data. Because the song has no data, its card offers Generate Song, which
// songGenerationOpensAndTheListReloadsOnReturn relies on.
QJsonArray ownedJson() {
    return {QJsonObject{{"user_reward_id", "urw_mn"},
                        {"user_id", "u1"},
                        {"reward_id", "rw_mn"},
                        {"reward_name", "Mnemonic pack"},
                        {"reward_type", "mnemonic_from_notes"},
                        {"usage_count", 1},
                        {"usage_limit", 3},
                        {"remaining_uses", 2},
                        {"fulfillment_status", "active"},
                        {"fulfillment_data", QJsonObject{{"mnemonic", "<p>King Philip Came Over</p>"},
                                                         {"explanation", "Taxonomy, top down."},
                                                         {"type", "acronym"}}}},
            QJsonObject{{"user_reward_id", "urw_song"},
                        {"user_id", "u1"},
                        {"reward_id", "rw_song_notes"},
                        {"reward_name", "Study song from your notes"},
                        {"reward_type", "song_from_notes"},
                        {"usage_count", 0},
                        {"usage_limit", 1},
                        {"remaining_uses", 1},
                        {"fulfillment_status", "pending"}}};
}

// One course and one document. loadTolerance expects exactly one document, and the song sheet must
// receive these same lists from the view.
QJsonObject bootstrapJson() {
    return {{"courses", QJsonArray{QJsonObject{{"course_id", "c1"}, {"course_name", "BIO 101"}}}},
            {"documents", QJsonArray{QJsonObject{{"document_id", "d1"}, {"title", "Cells"}}}}};
}

// Reply::json takes a QJsonDocument, which is built from either an array or an object, so the
// value's type picks the constructor. A non-zero delayMs makes the fake backend answer late, which
// is how tests keep a load or a purchase in flight.
Reply json(const QJsonValue& v, int status = 200, int delayMs = 0) {
    Reply r = v.isArray() ? Reply::json(QJsonDocument(v.toArray()), status)
                          : Reply::json(QJsonDocument(v.toObject()), status);
    r.delayMs = delayMs;
    return r;
}

// A 500 with a JSON body. It replaces any one of the five load answers to make that part fail.
const Reply kServerError = Reply::json(QByteArray(R"({"detail":"boom"})"), 500);

// Searches the widget's children for the first of type T, returning nullptr instead of
// dereferencing when the widget itself is null.
template <typename T> T* childOf(QWidget* w) {
    return w ? w->findChild<T*>() : nullptr;
}

} // namespace

// init gives each test its own fake backend, session scope, script and hooks. cleanup waits until
// the purchase lock and every request have finished before tearing these down, so late answers
// never reach the next test.
class TestRewardsView : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    // The id the view reads through the user-id hook installed in init. An empty string makes that
    // hook return nullopt, which the view treats as signed out. loadTolerance sets "u 1/x" so that
    // request paths must carry encoded characters.
    QString user = QStringLiteral("u1");
    // The scripted answers, by "METHOD rawPath" (the user id stays encoded).
    QHash<QByteArray, QList<Reply>> script;
    // Every haptic fired through the hook set in init, in order. Tests compare the whole list, so
    // one extra or missing haptic fails them.
    QList<DesignKit::HapticFeedback> haptics;
    // Owns the navigation stack, which owns the view as its root. Resetting it destroys the
    // screen, which aNewScreenDuringASlowPurchaseIsLocked uses to mimic leaving Rewards.
    std::unique_ptr<DesignKit::NavigationStack> host;
    // The signed-in student's: every screen of a test is made in it, as the shell makes them.
    std::shared_ptr<SessionScope> scope;

    // QUrl::toPercentEncoding leaves no reserved character unescaped by default, so "u 1/x"
    // becomes "u%201%2Fx". That matches the raw path the backend records, which is also the script
    // key.
    QByteArray encodedUser() const { return QUrl::toPercentEncoding(user); }
    QByteArray creditsPath() const { return "/api/gamification/credits/" + encodedUser(); }
    QByteArray levelPath() const { return "/api/gamification/level/" + encodedUser(); }
    QByteArray ownedPath() const { return "/api/gamification/rewards/" + encodedUser() + "/purchased"; }
    static QByteArray catalogPath() { return "/api/gamification/rewards/catalog"; }
    static QByteArray bootstrapPath() { return "/api/bootstrap"; }
    static QByteArray purchasePath() { return "/api/gamification/rewards/purchase"; }

    // Replaces the whole reply list for that key. A call made after answerAll therefore overrides
    // the default answer for that one path.
    void answer(const QByteArray& method, const QByteArray& rawPath, QList<Reply> replies) {
        script.insert(method + ' ' + rawPath, std::move(replies));
    }
    // Scripts the five GETs that one load sends: credits, level, catalog, owned rewards and
    // bootstrap. points sets the balance the credits answer reports.
    void answerAll(qint64 points = 260) {
        answer("GET", creditsPath(), {json(credits(points))});
        answer("GET", levelPath(), {json(kLevel)});
        answer("GET", catalogPath(), {json(catalogJson())});
        answer("GET", ownedPath(), {json(ownedJson())});
        answer("GET", bootstrapPath(), {json(bootstrapJson())});
    }
    // Filters the recorded requests by HTTP method. An empty method returns every request, so
    // sent().size() counts GETs and POSTs together.
    QList<RecordedRequest> sent(const QByteArray& method = {}) const {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : backend->requests())
            if (method.isEmpty() || r.method == method)
                out.append(r);
        return out;
    }

    // Makes the view in the test's scope, as the shell does, and shows it in a fresh stack.
    // Assigning host destroys any earlier stack and its view first. The view begins loading by
    // itself, so callers only wait.
    RewardsView* shownView() {
        auto* view = new RewardsView(scope);
        host = std::make_unique<DesignKit::NavigationStack>(view);
        host->resize(900, 700);
        host->show();
        return view;
    }
    // The QTRY macros return from the enclosing function on failure, which only compiles in a void
    // function. The immediately called lambda gives them one, while loadedView still returns the
    // view. The wait ends only on list content, so an error state times out after 20 s.
    RewardsView* loadedView() {
        RewardsView* view = shownView();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading() && view->content() == RewardsView::Content::list, 20000); }();
        return view;
    }
    // Linear search of the marketplace cards by reward id. It returns nullptr when the view has no
    // marketplace list yet or no card matches, so tests switch to segment 1 before calling it.
    static CatalogCard* cardFor(RewardsView* view, const QString& rewardId) {
        if (!view->marketplace())
            return nullptr;
        for (CatalogCard* card : view->marketplace()->cards())
            if (card->reward().rewardId == rewardId)
                return card;
        return nullptr;
    }

private slots:
    // Fixes the widget style, the light palette, the US English locale and reduced motion. Texts,
    // pixel counts and gallery pictures then do not depend on the machine's own settings or on
    // animation timing.
    void initTestCase() {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(DesignKit::appPalette(false));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
    }
    // Removes the reduced-motion override so later code sees the real setting again.
    void cleanupTestCase() { DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt); }
    // A fresh backend and scope per test keep each test's recorded requests and purchase lock
    // apart from the others.
    void init() {
        backend = std::make_unique<FakeBackend>();
        scope = SessionScope::make();
        script.clear();
        // Each key's reply list is consumed from the front, but its last reply is kept and answers
        // every later request. For example, credits scripted as {slow 260, 220} answer the first
        // request with 260 after 500 ms and every later one with 220. An unscripted key gets a 404
        // naming the method and path.
        backend->setFallback([this](const RecordedRequest& r) {
            QList<Reply>& replies = script[r.method + ' ' + r.rawPath];
            if (replies.isEmpty())
                return Reply{404, "no script for " + r.method + ' ' + r.rawPath, {}, 0};
            return replies.size() > 1 ? replies.takeFirst() : replies.first();
        });
        user = QStringLiteral("u1");
        // The hook reads user when the view asks for it, not when it is installed. A test can
        // therefore change user after init and before the view loads.
        RewardsView::setUserIdSourceForTesting([this]() -> std::optional<QString> {
            if (user.isEmpty())
                return std::nullopt;
            return user;
        });
        // Every API client the app makes points at this test's fake backend, and its token
        // provider always yields the same fixed token.
        setClientFactoryForTesting([this] {
            return NetworkKit::APIClient(backend->baseUrl(), []() -> QCoro::Task<std::optional<QString>> {
                co_return QStringLiteral("tok");
            });
        });
        // The purchase lock lasts through the toast, so short toasts let purchase tests finish
        // quickly. Individual tests lengthen them when they need the toast to stay up.
        RewardsPurchaser::setToastDurationsForTesting(300ms, 300ms);
        haptics.clear();
        // Records each haptic in this test's list instead of firing it.
        DesignKit::Haptics::setHook([this](const DesignKit::HapticFeedback& f) { haptics.append(f); });
    }
    // The order matters. The screens go first. Then the test waits for the purchaser of this scope
    // to drop its lock, because a purchase outlives its screen. Only after that are the scope and
    // hooks released, and the backend is destroyed last, once no request is in flight.
    void cleanup() {
        host.reset();
        // Let a purchase still in its toast period end against this backend.
        QTRY_VERIFY_WITH_TIMEOUT(!RewardsPurchaser::of(*scope).purchasingRewardId(), 20000);
        scope.reset();
        DesignKit::Haptics::setHook({});
        RewardsPurchaser::setToastDurationsForTesting(std::nullopt, std::nullopt);
        RewardsView::setUserIdSourceForTesting({});
        setClientFactoryForTesting({});
        // Requests that outlive their screens end against this backend, not the next test's.
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000);
        backend.reset();
    }

    // ---- marketplace rules --------------------------------------------------------------------

    void buttonTitleAndPurchasable_data() {
        // The rows pin the order of the rules. A coming_soon status, in any letter case, wins even
        // over a purchase in progress. Next comes the purchase in progress, then a credit
        // shortfall ahead of the level requirement, and only then the level.
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<qint64>("points");
        QTest::addColumn<qint64>("level");
        QTest::addColumn<bool>("purchasing");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("purchasable");
        // The status is compared without regard to case, so COMING_SOON counts as coming soon.
        QTest::newRow("coming soon in capitals") << QJsonObject{{"status", "COMING_SOON"}} << qint64(999)
                                                 << qint64(9) << false << "Coming soon" << false;
        QTest::newRow("coming soon ahead of purchasing")
            << QJsonObject{{"status", "Coming_Soon"}} << qint64(999) << qint64(9) << true << "Coming soon"
            << false;
        // Both limits are inclusive: 50 points for a 50-credit cost is affordable, and level 3
        // meets requires_level 3.
        QTest::newRow("points equal to the cost, level equal")
            << QJsonObject{{"requires_level", 3}} << qint64(50) << qint64(3) << false << "Purchase" << true;
        QTest::newRow("credits ahead of the level") << QJsonObject{{"requires_level", 9}} << qint64(30)
                                                    << qint64(2) << false << "Need 20 more credits" << false;
        // 49 of 50 credits leaves a shortfall of 1, and the text keeps the plural "credits".
        QTest::newRow("one credit short still plural")
            << QJsonObject{} << qint64(49) << qint64(1) << false << "Need 1 more credits" << false;
        QTest::newRow("level blocks") << QJsonObject{{"requires_level", 6}} << qint64(60) << qint64(5)
                                      << false << "Reach Level 6 to unlock" << false;
        // requires_level is absent and the student's level is 0, yet the reward is purchasable, so
        // an absent requirement blocks nobody.
        QTest::newRow("no level needed")
            << QJsonObject{} << qint64(50) << qint64(0) << false << "Purchase" << true;
        QTest::newRow("purchasing although unaffordable")
            << QJsonObject{} << qint64(10) << qint64(1) << true << "Purchasing…" << false;
        // A cost of 9223372036854775807 and a balance of −5 leave a shortfall of
        // 9223372036854775812, one past that maximum plus four. The expected text holds that exact
        // figure, so the difference must not wrap around in qint64 arithmetic.
        QTest::newRow("huge cost, negative points")
            << QJsonObject{{"credit_cost", QJsonValue(qint64(std::numeric_limits<qint64>::max()))}}
            << qint64(-5) << qint64(1) << false << "Need 9223372036854775812 more credits" << false;
    }
    // Checks the static rules alone, without any widget. QTEST compares each result with the data
    // column of the given name.
    void buttonTitleAndPurchasable() {
        QFETCH(QJsonObject, fields);
        QFETCH(qint64, points);
        QFETCH(qint64, level);
        QFETCH(bool, purchasing);
        const RewardCatalogItem item = catalogItem(fields);
        QTEST(CatalogCard::buttonTitle(item, points, level, purchasing), "title");
        QTEST(CatalogCard::isPurchasable(item, points, level, purchasing), "purchasable");
    }

    void catalogTexts_data() {
        // usageLine prefers usage_limit and falls back to duration_days. valueText rounds the
        // dollar price to whole dollars. The summary lists the name, the status when coming soon,
        // the cost and the level requirement, in that order.
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<std::optional<QString>>("usage");
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<QString>("summary");
        using O = std::optional<QString>;
        // 4.99 rounds to "$5 value", and a limit of 1 reads "1 use" in the singular.
        QTest::newRow("1 use, $5 value from 4.99")
            << QJsonObject{{"usage_limit", 1}, {"original_price_usd", 4.99}} << O("1 use") << O("$5 value")
            << "Reward X, 50 credits";
        // A limit of 0 still counts as present and beats the 7-day duration. With no price there
        // is no value text.
        QTest::newRow("0 uses, limit wins over duration")
            << QJsonObject{{"usage_limit", 0}, {"duration_days", 7}} << O("0 uses") << O()
            << "Reward X, 50 credits";
        // With no limit, the duration shows, keeping the plural "days" even for 1, as "credits"
        // stays plural for a cost of 1.
        QTest::newRow("Lasts 1 days") << QJsonObject{{"duration_days", 1}, {"credit_cost", 1}}
                                      << O("Lasts 1 days") << O() << "Reward X, 1 credits";
        // Neither a limit nor a duration gives no usage line, while the summary gains "coming
        // soon" and "requires Level 3" around the cost.
        QTest::newRow("coming soon with a level")
            << QJsonObject{{"status", "coming_soon"}, {"credit_cost", 40}, {"requires_level", 3}} << O()
            << O() << "Reward X, coming soon, 40 credits, requires Level 3";
    }
    void catalogTexts() {
        QFETCH(QJsonObject, fields);
        const RewardCatalogItem item = catalogItem(fields);
        QTEST(CatalogCard::usageLine(item), "usage");
        QTEST(CatalogCard::valueText(item), "value");
        QTEST(CatalogCard::accessibilitySummary(item), "summary");
    }

    // Unlike the status, the category must match exactly. "Study_Tools" is left out of the
    // study-tools filter but still appears under all, and all keeps the catalog order.
    void filteredCatalogIsExact() {
        const QList<RewardCatalogItem> catalog{
            catalogItem({{"reward_id", "a"}, {"category", "study_tools"}}),
            catalogItem({{"reward_id", "b"}, {"category", "Study_Tools"}}),
            catalogItem({{"reward_id", "c"}, {"category", "stickers"}}),
            catalogItem({{"reward_id", "d"}, {"category", "study_tools"}})};
        const auto ids = [](const QList<RewardCatalogItem>& items) {
            QStringList out;
            for (const auto& i : items)
                out << i.rewardId;
            return out;
        };
        QCOMPARE(ids(MarketplaceListView::filteredCatalog(catalog, RewardCategoryFilter::all)),
                 QStringList({"a", "b", "c", "d"}));
        QCOMPARE(ids(MarketplaceListView::filteredCatalog(catalog, RewardCategoryFilter::studyTools)),
                 QStringList({"a", "d"}));
        // A filter with no matching items yields an empty list, not the whole catalog.
        QVERIFY(MarketplaceListView::filteredCatalog(catalog, RewardCategoryFilter::powerUps).isEmpty());
    }

    void marketplaceChipsKeepTheirChoiceAcrossNewData() {
        int bought = 0;
        // The arguments are the catalog, 100 points, level 1, the id of the reward being bought
        // and the purchase callback. Card b is the one being bought.
        MarketplaceListView list(
            {catalogItem({{"reward_id", "a"}}), catalogItem({{"reward_id", "b"}, {"category", "power_ups"}})},
            100, 1, QStringLiteral("b"), [&](const RewardCatalogItem&) { ++bought; });
        list.resize(600, 500);
        list.show();
        QCOMPARE(list.cards().size(), 2);
        // Only the card whose id is being bought shows Purchasing… and is disabled.
        QCOMPARE(list.cards().at(1)->buttonTitle(), QStringLiteral("Purchasing…"));
        QVERIFY(!list.cards().at(1)->purchaseButton()->isEnabled());
        QTest::mouseClick(list.cards().at(0)->purchaseButton(), Qt::LeftButton);
        QCOMPARE(bought, 1); // the other cards stay enabled while one is bought

        // No item has this category, so the list shows its empty state instead of cards.
        QTest::mouseClick(list.chip(RewardCategoryFilter::premiumExperiences), Qt::LeftButton);
        QVERIFY(list.showsEmptyState());
        // New data with no purchase in progress keeps the chosen chip. Its one new item matches
        // the chip, so exactly one card shows.
        list.setData({catalogItem({{"reward_id", "c"}, {"category", "premium_experiences"}})}, 100, 1,
                     std::nullopt);
        QCOMPARE(list.category(), RewardCategoryFilter::premiumExperiences);
        QCOMPARE(list.cards().size(), 1);
        QVERIFY(list.chip(RewardCategoryFilter::premiumExperiences)->isChecked());
        QVERIFY(!list.chip(RewardCategoryFilter::all)->isChecked());
    }

    // ---- owned reward card rules --------------------------------------------------------------

    void usageAndStatus_data() {
        // The owned-card rules. remaining_uses, when present, gives "N use(s) left" with counts
        // below zero read as 0. Otherwise usage_count and usage_limit give "count / limit uses". A
        // fulfilled status or a reached limit reads Used.
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<std::optional<QString>>("usage");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("summary");
        using O = std::optional<QString>;
        // With remaining_uses present, the usage line ignores usage_limit 5 and reads "1 use
        // left", in the singular.
        QTest::newRow("1 use left") << QJsonObject{{"remaining_uses", 1},
                                                   {"usage_limit", 5},
                                                   {"reward_name", "Focus Mix"},
                                                   {"reward_type", "song_from_notes"}}
                                    << O("1 use left") << "Available"
                                    << "Song reward, Focus Mix, 1 use left, available";
        QTest::newRow("0 uses left") << QJsonObject{{"remaining_uses", 0}} << O("0 uses left") << "Available"
                                     << "Reward, Reward, 0 uses left, available";
        // Counts below zero are impossible and read 0.
        QTest::newRow("-2 uses left reads 0")
            << QJsonObject{{"remaining_uses", -2}} << O("0 uses left") << "Available"
            << "Reward, Reward, 0 uses left, available";
        // Both negative values read 0, giving "0 / 0 uses", yet the status stays Available, unlike
        // the 3 / 3 row below.
        QTest::newRow("negative count and limit read 0")
            << QJsonObject{{"usage_count", -4}, {"usage_limit", -1}} << O("0 / 0 uses") << "Available"
            << "Reward, Reward, 0 / 0 uses, available";
        QTest::newRow("2 / 5 uses") << QJsonObject{{"usage_count", 2}, {"usage_limit", 5}} << O("2 / 5 uses")
                                    << "Available"
                                    << "Reward, Reward, 2 / 5 uses, available";
        // A count equal to its limit marks the reward Used, and the lyrics type is named "Lyrics
        // reward" in the summary.
        QTest::newRow("limit reached")
            << QJsonObject{{"usage_count", 3}, {"usage_limit", 3}, {"reward_type", "lyrics_from_notes"}}
            << O("3 / 3 uses") << "Used"
            << "Lyrics reward, Reward, 3 / 3 uses, used";
        // FULFILLED in capitals is still recognised, and with no count or limit there is no usage
        // line.
        QTest::newRow("FULFILLED") << QJsonObject{{"fulfillment_status", "FULFILLED"}} << O() << "Used"
                                   << "Reward, Reward, used";
        // The status is not trimmed, so "fulfilled " with a trailing space reads Available. An
        // empty reward_name stays empty, leaving ", ," in the summary.
        QTest::newRow("fulfilled with a trailing space")
            << QJsonObject{{"fulfillment_status", "fulfilled "},
                           {"reward_name", ""},
                           {"reward_type", "mnemonic_from_notes"}}
            << O() << "Available"
            << "Mnemonic reward, , available";
    }
    // The card is built with no actions. Its header must announce the same summary that the static
    // function returns.
    void usageAndStatus() {
        QFETCH(QJsonObject, fields);
        const UserRewardItem reward = owned(fields);
        QTEST(RewardCard::usageText(reward), "usage");
        QTEST(RewardCard::summary(reward), "summary");
        RewardCard card(reward, {}, {}, {});
        QTEST(card.statusText(), "status");
        QCOMPARE(card.header()->accessibleName(), RewardCard::summary(reward));
    }

    void songTexts_data() {
        // The title uses display_name unless it is blank, then title unless that is blank, and
        // otherwise "Study song". Blank means whitespace only, including a newline. A used name
        // keeps its spaces. The subtitle joins the non-empty genre and style with a bullet.
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("subtitle");
        using O = std::optional<QString>;
        QTest::newRow("blank display name, title")
            << QJsonObject{{"display_name", "   "}, {"title", "Finals Jam"}} << "Finals Jam" << O();
        QTest::newRow("both blank") << QJsonObject{{"display_name", " "},
                                                   {"title", "\n"},
                                                   {"genre", "pop"},
                                                   {"style", ""}}
                                    << "Study song" << O("pop");
        QTest::newRow("spaces kept") << QJsonObject{{"display_name", "  Jam  "}, {"style", "acoustic"}}
                                     << "  Jam  " << O("acoustic");
        QTest::newRow("genre • style")
            << QJsonObject{{"genre", "pop"}, {"style", "upbeat"}} << "Study song" << O("pop \u2022 upbeat");
    }
    void songTexts() {
        QFETCH(QJsonObject, data);
        const UserRewardItem reward = owned({{"reward_type", "song_from_notes"}, {"fulfillment_data", data}});
        QTEST(RewardCard::songTitle(reward), "title");
        QTEST(RewardCard::songSubtitle(reward), "subtitle");
    }

    void songBody_data() {
        // Picks the song card's body. An https or loopback http address gives the player. Another
        // scheme, or an address that cannot be parsed, gives unplayable when there is a song id.
        // An empty or blank address with a song id gives pending. Without a song id the card
        // offers generation.
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<RewardCard::SongBody>("body");
        QTest::newRow("https audio") << QJsonValue(QJsonObject{{"audio_url", "https://cdn.example.com/s.mp3"},
                                                               {"lyrics", "Verse"}})
                                     << RewardCard::SongBody::player;
        QTest::newRow("loopback http audio")
            << QJsonValue(QJsonObject{{"audio_url", "http://127.0.0.1:8080/s.wav"}, {"song_id", "s1"}})
            << RewardCard::SongBody::player;
        // An address that cannot be played will not turn playable by waiting.
        QTest::newRow("ftp audio, song id")
            << QJsonValue(QJsonObject{
                   {"audio_url", "ftp://files.example.com/s.mp3"}, {"song_id", "s1"}, {"lyrics", "Verse"}})
            << RewardCard::SongBody::unplayable;
        // A URL with a space in its host and a malformed escape cannot be parsed. Since the song
        // id says the song exists, the body is unplayable rather than generate.
        QTest::newRow("unparsable audio, song id")
            << QJsonValue(QJsonObject{{"audio_url", "https://exa mple.com/%zz"}, {"song_id", "s1"}})
            << RewardCard::SongBody::unplayable;
        QTest::newRow("blank audio, song id")
            << QJsonValue(QJsonObject{{"audio_url", "  "}, {"song_id", "s1"}})
            << RewardCard::SongBody::pending;
        // The file URL is not playable, but with no song id there is no song, so the card offers
        // generation instead of calling it unplayable.
        QTest::newRow("file audio, no song id")
            << QJsonValue(QJsonObject{{"audio_url", "file:///etc/passwd"}}) << RewardCard::SongBody::generate;
        QTest::newRow("empty audio, song id")
            << QJsonValue(QJsonObject{{"audio_url", ""}, {"song_id", "s1"}}) << RewardCard::SongBody::pending;
        QTest::newRow("empty audio") << QJsonValue(QJsonObject{{"audio_url", ""}})
                                     << RewardCard::SongBody::generate;
        // QJsonValue() is JSON null, not undefined, so this row still sends fulfillment_data, as
        // null.
        QTest::newRow("no data") << QJsonValue() << RewardCard::SongBody::generate;
    }
    // Every row is marked fulfilled, so the body depends on fulfillment_data alone.
    void songBody() {
        QFETCH(QJsonValue, data);
        QJsonObject fields{{"reward_type", "song_from_notes"}, {"fulfillment_status", "fulfilled"}};
        if (!data.isUndefined())
            fields.insert("fulfillment_data", data);
        const UserRewardItem reward = owned(fields);
        QTEST(RewardCard::songBody(reward), "body");

        // The third constructor argument is the song's generate action. The widget checks mirror
        // the static result: a player only for player, one fixed message each for pending and
        // unplayable, and a working Generate Song button only for generate.
        int asked = 0;
        RewardCard card(reward, {}, [&] { ++asked; }, {});
        QFETCH(RewardCard::SongBody, body);
        QCOMPARE(card.songPlayer() != nullptr, body == RewardCard::SongBody::player);
        QCOMPARE(card.visibleTexts().contains("Generating audio… check back in a minute."),
                 body == RewardCard::SongBody::pending);
        QCOMPARE(card.visibleTexts().contains("The audio of this song can't be played."),
                 body == RewardCard::SongBody::unplayable);
        // The lyrics stay readable whenever the song itself is there, playable or not.
        QCOMPARE(card.lyricsToggle() != nullptr,
                 data.toObject().contains("lyrics") &&
                     (body == RewardCard::SongBody::player || body == RewardCard::SongBody::unplayable));
        if (body == RewardCard::SongBody::generate) {
            QCOMPARE(card.actionButton()->text(), QStringLiteral("Generate Song"));
            card.actionButton()->click();
            QCOMPARE(asked, 1);
        }
    }

    void plainText_data() {
        // Converts stored HTML to shown text. Tags are removed, named entities are decoded while
        // numeric ones stay as typed, and breaks and block ends become line breaks without adding
        // blank lines. Entities are decoded after tags are removed, so an escaped tag shows as
        // text.
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("plain");
        // &nbsp; becomes a plain space and &amp; an ampersand, and the paragraph end leaves a line
        // break between the two texts.
        QTest::newRow("paragraphs") << "<p>Hello&nbsp;<b>world</b></p><p>Line&amp;two</p>"
                                    << "Hello world \n Line&two";
        // The empty div adds no blank line of its own.
        QTest::newRow("empty division") << "<div>One</div><div></div><div>Two</div>"
                                        << "One\n Two";
        // <BR/> counts as a break in capitals and self-closed. The curly quotes and the ellipsis
        // decode, while &#169; is kept literally.
        QTest::newRow("breaks and quotes") << "It&rsquo;s<BR/>&ldquo;ok&rdquo;&hellip; &#169;"
                                           << "It\u2019s\n\u201Cok\u201D\u2026 &#169;";
        QTest::newRow("escaped tag stays text") << "&lt;b&gt;bold&lt;/b&gt;"
                                                << "<b>bold</b>";
        // Whitespace-only input reads as empty.
        QTest::newRow("blank") << "  \t "
                               << "";
        // Tags go whole, scripts and styles with their bodies: nothing of the markup shows.
        QTest::newRow("quoted > in an attribute") << "<span title=\"a>b\" class='c>d'>Kept</span>"
                                                  << "Kept";
        QTest::newRow("script and style bodies")
            << "<script>alert(\"x\")</script>Keep<STYLE>p{color:red}</STYLE>"
            << "Keep";
        // The comment leaves a space between A and B. An unclosed script hides everything after
        // its opening tag.
        QTest::newRow("comment and unclosed script") << "A<!-- hidden -->B<script>never shown"
                                                     << "A B";
    }
    // Calls the static conversion directly, with no card involved.
    void plainText() {
        QFETCH(QString, html);
        QTEST(RewardCard::plainText(html), "plain");
    }

    // A mnemonic card with delivered data. The preview button shows the plain text and the chip
    // capitalises the type, while the explanation appears exactly as stored, markup included. The
    // colour checks use the named labels inside the preview.
    void mnemonicBody() {
        QList<DesignKit::HapticFeedback> seen;
        int details = 0, generate = 0;
        const UserRewardItem reward =
            owned({{"reward_type", "mnemonic_from_notes"},
                   {"fulfillment_data", QJsonObject{{"mnemonic", "<p>OIL <b>RIG</b></p>"},
                                                    {"type", "ACRONYM"},
                                                    {"explanation", "<i>as stored</i>"}}}});
        QCOMPARE(RewardCard::mnemonicChipText(reward), QStringLiteral("Acronym"));
        // The arguments after the reward are the mnemonic's generate action, the song's generate
        // action and the details action, in that order.
        RewardCard card(
            reward, [&] { ++generate; }, {}, [&] { ++details; });
        QCOMPARE(card.actionButton()->accessibleName(), QStringLiteral("OIL RIG"));
        QVERIFY(card.visibleTexts().contains("<i>as stored</i>"));
        QVERIFY(card.visibleTexts().contains("Acronym"));
        // The explanation and the hint paint in their own colours inside the preview button.
        card.resize(480, 400);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        auto* explanation = card.findChild<QLabel*>("mnemonicExplanation");
        // The explanation must paint in the secondary foreground colour and not in the button's
        // text colour. That is why it is counted against both colours over a white background.
        QVERIFY(kvtest::paintedPixelsNear(explanation, DesignKit::Color::secondaryForeground(card.palette())) > 10);
        QCOMPARE(kvtest::paintedPixelsNear(explanation, card.palette().color(QPalette::ButtonText), Qt::white, 8),
                 0);
        auto* more = card.findChild<QLabel*>("tapToExpand");
        // Small text: few of its pixels carry the full colour.
        QVERIFY(kvtest::paintedPixelsNear(more, DesignKit::Color::brandSecondary(&card), Qt::white, 60) > 10);
        // Opening the preview calls the details action once and fires exactly one light impact
        // haptic.
        card.actionButton()->click();
        QCOMPARE(details, 1);
        QCOMPARE(haptics, QList{DesignKit::HapticFeedback::impact(DesignKit::HapticImpactStyle::light)});

        // The preview makes room for every line of a mnemonic with line breaks (up to four).
        RewardCard lines(
            owned({{"reward_type", "mnemonic_from_notes"},
                   {"fulfillment_data", QJsonObject{{"mnemonic", "<p>One<br>Two<br>Three</p>"}}}}),
            {}, {}, {});
        lines.resize(480, 400);
        lines.show();
        auto* text = lines.findChild<QLabel*>("mnemonicText");
        QTRY_VERIFY_WITH_TIMEOUT(text->height() >= 3 * text->fontMetrics().lineSpacing(), 20000);
        QCOMPARE(text->text(), QStringLiteral("One\nTwo\nThree"));

        // A present but empty mnemonicType wins over type: no chip.
        const UserRewardItem noChip =
            owned({{"reward_type", "mnemonic_from_notes"},
                   {"fulfillment_data",
                    QJsonObject{{"mnemonic", "x"}, {"mnemonic_type", ""}, {"type", "acrostic"}}}});
        QCOMPARE(RewardCard::mnemonicChipText(noChip), QString());
        // Nothing delivered: the generate button.
        RewardCard empty(owned({{"reward_type", "mnemonic_from_notes"}}), [&] { ++generate; }, {}, {});
        QCOMPARE(empty.actionButton()->text(), QStringLiteral("Generate Mnemonic"));
        empty.actionButton()->click();
        QCOMPARE(generate, 1);
    }

    // A preview of a guide that opens with a heading sets that line as a heading (bold, a line of
    // its own) over the guide's next lines; any other guide shows its first lines as they are.
    void mnemonicPreviewHeading_data() {
        // Only a heading that opens the guide counts, and its inline markup goes with the tags.
        // The lines after it form the text label. A heading inside a comment or after a paragraph
        // stays ordinary text.
        QTest::addColumn<QString>("mnemonic");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("text");
        QTest::newRow("opens with a heading")
            << "<h2 style=\"text-align:center;\">Photosynthesis Memory Guide</h2>\n<p>From your notes: "
               "<em>Chapter 8</em></p><p>Use CLEAR</p>"
            << "Photosynthesis Memory Guide" << "From your notes: Chapter 8\nUse CLEAR";
        QTest::newRow("only a heading") << "<h3>Water follows solute</h3>" << "Water follows solute" << QString();
        QTest::newRow("a paragraph first") << "<p>Intro</p><h3>Later heading</h3>" << QString()
                                           << "Intro\nLater heading";
        QTest::newRow("no heading") << "<p>One<br>Two<br>Three</p>" << QString() << "One\nTwo\nThree";
        QTest::newRow("a heading tag in a comment is no heading")
            << "<!-- <h2>x</h2> --><p>Plain &amp; simple</p>" << QString() << "Plain & simple";
    }
    // Each missing label is compared as an empty string, so a row with no heading expects the
    // heading label to be absent.
    void mnemonicPreviewHeading() {
        QFETCH(QString, mnemonic);
        QFETCH(QString, heading);
        QFETCH(QString, text);
        RewardCard card(owned({{"reward_type", "mnemonic_from_notes"},
                               {"fulfillment_data", QJsonObject{{"mnemonic", mnemonic}}}}),
                        {}, {}, {});
        card.resize(480, 400);
        card.show();
        auto* headingLabel = card.findChild<QLabel*>("mnemonicHeading");
        auto* textLabel = card.findChild<QLabel*>("mnemonicText");
        QCOMPARE(headingLabel ? headingLabel->text() : QString(), heading);
        QCOMPARE(textLabel ? textLabel->text() : QString(), text);
        // The heading must be at least DemiBold and heavier than the text below it.
        if (headingLabel) {
            QVERIFY(headingLabel->font().weight() >= QFont::DemiBold);
            QVERIFY(!textLabel || headingLabel->font().weight() > textLabel->font().weight());
        }
    }

    // A mnemonic of a megabyte previews as the same guide cut short does: the same heading and
    // first lines, whatever stands before them; its accessible name is the opening, not the whole.
    void hugeMnemonicPreviewsItsOpening_data() {
        // Each guide's opening is compared with itself followed by about a megabyte more. The
        // preview must therefore depend only on the beginning of the mnemonic.
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("rest");
        // Six sections, each a styled div holding a heading and a paragraph with entities and
        // emphasis. They are repeated below until the rest exceeds a million characters.
        QString sections;
        for (int i = 0; i < 6; ++i)
            sections +=
                QStringLiteral("<div style=\"background-color: #E8F5E9; padding: 16px;\">\n"
                               "  <h3>Section %1 &amp; more</h3>\n  <p>Light reactions happen in the "
                               "<em>thylakoid</em>&hellip; the Calvin cycle in the stroma.</p>\n</div>\n")
                    .arg(i);
        QString more;
        while (more.size() < 1'000'000)
            more += sections;
        const QString guide =
            QStringLiteral("<h2 style=\"text-align:center;\">Photosynthesis Memory Guide</h2>\n") + sections;
        QTest::newRow("a generated guide") << guide << more;
        // More markup than text at first: the preview reads on until it has its lines.
        QString css = QStringLiteral("<style>");
        while (css.size() < 100'000)
            css += QStringLiteral(".tip-box { background: #FFF9C4; border-radius: 8px; } ");
        css += QStringLiteral("</style><!-- ") + QString(60'000, u'-') + QStringLiteral(" -->");
        QTest::newRow("styles and a comment first") << css + guide << more;
        // One unclosed paragraph of about 3,000 characters followed by a megabyte of words, so
        // there are no line breaks to stop at.
        QString words;
        while (words.size() < 3'000)
            words += QStringLiteral("mitochondria make energy &amp; heat ");
        QString moreWords;
        while (moreWords.size() < 1'000'000)
            moreWords += QStringLiteral("chloroplasts capture light ");
        QTest::newRow("one long paragraph") << QStringLiteral("<p>") + words << moreWords;
    }
    // Compares a card built from the opening alone with one built from the opening plus the huge
    // rest.
    void hugeMnemonicPreviewsItsOpening() {
        QFETCH(QString, opening);
        QFETCH(QString, rest);
        const auto card = [](const QString& mnemonic) {
            auto c = std::make_unique<RewardCard>(
                owned({{"reward_type", "mnemonic_from_notes"},
                       {"fulfillment_data", QJsonObject{{"mnemonic", mnemonic}}}}),
                RewardCard::Action{}, RewardCard::Action{}, RewardCard::Action{});
            c->resize(480, 400);
            c->show();
            return c;
        };
        const auto shownText = [](RewardCard* c, const char* name) {
            auto* label = c->findChild<QLabel*>(QLatin1String(name));
            return label ? label->text() : QString();
        };
        const auto shortCard = card(opening);
        const auto hugeCard = card(opening + rest);
        QVERIFY(QTest::qWaitForWindowExposed(hugeCard.get()));
        // The short card must already be cut off with an ellipsis. Otherwise the comparison could
        // pass only because the opening is short, without showing that the huge card is cut the
        // same way.
        QTRY_VERIFY_WITH_TIMEOUT(shownText(shortCard.get(), "mnemonicText").endsWith(u'…'), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(shownText(hugeCard.get(), "mnemonicText"),
                                  shownText(shortCard.get(), "mnemonicText"), 20000);
        QCOMPARE(shownText(hugeCard.get(), "mnemonicHeading"), shownText(shortCard.get(), "mnemonicHeading"));
        // The huge card's accessible name must begin like the short card's first line and stay
        // under 10,000 characters, instead of carrying the whole megabyte.
        const QString name = hugeCard->actionButton()->accessibleName();
        const QString firstLine = shortCard->actionButton()->accessibleName().section(u'\n', 0, 0);
        QVERIFY2(name.startsWith(firstLine), qPrintable(name.left(200)));
        QVERIFY2(name.size() < 10'000, qPrintable(QString::number(name.size())));
    }

    // A lyrics card's subtitle joins genre and length with a bullet. Without data it shows a hint
    // to use the web app.
    void lyricsAndOtherBodies() {
        RewardCard lyrics(owned({{"reward_type", "lyrics_from_notes"},
                                 {"fulfillment_data",
                                  QJsonObject{{"lyrics", "La la"}, {"genre", "folk"}, {"length", "short"}}}}),
                          {}, {}, {});
        QVERIFY(lyrics.visibleTexts().contains("folk \u2022 short"));
        RewardCard hint(owned({{"reward_type", "lyrics_from_notes"}}), {}, {}, {});
        QVERIFY(hint.visibleTexts().contains("Open the web app to pick a document and generate lyrics."));
        // Any other reward type ignores its fulfillment_data entirely, showing only the web-app
        // hint and no action button.
        RewardCard other(
            owned({{"reward_type", "theme"},
                   {"fulfillment_data", QJsonObject{{"lyrics", "ignored"}, {"mnemonic", "ignored"}}}}),
            {}, {}, {});
        QVERIFY(other.visibleTexts().contains("This reward type is best used on the web app."));
        QVERIFY(!other.visibleTexts().contains("ignored"));
        QVERIFY(!other.actionButton());
    }

    // Replacing the reward, here with a higher usage count, must keep the lyrics panel expanded
    // and its toggle checked.
    void songLyricsStayOpenAcrossNewValues() {
        const QJsonObject data{{"audio_url", "https://cdn.example.com/s.mp3"}, {"lyrics", "Verse"}};
        RewardCard card(owned({{"reward_type", "song_from_notes"}, {"fulfillment_data", data}}), {}, {}, {});
        QVERIFY(card.lyricsToggle());
        QVERIFY(!card.lyricsExpanded());
        card.lyricsToggle()->click();
        QVERIFY(card.lyricsExpanded());
        card.setReward(
            owned({{"reward_type", "song_from_notes"}, {"usage_count", 1}, {"fulfillment_data", data}}));
        QVERIFY(card.lyricsExpanded());
        QVERIFY(card.lyricsToggle()->isChecked());
    }

    // ---- owned rewards list -------------------------------------------------------------------

    void mnemonicDetailValues_data() {
        // Each row's detail is a triple of mnemonic, explanation and type. Missing fields read as
        // empty, and mnemonic_type wins over type when both are present.
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<RewardFollowUps::MnemonicDetail>("detail");
        using D = RewardFollowUps::MnemonicDetail;
        QTest::newRow("no data") << QJsonValue() << D{};
        QTest::newRow("no mnemonic") << QJsonValue(QJsonObject{{"type", "rhyme"}}) << D{{}, {}, "rhyme"};
        QTest::newRow("mnemonicType over type") << QJsonValue(QJsonObject{{"mnemonic", "<p>m</p>"},
                                                                          {"explanation", "e"},
                                                                          {"mnemonic_type", "acronym"},
                                                                          {"type", "phrase"}})
                                                << D{"<p>m</p>", "e", "acronym"};
    }
    // As in songBody, QJsonValue() is null, so the "no data" row sends an explicit null.
    void mnemonicDetailValues() {
        QFETCH(QJsonValue, data);
        QJsonObject fields{{"reward_type", "mnemonic_from_notes"}};
        if (!data.isUndefined())
            fields.insert("fulfillment_data", data);
        QTEST(RewardFollowUps::mnemonicDetail(owned(fields)), "detail");
    }

    void listShowsEmptyStateOrCardsAndPushesFollowUps() {
        // A list with its own scope and no data. The stack takes it as root, so a follow-up screen
        // it pushes raises the stack's depth to 2.
        auto* empty = new MyRewardsListView(SessionScope::make(), {}, {}, {});
        DesignKit::NavigationStack stack(empty);
        QVERIFY(empty->showsEmptyState());
        QCOMPARE(empty->emptyState()->systemImage(), QStringLiteral("gift"));
        QCOMPARE(empty->emptyState()->title(), QStringLiteral("No rewards yet"));
        QCOMPARE(
            empty->emptyState()->message(),
            QStringLiteral("Earn credits by completing practice tests and spend them in the Marketplace."));
        QVERIFY(!empty->emptyState()->cta());

        // The song has no data, so its card offers Generate Song. The mnemonic's markup is
        // expected unchanged on the detail screen.
        const UserRewardItem song = owned({{"user_reward_id", "s1"}, {"reward_type", "song_from_notes"}});
        const UserRewardItem mnemonic =
            owned({{"user_reward_id", "m1"},
                   {"reward_type", "mnemonic_from_notes"},
                   {"fulfillment_data", QJsonObject{{"mnemonic", "<b>KPCOFGS</b>"}, {"type", "acronym"}}}});
        empty->setData({song, mnemonic}, {}, {});
        QVERIFY(!empty->showsEmptyState());
        QCOMPARE(empty->cards().size(), 2);

        // Generating a song pushes the song screen, which carries the reward's id. The list
        // remembers that id as its target while the screen is open.
        empty->cards().at(0)->actionButton()->click();
        QCOMPARE(stack.depth(), 2);
        QCOMPARE(stack.top()->objectName(), QStringLiteral("songGenerationScreen"));
        QCOMPARE(stack.top()->property("userRewardId").toString(), QStringLiteral("s1"));
        QCOMPARE(empty->songGenTarget(), std::optional<QString>("s1"));
        // The target clears after the pop but not at once, hence the polling wait.
        stack.pop();
        QTRY_VERIFY_WITH_TIMEOUT(!empty->songGenTarget(), 20000);
        empty->cards().at(0)->actionButton()->click(); // asking again pushes again
        QCOMPARE(stack.depth(), 2);
        stack.pop();
        QTRY_VERIFY_WITH_TIMEOUT(!empty->songGenTarget(), 20000);

        // The mnemonic's preview opens a MnemonicDetailView that holds the raw mnemonic markup,
        // not the plain text.
        empty->cards().at(1)->actionButton()->click();
        QCOMPARE(stack.top()->objectName(), QStringLiteral("mnemonicDetailScreen"));
        QVERIFY(qobject_cast<MnemonicDetailView*>(stack.top()));
        QCOMPARE(stack.top()->property("mnemonic").toString(), QStringLiteral("<b>KPCOFGS</b>"));
    }

    // ---- the screen: loading ------------------------------------------------------------------

    void loadTolerance_data() {
        // failing names the parts that answer badly. The expected columns give the content state,
        // the credits text, whether the level shows, and the points and level the marketplace
        // works with.
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<RewardsView::Content>("content");
        QTest::addColumn<QString>("creditsText");
        QTest::addColumn<bool>("levelShown");
        QTest::addColumn<qint64>("marketPoints");
        QTest::addColumn<qint64>("marketLevel");
        QTest::newRow("all answer") << QStringList{} << RewardsView::Content::list << "260" << true
                                    << qint64(260) << qint64(4);
        // A part that failed says so: never "0 credits" for a balance that could not be read.
        QTest::newRow("only credits fails")
            << QStringList{"credits"} << RewardsView::Content::list << "–" << true << qint64(0) << qint64(4);
        // A failed level leaves the marketplace judging requirements as level 1. The label still
        // shows, saying the level could not be loaded.
        QTest::newRow("credits and level fail")
            << QStringList{"credits", "level"} << RewardsView::Content::list << "–" << true << qint64(0)
            << qint64(1);
        // The second entry has only a reward_id, cannot be decoded and is dropped. The remaining
        // entry keeps the catalog usable, with no catalog error.
        QTest::newRow("an undecodable catalog item is left out")
            << QStringList{"badCatalog"} << RewardsView::Content::list << "260" << true << qint64(260)
            << qint64(4);
        // With credits, level, catalog and owned rewards all failing, the screen shows the error
        // state even though bootstrap answers.
        QTest::newRow("four gamification failures, bootstrap answers")
            << QStringList{"credits", "level", "catalog", "owned"} << RewardsView::Content::error << "–"
            << false << qint64(0) << qint64(1);
    }
    void loadTolerance() {
        QFETCH(QStringList, failing);
        // The id has a space and a slash, so these tests only pass when every per-user path is
        // percent-encoded.
        user = QStringLiteral("u 1/x");
        answerAll();
        if (failing.contains("credits"))
            answer("GET", creditsPath(), {kServerError});
        if (failing.contains("level"))
            answer("GET", levelPath(), {kServerError});
        if (failing.contains("catalog"))
            answer("GET", catalogPath(), {kServerError});
        if (failing.contains("badCatalog"))
            answer("GET", catalogPath(),
                   {json(QJsonArray{catalogJson().at(0), QJsonObject{{"reward_id", "x"}}})});
        // The owned-rewards failure is a 404 with an empty body, not a 500.
        if (failing.contains("owned"))
            answer("GET", ownedPath(), {Reply::empty(404)});

        RewardsView* view = shownView();
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 20000);
        // Each part is requested once, five GETs in all, including bootstrap even when the others
        // fail.
        QCOMPARE(sent("GET").size(), 5);
        QVERIFY(backend->requestsTo("/api/bootstrap").size() == 1);
        QTEST(view->content(), "content");
        QTEST(view->creditsLabel()->text(), "creditsText");
        QTEST(view->levelLabel()->isVisibleTo(view), "levelShown");
        QTEST(view->points(), "marketPoints");
        QTEST(view->marketplaceLevel(), "marketLevel");
        QCOMPARE(view->documents().size(), 1);
        if (failing.contains("badCatalog")) {
            QCOMPARE(view->catalog().size(), 1);
            QVERIFY(!view->catalogError());
        }
        if (failing.contains("level") && view->content() == RewardsView::Content::list)
            QCOMPARE(view->levelLabel()->text(), QStringLiteral("Level couldn't be loaded"));
        // Only the error rows reach this branch. The message is compared through
        // DesignKit::desktopWords, as the view shows it.
        if (view->content() == RewardsView::Content::error) {
            QCOMPARE(view->errorLabel()->text(),
                     DesignKit::desktopWords(QStringLiteral("Couldn't reach the rewards service. Pull to retry.")));
            // Try again shows the spinner while it reloads.
            answerAll();
            answer("GET", creditsPath(), {json(credits(260), 200, 300)});
            QTest::mouseClick(view->tryAgainButton(), Qt::LeftButton);
            QCOMPARE(view->content(), RewardsView::Content::loading);
            QTRY_COMPARE_WITH_TIMEOUT(view->content(), RewardsView::Content::list, 20000);
        } else {
            // In every other row the data is there, so switching to segment 1 builds the
            // marketplace list.
            view->picker()->setCurrentIndex(1);
            QVERIFY(view->marketplace());
        }
    }

    void headerShowsCreditsAndLevel() {
        answerAll();
        RewardsView* view = loadedView();
        QCOMPARE(view->levelLabel()->text(), QStringLiteral("Level 4"));
        QCOMPARE(view->levelNameLabel()->text(), QStringLiteral("Scholar"));
        // The header announces credits, level and level name together.
        QCOMPARE(view->header()->accessibleName(), QStringLiteral("260 credits, Level 4, Scholar"));
        // With neither credits nor level known, the announcement is just the zero balance.
        QCOMPARE(RewardsView::headerAccessibilityText(std::nullopt, std::nullopt),
                 QStringLiteral("0 credits"));
        QCOMPARE(view->windowTitle(), QStringLiteral("Rewards"));
        QCOMPARE(view->picker()->accessibleName(), QStringLiteral("Segment"));
        // The screen opens on My Rewards, showing both owned rewards.
        QCOMPARE(view->segment(), RewardsView::Segment::myRewards);
        QCOMPARE(view->myRewards()->cards().size(), 2);
    }

    // A balance below zero is impossible and reads 0, as on the study page's header.
    void impossibleBalanceReadsZero_data() {
        // Each balance is checked on the Rewards header and on a standalone ProgressHeaderView,
        // and both must show the same text.
        QTest::addColumn<qint64>("points");
        QTest::addColumn<QString>("shown");
        QTest::newRow("-260") << qint64(-260) << "0";
        QTest::newRow("0") << qint64(0) << "0";
        QTest::newRow("15") << qint64(15) << "15";
    }
    void impossibleBalanceReadsZero() {
        QFETCH(qint64, points);
        QFETCH(QString, shown);
        answerAll(points);
        RewardsView* view = loadedView();
        QCOMPARE(view->creditsLabel()->text(), shown);
        QCOMPARE(view->header()->accessibleName(), shown + QStringLiteral(" credits, Level 4, Scholar"));
        // Only credits is set on this summary. Its header must clamp the negative balance to 0
        // just as the screen does.
        NetworkKit::GamificationSummary same;
        same.credits = points;
        QCOMPARE(ProgressHeaderView(same).creditsLabel()->text(), shown);
    }

    // With no user the view must show the sign-in error, not send requests. Try again must not
    // change that either.
    void withoutAUserNothingIsSent() {
        user.clear();
        RewardsView* view = shownView();
        QTRY_COMPARE_WITH_TIMEOUT(view->content(), RewardsView::Content::error, 20000);
        QCOMPARE(view->errorLabel()->text(), QStringLiteral("Sign in to view your rewards."));
        QCOMPARE(view->creditsLabel()->text(), QStringLiteral("0"));
        QVERIFY(!view->levelLabel()->isVisibleTo(view));
        QTest::mouseClick(view->tryAgainButton(), Qt::LeftButton);
        // Allows time for any request the click might send before checking that none was recorded.
        QTest::qWait(50);
        QCOMPARE(view->errorLabel()->text(), QStringLiteral("Sign in to view your rewards."));
        QVERIFY(backend->requests().isEmpty());
    }

    // A song reward's Generate Song opens the study-song screen with the screen's own lists; going
    // back to Rewards loads it again, so a spent reward no longer offers it.
    void songGenerationOpensAndTheListReloadsOnReturn() {
        answerAll();
        RewardsView* view = loadedView();
        RewardCard* songCard = nullptr;
        for (RewardCard* card : view->myRewards()->cards())
            if (card->reward().userRewardId == QStringLiteral("urw_song"))
                songCard = card;
        QVERIFY(songCard && songCard->actionButton());
        QCOMPARE(songCard->actionButton()->text(), QStringLiteral("Generate Song"));
        const qsizetype ownedLoads = backend->requestsTo(QString::fromLatin1(ownedPath())).size();

        // The click pushes a SongGenerationSheet for that reward, filled with the courses and
        // documents the screen loaded from bootstrap.
        songCard->actionButton()->click();
        QCOMPARE(host->depth(), 2);
        auto* sheet = qobject_cast<SongGenerationSheet*>(host->top());
        QVERIFY(sheet);
        QCOMPARE(sheet->reward().userRewardId, QStringLiteral("urw_song"));
        QCOMPARE(sheet->documents(), view->documents());
        QCOMPARE(sheet->courses(), view->courses());
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Create Song"));

        // The next owned answer marks the song fulfilled with a song id and no audio. After the
        // reload its card has no action button.
        QJsonArray spent = ownedJson();
        QJsonObject song = spent.at(1).toObject();
        song.insert("usage_count", 1);
        song.insert("fulfillment_status", "fulfilled");
        song.insert("fulfillment_data", QJsonObject{{"song_id", "song_new"}});
        spent.replace(1, song);
        answer("GET", ownedPath(), {json(spent)});
        // Popping the sheet must make the screen load its owned rewards exactly once more.
        host->pop();
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(QString::fromLatin1(ownedPath())).size(), ownedLoads + 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 20000);
        for (RewardCard* card : view->myRewards()->cards())
            if (card->reward().userRewardId == QStringLiteral("urw_song"))
                QVERIFY(!card->actionButton());
    }

    // Credits answer 300 ms late, so the first load is still running when load(false) is called.
    // That unforced call must send nothing, leaving exactly five requests.
    void anUnforcedLoadDuringOneInFlightSendsNothing() {
        answerAll();
        answer("GET", creditsPath(), {json(credits(260), 200, 300)});
        RewardsView* view = shownView();
        QTRY_COMPARE_WITH_TIMEOUT(sent().size(), 5, 20000);
        QVERIFY(view->isLoading());
        QCOMPARE(view->content(), RewardsView::Content::loading);
        view->load(false);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 20000);
        QCOMPARE(sent().size(), 5);
    }

    // After a good load, every part fails. A forced reload must keep the list, the 260 balance and
    // both owned rewards.
    void aFailingRefreshKeepsTheOldData() {
        answerAll();
        RewardsView* view = loadedView();
        for (const QByteArray& p : {creditsPath(), levelPath(), catalogPath(), ownedPath(), bootstrapPath()})
            answer("GET", p, {kServerError});
        // runTask runs the view's load coroutine to its end before the checks, so no polling is
        // needed.
        kvtest::runTask([&] { return view->load(true); });
        QCOMPARE(view->content(), RewardsView::Content::list);
        QCOMPARE(view->creditsLabel()->text(), QStringLiteral("260"));
        QCOMPARE(view->purchased().size(), 2);
        // The error message is stored but not shown, because a balance is already known.
        QVERIFY(view->errorMessage()); // kept, but hidden while a balance is known
    }

    // An empty array is a successful answer. It replaces the three catalog items and two owned
    // rewards instead of being treated like a failure.
    void anEmptyAnswerReplacesFullData() {
        answerAll();
        RewardsView* view = loadedView();
        QCOMPARE(view->catalog().size(), 3);
        answer("GET", catalogPath(), {json(QJsonArray{})});
        answer("GET", ownedPath(), {json(QJsonArray{})});
        kvtest::runTask([&] { return view->load(true); });
        QVERIFY(view->catalog().isEmpty());
        QVERIFY(view->myRewards()->showsEmptyState());
    }

    void anOlderLoadAnsweringLastIsDropped() {
        // The first load answers late with the old balance; a forced one started after it answers
        // first with the new balance, which stays.
        answerAll();
        // The first load gets 260 credits and no owned rewards, both after 500 ms. The forced
        // second load gets 220 credits and the full owned list at once, because each list's last
        // reply serves every later request.
        answer("GET", creditsPath(), {json(credits(260), 200, 500), json(credits(220))});
        answer("GET", ownedPath(), {json(QJsonArray{}, 200, 500), json(ownedJson())});
        RewardsView* view = shownView();
        QTRY_COMPARE_WITH_TIMEOUT(sent().size(), 5, 20000);
        // The forced load starts while the first is still waiting, and finishes first.
        kvtest::runTask([&] { return view->load(true); });
        QCOMPARE(view->creditsLabel()->text(), QStringLiteral("220"));
        QTRY_COMPARE_WITH_TIMEOUT(sent().size(), 10, 20000);
        // Waits beyond the 500 ms delay so the first load's late answers have arrived. The checks
        // then show they were dropped rather than applied over the newer data.
        QTest::qWait(700);
        QCOMPARE(view->credits()->totalPoints, 220);
        QCOMPARE(view->purchased().size(), 2);
    }

    // ---- the screen: purchases ----------------------------------------------------------------

    void aPurchaseReloadsCelebratesAndShowsMyRewards() {
        // The purchase answer reports success and 220 credits left.
        answerAll();
        answer("POST", purchasePath(),
               {json(QJsonObject{
                   {"success", true}, {"user_reward_id", "urw_new"}, {"credits_remaining", 220}})});
        RewardsView* view = loadedView();
        view->picker()->setCurrentIndex(1);
        QCOMPARE(view->segment(), RewardsView::Segment::marketplace);
        QSignalSpy confetti(view->confetti(), &DesignKit::ConfettiBurst::activeChanged);
        QSignalSpy announced(&DesignKit::AccessibilityAnnouncer::instance(),
                             &DesignKit::AccessibilityAnnouncer::announced);
        // The reload after the purchase must read the new balance of 220. Clearing the recorded
        // requests makes the counts start at the click.
        answerAll(220);
        backend->clearRequests();

        // The lock is taken as soon as the button is clicked, so the card shows Purchasing… before
        // any answer arrives.
        QTest::mouseClick(cardFor(view, "rw_theme_midnight")->purchaseButton(), Qt::LeftButton);
        QCOMPARE(view->purchasingRewardId(), std::optional<QString>("rw_theme_midnight"));
        QCOMPARE(cardFor(view, "rw_theme_midnight")->buttonTitle(), QStringLiteral("Purchasing…"));
        // The reward's name is wrapped in U+2068 and U+2069, the Unicode first-strong-isolate and
        // pop-directional-isolate marks, so its text direction cannot affect the rest of the
        // message.
        QTRY_COMPARE_WITH_TIMEOUT(view->purchaseToast(), std::optional<QString>("Purchased \u2068Midnight theme\u2069"), 20000);
        const QList<RecordedRequest> requests = sent();
        // Six requests in all: the POST first, carrying the user and reward ids, then the five
        // GETs of the reload.
        QCOMPARE(requests.size(), 6);
        QCOMPARE(requests.at(0).method, QByteArray("POST"));
        QCOMPARE(requests.at(0).json().object(),
                 (QJsonObject{{"user_id", "u1"}, {"reward_id", "rw_theme_midnight"}}));
        QCOMPARE(view->creditsLabel()->text(), QStringLiteral("220"));
        // A success purchase fires exactly one success haptic, starts the confetti, announces the
        // toast text to accessibility and shows the toast on this view.
        QCOMPARE(haptics,
                 QList{DesignKit::HapticFeedback::notification(DesignKit::HapticNotificationType::success)});
        QVERIFY(!confetti.isEmpty() && confetti.first().first().toBool());
        QVERIFY(announced.contains(QVariantList{"Purchased \u2068Midnight theme\u2069"}));
        QCOMPARE(DesignKit::Toast::current(view)->text(), QStringLiteral("Purchased \u2068Midnight theme\u2069"));

        // A tap during the toast sends nothing.
        QTest::mouseClick(cardFor(view, "rw_song_notes")->purchaseButton(), Qt::LeftButton);
        QCOMPARE(sent("POST").size(), 1);

        // The lock ends when the toast ends. The screen then switches to My Rewards and the toast
        // is gone, still with a single POST sent.
        QTRY_VERIFY_WITH_TIMEOUT(!view->purchasingRewardId(), 20000);
        QCOMPARE(view->segment(), RewardsView::Segment::myRewards);
        QVERIFY(!view->purchaseToast());
        QCOMPARE(sent("POST").size(), 1);
    }

    void aPurchaseKeepsTheMarketplaceWhereItWasScrolled() {
        // A catalog taller than the window, every card affordable.
        QJsonArray catalog;
        // Enough affordable cards to fill one page of the marketplace, more than the window can
        // show.
        for (int i = 0; i < MarketplaceListView::cardPageSize; ++i)
            catalog.append(QJsonObject{{"reward_id", QStringLiteral("rw_item_%1").arg(i)},
                                       {"name", QStringLiteral("Reward %1").arg(i)},
                                       {"description", "Something to spend credits on."},
                                       {"category", "study_tools"},
                                       {"reward_type", "theme"},
                                       {"credit_cost", 40},
                                       {"status", "active"}});
        const auto answerWith = [&](qint64 points) {
            answerAll(points);
            answer("GET", catalogPath(), {json(catalog)});
        };
        // 2000 credits buy any of them, and the purchase leaves 1960.
        answerWith(2000);
        answer("POST", purchasePath(),
               {json(QJsonObject{
                   {"success", true}, {"user_reward_id", "urw_new"}, {"credits_remaining", 1960}})});
        // The list stays on the marketplace while the purchase's toast shows.
        RewardsPurchaser::setToastDurationsForTesting(1500ms, 1500ms);
        RewardsView* view = loadedView();
        view->picker()->setCurrentIndex(1);
        QTRY_COMPARE_WITH_TIMEOUT(view->marketplace()->cards().size(), qsizetype(MarketplaceListView::cardPageSize), 20000);
        // Walks up from the first card to the scroll area that holds the cards.
        QScrollArea* scroll = nullptr;
        for (QWidget* w = view->marketplace()->cards().constFirst(); w && !scroll; w = w->parentWidget())
            scroll = qobject_cast<QScrollArea*>(w);
        QVERIFY(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        // Waits until there is more than 400 pixels of scrolling, so that scrolling halfway leaves
        // a clear position to compare with.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 400, 20000);
        bar->setValue(bar->maximum() / 2);
        const int scrolled = bar->value();
        // The reload after the purchase will see the new balance of 1960.
        answerWith(1960);

        // A card on show, bought with a click: the reload rebuilds the cards, the view holds.
        const auto onShow = [&](CatalogCard* card) {
            const int top = card->mapTo(scroll->viewport(), QPoint(0, 0)).y();
            return top >= 0 && top + card->height() <= scroll->viewport()->height();
        };
        QString bought;
        for (CatalogCard* card : view->marketplace()->cards())
            if (bought.isEmpty() && onShow(card))
                bought = card->reward().rewardId;
        QVERIFY(!bought.isEmpty());
        QTest::mouseClick(cardFor(view, bought)->purchaseButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view->purchaseToast(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(view->creditsLabel()->text(), QStringLiteral("1960"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 20000);
        // Flushes the pending layout requests so the rebuilt cards have their final positions
        // before the scroll value is compared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QCOMPARE(view->segment(), RewardsView::Segment::marketplace);
        QCOMPARE(view->marketplace()->cards().size(), qsizetype(MarketplaceListView::cardPageSize));
        // The rebuilt list must keep both the scroll value and the bought card in view.
        QCOMPARE(bar->value(), scrolled);
        QVERIFY(onShow(cardFor(view, bought)));
    }

    void aFailedPurchaseShowsItsErrorAndStays() {
        answerAll();
        // The purchase is refused with a 402 and a JSON detail.
        answer("POST", purchasePath(), {Reply::json(QByteArray(R"({"detail":"Not enough credits"})"), 402)});
        RewardsView* view = loadedView();
        view->picker()->setCurrentIndex(1);
        backend->clearRequests();
        view->purchase(view->catalog().at(0));
        QTRY_VERIFY_WITH_TIMEOUT(view->purchaseToast(), 20000);
        // The toast shows the status code and the raw answer body after "Purchase failed:".
        QCOMPARE(*view->purchaseToast(),
                 QStringLiteral(R"(Purchase failed: Request failed (402). {"detail":"Not enough credits"})"));
        // A refusal fires one error haptic, sends no reload and leaves the marketplace on show.
        QCOMPARE(haptics,
                 QList{DesignKit::HapticFeedback::notification(DesignKit::HapticNotificationType::error)});
        QTRY_VERIFY_WITH_TIMEOUT(!view->purchasingRewardId(), 20000);
        QCOMPARE(sent().size(), 1); // no reload
        QCOMPARE(view->segment(), RewardsView::Segment::marketplace);
    }

    void aNewScreenDuringASlowPurchaseIsLocked() {
        // The screen is made again (as the shell does on each visit) while the POST is slow: the
        // new one shows the reward as being bought and a tap sends no second POST.
        answerAll();
        // The POST answers after 400 ms, so it is still in flight when the first screen is
        // destroyed.
        answer("POST", purchasePath(), {json(QJsonObject{{"success", true}}, 200, 400)});
        RewardsView* first = loadedView();
        first->purchase(first->catalog().at(0));
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST").size(), 1, 20000);
        host.reset();

        // The second screen is made in the same scope, whose purchaser still holds the lock.
        RewardsView* second = loadedView();
        second->picker()->setCurrentIndex(1);
        CatalogCard* card = cardFor(second, "rw_theme_midnight");
        // The new screen shows the reward as being bought and disables its button. Its own
        // purchase call is ignored.
        QCOMPARE(card->buttonTitle(), QStringLiteral("Purchasing…"));
        QVERIFY(!card->purchaseButton()->isEnabled());
        second->purchase(second->catalog().at(0));
        // The purchase ends on the screen now shown.
        QTRY_COMPARE_WITH_TIMEOUT(second->purchaseToast(), std::optional<QString>("Purchased \u2068Midnight theme\u2069"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!second->purchasingRewardId(), 20000);
        QCOMPARE(second->segment(), RewardsView::Segment::myRewards);
        QCOMPARE(sent("POST").size(), 1);
    }

    // A purchase belongs to the session scope of the student who began it. Once that scope has
    // ended (the student signed out), nothing of the purchase shows, also on a screen of theirs
    // that is still there: no reload, haptic, confetti, toast or switch when its answer comes; a
    // toast's wait under way stops; the lock goes at once, and a click in the ended scope sends
    // nothing. A screen of another scope never saw the lock.
    void aPurchaseOfAnEndedSessionShowsNothing_data() {
        // The purchase answer either succeeds or is refused with 402.
        QTest::addColumn<int>("status");   // of the purchase's answer
        QTest::addColumn<bool>("inToast"); // the answer came and its toast shows when the scope ends
        QTest::newRow("bought, answered after the end") << 200 << false;
        QTest::newRow("refused, answered after the end") << 402 << false;
        QTest::newRow("bought, its toast on show at the end") << 200 << true;
        QTest::newRow("refused, its toast on show at the end") << 402 << true;
    }
    // Toasts last ten minutes, so only the end of the scope can clear the lock within the test's
    // wait. Without inToast the POST is held, so it is still in flight when the scope ends.
    void aPurchaseOfAnEndedSessionShowsNothing() {
        QFETCH(int, status);
        QFETCH(bool, inToast);
        answerAll();
        answer("POST", purchasePath(),
               {status == 200 ? json(QJsonObject{{"success", true}, {"credits_remaining", 220}})
                              : Reply::json(QByteArray(R"({"detail":"Not enough credits"})"), status)});
        RewardsPurchaser::setToastDurationsForTesting(10min, 10min);
        RewardsView* view = loadedView();
        view->picker()->setCurrentIndex(1);
        QSignalSpy confetti(view->confetti(), &DesignKit::ConfettiBurst::activeChanged);
        QSignalSpy announced(&DesignKit::AccessibilityAnnouncer::instance(),
                             &DesignKit::AccessibilityAnnouncer::announced);
        backend->clearRequests();
        if (!inToast)
            backend->hold("POST", QString::fromLatin1(purchasePath()));

        QTest::mouseClick(cardFor(view, "rw_theme_midnight")->purchaseButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST").size(), 1, 20000);
        // Here the answer has already come and its toast is showing. The spies and haptics are
        // cleared so that only what happens after the end is checked.
        if (inToast) {
            QTRY_VERIFY_WITH_TIMEOUT(view->purchaseToast(), 20000);
            confetti.clear();
            announced.clear();
            haptics.clear();
        }
        // Any request sent after this point would be a reload caused by the purchase.
        const qsizetype before = sent().size();
        scope->end();
        if (!inToast) {
            // The request under way gets its answer; the lock goes with it.
            QCOMPARE(view->purchasingRewardId(), std::optional<QString>("rw_theme_midnight"));
            backend->release("POST", QString::fromLatin1(purchasePath()));
        }
        // The lock must go within the wait, not after the ten-minute toast.
        QTRY_VERIFY_WITH_TIMEOUT(!view->purchasingRewardId(), 20000); // not 10 minutes later
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000);
        QCOMPARE(sent().size(), before); // no reload
        QVERIFY(haptics.isEmpty());
        // No burst begins (one begun before the end may still finish, however late its last frame).
        for (const QList<QVariant>& change : std::as_const(confetti))
            QVERIFY(!change.value(0).toBool());
        QVERIFY(announced.isEmpty());
        if (!inToast)
            QVERIFY(!view->purchaseToast());
        // The screen must not switch to My Rewards for a purchase of an ended scope.
        QCOMPARE(view->segment(), RewardsView::Segment::marketplace);

        // A click in the ended scope buys nothing; a screen of the next student's scope is free.
        view->purchase(view->catalog().at(1));
        QVERIFY(!view->purchasingRewardId());
        QCOMPARE(sent("POST").size(), 1);
        // A screen of a new scope shows the same reward as purchasable again.
        scope = SessionScope::make();
        RewardsView* next = loadedView();
        next->picker()->setCurrentIndex(1);
        QVERIFY(!next->purchasingRewardId());
        QCOMPARE(cardFor(next, "rw_theme_midnight")->buttonTitle(), QStringLiteral("Purchase"));
    }

    // ---- pictures -----------------------------------------------------------------------------

    void gallery() {
        // Adds a fulfilled lyrics reward and a fulfilled song with a name but no audio, so the
        // picture shows more kinds of owned card than the two defaults.
        QJsonArray ownedEntries = ownedJson();
        ownedEntries.append(QJsonObject{
            {"user_reward_id", "urw_lyrics"},
            {"user_id", "u1"},
            {"reward_id", "rw_l"},
            {"reward_name", "Lyrics from your notes"},
            {"reward_type", "lyrics_from_notes"},
            {"usage_count", 1},
            {"usage_limit", 1},
            {"fulfillment_status", "fulfilled"},
            {"fulfillment_data", QJsonObject{{"genre", "folk"},
                                             {"length", "short"},
                                             {"lyrics", "[Verse 1]\nMitochondria, powerhouse of the cell,\n"
                                                        "making ATP and doing it well."}}}});
        ownedEntries.append(QJsonObject{
            {"user_reward_id", "urw_pending"},
            {"user_id", "u1"},
            {"reward_id", "rw_song_notes"},
            {"reward_name", "Study song from your notes"},
            {"reward_type", "song_from_notes"},
            {"usage_count", 1},
            {"usage_limit", 1},
            {"remaining_uses", 0},
            {"fulfillment_status", "fulfilled"},
            {"fulfillment_data", QJsonObject{{"song_id", "s1"}, {"display_name", "The Cell Membrane"}}}});
        answerAll();
        answer("GET", ownedPath(), {json(ownedEntries)});
        // One picture per segment, My Rewards at index 0 and the marketplace at index 1.
        for (const auto& [name, index] :
             {std::pair{"rewards-myrewards", 0}, std::pair{"rewards-marketplace", 1}}) {
            gallery::render(
                QString::fromLatin1(name),
                [] {
                    // Each picture gets a new view in its own session scope, inside a stack of
                    // fixed height.
                    auto* stack = new DesignKit::NavigationStack(new RewardsView(SessionScope::make()));
                    stack->setFixedHeight(820);
                    return stack;
                },
                860,
                [index](QWidget* stack) {
                    auto* view = stack->findChild<RewardsView*>();
                    // Waits until the load has ended in list content before choosing the segment
                    // to draw.
                    QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading() && view->content() == RewardsView::Content::list, 20000);
                    view->picker()->setCurrentIndex(index);
                    QTest::qWait(300); // let the new cards lay themselves out
                });
        }
    }
};

// QTEST_MAIN creates the application object and runs the private slots in order. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRewardsView)
#include "tst_rewardsview.moc"
