// The For You feed against the fake backend, in its navigation stack offscreen: loading and
// reloading with the menu's Refresh, likes with their optimistic state, answers and failures, the
// encoded like address, reading a card aloud (fake players and speech), the card face, and a
// picture of the feed.
#include "App/Core/BackendClient.h"
#include "App/Core/RefreshActionKey.h"
#include "App/Core/SessionScope.h"
#include "App/Planning/FeedPlaceholders.h"
#include "App/Planning/ForYouCardView.h"
#include "App/Planning/ForYouFeedView.h"
#include "App/Planning/MnemonicGuideBlock.h"
#include "App/Reading/AudioSessionCoordinator.h"
#include "App/Reading/ReadAloudController.h"
#include "DesignKit/Color.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/RefreshControl.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Audio/FakeAudioPlayer.h"
#include "Platform/NowPlaying/NowPlayingCenter.h"
#include "Platform/NowPlaying/RemoteCommandCenter.h"
#include "Platform/Speech/FakeSpeechSynthesizer.h"
#include "support/FakeBackend.h"
#include "support/WindowInput.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QToolButton>
#include <QtTest>

#include <memory>

using DesignKit::HapticFeedback;
using kvtest::FakeBackend;
using kvtest::Reply;
using NetworkKit::ForYouFeedItem;

