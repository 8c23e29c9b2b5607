// The Daily Study session against the fake backend, in its navigation stack offscreen: the source
// badge rule, the card face, a run through a whole session with its events and the new set, the
// failures that stay silent and the one that shows, loads cancelled by the focus timer covering
// the screen, reading aloud with a fake speech engine, the card change with and without motion,
// and pictures of each state.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Planning/DailyStudyView.h"
#include "App/Planning/FeedPlaceholders.h"
#include "App/Planning/FocusTimerCard.h"
#include "App/Planning/PomodoroTimerView.h"
#include "App/Planning/SourceBadge.h"
#include "App/Rewards/ProgressHeaderView.h"
#include "DesignKit/Color.h"
#include "DesignKit/HeldKeys.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/ExternalLinks.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/RefreshControl.h"
#include "Platform/Speech/FakeSpeechSynthesizer.h"
#include "PomodoroRig.h"
#include "StudyKit/EdgeSpeechController.h"
#include "support/FakeBackend.h"
#include "support/HeldKeyInput.h"
#include "support/WindowInput.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QScrollArea>
#include <QtTest>

#include <algorithm>
#include <memory>

using DesignKit::HapticFeedback;
using kvtest::FakeBackend;
using kvtest::Reply;

namespace {

// The feed, the card events and the progress summary. The tests count requests to each one.
const QString kFeedPath = QStringLiteral("/api/courses/foryou/feed");
const QString kEventsPath = QStringLiteral("/api/courses/foryou/events");
const QString kSummaryPath = QStringLiteral("/api/gamification/credits");

// A minimal card whose fields all come from the id. For example, "c3" gives concept_c3, "Title
// c3", "Body of c3" and "Topic c3". extra adds keys or overwrites them, so a row can change the
// source or blank the title.
QJsonObject cardJson(const QString& id, const QJsonObject& extra = {}) {
    QJsonObject o{{"card_id", id},          {"concept_id", "concept_" + id},
                  {"card_type", "concept"}, {"card_source", "personal"},
                  {"title", "Title " + id}, {"body", "Body of " + id},
                  {"topic", "Topic " + id}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Cards named prefix1 to prefixcount. For example, feedReply(2, "n") gives n1 and n2.
Reply feedReply(int count, const QString& prefix = QStringLiteral("c")) {
    QJsonArray items;
    for (int i = 1; i <= count; ++i)
        items.append(cardJson(prefix + QString::number(i)));
    return Reply::json(QJsonDocument(QJsonObject{{"user_id", "u1"}, {"items", items}}));
}

// A feed with one card and only the items key.
Reply oneCard(const QJsonObject& card) {
    return Reply::json(QJsonDocument(QJsonObject{{"items", QJsonArray{card}}}));
}

// The header shows current_level_xp and next_level_xp, which is where "140 / 400 XP" comes from.
Reply summaryReply() {
    return Reply::json(QByteArray(
        R"({"total_xp":1340,"level":4,"current_level_xp":140,"next_level_xp":400,"streak":6,"credits":260})"));
}

// A speech engine that writes what happens to it into a log that outlives it.
class LoggingSynth : public kv::FakeSpeechSynthesizer {
public:
    // The log is shared, so it survives the engine's deletion and can still show the final stop.
    explicit LoggingSynth(std::shared_ptr<QStringList> log) : m_log(std::move(log)) {}
    void speak(kv::SpeechUtterance u) override {
        m_log->append(QStringLiteral("speak:") + u.text);
        FakeSpeechSynthesizer::speak(std::move(u));
    }
    // Each stop is logged as "stop", so a test can count stops before and after the screen goes
    // away.
    void stopSpeaking() override {
        m_log->append(QStringLiteral("stop"));
        FakeSpeechSynthesizer::stopSpeaking();
    }

private:
    std::shared_ptr<QStringList> m_log;
};

} // namespace

// Lets the data tables carry SourceBadgeTint and Reply values as columns.
Q_DECLARE_METATYPE(SourceBadgeTint)
Q_DECLARE_METATYPE(kvtest::Reply)

class DailyStudyTest : public QObject {
    Q_OBJECT

    // Settings, clock, notifications and the fake backend, as the focus timer needs them too.
    std::unique_ptr<PomodoroRig> rig;
    // Point into the rig. They are valid only between init and cleanup.
    QSettings* settings = nullptr;
    FakeBackend* backend = nullptr;
    // Owns the screen. Resetting it destroys the view and its speech engine.
    std::unique_ptr<DesignKit::NavigationStack> host;
    // Recorded through the hooks installed in initTestCase and cleared in init.
    QList<HapticFeedback> haptics;
    QList<QUrl> opened;
    std::shared_ptr<QStringList> speechLog;
    // Set by the speech factory whenever the view creates an engine, and null again once that
    // engine is deleted.
    QPointer<LoggingSynth> synth;

    // The stack's root, which is the DailyStudyView that shown or a test built.
    DailyStudyView* view() const { return qobject_cast<DailyStudyView*>(host->root()); }

    // The screen in its stack on screen, after its first loads.
    DailyStudyView* shown() {
        // Builds the screen, shows it, and returns only after both the feed and the summary have
        // finished loading.
        host = std::make_unique<DesignKit::NavigationStack>(
            new DailyStudyView(SessionScope::make(), nullptr, settings));
        host->resize(900, 760);
        host->show();
        // The polling macro returns on failure, so it runs inside a void lambda rather than
        // directly in this function, which returns a pointer.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!view()->isLoading() && !view()->isLoadingSummary(), 20000); }();
        // Runs the events the finished loads queued, so the texts and visibility checks see the
        // final state.
        QCoreApplication::processEvents();
        return view();
    }
    QList<kvtest::RecordedRequest> feedGets() const { return backend->requestsTo(kFeedPath); }
    QList<kvtest::RecordedRequest> events() const { return backend->requestsTo(kEventsPath); }
    // The "N of M" text. It is empty when no session is on screen, as in the error or empty
    // states.
    QString position() const {
        auto* label = view()->findChild<QLabel*>(QStringLiteral("positionText"));
        return label ? label->text() : QString();
    }
    QString faceText(const char* name) const {
        auto* label = view()->cardFace()->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QString();
    }
    // Turns each event into card/concept/type and sorts the list, so comparisons do not depend on
    // the order the requests arrived in.
    static QStringList eventPairs(const QList<kvtest::RecordedRequest>& requests) {
        QStringList out;
        for (const auto& r : requests) {
            const QJsonObject o = r.json().object();
            out << o.value("card_id").toString() + u'/' + o.value("concept_id").toString() + u'/' +
                       o.value("event_type").toString();
        }
        out.sort();
        return out;
    }

private slots:
    void initTestCase() {
        // Key events played here come as an X server sends them (support/HeldKeyInput.h).
        DesignKit::setKeyPlatformForTesting(DesignKit::KeyPlatform::x11);
        // A fixed style, palette and desktop habits make the gallery pictures and the layout
        // checks repeatable.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        DesignKit::installDesktopHabits();
        QApplication::setPalette(DesignKit::appPalette(false));
        // Motion is reduced by default, so card changes happen at once.
        // theCardSlidesUnlessMotionIsReduced turns it on for a moment.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
        DesignKit::Haptics::setHook([this](const HapticFeedback& f) { haptics.append(f); });
        DesignKit::ExternalLinks::setOpenerForTesting([this](const QUrl& url) { opened.append(url); });
        // Every engine the view creates logs into the current test's speechLog and is tracked
        // through synth.
        kv::SpeechSynthesizer::setFactoryForTesting([this] {
            auto made = std::make_unique<LoggingSynth>(speechLog);
            synth = made.get();
            return made;
        });
    }
    void cleanupTestCase() {
        kv::SpeechSynthesizer::setFactoryForTesting({});
        DesignKit::ExternalLinks::setOpenerForTesting({});
        DesignKit::Haptics::setHook({});
        DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt);
    }
    void init() {
        // A new rig for each test brings a fresh settings file, clock, notification manager, fake
        // backend and client factory.
        rig = std::make_unique<PomodoroRig>();
        settings = rig->settings.get();
        backend = rig->backend.get();
        speechLog = std::make_shared<QStringList>();
        // Every screen loads the summary and reports events, so default answers for both are
        // registered before any test-specific ones.
        backend->on("GET", kSummaryPath, summaryReply());
        backend->on("POST", kEventsPath,
                    Reply::json(QByteArray(R"({"event_id":"e1","event_type":"engaged"})")));
        haptics.clear();
        opened.clear();
    }
    void cleanup() {
        // Clears the finish wait that theLastCardsEventEndsBeforeTheNextSet may have shortened or
        // lengthened.
        DailyStudyView::setFinishEventWaitForTesting(std::nullopt);
        // The screen is destroyed, and its queued deletions run, before the rig's destructor
        // removes the clock, notification and client hooks.
        host.reset();
        QCoreApplication::processEvents();
        rig.reset();
    }

    // Only the four exact lowercase sources get their own symbol and tint. Any other value falls
    // back to sparkles and gray, with a label made by splitting on whitespace and capitalising
    // each word. For example, "study tip" gives "Study Tip" and "TREND\tbridge" gives
    // "Trend\tBridge", while "study_tip" stays a single word, "Study_tip".
    void sourceBadgeRule_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<SourceBadgeTint>("tint");
        QTest::newRow("personal") << "personal"
                                  << "Yours"
                                  << "bookmark.fill" << SourceBadgeTint::green;
        QTest::newRow("community") << "community"
                                   << "Community"
                                   << "person.2.fill" << SourceBadgeTint::blue;
        QTest::newRow("trend") << "trend_bridge"
                               << "Trending"
                               << "flame.fill" << SourceBadgeTint::orange;
        QTest::newRow("course") << "course"
                                << "Course"
                                << "book.fill" << SourceBadgeTint::indigo;
        QTest::newRow("unknown") << "weekly"
                                 << "Weekly"
                                 << "sparkles" << SourceBadgeTint::gray;
        QTest::newRow("capital C") << "Community"
                                   << "Community"
                                   << "sparkles" << SourceBadgeTint::gray;
        QTest::newRow("two words") << "study tip"
                                   << "Study Tip"
                                   << "sparkles" << SourceBadgeTint::gray;
        QTest::newRow("underscore") << "study_tip"
                                    << "Study_tip"
                                    << "sparkles" << SourceBadgeTint::gray;
        QTest::newRow("shouting, tab") << "TREND\tbridge"
                                       << "Trend\tBridge"
                                       << "sparkles" << SourceBadgeTint::gray;
        QTest::newRow("hyphen, accent") << "élève-tip"
                                        << "Élève-tip"
                                        << "sparkles" << SourceBadgeTint::gray;
        QTest::newRow("empty") << ""
                               << ""
                               << "sparkles" << SourceBadgeTint::gray;
    }
    void sourceBadgeRule() {
        QFETCH(QString, source);
        QFETCH(QString, label);
        QFETCH(QString, symbol);
        QFETCH(SourceBadgeTint, tint);
        // The chip's accessible name wraps the label in the U+2068 and U+2069 isolates, so the
        // label's text direction cannot leak into the words around it.
        QCOMPARE(sourceBadge(source), (SourceBadge{label, symbol, tint}));
        SourceBadgeChip chip(sourceBadge(source));
        QCOMPARE(chip.accessibleName(), QStringLiteral("Source: \u2068") + label + QChar(0x2069));
    }

