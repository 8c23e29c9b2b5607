// Every screen that loads, shown in a navigation stack offscreen against the fake backend, faced
// with answers that are well formed as HTTP but useless as data (a 503, an empty 200, a 204, an
// HTML page with status 200, a 429, invalid UTF-8, a reply that never comes), with slow answers,
// and with list answers far longer than what was asked for. What is on screen is checked: an
// error in the client's words (never the screen's empty state), "Still loading…" while a load
// drags on, and rows built a page at a time.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Flashcards/FlashcardSetupView.h"
#include "App/Library/DocumentsView.h"
#include "App/Planning/DailyStudyView.h"
#include "App/Planning/FeedPlaceholders.h"
#include "App/Planning/ForYouFeedView.h"
#include "App/Profile/UniversityPickerView.h"
#include "App/Quiz/QuizSetupView.h"
#include "App/Rewards/MarketplaceListView.h"
#include "App/Rewards/MyRewardsListView.h"
#include "App/Rewards/NotificationsView.h"
#include "App/Rewards/RewardsView.h"
#include "DesignKit/Appearance.h"
#include "DesignKit/Color.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/RefreshControl.h"
#include "DesignKit/Skeleton.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using kvtest::FakeBackend;
using kvtest::Reply;
using namespace std::chrono_literals;

namespace {

const QString kBootstrap = QStringLiteral("/api/bootstrap");
const QString kNotifications = QStringLiteral("/api/notifications");
const QString kSchools = QStringLiteral("/api/universities");
const QString kProfile = QStringLiteral("/api/user/profile");
const QString kFeed = QStringLiteral("/api/courses/foryou/feed");
const QString kSummary = QStringLiteral("/api/gamification/credits");
const QString kCredits = QStringLiteral("/api/gamification/credits/u1");
const QString kLevel = QStringLiteral("/api/gamification/level/u1");
const QString kCatalog = QStringLiteral("/api/gamification/rewards/catalog");
const QString kOwned = QStringLiteral("/api/gamification/rewards/u1/purchased");

QJsonObject catalogItem(int i, qint64 cost = 40) {
    return {{"reward_id", QStringLiteral("rw_%1").arg(i)},
            {"name", QStringLiteral("Reward %1").arg(i)},
            {"category", "personalization"},
            {"reward_type", "theme"},
            {"credit_cost", cost},
            {"status", "active"}};
}

Reply json(const QJsonValue& v) {
    return Reply::json(v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject()));
}

// A rewards screen whose other four loads answer well.
void answerRewards(FakeBackend& b) {
    b.on("GET", kCredits,
         json(QJsonObject{{"bronze_credits", 3}, {"silver_credits", 1}, {"gold_credits", 0},
                          {"platinum_credits", 0}, {"total_points", 260}, {"lifetime_earned", 400},
                          {"lifetime_spent", 140}}));
    b.on("GET", kLevel,
         json(QJsonObject{{"current_level", 4}, {"level_name", "Scholar"}, {"current_xp", 140},
                          {"total_xp", 1340}, {"xp_to_next_level", 260}}));
    b.on("GET", kCatalog, json(QJsonArray{catalogItem(1)}));
    b.on("GET", kOwned, json(QJsonArray{}));
    b.on("GET", kBootstrap, json(QJsonObject{{"courses", QJsonArray{}}, {"documents", QJsonArray{}}}));
}

// One screen that loads: how to make it, what its load asks for, what the rest of its requests
// answer, and the texts of its empty state (which a failed load must never show).
struct ScreenCase {
    QString path;
    std::function<void(FakeBackend&)> answerOthers;
    std::function<QWidget*(QSettings*)> make;
    QStringList emptyTexts;
};