namespace {

// These are paths as the fake backend records them; the feed's limit travels in the query, not
// here.
const QString kFeedPath = QStringLiteral("/api/courses/foryou/feed");
const QString kSpeakPath = QStringLiteral("/api/tts/speak");

// The id is inserted as it is, with no percent-encoding.
QString likePath(const QString& id) {
    return QStringLiteral("/api/courses/foryou/cards/%1/like").arg(id);
}

// Starts from a complete personal concept card whose title and body derive from the id, then lets
// extra overwrite or add keys. For example, cardJson("x", {{"card_source","community"}}) gives
// card_id x, title "Title x" and source community.
QJsonObject cardJson(const QString& id, const QJsonObject& extra = {}) {
    QJsonObject o{{"card_id", id},          {"concept_id", "concept_" + id},
                  {"card_type", "concept"}, {"card_source", "personal"},
                  {"title", "Title " + id}, {"body", "Body of " + id}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Wraps the items in the feed envelope with a fixed user id. delayMs holds the answer back, so a
// test can inspect the screen while the request is still out.
Reply feed(const QJsonArray& items, int delayMs = 0) {
    Reply r = Reply::json(QJsonDocument(QJsonObject{{"user_id", "u1"}, {"items", items}}));
    r.delayMs = delayMs;
    return r;
}

// Decodes through the same JSON decoder the client uses, so cards built here match those a feed
// would deliver.
ForYouFeedItem item(const QJsonObject& json) {
    return NetworkKit::decodeJson<ForYouFeedItem>(QJsonDocument(json).toJson());
}

// A tap on a heart is expected to give a light impact, and a failed like adds an error
// notification after it.
const HapticFeedback kTap = HapticFeedback::impact(DesignKit::HapticImpactStyle::light);
const HapticFeedback kError = HapticFeedback::notification(DesignKit::HapticNotificationType::error);

} // namespace

// Registered so these types can be QTest data columns read back with QFETCH.
Q_DECLARE_METATYPE(CardLikeState)
Q_DECLARE_METATYPE(kvtest::Reply)

class ForYouFeedTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    // The navigation stack holding the feed view as its root; cleanup destroys it before anything
    // the view uses.
    std::unique_ptr<DesignKit::NavigationStack> host;
    // Every haptic the app asks for, in order, collected through the hook set in initTestCase.
    QList<HapticFeedback> haptics;
    std::unique_ptr<kv::AudioSession> session;
    std::unique_ptr<kv::RecordingNowPlayingCenter> nowPlaying;
    std::unique_ptr<kv::RemoteCommandCenter> commands;
    std::unique_ptr<AudioSessionCoordinator> coordinator;
    // Each fake audio player the factory makes; a QPointer turns null when its player is
    // destroyed.
    QList<QPointer<kv::FakeAudioPlayer>> players;

    // The root is the feed view that shown() built.
    ForYouFeedView* view() const { return qobject_cast<ForYouFeedView*>(host->root()); }

    // The screen in its stack on screen, after its first load.
    ForYouFeedView* shown(const QJsonArray& items) {
        backend->on("GET", kFeedPath, feed(items));
        host = std::make_unique<DesignKit::NavigationStack>(new ForYouFeedView(SessionScope::make()));
        host->resize(900, 760);
        host->show();
        // The QTRY macros return from the enclosing function on failure, and this function returns
        // a pointer, so they run inside a lambda returning void. The wait needs two things:
        // loading has finished, and at least one feed request has been recorded.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!view()->isLoading() && !backend->requestsTo(kFeedPath).isEmpty(), 20000); }();
        // Events left over from the first load run first and haptics are cleared after, so a test
        // sees only what its own actions cause.
        QCoreApplication::processEvents();
        haptics.clear();
        return view();
    }
    ForYouCardView* card(const QString& id) const { return view()->cardView(id); }
    // Reads the like the card shows, which can differ from the view's entries while a request is
    // out.
    CardLikeState shownLike(const QString& id) const { return card(id)->like(); }
    QString listenText(const QString& id) const { return card(id)->listenButton()->text(); }
    // Any speech request is answered with an audio URL on the fake backend, marked cached.
    void answerSpeech() {
        backend->on("POST", kSpeakPath,
                    Reply::json(QJsonDocument(QJsonObject{
                        {"url", backend->baseUrl().toString() + "/audio/1.wav"}, {"cached", true}})));
    }
    // The most recently made player, or null before any reading has started or once that player is
    // destroyed.
    kv::FakeAudioPlayer* player() const { return players.isEmpty() ? nullptr : players.last().data(); }

private slots:
    void initTestCase() {
        // Settings and other standard paths go to test locations.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("KestrovanthelTests"));
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(DesignKit::appPalette(false));
        // Forced on for the whole run and released in cleanupTestCase.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
        DesignKit::Haptics::setHook([this](const HapticFeedback& f) { haptics.append(f); });
        // Speech and audio go through fakes. The audio factory keeps a pointer to each player it
        // hands out, so tests can end playback with finish().
        kv::SpeechSynthesizer::setFactoryForTesting(
            [] { return std::make_unique<kv::FakeSpeechSynthesizer>(); });
        kv::AudioPlayer::setFactoryForTesting([this](const QUrl& url) {
            auto p = std::make_unique<kv::FakeAudioPlayer>(url);
            players.append(p.get());
            return p;
        });
    }
    // Undoes every hook set in initTestCase, so none outlives this test object.
    void cleanupTestCase() {
        kv::SpeechSynthesizer::setFactoryForTesting({});
        kv::AudioPlayer::setFactoryForTesting({});
        DesignKit::Haptics::setHook({});
        DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt);
        AudioSessionCoordinator::setSharedForTesting(nullptr);
    }
    void init() {
        backend = std::make_unique<FakeBackend>();
        const QUrl base = backend->baseUrl();
        // Every client the app makes talks to this test's fake backend and gets the token "t"
        // without signing in.
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        });
        // A fresh coordinator for each test, made shared so the feed's reader uses it; cleanup
        // unsets it before destroying it.
        session = std::make_unique<kv::AudioSession>(false);
        nowPlaying = std::make_unique<kv::RecordingNowPlayingCenter>();
        commands = std::make_unique<kv::RemoteCommandCenter>();
        coordinator =
            std::make_unique<AudioSessionCoordinator>(session.get(), nowPlaying.get(), commands.get());
        AudioSessionCoordinator::setSharedForTesting(coordinator.get());
        players.clear();
        haptics.clear();
    }
    void cleanup() {
        // The stack goes first and pending events run, so the view is gone before the shared
        // coordinator, the client factory and the backend are torn down.
        host.reset();
        QCoreApplication::processEvents();
        AudioSessionCoordinator::setSharedForTesting(nullptr);
        coordinator.reset();
        setClientFactoryForTesting({});
        backend.reset();
    }

    // The columns hold the extra JSON merged into the card and the like state and speaking flag
    // handed to the view. They also hold the expected chip text, author line, heart accessible
    // name and listen accessible name.
    void cardFace_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<CardLikeState>("like");
        QTest::addColumn<bool>("speaking");
        QTest::addColumn<QString>("difficulty"); // empty: no chip
        QTest::addColumn<QString>("author");     // empty: no author line
        QTest::addColumn<QString>("heart");
        QTest::addColumn<QString>("listen");
        const CardLikeState none{false, 0};
        QTest::newRow("no tier") << QJsonObject{} << none << false << ""
                                 << ""
                                 << "Like. 0 likes"
                                 << "Listen to this card";
        // Tiers at or below 1, negatives included, read Intro; 2 reads Core, 3 Advanced, and
        // anything from 4 up Expert. A card with no tier gets no chip.
        for (int tier : {-1, 0, 1})
            QTest::addRow("tier %d", tier)
                << QJsonObject{{"difficulty_tier", tier}} << none << false << "Intro"
                << ""
                << "Like. 0 likes"
                << "Listen to this card";
        QTest::newRow("tier 2") << QJsonObject{{"difficulty_tier", 2}} << none << false << "Core"
                                << ""
                                << "Like. 0 likes"
                                << "Listen to this card";
        QTest::newRow("tier 3") << QJsonObject{{"difficulty_tier", 3}} << none << false << "Advanced"
                                << ""
                                << "Like. 0 likes"
                                << "Listen to this card";
        for (int tier : {4, 9})
            QTest::addRow("tier %d", tier)
                << QJsonObject{{"difficulty_tier", tier}} << none << false << "Expert"
                << ""
                << "Like. 0 likes"
                << "Listen to this card";
        // The heart's accessible name turns to Unlike when liked, and it says "likes" even for
        // one.
        QTest::newRow("liked 12") << QJsonObject{} << CardLikeState{true, 12} << false << ""
                                  << ""
                                  << "Unlike. 12 likes"
                                  << "Listen to this card";
        QTest::newRow("one like") << QJsonObject{} << CardLikeState{false, 1} << false << ""
                                  << ""
                                  << "Like. 1 likes"
                                  << "Listen to this card";
        QTest::newRow("speaking") << QJsonObject{} << none << true << ""
                                  << ""
                                  << "Like. 0 likes"
                                  << "Stop reading";
        const QJsonObject priya{{"card_source", "community"}, {"author_name", "Priya N."}};
        // The name sits in an isolate of its own; a direction override in it is dropped.
        QTest::newRow("community with author") << priya << none << false << ""
                                               << "by \u2068Priya N.\u2069"
                                               << "Like. 0 likes"
                                               << "Listen to this card";
        QTest::newRow("author with a right-to-left override")
            << QJsonObject{{"card_source", "community"}, {"author_name", "\u202Eeman live\u202C"}} << none
            << false << ""
            << "by \u2068eman live\u2069"
            << "Like. 0 likes"
            << "Listen to this card";
        // A negative count reads 0 in both the name and the button text; the test checks the text
        // through std::max.
        QTest::newRow("likes below zero read 0") << QJsonObject{} << CardLikeState{false, -5} << false << ""
                                                 << ""
                                                 << "Like. 0 likes"
                                                 << "Listen to this card";
        // The author line needs both the exact source "community", case included, and an author
        // name. Every other combination in these rows shows none.
        QTest::newRow("community without author")
            << QJsonObject{{"card_source", "community"}} << none << false << ""
            << ""
            << "Like. 0 likes"
            << "Listen to this card";
        QTest::newRow("Community, capitalised")
            << QJsonObject{{"card_source", "Community"}, {"author_name", "Priya N."}} << none << false << ""
            << ""
            << "Like. 0 likes"
            << "Listen to this card";
        QTest::newRow("other source with author")
            << QJsonObject{{"card_source", "course"}, {"author_name", "Priya N."}} << none << false << ""
            << ""
            << "Like. 0 likes"
            << "Listen to this card";
    }
    // The card is built on its own with counting callbacks, so each button's click must reach its
    // callback exactly once.
    void cardFace() {
        QFETCH(QJsonObject, extra);
        QFETCH(CardLikeState, like);
        QFETCH(bool, speaking);
        QFETCH(QString, difficulty);
        QFETCH(QString, author);
        QFETCH(QString, heart);
        QFETCH(QString, listen);
        int likes = 0;
        int listens = 0;
        // item() decodes the merged JSON, while like and speaking go straight to the view rather
        // than coming from the card data.
        ForYouCardView face(
            item(cardJson("x", extra)), like, speaking, [&] { ++likes; }, [&] { ++listens; });
        auto* chip = face.findChild<QLabel*>(QStringLiteral("difficultyChip"));
        // A missing chip reads as an empty string, which is how the rows say there is none.
        QCOMPARE(chip ? chip->text() : QString(), difficulty);
        if (chip)
            QCOMPARE(chip->accessibleName(), QStringLiteral("Difficulty: ") + difficulty);
        auto* authorLine = face.findChild<QLabel*>(QStringLiteral("authorLine"));
        QCOMPARE(authorLine ? authorLine->text() : QString(), author);
        QCOMPARE(face.heartButton()->text(), QString::number(std::max<qint64>(like.count, 0)));
        QCOMPARE(face.heartButton()->accessibleName(), heart);
        QCOMPARE(face.listenButton()->accessibleName(), listen);
        // The button text is the short form; the accessible name carries the fuller wording.
        QCOMPARE(face.listenButton()->text(), speaking ? QStringLiteral("Stop") : QStringLiteral("Listen"));
        face.heartButton()->click();
        face.listenButton()->click();
        QCOMPARE(likes, 1);
        QCOMPARE(listens, 1);
    }

    // A guide the card view cannot lay out falls back to its text: no tag pieces, no script text.
    // A guide the card view cannot lay out shows as plain text: markup, scripts, styles and
    // comments dropped whole; its headings (emphasised) and paragraphs each on a line of their own
    // ("#" marks a heading line below).
    void guideFallbackShowsOnlyTheText_data() {
        // Each expected line is a label's text, with "#" in front when the label is a heading.
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("lines");
        // A ">" inside a quoted attribute value, single or double quoted, does not end the tag.
        QTest::newRow("quoted > in attributes") << "<p data-x=\"1>2\" title='a>b'>Plain words</p>"
                                                << QStringList{"Plain words"};
        QTest::newRow("script body") << "<p>Before</p><script>document.write('x > y')</script><p>after</p>"
                                     << QStringList{"Before", "after"};
        QTest::newRow("style and comment") << "<style>p > b { color: red }</style><!-- a > b -->Only this"
                                           << QStringList{"Only this"};
        QTest::newRow("heading and paragraph")
            << "<h3>Water follows solute</h3><p>Picture a crowd (solute) and water as fans rushing "
               "<b>toward</b> the crowd.</p>"
            << QStringList{"#Water follows solute",
                           "Picture a crowd (solute) and water as fans rushing toward the crowd."};
        // &amp; becomes "&", and the leading emoji inside the heading is dropped.
        QTest::newRow("heading after loose text, emoji dropped")
            << "Intro<h2 style=\"x\">\U0001F9E0 Title &amp; more</h2>Tail" << QStringList{"Intro", "#Title & more", "Tail"};
        // Heading tags inside a comment, a script or an attribute value produce no heading.
        QTest::newRow("heading tags inside a comment, script or attribute")
            << "<!-- <h2>no</h2> --><script>'<h1>'</script><p title=\"<h3 x\">Text</p>" << QStringList{"Text"};
    }
    void guideFallbackShowsOnlyTheText() {
        QFETCH(QString, html);
        QWidget host;
        // Built under a throwaway host that owns it and deletes it at the end of the test.
        QWidget* block = mnemonicGuideBlock(html, &host);
        QStringList lines;
        // Labels are read in child order, and any label other than the two named kinds fails the
        // row.
        for (QLabel* label : block->findChildren<QLabel*>()) {
            const bool heading = label->objectName() == u"mnemonicGuideHeading";
            QVERIFY(heading || label->objectName() == u"mnemonicGuideText");
            // Plain text format, so nothing from the input can be read as rich text.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            if (heading)
                QVERIFY(label->font().weight() > QFont::Normal);
            lines << (heading ? QStringLiteral("#") : QString()) + label->text();
        }
        QTEST(lines, "lines");
    }

    // The list scrolls at the window's edge: its scroll area spans the screen while the cards
    // keep the centred page column.
    void listScrollsAtTheWindowEdge() {
        // Three cards in the 900-wide host from shown(), wider than the column, so the centring
        // can be measured.
        ForYouFeedView* v = shown({cardJson("a"), cardJson("b"), cardJson("c")});
        QVERIFY(v->width() > 820);
        auto* scroll = v->findChild<QScrollArea*>(QStringLiteral("feedScroll"));
        QVERIFY(scroll);
        // The scroll area starts at the view's left edge and is exactly as wide as the view.
        QCOMPARE(scroll->mapTo(v, QPoint(0, 0)).x(), 0);
        QCOMPARE(scroll->width(), v->width());
        QWidget* cards = scroll->widget();
        QVERIFY(cards->width() <= 820);
        // The card column is at most 820 wide and centred to within one pixel.
        QVERIFY(qAbs(cards->mapTo(v, cards->rect().center()).x() - v->rect().center().x()) <= 1);
    }

    void loadsOnceAndReloadsOnRequest() {
        ForYouFeedView* v = shown({cardJson("a"), cardJson("b")});
        // Exactly one request after the first show, asking for 20 items.
        auto gets = backend->requestsTo(kFeedPath);
        QCOMPARE(gets.size(), 1);
        QCOMPARE(gets.first().query, QStringLiteral("limit=20"));
        QCOMPARE(v->content(), ForYouFeedView::Content::list);
        QCOMPARE(v->cards().size(), 2);
        // The stack carries a refresh action while the feed is on top.
        QVERIFY(RefreshActionKey::hasValue(host.get()));

        // Covered and back with cards: no request; the menu's action is gone while covered.
        auto* cover = new QWidget;
        host->push(cover);
        QVERIFY(!v->isVisible());
        QVERIFY(!RefreshActionKey::hasValue(host.get()));
        host->pop();
        QVERIFY(v->isVisible());
        QVERIFY(RefreshActionKey::hasValue(host.get()));
        QCoreApplication::processEvents();
        // Events run first so that any reload the pop might start would be recorded before the
        // count is checked.
        QCOMPARE(backend->requestsTo(kFeedPath).size(), 1);

        // Refresh: the cards stay on screen while it runs, then change in place (the unchanged
        // ones are the same widgets, the new one is added).
        backend->on("GET", kFeedPath, feed({cardJson("a"), cardJson("b"), cardJson("c")}, 300));
        // The new answer is held 300 ms, long enough to see loading with the old cards still
        // shown. The QPointer shows whether the first card widget was destroyed; finding the same
        // pointer afterwards shows the list was updated, not rebuilt.
        QPointer<ForYouCardView> before = v->cards().first();
        QVERIFY(v->refreshControl()->trigger());
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(kFeedPath).size(), 2, 20000);
        QVERIFY(v->isLoading());
        QCOMPARE(v->content(), ForYouFeedView::Content::list);
        QVERIFY(before && before->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!v->isLoading(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(v->cards().size(), 3, 20000);
        QVERIFY(before);
        QCOMPARE(v->cards().first(), before.data());
        QCOMPARE(v->cards().last()->card().cardId, QStringLiteral("c"));

        // The menu's Refresh sends one too; a failure with cards keeps them and says so above them.
        backend->on("GET", kFeedPath, Reply::json(QByteArray(R"({"detail":"down"})"), 500));
        // The action stored under the key is called directly, as the menu would call it.
        RefreshActionKey::value(host.get())();
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(kFeedPath).size(), 3, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!v->isLoading(), 20000);
        // A failure with cards already shown leaves an error message, the list still as content,
        // all three cards, and the failure row visible.
        QVERIFY(v->errorMessage());
        QCOMPARE(v->content(), ForYouFeedView::Content::list);
        QCOMPARE(v->cards().size(), 3);
        QVERIFY(v->reloadFailureRow()->isVisible());
    }

    // A refresh keeps the place in the feed: cards change in place by id, a changed card is built
    // again where it was, and the scroll position stays.
    void aRefreshKeepsThePlaceInTheFeed() {
        // Twelve cards, c0 to c11, so the list is tall enough to scroll.
        QJsonArray many;
        for (int i = 0; i < 12; ++i)
            many.append(cardJson(QStringLiteral("c%1").arg(i)));
        ForYouFeedView* v = shown(many);
        QScrollBar* bar = v->scrollArea()->verticalScrollBar();
        // The layout may still settle after shown(), so the test waits for a real scroll range
        // before parking the bar at its middle.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 400, 20000);
        bar->setValue(bar->maximum() / 2);
        const int place = bar->value();
        QPointer<ForYouCardView> kept = v->cardView(QStringLiteral("c3"));

        // The next feed gives c5 a count of 41, drops c11 (the last, at index 11) and appends c12.
        // That leaves 12 cards again, ending in c12.
        QJsonArray next = many;
        QJsonObject changed = cardJson(QStringLiteral("c5"));
        changed.insert("likes_count", 41);
        next.replace(5, changed);
        next.removeAt(11);
        next.append(cardJson(QStringLiteral("c12")));
        backend->on("GET", kFeedPath, feed(next));
        QVERIFY(v->refreshControl()->trigger());
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(kFeedPath).size(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!v->isLoading(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(v->cardView(QStringLiteral("c12")), 20000);
        // Pending layout requests are sent now, so the scroll range is recomputed before the bar's
        // value is compared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The same scroll bar object, not a new one from a rebuilt scroll area.
        QCOMPARE(v->scrollArea()->verticalScrollBar(), bar);
        QCOMPARE(bar->value(), place);
        QCOMPARE(v->cardView(QStringLiteral("c3")), kept.data());
        QVERIFY(!v->cardView(QStringLiteral("c11")));
        QCOMPARE(v->cardView(QStringLiteral("c5"))->like().count, 41);
        QStringList order;
        for (ForYouCardView* c : v->cards())
            order << c->card().cardId;
        QCOMPARE(order.size(), 12);
        QCOMPARE(order.last(), QStringLiteral("c12"));
    }

    void emptyAndFailedFirstLoads() {
        // An empty items array gives the empty content.
        ForYouFeedView* v = shown({});
        QCOMPARE(v->content(), ForYouFeedView::Content::empty);
        auto* empty = qobject_cast<DesignKit::EmptyStateView*>(v->contentWidget());
        QVERIFY(empty);
        QVERIFY(empty->findChildren<QLabel*>().size() >= 2);
        QStringList texts;
        for (QLabel* l : empty->findChildren<QLabel*>())
            texts << l->text();
        // The title is compared through the view's own constant, while the message text is spelled
        // out.
        QVERIFY(texts.contains(QString::fromUtf8(ForYouFeedView::kEmptyTitle)));
        QVERIFY(texts.contains(QStringLiteral(
            "Upload study material or add a course, then refresh (Ctrl+R) to see personalized cards.")));

        // Coming back with no cards loads again; a failure shows with Retry.
        backend->on("GET", kFeedPath, Reply::json(QByteArray(R"({"detail":"Feed is resting"})"), 503));
        // Hiding and showing the stack counts as coming back; with no cards shown, that loads
        // again and this time gets a 503.
        host->hide();
        host->show();
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(kFeedPath).size(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(v->content(), ForYouFeedView::Content::error, 20000);
        auto* error = v->contentWidget()->findChild<DesignKit::InlineErrorView*>();
        QVERIFY(error);
        backend->on("GET", kFeedPath, feed({cardJson("a")}));
        QVERIFY(error->retryButton());
        // Counted just before the click, so exactly one more request is expected.
        const qsizetype before = backend->requestsTo(kFeedPath).size();
        error->retryButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(v->content(), ForYouFeedView::Content::list, 20000);
        QCOMPARE(backend->requestsTo(kFeedPath).size(), before + 1);
    }

    void likes_data() {
        QTest::addColumn<int>("likesCount");   // -1: absent
        QTest::addColumn<QByteArray>("setup"); // the answer to an earlier tap, or empty
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<CardLikeState>("atOnce");
        QTest::addColumn<CardLikeState>("after");
        // The answer shared by the first row: not liked, seven likes.
        const Reply notLiked7 = Reply::json(QByteArray(R"({"card_id":"x","liked":false,"likes_count":7})"));
        // With no count the card starts at 0, so the tap shows liked at 1 at once; the backend's
        // not-liked 7 then replaces it.
        QTest::newRow("no entry, no count, server wins")
            << -1 << QByteArray() << notLiked7 << CardLikeState{true, 1} << CardLikeState{false, 7};
        // The card starts at 4, but an earlier answer set it to liked at 0. Unliking does not go
        // below 0, so the optimistic state is not liked at 0, and the answer agrees.
        QTest::newRow("unlike at 0") << 4 << QByteArray(R"({"card_id":"x","liked":true,"likes_count":0})")
                                     << Reply::json(
                                            QByteArray(R"({"card_id":"x","liked":false,"likes_count":0})"))
                                     << CardLikeState{false, 0} << CardLikeState{false, 0};
        // 5 becomes liked at 6 at once; the 500 puts back the card's own state, not liked at 5.
        QTest::newRow("500 restores the count from the card")
            << 5 << QByteArray() << Reply::json(QByteArray(R"({"detail":"boom"})"), 500)
            << CardLikeState{true, 6} << CardLikeState{false, 5};
        // An earlier answer left the card liked at 30, so the tap shows not liked at 29. The
        // undecodable answer restores that earlier answer, not the card's 5.
        QTest::newRow("undecodable restores an earlier answer")
            << 5 << QByteArray(R"({"card_id":"x","liked":true,"likes_count":30})")
            << Reply::json(QByteArray(R"({"liked":"perhaps"})")) << CardLikeState{false, 29}
            << CardLikeState{true, 30};
        QTest::newRow("401 restores")
            << 2 << QByteArray() << Reply::json(QByteArray(R"({"detail":"no"})"), 401)
            << CardLikeState{true, 3} << CardLikeState{false, 2};
    }
    // Each row can first tap once against the setup answer, then taps again against the row's
    // answer. It checks the state at once, the state after the answer, the haptics, and that the
    // other card did not move.
    void likes() {
        QFETCH(int, likesCount);
        QFETCH(QByteArray, setup);
        QFETCH(Reply, answer);
        QFETCH(CardLikeState, atOnce);
        QFETCH(CardLikeState, after);
        QJsonObject extra;
        if (likesCount >= 0)
            extra.insert("likes_count", likesCount);
        ForYouFeedView* v = shown({cardJson("x", extra), cardJson("y")});
        const QString path = likePath("x");
        QPointer<ForYouCardView> face = card("x");
        QPointer<ForYouCardView> other = card("y");
        if (!setup.isEmpty()) {
            backend->on("POST", path, Reply::json(setup));
            face->heartButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(path).size(), 1, 20000);
            // Both sides are negated so each compares as a plain boolean: the view's entry for x
            // must match the setup answer's liked flag.
            QTRY_VERIFY_WITH_TIMEOUT(!v->likes().value("x").liked == !QJsonDocument::fromJson(setup)["liked"].toBool(), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(shownLike("x").count, qint64(QJsonDocument::fromJson(setup)["likes_count"].toInt()), 20000);
            haptics.clear();
        }
        const qsizetype sent = backend->requestsTo(path).size();
        // Held 200 ms, so the optimistic state can be read before the answer lands.
        answer.delayMs = 200;
        backend->on("POST", path, answer);
        face->heartButton()->click();
        QCOMPARE(shownLike("x"), atOnce);
        QCOMPARE(face->heartButton()->accessibleName(), ForYouCardView::heartAccessibleName(atOnce));
        QTRY_COMPARE_WITH_TIMEOUT(shownLike("x"), after, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(path).size(), sent + 1, 20000);
        // A status other than 200, or a body without likes_count, counts as a failure, and an
        // error haptic then follows the tap haptic.
        const bool failed = answer.status != 200 || !answer.body.contains("likes_count");
        QList<HapticFeedback> felt{kTap};
        if (failed)
            felt << kError;
        QCOMPARE(haptics, felt);
        // The card changed in place; the others were left alone.
        QVERIFY(face && other);
        QCOMPARE(v->cards().first(), face.data());
        QCOMPARE(shownLike("y"), (CardLikeState{false, 0}));
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // no answer left for the next test
    }

    void twoQuickTapsTheFirstFailingLate() {
        // The card starts at 3 likes. The first POST gets a 500 held for 400 ms, and the second
        // gets an immediate not-liked 9.
        ForYouFeedView* v = shown({cardJson("x", {{"likes_count", 3}})});
        Reply late = Reply::json(QByteArray(R"({"detail":"boom"})"), 500);
        late.delayMs = 400;
        backend->onSequence(
            "POST", likePath("x"),
            {late, Reply::json(QByteArray(R"({"card_id":"x","liked":false,"likes_count":9})"))});
        // The first tap shows liked at 4 at once; the wait makes sure the first request is out
        // before the second tap.
        card("x")->heartButton()->click();
        QCOMPARE(shownLike("x"), (CardLikeState{true, 4}));
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(likePath("x")).size(), 1, 20000);
        card("x")->heartButton()->click();
        // The second tap acts on the optimistic state and goes back to not liked at 3.
        QCOMPARE(shownLike("x"), (CardLikeState{false, 3}));
        QTRY_COMPARE_WITH_TIMEOUT(shownLike("x"), (CardLikeState{false, 9}), 20000); // the second answer lands first
        QTRY_COMPARE_WITH_TIMEOUT(haptics, (QList<HapticFeedback>{kTap, kTap, kError}), 20000);
        // The first tap's failure puts back nothing: the backend's last word stays.
        QCOMPARE(shownLike("x"), (CardLikeState{false, 9}));
        QCOMPARE(v->likes().value("x"), (CardLikeState{false, 9}));
    }

    // A double-click on the heart is one like, also when the backend has answered the first
    // click before the second press comes; the heart shows what the backend said.
    void aDoubleClickLikesOnce() {
        // The card starts at 41. The handler below flips the backend's liked flag on each POST,
        // answering 42 when liked and 41 when not.
        shown({cardJson("x", {{"likes_count", 41}})});
        bool liked = false; // the backend's side: each like request toggles
        backend->onHandler("POST", likePath("x"), [&liked](const kvtest::RecordedRequest&) {
            liked = !liked;
            return Reply::json(QJsonDocument(
                QJsonObject{{"card_id", "x"}, {"liked", liked}, {"likes_count", liked ? 42 : 41}}));
        });
        // The callback waits for the first request and its answer while the double-click is under
        // way. A failure inside it is caught through currentTestFailed just after.
        kvtest::doubleClickThroughWindow(card("x")->heartButton(), [&] {
            QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(likePath("x")).size(), 1, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(shownLike("x"), (CardLikeState{true, 42}), 20000);
        });
        QVERIFY(!QTest::currentTestFailed());
        QCoreApplication::processEvents();
        QCOMPARE(shownLike("x"), (CardLikeState{true, 42}));
        QCOMPARE(card("x")->heartButton()->accessibleName(), QStringLiteral("Unlike. 42 likes"));
        // One request for the whole double-click, and one tap haptic.
        QCOMPARE(backend->requestsTo(likePath("x")).size(), 1);
        QCOMPARE(haptics, QList<HapticFeedback>{kTap});
        // A later click is a click of its own: it unlikes.
        kvtest::clickThroughWindow(card("x")->heartButton());
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(likePath("x")).size(), 2, 20000);
        QVERIFY(!liked);
        QTRY_COMPARE_WITH_TIMEOUT(shownLike("x"), (CardLikeState{false, 41}), 20000);
    }

    void theLikeAddressIsEncodedAndSurvivesARefresh() {
        // The card id holds a slash and the concept id an ampersand, both of which must be escaped
        // in a path or query.
        const QJsonObject odd{{"card_id", "a/b"}, {"concept_id", "c&d"}, {"likes_count", 1}};
        ForYouFeedView* v = shown({cardJson("a/b", odd)});
        Reply answer = Reply::json(QByteArray(R"({"card_id":"other","liked":true,"likes_count":2})"));
        answer.delayMs = 400;
        // Any POST gets the delayed answer, whose card_id does not match the card; every other
        // unregistered request gets a 404.
        backend->setFallback([answer](const kvtest::RecordedRequest& r) {
            return r.method == "POST" ? answer : Reply::empty(404);
        });
        // Optimistic: 1 becomes liked at 2.
        card("a/b")->heartButton()->click();
        // A refresh while the like is in flight brings another count; the entry stays.
        QJsonObject refreshed = odd;
        refreshed.insert("likes_count", 50);
        // The refreshed feed says 50 likes, but the pending entry wins, so the card still shows
        // liked at 2 after the reload.
        backend->on("GET", kFeedPath, feed({cardJson("a/b", refreshed)}));
        QVERIFY(v->refreshControl()->trigger());
        QTRY_VERIFY_WITH_TIMEOUT(!v->isLoading() && backend->requestsTo(kFeedPath).size() == 2, 20000);
        QCOMPARE(shownLike("a/b"), (CardLikeState{true, 2}));
        QTRY_COMPARE_WITH_TIMEOUT(v->likes().value("a/b"), (CardLikeState{true, 2}), 20000);
        QCOMPARE(shownLike("a/b"), (CardLikeState{true, 2}));
        QCOMPARE(haptics, QList<HapticFeedback>{kTap});
        // The optimistic count equals the answer's, so wait for the like itself to arrive.
        const auto postedLike = [this]() -> std::optional<kvtest::RecordedRequest> {
            // The first POST among all recorded requests, whatever its path.
            for (const auto& r : backend->requests())
                if (r.method == "POST")
                    return r;
            return std::nullopt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(postedLike().has_value(), 20000);
        const std::optional<kvtest::RecordedRequest> sent = postedLike();
        // The slash goes out as %2F in the path and the ampersand as %26 in the query, and the
        // body is an empty JSON object.
        QCOMPARE(sent->rawPath, QByteArray("/api/courses/foryou/cards/a%2Fb/like"));
        QCOMPARE(sent->query, QStringLiteral("concept_id=c%26d"));
        QCOMPARE(sent->body, QByteArray("{}"));
    }

    void anUnusableCardIdFailsBeforeSending() {
        // With an empty card id, the tap gives a tap haptic then an error haptic, the like returns
        // to not liked at 2, and no POST is made.
        ForYouFeedView* v = shown({cardJson("", {{"likes_count", 2}})});
        QCOMPARE(v->cards().size(), 1);
        v->cards().first()->heartButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(haptics, (QList<HapticFeedback>{kTap, kError}), 20000);
        QCOMPARE(v->cards().first()->like(), (CardLikeState{false, 2}));
        for (const auto& r : backend->requests())
            QVERIFY(r.method != "POST");
    }

    void listening() {
        answerSpeech();
        // Card a has an empty guide; card b has a guide with a heading, a paragraph and bold text.
        ForYouFeedView* v = shown(
            {cardJson("a", {{"mnemonic_html", ""}}),
             cardJson("b",
                      {{"mnemonic_html", "<h3>Water follows solute</h3><p>Think <b>salt</b> pulls.</p>"}})});
        card("a")->listenButton()->click();
        QCOMPARE(listenText("a"), QStringLiteral("Stop"));
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(kSpeakPath).size(), 1, 20000);
        // The spoken text is the title, a full stop and the body; with an empty guide nothing
        // follows it.
        QCOMPARE(backend->requestsTo(kSpeakPath).last().json()["text"].toString(),
                 QStringLiteral("Title a. Body of a"));
        QTRY_COMPARE_WITH_TIMEOUT(v->reader()->phase(), ReadAloudController::Phase::speaking, 20000);

        // Another card takes over.
        card("b")->listenButton()->click();
        // Only one card reads at a time, so starting b puts a back to Listen.
        QCOMPARE(listenText("a"), QStringLiteral("Listen"));
        QCOMPARE(listenText("b"), QStringLiteral("Stop"));
        QCOMPARE(card("b")->listenButton()->accessibleName(), QStringLiteral("Stop reading"));
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(kSpeakPath).size(), 2, 20000);
        const QString text = backend->requestsTo(kSpeakPath).last().json()["text"].toString();
        // The guide's text follows the body with its markup removed.
        QVERIFY2(text.startsWith(QStringLiteral("Title b. Body of b. Water follows solute")),
                 qPrintable(text));
        QVERIFY2(!text.contains(u'<'), qPrintable(text));
        QTRY_COMPARE_WITH_TIMEOUT(v->reader()->phase(), ReadAloudController::Phase::speaking, 20000);

        // The same card again stops.
        card("b")->listenButton()->click();
        QCOMPARE(listenText("b"), QStringLiteral("Listen"));
        // Stopping takes effect at once, without waiting for events.
        QCOMPARE(v->reader()->phase(), ReadAloudController::Phase::idle);

        // Reading that ends on its own returns the control to Listen.
        card("a")->listenButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(v->reader()->phase(), ReadAloudController::Phase::speaking, 20000);
        QVERIFY(player());
        // The fake player is told to finish, as if the audio had played to its end.
        player()->finish();
        QTRY_COMPARE_WITH_TIMEOUT(listenText("a"), QStringLiteral("Listen"), 20000);
        QVERIFY(!v->speakingCardId());

        // Going out of view stops reading.
        card("b")->listenButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(v->reader()->phase(), ReadAloudController::Phase::speaking, 20000);
        // Hiding the stack stops reading at once.
        host->hide();
        QCOMPARE(v->reader()->phase(), ReadAloudController::Phase::idle);
        QCOMPARE(listenText("b"), QStringLiteral("Listen"));
    }

    // Stop pressed on a reading that ends by itself before the button is released stops nothing
    // and starts nothing: no new speech request, and the button reads Listen.
    void stopRightAfterTheReadingEndedByItself() {
        // Every speech request in this test gets the same answer.
        answerSpeech();
        ForYouFeedView* v = shown({cardJson("a")});
        QPushButton* listen = card("a")->listenButton();
        listen->click();
        QTRY_COMPARE_WITH_TIMEOUT(v->reader()->phase(), ReadAloudController::Phase::speaking, 20000);
        player()->finish();
        QTRY_COMPARE_WITH_TIMEOUT(listenText("a"), QStringLiteral("Listen"), 20000);

        listen->click();
        QTRY_COMPARE_WITH_TIMEOUT(v->reader()->phase(), ReadAloudController::Phase::speaking, 20000);
        // A second reading means a second speech request.
        QCOMPARE(backend->requestsTo(kSpeakPath).size(), 2);
        QCOMPARE(listenText("a"), QStringLiteral("Stop"));
        // The press and the release are split so the reading can end between them: Stop was
        // pressed while speaking, but the click completes after the reading ended.
        QTest::mousePress(listen, Qt::LeftButton);
        player()->finish();
        QTRY_COMPARE_WITH_TIMEOUT(listenText("a"), QStringLiteral("Listen"), 20000);
        QTest::mouseRelease(listen, Qt::LeftButton);
        QCOMPARE(v->reader()->phase(), ReadAloudController::Phase::idle);
        QVERIFY(!v->speakingCardId());
        QCOMPARE(listenText("a"), QStringLiteral("Listen"));

        // The next click listens again.
        listen->click();
        QCOMPARE(listenText("a"), QStringLiteral("Stop"));
        // A third speech request shows the following click starts reading again.
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(kSpeakPath).size(), 3, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(v->reader()->phase(), ReadAloudController::Phase::speaking, 20000);
    }

    void gallery() {
        // Three cards cover a community card with every optional field, a trend bridge card at
        // tier 4 and a course card with a video.
        QJsonArray items{
            cardJson("g1",
                     {{"card_source", "community"},
                      {"author_name", "Priya N."},
                      {"difficulty_tier", 2},
                      {"likes_count", 42},
                      {"trend_reference", "Housing market headlines"},
                      {"mnemonic_html", "<h3>Water follows solute</h3><p>Picture a crowd and fans rushing "
                                        "<b>toward</b> it.</p>"},
                      {"video_id", "DQ0wTT8oBt8"},
                      {"video_title", "Osmosis in two minutes"}}),
            cardJson("g2", {{"card_source", "trend_bridge"}, {"difficulty_tier", 4}, {"likes_count", 3}}),
            cardJson("g3", {{"card_source", "course"}, {"video_id", "abc123"}})};
        backend->on("GET", kFeedPath, feed(items));
        // The section at the smallest window (1000 × 700 less the sidebar and bars) and wider: the
        // bar at the edge, the cards in the column.
        for (const auto& [name, size] : {std::pair{"for-you-feed-min", QSize(770, 620)},
                                         std::pair{"for-you-feed-wide", QSize(1170, 700)}})
            gallery::render(
                QString::fromLatin1(name),
                [size]() -> QWidget* {
                    // The stack is fixed at the size named in its pair, and the render width
                    // passed is that width plus 48.
                    auto* stack = new DesignKit::NavigationStack(new ForYouFeedView(SessionScope::make()));
                    stack->setFixedSize(size);
                    return stack;
                },
                size.width() + 48,
                [](QWidget* stack) {
                    // Before the picture is taken, waits until the feed has loaded cards, then 100
                    // ms more.
                    auto* v = qobject_cast<ForYouFeedView*>(
                        static_cast<DesignKit::NavigationStack*>(stack)->root());
                    QTRY_VERIFY_WITH_TIMEOUT(!v->isLoading() && !v->cards().isEmpty(), 20000);
                    QTest::qWait(100);
                });
        gallery::render(
            QStringLiteral("for-you-feed"),
            []() -> QWidget* {
                auto* stack = new DesignKit::NavigationStack(new ForYouFeedView(SessionScope::make()));
                stack->setMinimumSize(860, 1100);
                return stack;
            },
            920,
            [](QWidget* stack) {
                auto* v =
                    qobject_cast<ForYouFeedView*>(static_cast<DesignKit::NavigationStack*>(stack)->root());
                QTRY_VERIFY_WITH_TIMEOUT(!v->isLoading() && !v->cards().isEmpty(), 20000);
                // The first card is set liked at 43 and speaking, so the picture shows both states
                // without a request.
                v->cards().first()->setLike({true, 43});
                v->cards().first()->setSpeaking(true);
                QTest::qWait(100);
            });
    }
};

QTEST_MAIN(ForYouFeedTest)
#include "tst_foryoufeed.moc"