    void cardFace_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("author"); // shown text; empty: none
        QTest::addColumn<QString>("likes");  // accessible text; empty: none
        QTest::addColumn<QString>("video");  // title shown; empty: no video link
        QTest::addColumn<bool>("guide");
        QTest::addColumn<bool>("trend");
        // The author line appears only on community cards, as "by " followed by the name wrapped
        // in isolates.
        QTest::newRow("community with author")
            << QJsonObject{{"card_source", "community"}, {"author_name", "Priya N."}}
            << "by \u2068Priya N.\u2069"
            << ""
            << "" << false << false;
        // A direction override in the name cannot turn the words around it.
        QTest::newRow("author with a right-to-left override")
            << QJsonObject{{"card_source", "community"}, {"author_name", "\u202Eeman live"}}
            << "by \u2068eman live\u2069"
            << ""
            << "" << false << false;
        // Likes are shown only when positive: -5 and 0 show nothing, and 1 reads "1 likes".
        QTest::newRow("likes below zero") << QJsonObject{{"likes_count", -5}} << ""
                                          << ""
                                          << "" << false << false;
        QTest::newRow("personal with author") << QJsonObject{{"author_name", "Priya N."}} << ""
                                              << ""
                                              << "" << false << false;
        QTest::newRow("Community capital C")
            << QJsonObject{{"card_source", "Community"}, {"author_name", "Sam"}} << ""
            << ""
            << "" << false << false;
        QTest::newRow("likes 0") << QJsonObject{{"likes_count", 0}} << ""
                                 << ""
                                 << "" << false << false;
        QTest::newRow("likes 1") << QJsonObject{{"likes_count", 1}} << ""
                                 << "1 likes"
                                 << "" << false << false;
        // A video link needs an id with no blanks. Without a title, the link reads "Watch on
        // YouTube".
        QTest::newRow("video without title") << QJsonObject{{"video_id", "abc123"}} << ""
                                             << ""
                                             << "Watch on YouTube" << false << false;
        QTest::newRow("video with title")
            << QJsonObject{{"video_id", "abc123"}, {"video_title", "Osmosis"}} << ""
            << ""
            << "Osmosis" << false << false;
        QTest::newRow("video id empty") << QJsonObject{{"video_id", ""}} << ""
                                        << ""
                                        << "" << false << false;
        QTest::newRow("video id with blanks") << QJsonObject{{"video_id", "a b"}} << ""
                                              << ""
                                              << "" << false << false;
        // Empty strings give neither a guide block nor a trend block.
        QTest::newRow("empty guide and trend")
            << QJsonObject{{"mnemonic_html", ""}, {"trend_reference", ""}} << ""
            << ""
            << "" << false << false;
        QTest::newRow("guide and trend")
            << QJsonObject{{"mnemonic_html", "<h3>Fans</h3><p>Water rushes <b>toward</b> the crowd.</p>"},
                           {"trend_reference", "Housing headlines"}}
            << ""
            << ""
            << "" << true << true;
    }
    void cardFace() {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, author);
        QFETCH(QString, likes);
        QFETCH(QString, video);
        QFETCH(bool, guide);
        QFETCH(bool, trend);
        backend->on("GET", kFeedPath, oneCard(cardJson(QStringLiteral("x"), extra)));
        DailyStudyView* v = shown();
        QWidget* face = v->cardFace();
        QVERIFY(face);
        QCOMPARE(faceText("cardTitle"), QStringLiteral("Title x"));
        QCOMPARE(faceText("cardBody"), QStringLiteral("Body of x"));
        QCOMPARE(faceText("authorLine"), author);
        if (!author.isEmpty())
            QCOMPARE(face->findChild<QLabel*>(QStringLiteral("authorLine"))->accessibleName(),
                     QStringLiteral("Authored by ") + author.mid(3));
        auto* heart = face->findChild<QWidget*>(QStringLiteral("likes"));
        QCOMPARE(heart ? heart->accessibleName() : QString(), likes);
        QCOMPARE(bool(face->findChild<QWidget*>(QStringLiteral("mnemonicGuide"))), guide);
        QCOMPARE(bool(face->findChild<TrendBlock*>()), trend);
        // Only the guide's fallback text is rich text, which the block builds from escaped pieces.
        for (QLabel* label : face->findChildren<QLabel*>())
            if (!label->text().isEmpty() && label->objectName() != QLatin1String("mnemonicGuideText"))
                QCOMPARE(label->textFormat(), Qt::PlainText);

        auto* link = face->findChild<VideoLinkButton*>();
        QCOMPARE(link ? link->titleText() : QString(), video);
        // Clicking the link sends the watch URL built from video_id to the recording opener.
        if (link) {
            QTest::mouseClick(link, Qt::LeftButton);
            QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.youtube.com/watch?v=abc123"))});
        }
    }

    // Nine "next" presses take the session to card ten. Finish then reports the last card and
    // loads the second set, starting at n1. Each card sends one engaged event, and skip sends a
    // skipped one.
    void aWholeSessionReportsEachCardAndStartsANewSet() {
        backend->onSequence("GET", kFeedPath, {feedReply(10), feedReply(10, QStringLiteral("n"))});
        DailyStudyView* v = shown();
        QCOMPARE(feedGets().size(), 1);
        // Every set is asked for ten cards.
        QCOMPARE(feedGets().first().query, QStringLiteral("limit=10"));
        QCOMPARE(position(), QStringLiteral("1 of 10"));
        QCOMPARE(v->findChild<QLabel*>(QStringLiteral("topicChip"))->text(), QStringLiteral("Topic c1"));
        QCOMPARE(v->nextButton()->text(), QStringLiteral("Got it — next"));
        QCOMPARE(v->nextButton()->accessibleName(), QStringLiteral("Got it, next card"));
        QVERIFY(v->listenButton()->isVisible());
        QVERIFY(v->progressHeader());
        QCOMPARE(v->progressHeader()->xpLabel()->text(), QStringLiteral("140 / 400 XP"));
        // Nine presses move from "1 of 10" to "10 of 10".
        for (int i = 1; i <= 9; ++i)
            QTest::mouseClick(v->nextButton(), Qt::LeftButton);
        QCOMPARE(position(), QStringLiteral("10 of 10"));
        QCOMPARE(v->nextButton()->text(), QStringLiteral("Finish"));
        QCOMPARE(v->nextButton()->accessibleName(), QStringLiteral("Finish session"));
        QTest::mouseClick(v->nextButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(feedGets().size(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(position(), QStringLiteral("1 of 10"), 20000);
        QCOMPARE(faceText("cardTitle"), QStringLiteral("Title n1"));
        QCOMPARE(feedGets().last().query, QStringLiteral("limit=10"));
        // Ten engaged events, one per card of the first set.
        QTRY_COMPARE_WITH_TIMEOUT(events().size(), 10, 20000);
        QStringList expected;
        for (int i = 1; i <= 10; ++i)
            expected << QStringLiteral("c%1/concept_c%1/engaged").arg(i);
        expected.sort();
        QCOMPARE(eventPairs(events()), expected);
        // Nine light impacts for the "next" presses and one success for Finish.
        QList<HapticFeedback> feel(9, HapticFeedback::impact(DesignKit::HapticImpactStyle::light));
        feel << HapticFeedback::notification(DesignKit::HapticNotificationType::success);
        QCOMPARE(haptics, feel);
        QCOMPARE(backend->requestsTo(kSummaryPath).size(), 1); // the header is not refreshed

        haptics.clear();
        // Skip moves on with a selection haptic and reports the new set's first card as skipped.
        QTest::mouseClick(v->skipButton(), Qt::LeftButton);
        QCOMPARE(position(), QStringLiteral("2 of 10"));
        QCOMPARE(haptics, QList<HapticFeedback>{HapticFeedback::selection()});
        QTRY_COMPARE_WITH_TIMEOUT(events().size(), 11, 20000);
        QCOMPARE(events().last().json().object().value("event_type").toString(), QStringLiteral("skipped"));
        QCOMPARE(events().last().json().object().value("card_id").toString(), QStringLiteral("n1"));
    }

    // Return on the focused "Got it — next" or Skip presses it, as a click does.
    void returnPressesTheFocusedSessionButton_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("event");
        QTest::newRow("Got it — next") << "next" << "engaged";
        QTest::newRow("Skip") << "skip" << "skipped";
    }
    // The window must be active, so the Return press reaches the focused button through normal key
    // routing.
    void returnPressesTheFocusedSessionButton() {
        QFETCH(QString, button);
        QFETCH(QString, event);
        backend->on("GET", kFeedPath, feedReply(10));
        DailyStudyView* v = shown();
        QApplication::setActiveWindow(host.get());
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        QCOMPARE(position(), QStringLiteral("1 of 10"));
        (button == u"next" ? v->nextButton() : v->skipButton())->setFocus(Qt::TabFocusReason);
        // The key goes to the window, not the button, so focus decides which button receives it.
        QTest::keyClick(host->windowHandle(), Qt::Key_Return);
        QCOMPARE(position(), QStringLiteral("2 of 10"));
        QTRY_COMPARE_WITH_TIMEOUT(events().size(), 1, 20000);
        QCOMPARE(events().first().json().object().value("event_type").toString(), event);
    }

    // Return held on "Got it — next" for a second, its repeats delivered as the X server does,
    // moves on one card and reports one engagement; a press after the release moves on again.
    void heldReturnOnGotItActsOnce() {
        backend->on("GET", kFeedPath, feedReply(10));
        DailyStudyView* v = shown();
        QApplication::setActiveWindow(host.get());
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        v->nextButton()->setFocus(Qt::TabFocusReason);
        const quint64 start = 50'000'000;
        // One second of a held key, with its auto-repeats, moves the session on by only one card.
        kvtest::playKeyScript(host->windowHandle(), Qt::Key_Return, kvtest::kReturnKeyCode, start,
                              kvtest::heldKeyScript(1000));
        QCOMPARE(position(), QStringLiteral("2 of 10"));
        QTRY_COMPARE_WITH_TIMEOUT(events().size(), 1, 20000);

        v->nextButton()->setFocus(Qt::TabFocusReason);
        // A separate short press after the release is a new press and moves on again.
        kvtest::playKeyScript(host->windowHandle(), Qt::Key_Return, kvtest::kReturnKeyCode, start,
                              {QStringLiteral("P 1400"), QStringLiteral("R 1500")});
        QCOMPARE(position(), QStringLiteral("3 of 10"));
        QTRY_COMPARE_WITH_TIMEOUT(events().size(), 2, 20000);
        QCOMPARE(eventPairs(events()), (QStringList{QStringLiteral("c1/concept_c1/engaged"),
                                                    QStringLiteral("c2/concept_c2/engaged")}));
    }

    // On a one-card session even Skip finishes. It loads the next set and reports the only card as
    // skipped.
    void aOneCardSessionEndsAtOnce() {
        backend->onSequence("GET", kFeedPath, {feedReply(1), feedReply(2, QStringLiteral("n"))});
        DailyStudyView* v = shown();
        QCOMPARE(position(), QStringLiteral("1 of 1"));
        QCOMPARE(v->nextButton()->text(), QStringLiteral("Finish"));
        QTest::mouseClick(v->skipButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(position(), QStringLiteral("1 of 2"), 20000);
        QCOMPARE(feedGets().size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(eventPairs(events()), QStringList{QStringLiteral("c1/concept_c1/skipped")},
                                  20000);
    }

    void aFailedReloadKeepsTheLastCardAndAPressTriesAgain() {
        // Both reloads fail with a 500 after 300 ms. The delay leaves the loading state up long
        // enough to check it.
        Reply slowFailure = Reply::json(QByteArray(R"({"detail":"down"})"), 500);
        slowFailure.delayMs = 300;
        backend->onSequence("GET", kFeedPath, {feedReply(10), slowFailure, slowFailure});
        DailyStudyView* v = shown();
        for (int i = 1; i <= 9; ++i)
            v->advance();
        QCOMPARE(position(), QStringLiteral("10 of 10"));
        // The press on card ten finishes the session. Loading starts only once the event has been
        // answered.
        v->advance();
        QTRY_VERIFY_WITH_TIMEOUT(v->isLoading(), 20000); // once the backend has taken the last card's event
        // This press falls while the set is still loading, so it sends no second event and no
        // second request.
        v->advance(); // while the new set is still loading: no second event, no second load
        QVERIFY(v->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!v->isLoading(), 20000);
        // Two feed requests and exactly one engaged event for c10, even after the extra press.
        QCOMPARE(feedGets().size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(events().size(), 10, 20000);
        QCOMPARE(eventPairs(events()).count(QStringLiteral("c10/concept_c10/engaged")), 1);
        QCOMPARE(v->content(), DailyStudyView::Content::session);
        QCOMPARE(position(), QStringLiteral("10 of 10"));
        QCOMPARE(v->nextButton()->text(), QStringLiteral("Finish"));
        // The card stays, and a notice above it says the new set could not be loaded.
        QVERIFY(!v->contentWidget()->findChild<DesignKit::InlineErrorView*>());
        QVERIFY(v->reloadFailureRow()->isVisible());
        QVERIFY(v->reloadFailureRow()->notice()->message().startsWith(
            QStringLiteral("Couldn't load new cards: Request failed (500)")));
        // Another press loads again; the card was reported already.
        QTest::mouseClick(v->nextButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(feedGets().size(), 3, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!v->isLoading(), 20000);
        QCOMPARE(events().size(), 10);
    }

    // From the press on the last card until the next set is in, "Finish" shows that it is busy
    // (a spinner, both buttons waiting), and a second press, of either button, reports nothing
    // more: the card is reported once.
    void finishWaitsVisiblyAndReportsOnce_data() {
        QTest::addColumn<QString>("presses");
        QTest::newRow("Finish double-clicked") << "double";
        QTest::newRow("Finish pressed twice") << "twice";
        QTest::newRow("Finish, then Skip") << "skip";
    }
    // Both the event and the next feed request are held, so the test can look at the busy state at
    // each stage.
    void finishWaitsVisiblyAndReportsOnce() {
        QFETCH(QString, presses);
        backend->onSequence("GET", kFeedPath, {feedReply(2), feedReply(3, QStringLiteral("n"))});
        DailyStudyView* v = shown();
        QTest::mouseClick(v->nextButton(), Qt::LeftButton);
        QCOMPARE(position(), QStringLiteral("2 of 2"));
        QCOMPARE(v->nextButton()->text(), QStringLiteral("Finish"));
        QTRY_COMPARE_WITH_TIMEOUT(events().size(), 1, 20000);
        // The spinner sits inside the Finish button and stays hidden until Finish is pressed.
        auto* spinner = v->nextButton()->findChild<QWidget*>(QStringLiteral("finishSpinner"));
        QVERIFY(spinner && !spinner->isVisible());
        const auto waits = [&] {
            return spinner->isVisible() && !v->nextButton()->isEnabled() && !v->skipButton()->isEnabled() &&
                   v->nextButton()->text() == QStringLiteral("Finish");
        };

        // Held requests are recorded but not answered until they are released.
        backend->hold("POST", kEventsPath);
        backend->hold("GET", kFeedPath);
        if (presses == QStringLiteral("double")) {
            kvtest::doubleClickThroughWindow(v->nextButton());
        } else {
            kvtest::clickThroughWindow(v->nextButton());
            QVERIFY(waits()); // at once, while the event is on its way
            kvtest::clickThroughWindow(presses == QStringLiteral("twice") ? v->nextButton() : v->skipButton());
        }
        QVERIFY(waits());
        // The second event has been recorded but not answered, and it is still the only one after
        // the extra press.
        QTRY_COMPARE_WITH_TIMEOUT(events().size(), 2, 20000);
        // Only once the event is answered does the next set get requested. That request is then
        // held as well.
        backend->release("POST", kEventsPath);
        QTRY_COMPARE_WITH_TIMEOUT(feedGets().size(), 2, 20000);
        QVERIFY(waits()); // and while the next set loads
        backend->release("GET", kFeedPath);
        QTRY_COMPARE_WITH_TIMEOUT(position(), QStringLiteral("1 of 3"), 20000);
        QVERIFY(!spinner->isVisible());
        QVERIFY(v->nextButton()->isEnabled() && v->skipButton()->isEnabled());
        // c1 and c2 engaged, and nothing from the extra press, whichever button it was.
        QCOMPARE(eventPairs(events()),
                 QStringList({QStringLiteral("c1/concept_c1/engaged"), QStringLiteral("c2/concept_c2/engaged")}));
        QCOMPARE(feedGets().size(), 2);
    }

    // The backend takes an event when it answers it; a set picked before that still holds the
    // card just finished. The next set is asked for only once the event has ended, however it
    // ended, or once the wait for it has run out.
    void theLastCardsEventEndsBeforeTheNextSet_data() {
        QTest::addColumn<int>("eventStatus");
        QTest::addColumn<int>("eventDelayMs");
        QTest::addColumn<bool>("takenFirst");
        // The rows vary the event's answer: a success after 400 ms, a 500 after 400 ms, and no
        // answer at all within the test.
        QTest::newRow("taken late") << 200 << 400 << true;
        QTest::newRow("failed late") << 500 << 400 << true;
        QTest::newRow("no answer within the wait") << 200 << 600'000 << false;
    }
    void theLastCardsEventEndsBeforeTheNextSet() {
        QFETCH(int, eventStatus);
        QFETCH(int, eventDelayMs);
        QFETCH(bool, takenFirst);
        // A wait that outlasts any busy machine where the answer is to come within it.
        DailyStudyView::setFinishEventWaitForTesting(std::chrono::milliseconds(takenFirst ? 60000 : 200));
        auto answered = std::make_shared<bool>(false);
        // Each event request starts a timer that marks the answer as sent and returns the reply
        // with the row's status and delay.
        backend->onHandler("POST", kEventsPath, [=](const kvtest::RecordedRequest&) {
            // Just before the answer goes out.
            QTimer::singleShot(std::max(0, eventDelayMs - 100), [answered] { *answered = true; });
            Reply r = Reply::json(QByteArray(R"({"event_id":"e1","event_type":"engaged"})"), eventStatus);
            r.delayMs = eventDelayMs;
            return r;
        });
        bool answeredAtReload = false;
        int served = 0;
        // The first request gives one card. Later ones record whether the event had been answered
        // by then.
        backend->onHandler("GET", kFeedPath, [&](const kvtest::RecordedRequest&) {
            if (served++ == 0)
                return feedReply(1);
            answeredAtReload = *answered;
            // Until its event is taken, the finished card is still due.
            return *answered ? feedReply(2, QStringLiteral("n")) : feedReply(1);
        });
        DailyStudyView* v = shown();
        QCOMPARE(v->nextButton()->text(), QStringLiteral("Finish"));
        QTest::mouseClick(v->nextButton(), Qt::LeftButton);
        // This press meets a session that is already finishing, so it adds neither an event nor a
        // load.
        QTest::mouseClick(v->nextButton(), Qt::LeftButton); // a second press adds nothing
        QTRY_COMPARE_WITH_TIMEOUT(feedGets().size(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!v->isLoading(), 20000);
        // The reload saw the event answered exactly in the rows where the answer should arrive
        // first.
        QCOMPARE(answeredAtReload, takenFirst);
        if (takenFirst) {
            QCOMPARE(position(), QStringLiteral("1 of 2"));
            QCOMPARE(faceText("cardTitle"), QStringLiteral("Title n1"));
        }
        QCOMPARE(eventPairs(events()), QStringList(1, QStringLiteral("c1/concept_c1/engaged")));
        // Waits longer than the late answers' remaining time, then confirms they started no
        // further load.
        QTest::qWait(300);
        QCOMPARE(feedGets().size(), 2);
    }

    void aFirstLoadFailureShowsWithRetry_data() {
        QTest::addColumn<Reply>("feed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("summaryLoads");
        // A server error and a card missing required fields both show an error with a retry
        // button. "[]" is not an object, so the summary fails in the second row.
        QTest::newRow("server error, summary loads") << Reply::json(QByteArray(R"({"detail":"down"})"), 500)
                                                     << R"(Request failed (500). {"detail":"down"})" << true;
        QTest::newRow("missing field, no summary")
            << Reply::json(QByteArray(R"({"items":[{"card_id":"a","title":"t"}]})"))
            << "Couldn't read the server response: " << false;
    }
    void aFirstLoadFailureShowsWithRetry() {
        QFETCH(Reply, feed);
        QFETCH(QString, message);
        QFETCH(bool, summaryLoads);
        backend->onSequence("GET", kFeedPath, {feed, feedReply(3)});
        if (!summaryLoads)
            backend->on("GET", kSummaryPath, Reply::json(QByteArray("[]")));
        DailyStudyView* v = shown();
        QCOMPARE(v->content(), DailyStudyView::Content::error);
        auto* error = v->findChild<DesignKit::InlineErrorView*>(QStringLiteral("feedError"));
        QVERIFY(error);
        QVERIFY2(error->message().startsWith(message), qPrintable(error->message()));
        // A summary that failed says so where the header would be.
        auto* summaryError = v->findChild<DesignKit::InlineErrorView*>(QStringLiteral("summaryError"));
        QCOMPARE(summaryError != nullptr, !summaryLoads);
        if (summaryError)
            QVERIFY(summaryError->message().startsWith(QStringLiteral("Couldn't load your level and credits: ")));
        // The focus timer card still shows, above the error.
        QVERIFY(v->focusTimerCard()->isVisible());
        QVERIFY(v->focusTimerCard()->geometry().bottom() < error->mapTo(v, QPoint(0, 0)).y());
        QCOMPARE(bool(v->progressHeader()), summaryLoads);
        // Without a card there is nothing to read, so Listen is hidden.
        QVERIFY(!v->listenButton()->isVisible());
        // Retry asks for the feed again and gets the three-card set.
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(position(), QStringLiteral("1 of 3"), 20000);
        QCOMPARE(feedGets().size(), 2);
    }

    // A refresh that fails to decode keeps the cards, shows the notice and still reloads the
    // summary.
    void aLaterFailureWithCardsKeepsThemAndSaysSo() {
        backend->onSequence("GET", kFeedPath,
                            {feedReply(2), Reply::json(QByteArray(R"({"items":[{"card_id":"a"}]})"))});
        DailyStudyView* v = shown();
        QVERIFY(v->refreshControl()->trigger());
        QTRY_VERIFY_WITH_TIMEOUT(!v->refreshControl()->isRefreshing(), 20000);
        QVERIFY(v->errorMessage().has_value());
        QCOMPARE(v->content(), DailyStudyView::Content::session);
        QCOMPARE(position(), QStringLiteral("1 of 2"));
        QVERIFY(v->reloadFailureRow()->isVisible());
        QCOMPARE(v->reloadFailureRow()->notice()->message(), ReloadFailureRow::text(*v->errorMessage()));
        QCOMPARE(backend->requestsTo(kSummaryPath).size(), 2); // refresh reloads the summary after the cards
    }

    // After the empty state, a refresh loads the one-card set.
    void anEmptyFeedShowsTheEmptyState() {
        backend->onSequence("GET", kFeedPath, {Reply::json(QByteArray(R"({"items":[]})")), feedReply(1)});
        DailyStudyView* v = shown();
        auto* empty = v->findChild<DesignKit::EmptyStateView*>();
        QVERIFY(empty);
        QCOMPARE(empty->title(), QStringLiteral("Nothing to study right now."));
        QCOMPARE(empty->message(), QStringLiteral("Check back later or refresh (F5)."));
        QCOMPARE(empty->systemImage(), QStringLiteral("sparkles"));
        QVERIFY(!v->listenButton()->isVisible());
        QVERIFY(v->refreshControl()->trigger());
        QTRY_COMPARE_WITH_TIMEOUT(position(), QStringLiteral("1 of 1"), 20000);
    }

    // Any JSON object is accepted as a summary. For example, {"level":"x"} shows the header as "0
    // / 100 XP". A failed reload after that keeps the header and sets no summary error.
    void anySummaryObjectShowsTheHeaderAndAFailedReloadKeepsIt() {
        backend->onSequence("GET", kSummaryPath,
                            {Reply::json(QByteArray(R"({"level":"x"})")), Reply::empty(500)});
        backend->on("GET", kFeedPath, feedReply(1));
        DailyStudyView* v = shown();
        QVERIFY(v->progressHeader());
        QCOMPARE(v->progressHeader()->xpLabel()->text(), QStringLiteral("0 / 100 XP"));
        // A failed reload neither hides the header nor empties it.
        kvtest::runTask([v] { return v->loadSummary(); });
        QVERIFY(v->progressHeader());
        QVERIFY(v->summary());
        QVERIFY(!v->summaryError());
        QVERIFY(!v->findChild<DesignKit::InlineErrorView*>(QStringLiteral("summaryError")));
    }

    void coveringTheScreenCancelsItsLoads() {
        Reply slow = feedReply(3);
        // The first feed answer never arrives, so only covering the screen can end that load.
        slow.delayMs = 600'000; // never, for this test
        backend->onSequence("GET", kFeedPath, {slow, feedReply(3)});
        // Built by hand instead of through shown, which would wait for loads that never end.
        host = std::make_unique<DesignKit::NavigationStack>(
            new DailyStudyView(SessionScope::make(), nullptr, settings));
        host->resize(900, 760);
        host->show();
        DailyStudyView* v = view();
        QTRY_COMPARE_WITH_TIMEOUT(feedGets().size(), 1, 20000);
        QVERIFY(v->isLoading());
        // Opening the focus timer pushes it onto the stack and cuts the feed load short, which
        // records an error.
        QTest::mouseClick(v->focusTimerCard(), Qt::LeftButton);
        QCOMPARE(host->depth(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!v->isLoading(), 20000); // cut short, long before the answer
        QVERIFY(v->errorMessage().has_value());

        // Coming back with no cards loads again, this time with the three-card answer.
        QVERIFY(host->pop());
        QTRY_COMPARE_WITH_TIMEOUT(position(), QStringLiteral("1 of 3"), 20000);
        QCOMPARE(feedGets().size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!v->isLoadingSummary(), 20000); // its request counted before the count is taken
        const auto summaries = backend->requestsTo(kSummaryPath).size();

        // Back with cards: only the summary is fetched again, the session stays where it was.
        v->skip();
        QTest::mouseClick(v->focusTimerCard(), Qt::LeftButton);
        QVERIFY(host->pop());
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(kSummaryPath).size(), summaries + 1, 20000);
        // A short wait lets any unwanted feed request show up before the count is checked.
        QTest::qWait(50);
        QCOMPARE(feedGets().size(), 2);
        QCOMPARE(position(), QStringLiteral("2 of 3"));
    }

    // The guide is read as plain text with its tags removed and its entities decoded. An empty
    // guide is left out, and a blank title and body give nothing to read.
    void listenReadsTheCard_data() {
        QTest::addColumn<QJsonObject>("card");
        QTest::addColumn<QStringList>("spoken");
        QTest::newRow("title, body, guide")
            << cardJson("a", {{"mnemonic_html", "<h3>Fans</h3><p>Water &amp; <b>crowds</b></p>"}})
            << QStringList{"Title a", "Body of a", "Fans Water & crowds"};
        QTest::newRow("empty guide") << cardJson("a", {{"mnemonic_html", ""}})
                                     << QStringList{"Title a", "Body of a"};
        QTest::newRow("nothing to say") << cardJson("a", {{"title", ""}, {"body", " "}}) << QStringList{};
    }
    void listenReadsTheCard() {
        QFETCH(QJsonObject, card);
        QFETCH(QStringList, spoken);
        backend->on("GET", kFeedPath, oneCard(card));
        DailyStudyView* v = shown();
        // The view creates its engine while it builds, so synth is already set.
        QVERIFY(synth);
        // An utterance is already playing. Listen with nothing to say must leave it alone.
        v->speech()->speak(QStringLiteral("Earlier"));
        QTest::mouseClick(v->listenButton(), Qt::LeftButton);
        if (spoken.isEmpty()) {
            QCOMPARE(synth->current()->text, QStringLiteral("Earlier")); // not interrupted
            QCOMPARE(synth->spoken.size(), 1);
            return;
        }
        QCOMPARE(synth->current()->text, spoken.first());
        QStringList said;
        // finishCurrent moves to the next queued utterance until none is left.
        while (synth->current()) {
            said << synth->current()->text;
            synth->finishCurrent();
        }
        QCOMPARE(said, spoken);
    }

    // Reading continues across the timer push and pop and across a skip, and stops only when the
    // screen is destroyed.
    void readingOutlivesTheTimerButNotTheScreen() {
        backend->on("GET", kFeedPath, feedReply(2));
        DailyStudyView* v = shown();
        v->speakCurrentCard();
        QTest::mouseClick(v->focusTimerCard(), Qt::LeftButton);
        QCOMPARE(host->depth(), 2);
        QVERIFY(host->pop());
        v->skip(); // a card change does not stop it either
        QVERIFY(synth && synth->isSpeaking());
        QCOMPARE(synth->current()->text, QStringLiteral("Title c1"));
        const qsizetype stops = speechLog->count(QStringLiteral("stop"));
        // Destroying the stack deletes the engine, which nulls synth and logs exactly one more
        // stop as the last entry.
        host.reset();
        QVERIFY(!synth);
        QCOMPARE(speechLog->count(QStringLiteral("stop")), stops + 1);
        QCOMPARE(speechLog->last(), QStringLiteral("stop"));
    }

    void theCardSlidesUnlessMotionIsReduced() {
        backend->on("GET", kFeedPath, feedReply(3));
        DailyStudyView* v = shown();
        // With motion on, the next card is already on the face while the slide runs.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(false);
        v->advance();
        QVERIFY(v->isAnimatingCard());
        QCOMPARE(faceText("cardTitle"), QStringLiteral("Title c2"));
        QTRY_VERIFY_WITH_TIMEOUT(!v->isAnimatingCard(), 20000);
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
        v->advance();
        QVERIFY(!v->isAnimatingCard());
        QCOMPARE(faceText("cardTitle"), QStringLiteral("Title c3"));
    }

    // A session's card scrolls at the window's edge: the scroll area spans the screen, while
    // the card and the rows above and below it keep the centred page column.
    void sessionScrollsAtTheWindowEdge() {
        backend->on("GET", kFeedPath, feedReply(2));
        DailyStudyView* v = shown();
        // The view must be wider than the 820 px column, otherwise the centring checks would prove
        // nothing.
        QVERIFY(v->width() > 820);
        auto* scroll = v->findChild<QScrollArea*>(QStringLiteral("cardScroll"));
        QVERIFY(scroll);
        QCOMPARE(scroll->mapTo(v, QPoint(0, 0)).x(), 0);
        QCOMPARE(scroll->width(), v->width());
        const int centre = v->rect().center().x();
        // The card, the button row and the position row each stay within 820 px and centred to
        // within a pixel.
        for (QWidget* w : {scroll->widget(), static_cast<QWidget*>(v->nextButton()->parentWidget()),
                           v->findChild<QWidget*>(QStringLiteral("positionText"))->parentWidget()}) {
            QVERIFY2(w->width() <= 820, qPrintable(w->objectName()));
            QVERIFY2(qAbs(w->mapTo(v, w->rect().center()).x() - centre) <= 1, qPrintable(w->objectName()));
        }
    }

    void gallery() {
        QJsonArray rich{cardJson("g1", {{"card_source", "community"},
                                        {"author_name", "Priya N."},
                                        {"likes_count", 42},
                                        {"trend_reference", "Housing market headlines"},
                                        {"mnemonic_html",
                                         "<h3>Water follows solute</h3><p>Picture a crowd and fans rushing "
                                         "<b>toward</b> it.</p>"},
                                        {"video_id", "DQ0wTT8oBt8"},
                                        {"video_title", "Osmosis in two minutes"}}),
                        cardJson("g2")};
        // Registers the feed, builds a fixed-size stack, renders at the stack's width plus 60, and
        // waits for both loads and a short settle.
        const auto render = [this](const QString& name, Reply feed, QSize size = {860, 900}) {
            backend->on("GET", kFeedPath, feed);
            gallery::render(
                name,
                [this, size]() -> QWidget* {
                    auto* stack = new DesignKit::NavigationStack(
                        new DailyStudyView(SessionScope::make(), nullptr, settings));
                    stack->setFixedSize(size);
                    return stack;
                },
                size.width() + 60,
                [](QWidget* stack) {
                    auto* v = qobject_cast<DailyStudyView*>(
                        static_cast<DesignKit::NavigationStack*>(stack)->root());
                    QTRY_VERIFY_WITH_TIMEOUT(!v->isLoading() && !v->isLoadingSummary(), 20000);
                    QTest::qWait(100);
                });
        };
        render(QStringLiteral("daily-study-session"),
               Reply::json(QJsonDocument(QJsonObject{{"items", rich}})));
        // The section at the smallest window (1000 × 700 less the sidebar and bars) and wider.
        render(QStringLiteral("daily-study-session-min"),
               Reply::json(QJsonDocument(QJsonObject{{"items", rich}})), {770, 620});
        // The wide layout picture.
        render(QStringLiteral("daily-study-session-wide"),
               Reply::json(QJsonDocument(QJsonObject{{"items", rich}})), {1170, 700});
        // The error and empty states, at the default size.
        render(QStringLiteral("daily-study-error"), Reply::json(QByteArray(R"({"detail":"down"})"), 500));
        render(QStringLiteral("daily-study-empty"), Reply::json(QByteArray(R"({"items":[]})")));
        // A 3 s delay keeps the screen loading when the picture is taken 100 ms in.
        Reply slow = feedReply(1);
        slow.delayMs = 3000;
        backend->on("GET", kFeedPath, slow);
        gallery::render(
            QStringLiteral("daily-study-loading"),
            [this]() -> QWidget* {
                auto* stack = new DesignKit::NavigationStack(
                    new DailyStudyView(SessionScope::make(), nullptr, settings));
                stack->setMinimumSize(860, 700);
                return stack;
            },
            920, [](QWidget*) { QTest::qWait(100); });
    }
};

QTEST_MAIN(DailyStudyTest)
#include "tst_dailystudy.moc"