QMap<QString, ScreenCase> screens() {
    const auto nothing = [](FakeBackend&) {};
    QMap<QString, ScreenCase> out;
    out.insert("Library", {kBootstrap,
                           nothing,
                           [](QSettings*) { return new DocumentsView(SessionScope::make()); },
                           {"No documents yet"}});
    out.insert("Quiz courses",
               {kBootstrap,
                nothing,
                [](QSettings*) { return new QuizSetupView(SessionScope::make(), [](auto&&...) {}); },
                {"No courses yet"}});
    out.insert("Flashcards courses",
               {kBootstrap,
                nothing,
                [](QSettings*) {
                    auto* view = new FlashcardSetupView(SessionScope::make(),
                                                        [](QString, QList<NetworkKit::Flashcard>, bool) {});
                    view->setDeckMode(FlashcardSetupView::DeckMode::byCourse);
                    return view;
                },
                {"Add a course from Library in the sidebar first."}});
    out.insert("Notifications", {kNotifications,
                                 nothing,
                                 [](QSettings*) { return new NotificationsView(SessionScope::make()); },
                                 {"Nothing new"}});
    out.insert("University picker",
               {kSchools,
                [](FakeBackend& b) { b.on("GET", kProfile, Reply::json(QByteArray(R"({"user_id":"u1"})"))); },
                [](QSettings*) { return new UniversityPickerView(SessionScope::make()); },
                {QString::fromLatin1(UniversityPickerView::kHint)}});
    out.insert("For You", {kFeed,
                           nothing,
                           [](QSettings*) { return new ForYouFeedView(SessionScope::make()); },
                           {QString::fromUtf8(ForYouFeedView::kEmptyTitle)}});
    out.insert("Study cards",
               {kFeed,
                [](FakeBackend& b) {
                    b.on("GET", kSummary,
                         Reply::json(QByteArray(R"({"total_xp":1340,"level":4,"current_level_xp":140,)"
                                                R"("next_level_xp":400,"streak":6,"credits":260})")));
                },
                [](QSettings* s) { return new DailyStudyView(SessionScope::make(), nullptr, s); },
                {QString::fromUtf8(DailyStudyView::kEmptyTitle)}});
    out.insert("Study level card",
               {kSummary,
                [](FakeBackend& b) {
                    b.on("GET", kFeed, json(QJsonObject{{"items", QJsonArray{}}}));
                },
                [](QSettings* s) { return new DailyStudyView(SessionScope::make(), nullptr, s); },
                {}});
    out.insert("Marketplace", {kCatalog,
                               answerRewards,
                               [](QSettings*) {
                                   auto* view = new RewardsView(SessionScope::make());
                                   view->setSegment(RewardsView::Segment::marketplace);
                                   return view;
                               },
                               {"Nothing in this category yet"}});
    out.insert("My Rewards", {kOwned,
                              answerRewards,
                              [](QSettings*) { return new RewardsView(SessionScope::make()); },
                              {"No rewards yet"}});
    return out;
}

// Answers that are well formed as HTTP but useless as data, and what the client says of each.
struct Answer {
    const char* name;
    int status;
    QByteArray body;
    QByteArray contentType;
    int delayMs;
    const char* said;
};
QList<Answer> answers() {
    return {
        {"503", 503, "<html><body>Service Unavailable</body></html>", "text/html", 0, "Request failed (503)"},
        {"empty 200", 200, "", "application/json", 0, "the answer is empty"},
        {"204", 204, "", "application/json", 0, "the answer is empty"},
        {"HTML with 200", 200, "<!DOCTYPE html><html><body>Welcome</body></html>", "text/html", 0,
         "the answer is not valid JSON"},
        {"429", 429, R"({"detail":"Too many requests"})", "application/json", 0, "Request failed (429)"},
        {"invalid UTF-8", 200, "{\"detail\":\"caf\xC3\x28\"}", "application/json", 0,
         "the answer is not valid JSON"},
        {"no reply", 200, "{}", "application/json", 5000, "The request timed out."},
    };
}

// Every text on screen (labels, including those of error and empty views).
QStringList shownTexts(const QWidget* window) {
    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisibleTo(window) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

bool shows(const QWidget* window, const QString& fragment) {
    const QStringList texts = shownTexts(window);
    return std::any_of(texts.cbegin(), texts.cend(), [&](const QString& t) { return t.contains(fragment); });
}

} // namespace

class TestUnreadableAnswers : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    std::unique_ptr<DesignKit::NavigationStack> host;
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    // The limits of the clients made from now on. Sound answers get the client's own limits, which
    // a busy machine never reaches; a reply that never comes is given up on soon.
    NetworkKit::APIClient::Timeouts limits;
    void giveUpSoon(std::chrono::milliseconds inactivity = 300ms) {
        limits.inactivity = inactivity;
        limits.total = 10 * inactivity;
    }
    void giveUpLate() {
        const NetworkKit::APIClient::Timeouts own;
        limits.inactivity = own.inactivity;
        limits.total = own.total;
    }

    QWidget* show(const ScreenCase& screen) {
        host = std::make_unique<DesignKit::NavigationStack>(screen.make(settings.get()));
        host->resize(900, 760);
        host->show();
        return host.get();
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DesignKit::appPalette(false));
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
        RewardsView::setUserIdSourceForTesting([]() -> std::optional<QString> { return QStringLiteral("u1"); });
    }
    void cleanupTestCase() {
        RewardsView::setUserIdSourceForTesting({});
        DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt);
    }
    void init() {
        backend = std::make_unique<FakeBackend>();
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        const QUrl base = backend->baseUrl();
        // A reply that never comes ends in the client's time-out, after a fraction of a second
        // once a test calls giveUpSoon().
        limits = NetworkKit::APIClient::Timeouts{};
        limits.retryPause = 10ms;
        setClientFactoryForTesting([base, this] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); }, limits);
        });
        UniversityPickerView::setDebounceForTesting(1ms);
    }
    void cleanup() {
        host.reset();
        QCoreApplication::processEvents();
        DesignKit::StillLoadingLine::setDelay(4s);
        UniversityPickerView::setDebounceForTesting(std::nullopt);
        setClientFactoryForTesting({});
        backend.reset();
        settings.reset();
    }

    // Item: a failed or unreadable load ends in the error, in the client's words, never in the
    // screen's empty state.
    void aFailedLoadIsNeverAnEmptyAccount_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("said");
        for (const QString& screen : screens().keys())
            for (const Answer& a : answers())
                QTest::addRow("%s, %s", qPrintable(screen), a.name)
                    << screen << a.status << a.body << a.contentType << a.delayMs << QString::fromUtf8(a.said);
    }
    void aFailedLoadIsNeverAnEmptyAccount() {
        QFETCH(QString, screen);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, delayMs);
        QFETCH(QString, said);
        const ScreenCase c = screens().value(screen);
        c.answerOthers(*backend);
        if (delayMs > 0)
            giveUpSoon();
        backend->on("GET", c.path, Reply{status, body, {{"Content-Type", contentType}}, delayMs});
        QWidget* window = show(c);
        QTRY_VERIFY2_WITH_TIMEOUT(shows(window, said), qPrintable(shownTexts(window).join(u'|')), 20000);
        for (const QString& empty : c.emptyTexts)
            QVERIFY2(!shownTexts(window).contains(empty), qPrintable(empty));
        // Where retrying helps, the error offers it.
        const auto errors = window->findChildren<DesignKit::InlineErrorView*>();
        const auto buttons = window->findChildren<QPushButton*>();
        const bool retryOffered =
            std::any_of(errors.cbegin(), errors.cend(),
                        [&](auto* e) {
                            return e->isVisibleTo(window) && e->retryButton() &&
                                   e->retryButton()->isVisibleTo(window);
                        }) ||
            std::any_of(buttons.cbegin(), buttons.cend(),
                        [&](QPushButton* b) { return b->isVisibleTo(window) && b->objectName() == u"tryAgain"; });
        if (screen != u"University picker") // a search is retried by typing
            QVERIFY(retryOffered);
    }

    // A feed that shows cards keeps them when a reload fails, and says so above them in the
    // client's words with Retry; a successful retry takes the notice away.
    void aFailedReloadKeepsTheCardsAndSaysSo_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("said");
        for (const char* screen : {"For You", "Study cards"})
            for (const Answer& a : answers())
                QTest::addRow("%s, %s", screen, a.name)
                    << QString::fromLatin1(screen) << a.status << a.body << a.delayMs << QString::fromUtf8(a.said);
    }
    void aFailedReloadKeepsTheCardsAndSaysSo() {
        QFETCH(QString, screen);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(QString, said);
        const ScreenCase c = screens().value(screen);
        c.answerOthers(*backend);
        const auto cards = [](const QString& prefix) {
            QJsonArray list;
            for (int i = 0; i < 3; ++i)
                list.append(QJsonObject{{"card_id", prefix + QString::number(i)},
                                        {"concept_id", QStringLiteral("k%1").arg(i)},
                                        {"card_type", "concept"},
                                        {"card_source", "course"},
                                        {"title", QStringLiteral("Card %1 of ").arg(i) + prefix},
                                        {"body", "A short body."}});
            return json(QJsonObject{{"items", list}});
        };
        backend->on("GET", c.path, cards(QStringLiteral("first")));
        QWidget* window = show(c);
        QTRY_VERIFY_WITH_TIMEOUT(shows(window, QStringLiteral("Card 0 of first")), 20000);
        auto* forYou = window->findChild<ForYouFeedView*>();
        auto* study = window->findChild<DailyStudyView*>();
        ReloadFailureRow* row = forYou ? forYou->reloadFailureRow() : study->reloadFailureRow();
        QVERIFY(!row->isVisibleTo(window));

        backend->on("GET", c.path, Reply{status, body, {{"Content-Type", "application/json"}}, delayMs});
        if (delayMs > 0)
            giveUpSoon();
        (forYou ? forYou->refreshControl() : study->refreshControl())->trigger();
        QTRY_VERIFY2_WITH_TIMEOUT(row->isVisibleTo(window) && row->notice(), qPrintable(shownTexts(window).join(u'|')),
                                  15000);
        QVERIFY(row->notice()->message().startsWith(QStringLiteral("Couldn't load new cards: ")));
        QVERIFY2(row->notice()->message().contains(said), qPrintable(row->notice()->message()));
        QVERIFY(shows(window, QStringLiteral("Card 0 of first"))); // the cards stay
        // The notice sits above the cards.
        QWidget* content = forYou ? forYou->contentWidget() : study->contentWidget();
        QVERIFY(row->mapTo(window, QPoint(0, 0)).y() < content->mapTo(window, QPoint(0, 0)).y());

        backend->on("GET", c.path, cards(QStringLiteral("second")));
        giveUpLate();
        QVERIFY(row->notice()->retryButton());
        row->notice()->retryButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(shows(window, QStringLiteral("Card 0 of second")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!row->isVisibleTo(window), 20000);
    }

    // Item: a loading screen says it is still loading once the load drags on, and the client's
    // giving up turns it into the error.
    void aSlowLoadSaysItIsStillLoading_data() {
        QTest::addColumn<QString>("screen");
        for (const char* screen : {"Library", "Notifications", "For You", "Study cards", "Marketplace", "Quiz courses"})
            QTest::newRow(screen) << QString::fromLatin1(screen);
    }
    void aSlowLoadSaysItIsStillLoading() {
        QFETCH(QString, screen);
        ScreenCase c = screens().value(screen);
        c.answerOthers(*backend);
        // The marketplace waits on the screen's first answer: every rewards load is slow.
        const QStringList slow = screen == u"Marketplace" ? QStringList{kCredits, kLevel, kCatalog, kOwned}
                                                           : QStringList{c.path};
        for (const QString& path : slow)
            backend->on("GET", path, Reply{200, "{}", {}, 60000});
        // Long enough that "Still loading…" is on screen for a while, however busy the machine.
        giveUpSoon(1s);
        DesignKit::StillLoadingLine::setDelay(50ms);
        QWidget* window = show(c);
        const QString still = DesignKit::StillLoadingLine::stillLoadingText();
        QCOMPARE(still, QStringLiteral("Still loading…"));
        QVERIFY(!shows(window, still)); // not at once
        QTRY_VERIFY_WITH_TIMEOUT(shows(window, still), 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(shows(window, QStringLiteral("The request timed out.")),
                                  qPrintable(shownTexts(window).join(u'|')), 15000);
        QVERIFY(!shows(window, still));
    }

    // Item: a list answer of any length builds at most the number of rows asked for, or the pages
    // that fill the window; the rest of a long catalog or library comes as the list is scrolled.
    void aLongListBuildsRowsAPageAtATime_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("firstRows");
        QTest::newRow("Notifications") << "Notifications" << int(NotificationsView::listLimit);
        QTest::newRow("University picker") << "University picker" << int(UniversityPickerView::kLimit);
        QTest::newRow("For You") << "For You" << ForYouFeedView::kFeedLimit;
        QTest::newRow("Marketplace") << "Marketplace" << MarketplaceListView::cardPageSize;
        QTest::newRow("My Rewards") << "My Rewards" << MyRewardsListView::cardPageSize;
        QTest::newRow("Library") << "Library" << DocumentsView::rowPageSize;
    }
    void aLongListBuildsRowsAPageAtATime() {
        QFETCH(QString, screen);
        QFETCH(int, firstRows);
        constexpr int kLong = 5000;
        ScreenCase c = screens().value(screen);
        c.answerOthers(*backend);
        QJsonArray list;
        for (int i = 0; i < kLong; ++i) {
            if (screen == u"Notifications")
                list.append(QJsonObject{{"id", QStringLiteral("n%1").arg(i)},
                                        {"type", "study_task"},
                                        {"title", QStringLiteral("Reminder %1").arg(i)},
                                        {"message", "Time to study."},
                                        {"created_at", "2026-03-02T08:15:00Z"},
                                        {"is_read", false}});
            else if (screen == u"University picker")
                list.append(QJsonObject{{"id", QStringLiteral("u%1").arg(i)},
                                        {"name", QStringLiteral("State University %1").arg(i)},
                                        {"city", "Springfield"},
                                        {"state", "IL"}});
            else if (screen == u"For You")
                list.append(QJsonObject{{"card_id", QStringLiteral("c%1").arg(i)},
                                        {"concept_id", QStringLiteral("k%1").arg(i)},
                                        {"card_type", "concept"},
                                        {"card_source", "course"},
                                        {"title", QStringLiteral("Card %1").arg(i)},
                                        {"body", "A short body."}});
            else if (screen == u"Marketplace")
                list.append(catalogItem(i));
            else if (screen == u"My Rewards")
                list.append(QJsonObject{{"user_reward_id", QStringLiteral("urw_%1").arg(i)},
                                        {"user_id", "u1"},
                                        {"reward_id", QStringLiteral("rw_%1").arg(i)},
                                        {"reward_name", QStringLiteral("Reward %1").arg(i)},
                                        {"reward_type", "theme"},
                                        {"usage_count", 0},
                                        {"fulfillment_status", "active"}});
            else
                list.append(QJsonObject{{"document_id", QStringLiteral("d%1").arg(i)},
                                        {"title", QStringLiteral("Document %1").arg(i)},
                                        {"filename", "d.pdf"},
                                        {"file_type", "pdf"},
                                        {"status", "completed"}});
        }
        if (screen == u"Notifications")
            backend->on("GET", c.path, json(QJsonObject{{"notifications", list}, {"total", kLong}, {"unread", kLong}}));
        else if (screen == u"For You")
            backend->on("GET", c.path, json(QJsonObject{{"items", list}}));
        else if (screen == u"Library")
            backend->on("GET", c.path, json(QJsonObject{{"documents", list}, {"courses", QJsonArray{}}}));
        else
            backend->on("GET", c.path, json(list));
        QWidget* window = show(c);

        // The rows a screen has built (rows on their way out are hidden first).
        const char* rowClass = screen == u"Notifications"        ? "NotificationRow"
                               : screen == u"University picker" ? "SchoolRow"
                               : screen == u"For You"           ? "ForYouCardView"
                               : screen == u"Marketplace"       ? "CatalogCard"
                               : screen == u"My Rewards"        ? "RewardCard"
                                                                : "DocumentRow";
        const auto rowTexts = [&] {
            int count = 0;
            for (const QWidget* w : window->findChildren<QWidget*>())
                if (w->inherits(rowClass) && w->isVisibleTo(window))
                    ++count;
            return count;
        };
        // Rows come a few at a time. A capped list builds all it asked for; a paged one builds pages
        // until its content reaches more than a window's height below the view (where it stops
        // asking for more). Wait until either is done.
        const bool paged = screen == u"Marketplace" || screen == u"Library" || screen == u"My Rewards";
        const auto filledArea = [&]() -> QScrollArea* {
            for (QScrollArea* a : window->findChildren<QScrollArea*>()) {
                const QScrollBar* bar = a->verticalScrollBar();
                if (a->isVisibleTo(window) && bar->maximum() - bar->value() > a->viewport()->height())
                    return a;
            }
            return nullptr;
        };
        QScrollArea* area = nullptr;
        if (paged)
            QTRY_VERIFY_WITH_TIMEOUT((area = filledArea()) != nullptr, 20000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(rowTexts() >= firstRows, 20000);
        // Rows built in later turns of the event loop would show after a couple of them.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        // A capped list never shows more than it asked for; a paged one builds the pages that fill
        // the window, not the whole list.
        QVERIFY2(rowTexts() <= (paged ? 4 * firstRows : firstRows), qPrintable(QString::number(rowTexts())));

        // A catalog or a library grows by a page as it is scrolled to its end.
        if (paged) {
            const int before = rowTexts();
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            QTRY_VERIFY_WITH_TIMEOUT(rowTexts() > before, 20000);
            QVERIFY(rowTexts() < kLong);
        }
    }

    // Item: a right-to-left override in a backend text disguises nothing: a notification's title,
    // a school's name and a document's title show with the override dropped and the text
    // isolated, as the For You author's name is.
    void anOverrideInBackendTextDisguisesNothing_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QJsonValue>("answer");
        const QString text = QStringLiteral("Syllabus \u202Etxt.exe");
        QTest::newRow("Notifications")
            << "Notifications"
            << QJsonValue(QJsonObject{{"notifications", QJsonArray{QJsonObject{{"id", "n1"},
                                                                               {"type", "study_task"},
                                                                               {"title", text},
                                                                               {"message", "Time to study."},
                                                                               {"created_at", "2026-03-02T08:15:00Z"},
                                                                               {"is_read", false}}}},
                                      {"total", 1},
                                      {"unread", 1}});
        QTest::newRow("University picker")
            << "University picker"
            << QJsonValue(QJsonArray{
                   QJsonObject{{"id", "u1"}, {"name", text}, {"city", "Springfield"}, {"state", "IL"}}});
        QTest::newRow("Library") << "Library"
                                 << QJsonValue(QJsonObject{{"documents", QJsonArray{QJsonObject{{"document_id", "d1"},
                                                                                                {"title", text},
                                                                                                {"filename", "d.pdf"},
                                                                                                {"file_type", "pdf"},
                                                                                                {"status", "completed"}}}},
                                                           {"courses", QJsonArray{}}});
    }
    void anOverrideInBackendTextDisguisesNothing() {
        QFETCH(QString, screen);
        QFETCH(QJsonValue, answer);
        ScreenCase c = screens().value(screen);
        c.answerOthers(*backend);
        backend->on("GET", c.path, json(answer));
        QWidget* window = show(c);
        QTRY_VERIFY2_WITH_TIMEOUT(shows(window, QStringLiteral("Syllabus")), qPrintable(shownTexts(window).join(u'|')),
                                  15000);
        for (const QString& text : shownTexts(window)) {
            QVERIFY2(!text.contains(QChar(0x202E)), qPrintable(text));
            if (text.contains(QStringLiteral("Syllabus")))
                QCOMPARE(text, QStringLiteral("\u2068Syllabus txt.exe\u2069"));
        }
    }
};

QTEST_MAIN(TestUnreadableAnswers)
#include "tst_unreadableanswers.moc"
