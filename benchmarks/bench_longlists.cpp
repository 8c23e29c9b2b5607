// Pair 6: a list answer far longer than the request asked for (5,000 notifications where the
// screen asks for 50, 5,000 schools where the picker asks for 20, 5,000 cards where the For You
// feed asks for 20) or a list without a limit (a marketplace catalog or a student's owned rewards,
// 5,000 each), loaded by
// the real screen offscreen. (The library's 5,000 documents are pair 4.) The figure is the longest stall of
// the GUI thread from showing the screen until the list is on screen; the budget is 50 ms. Answers far larger
// than any real one (10 MB of study notes, a 1 MB reading guide of 2,000 key concepts) are measured the same
// way and for a further second after they show, where the work that follows a first paint would sit; their
// budget is 100 ms. The same 2,000-concept guide is also scrolled to its end, by dragging the scroll bar's
// handle and by the mouse wheel, and one guide holds several long lists at once. So are a schedule of 2,000
// events and a 1 MB mnemonic among the student's own rewards (beside a song that plays and one whose audio is
// still being made), and notes with 200 or 2,000 key terms or 200 long key concepts, each scrolled to its end
// by the scroll bar's handle and by the wheel; notes of 100 key terms with 30 colour emoji each are opened
// and scrolled to the end by the wheel with the opening measured too, and opened alone in a window of
// 1440×900 (the budget for the opening is 50 ms), and Back is taken from the
// 2,000-term notes. A 1 MB mnemonic, as a page of HTML and as a guide of cards, is
// also opened from its preview among the rewards, and its window then resized; so are guides of cards
// (46 cards, 1 MB, cards of one very long word) in a 1440×900 window, with the reveal and with reduced
// motion, whose budget is 50 ms.
#include "BenchData.h"
#include "BenchRegistry.h"
#include "ServerThread.h"
#include "StallMeter.h"

#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Library/DocumentDetailView.h"
#include "App/Mnemonics/MnemonicDetailView.h"
#include "App/Mnemonics/MnemonicGuideView.h"
#include "App/Mnemonics/MnemonicGuideViewParts.h"
#include "App/Planning/ForYouFeedView.h"
#include "App/Planning/StudyScheduleView.h"
#include "App/Profile/UniversityPickerView.h"
#include "App/Reading/ReadingGuideView.h"
#include "App/Rewards/MarketplaceListView.h"
#include "App/Rewards/MyRewardsListView.h"
#include "App/Rewards/NotificationsView.h"
#include "App/Rewards/RewardsView.h"
#include "App/Text/HTMLView.h"
#include "App/Text/MnemonicView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/VirtualRows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <functional>

using kvtest::FakeBackend;
using kvtest::Reply;

namespace {

QByteArray notificationsJson(qsizetype count) {
    QJsonArray list;
    for (qsizetype i = 0; i < count; ++i)
        list.append(QJsonObject{
            {"id", QStringLiteral("n%1").arg(i)},
            {"type", i % 3 ? "study_task" : "exam"},
            {"title", QStringLiteral("Practice quiz %1 is ready").arg(i)},
            {"message", QStringLiteral("Your practice quiz on chapter %1 is waiting for you.").arg(i)},
            {"created_at", "2026-03-02T08:15:00Z"},
            {"is_read", i % 2 == 0}});
    return QJsonDocument(QJsonObject{{"notifications", list}, {"total", count}, {"unread", count / 2}})
        .toJson(QJsonDocument::Compact);
}

QByteArray schoolsJson(qsizetype count) {
    QJsonArray list;
    for (qsizetype i = 0; i < count; ++i)
        list.append(QJsonObject{{"id", QStringLiteral("u%1").arg(i)},
                                {"name", QStringLiteral("State University Campus %1").arg(i)},
                                {"city", "Springfield"},
                                {"state", "IL"}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

QByteArray catalogJson(qsizetype count) {
    QJsonArray list;
    for (qsizetype i = 0; i < count; ++i)
        list.append(QJsonObject{{"reward_id", QStringLiteral("rw_%1").arg(i)},
                                {"name", QStringLiteral("Reward %1").arg(i)},
                                {"description", "A calm dark theme for late study sessions."},
                                {"category", i % 2 ? "personalization" : "study_tools"},
                                {"reward_type", "theme"},
                                {"credit_cost", 40 + i % 200},
                                {"status", "active"}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

QByteArray ownedJson(qsizetype count) {
    QJsonArray list;
    for (qsizetype i = 0; i < count; ++i)
        list.append(QJsonObject{{"user_reward_id", QStringLiteral("urw_%1").arg(i)},
                                {"user_id", "u1"},
                                {"reward_id", QStringLiteral("rw_%1").arg(i)},
                                {"reward_name", QStringLiteral("Mnemonic pack %1").arg(i)},
                                {"reward_type", "mnemonic_from_notes"},
                                {"usage_count", 1},
                                {"usage_limit", 3},
                                {"remaining_uses", 2},
                                {"fulfillment_status", "active"},
                                {"fulfillment_data", QJsonObject{{"mnemonic", "<h3>Water follows solute</h3>"
                                                                              "<p>Picture a crowd and an open door.</p>"},
                                                                 {"explanation", "Osmosis, in one picture."},
                                                                 {"type", "acronym"}}}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

QByteArray feedJson(qsizetype count) {
    QJsonArray list;
    for (qsizetype i = 0; i < count; ++i)
        list.append(QJsonObject{{"card_id", QStringLiteral("c%1").arg(i)},
                                {"concept_id", QStringLiteral("k%1").arg(i)},
                                {"card_type", "concept"},
                                {"card_source", "course"},
                                {"title", QStringLiteral("Concept %1").arg(i)},
                                {"body", "A short explanation of the concept, a sentence or two long."},
                                {"topic", "Cell biology"}});
    return QJsonDocument(QJsonObject{{"items", list}}).toJson(QJsonDocument::Compact);
}


// The student's own rewards around one `mnemonic`: a song that plays, a song whose audio is still
// being made, and a few short mnemonics.
QByteArray ownedWithMnemonicJson(const QString& mnemonic, const QUrl& base) {
    const auto reward = [](const QString& id, const char* type, const QJsonObject& data) {
        QJsonObject o{{"user_reward_id", id},
                      {"user_id", "u1"},
                      {"reward_id", "rw_" + id},
                      {"reward_name", "Reward " + id},
                      {"reward_type", type},
                      {"usage_count", 1},
                      {"usage_limit", 3},
                      {"remaining_uses", 2},
                      {"fulfillment_status", "active"}};
        if (!data.isEmpty())
            o.insert("fulfillment_data", data);
        return o;
    };
    const QJsonObject shortMnemonic{
        {"mnemonic", "<h3>Water follows solute</h3><p>Picture a crowd and an open door.</p>"},
        {"explanation", "Osmosis, in one picture."},
        {"type", "acronym"}};
    QJsonArray list;
    list.append(reward("song_ready", "song_from_notes",
                       {{"song_id", "s1"},
                        {"title", "Across the Membrane"},
                        {"genre", "pop"},
                        {"lyrics", "Phospholipids in a double row,\nHeads to the water, tails below"},
                        {"audio_url", base.resolved(QUrl(QStringLiteral("/audio/s1.wav"))).toString()}}));
    list.append(reward("huge", "mnemonic_from_notes",
                       {{"mnemonic", mnemonic},
                        {"explanation", "Every section of the chapter, in pictures."},
                        {"type", "acronym"}}));
    list.append(
        reward("song_pending", "song_from_notes", {{"song_id", "s2"}, {"title", "Still being made"}}));
    for (int i = 0; i < 3; ++i)
        list.append(reward(QStringLiteral("short%1").arg(i), "mnemonic_from_notes", shortMnemonic));
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// The same around a generated guide of `bytes` of HTML.
QByteArray ownedWithHugeMnemonicJson(qsizetype bytes, const QUrl& base) {
    return ownedWithMnemonicJson(kvbench::guideHtml(bytes), base);
}

// Shows `screen` in a navigation stack and measures the GUI thread until `loaded` holds.
void measureLoad(benchmark::State& state, const std::function<void(FakeBackend&)>& script,
                 const std::function<QWidget*()>& makeScreen, const std::function<bool(QWidget*)>& loaded,
                 int settleMs = 0, QSize window = QSize(900, 700)) {
    kvbench::ServerThread server;
    server.serveTheApp([&](FakeBackend& b) {
        script(b);
    });
    kvbench::StallMeter meter;
    double longest = 0;
    double longestBusy = 0;
    for (auto _ : state) {
        QWidget* screen = makeScreen();
        DesignKit::NavigationStack stack(screen);
        stack.resize(window);
        meter.start();
        stack.show(); // starts the load
        QElapsedTimer clock;
        clock.start();
        while (!loaded(screen) && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        stack.repaint();
        for (QElapsedTimer settle; !settle.isValid() || settle.elapsed() < settleMs;) {
            if (!settle.isValid())
                settle.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        meter.stop();
        if (!loaded(screen)) {
            state.SkipWithError("the list did not load");
            break;
        }
        longest = std::max(longest, meter.longestMs());
        longestBusy = std::max(longestBusy, meter.longestBusyMs());
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["longest_busy_ms"] = longestBusy;
    setClientFactoryForTesting({});
}

// The rewards screen's requests other than the list under test.
void answerRewardsBesides(FakeBackend& b, const QString& listPath) {
    const QByteArray credits(R"({"bronze_credits":0,"silver_credits":0,"gold_credits":0,)"
                             R"("platinum_credits":0,"total_points":260,"lifetime_earned":0,"lifetime_spent":0})");
    b.on("GET", QStringLiteral("/api/gamification/credits/u1"), Reply::json(credits));
    if (listPath != u"/api/gamification/rewards/catalog")
        b.on("GET", QStringLiteral("/api/gamification/rewards/catalog"), Reply::json(QByteArray("[]")));
    if (listPath != u"/api/gamification/rewards/u1/purchased")
        b.on("GET", QStringLiteral("/api/gamification/rewards/u1/purchased"), Reply::json(QByteArray("[]")));
}

void notificationsLongList(benchmark::State& state) {
    const QByteArray answer = notificationsJson(kvbench::scaled(5000));
    measureLoad(
        state,
        [&](FakeBackend& b) { b.on("GET", QStringLiteral("/api/notifications"), Reply::json(answer)); },
        [] { return new NotificationsView(SessionScope::make()); },
        [](QWidget* w) {
            auto* view = static_cast<NotificationsView*>(w);
            return !view->isLoading() && !view->rows().isEmpty();
        });
}

void schoolsLongList(benchmark::State& state) {
    const QByteArray answer = schoolsJson(kvbench::scaled(5000));
    measureLoad(
        state,
        [&](FakeBackend& b) {
            b.on("GET", QStringLiteral("/api/user/profile"),
                 Reply::json(QByteArray(R"({"user_id":"user_1"})")));
            b.on("GET", QStringLiteral("/api/universities"), Reply::json(answer));
        },
        [] { return new UniversityPickerView(SessionScope::make()); },
        [](QWidget* w) {
            auto* view = static_cast<UniversityPickerView*>(w);
            return !view->isLoading() && !view->results().isEmpty();
        });
}

void marketplaceLongList(benchmark::State& state) {
    const QByteArray answer = catalogJson(kvbench::scaled(5000));
    RewardsView::setUserIdSourceForTesting([]() -> std::optional<QString> { return QStringLiteral("u1"); });
    measureLoad(
        state,
        [&](FakeBackend& b) {
            answerRewardsBesides(b, QStringLiteral("/api/gamification/rewards/catalog"));
            b.on("GET", QStringLiteral("/api/gamification/rewards/catalog"), Reply::json(answer));
        },
        [] {
            auto* view = new RewardsView(SessionScope::make());
            view->setSegment(RewardsView::Segment::marketplace);
            return view;
        },
        [](QWidget* w) {
            auto* view = static_cast<RewardsView*>(w);
            return !view->isLoading() && view->marketplace() && !view->marketplace()->cards().isEmpty();
        });
    RewardsView::setUserIdSourceForTesting({});
}

void myRewardsLongList(benchmark::State& state) {
    const QByteArray answer = ownedJson(kvbench::scaled(5000));
    RewardsView::setUserIdSourceForTesting([]() -> std::optional<QString> { return QStringLiteral("u1"); });
    measureLoad(
        state,
        [&](FakeBackend& b) {
            answerRewardsBesides(b, QStringLiteral("/api/gamification/rewards/u1/purchased"));
            b.on("GET", QStringLiteral("/api/gamification/rewards/u1/purchased"), Reply::json(answer));
        },
        [] { return new RewardsView(SessionScope::make()); },
        [](QWidget* w) {
            auto* view = static_cast<RewardsView*>(w);
            return !view->isLoading() && view->myRewards() && !view->myRewards()->cards().isEmpty();
        });
    RewardsView::setUserIdSourceForTesting({});
}

void forYouLongList(benchmark::State& state) {
    const QByteArray answer = feedJson(kvbench::scaled(5000));
    measureLoad(
        state,
        [&](FakeBackend& b) { b.on("GET", QStringLiteral("/api/courses/foryou/feed"), Reply::json(answer)); },
        [] { return new ForYouFeedView(SessionScope::make()); },
        [](QWidget* w) {
            auto* view = static_cast<ForYouFeedView*>(w);
            return !view->isLoading() && view->content() == ForYouFeedView::Content::list;
        });
}

NetworkKit::DocumentItem benchDocument() {
    NetworkKit::DocumentItem d;
    d.id = QStringLiteral("d1");
    d.courseId = QStringLiteral("c1");
    d.title = QStringLiteral("The Cell Membrane");
    d.fileType = QStringLiteral("pdf");
    d.status = QStringLiteral("completed");
    return d;
}

// The bench document's notes: the backend's answer for them, the screen and when the notes show.
std::function<void(FakeBackend&)> servingNotes(const QByteArray& answer) {
    return [answer](FakeBackend& b) {
        b.on("GET", QStringLiteral("/api/bookshelf/summaries/c1/d1"), Reply::json(answer));
    };
}

QWidget* notesOfBenchDocument() {
    return new DocumentDetailView(SessionScope::make(), benchDocument());
}

bool notesShown(QWidget* w) {
    auto* view = static_cast<DocumentDetailView*>(w);
    return view->didLoad() && !view->isLoading() && view->notesArea() == u"notes";
}

void notesHugeAnswer(benchmark::State& state) {
    const QByteArray answer =
        QJsonDocument(QJsonObject{{"status", "completed"},
                                  {"summary", QJsonObject{{"summary_text", kvbench::notesMarkdown(kvbench::scaled(10'000'000))},
                                                          {"domain", "biology"}}}})
            .toJson(QJsonDocument::Compact);
    measureLoad(state, servingNotes(answer), notesOfBenchDocument, notesShown, 1000);
}

// A guide answer whose one template holds the lists named in `lists` (the JSON key and the
// number of items), each item a sentence repeated to about 500 characters.
QByteArray readingGuideJson(const QList<std::pair<QString, qsizetype>>& lists) {
    const QString filler =
        QStringLiteral("a key idea of the chapter, in a sentence of about the usual length. ").repeated(7);
    QJsonObject guide{{"template_id", "t1"}, {"chapter_title", "Chapter 3"}};
    for (const auto& [key, count] : lists) {
        QJsonArray items;
        for (qsizetype i = 0; i < count; ++i) {
            const QString text = QStringLiteral("Item %1: ").arg(i) + filler;
            if (key == u"vocabulary")
                items.append(QJsonObject{{"term", QStringLiteral("Term %1").arg(i)}, {"definition", text}});
            else if (key == u"comprehension_questions")
                items.append(QJsonObject{{"question", text}, {"expected_answer", filler}});
            else
                items.append(text);
        }
        guide.insert(key, items);
    }
    return QJsonDocument(
               QJsonObject{{"plan_id", "p1"}, {"course_id", "c1"}, {"templates", QJsonArray{guide}}})
        .toJson(QJsonDocument::Compact);
}

QList<std::pair<QString, qsizetype>> manyConcepts() {
    return {{QStringLiteral("key_concepts"), kvbench::scaled(2000, 100)}};
}

bool guideShown(QWidget* w) {
    auto* view = static_cast<ReadingGuideView*>(w);
    return !view->isLoading() && view->region() == ReadingGuideView::Region::guide;
}

void measureGuide(benchmark::State& state, const QByteArray& answer) {
    const NetworkKit::DocumentItem document = benchDocument();
    measureLoad(
        state,
        [&](FakeBackend& b) {
            b.on("GET", QStringLiteral("/api/guided-reading/c1/plan"), Reply::json(answer));
        },
        [&] { return new ReadingGuideView(SessionScope::make(), document); }, guideShown, 1000);
}

void readingGuideManyConcepts(benchmark::State& state) {
    measureGuide(state, readingGuideJson(manyConcepts()));
}

void readingGuideLongLists(benchmark::State& state) {
    measureGuide(state,
                 readingGuideJson({{QStringLiteral("learning_objectives"), kvbench::scaled(300, 30)},
                                   {QStringLiteral("key_concepts"), kvbench::scaled(2000, 100)},
                                   {QStringLiteral("vocabulary"), kvbench::scaled(200, 20)},
                                   {QStringLiteral("comprehension_questions"), kvbench::scaled(100, 10)},
                                   {QStringLiteral("reading_tips"), kvbench::scaled(300, 30)}}));
}

// Whether the last key concept shows inside the scroll area's viewport.
bool lastConceptShows(QScrollArea* area, const QString& lastText) {
    for (QLabel* label : area->widget()->findChildren<QLabel*>(QStringLiteral("bulletItem"))) {
        if (!label->text().startsWith(lastText) || !label->isVisible())
            continue;
        const QRect shown(label->mapTo(area->viewport(), QPoint(0, 0)), label->size());
        if (area->viewport()->rect().intersects(shown))
            return true;
    }
    return false;
}

// Loads a page (measured too when `fromOpening`), then measures the GUI thread while `scroll` moves
// it to its end and for a second after; `reached_end` is 1 when `atEnd` holds then.
void measureScrollToEnd(benchmark::State& state, const std::function<void(FakeBackend&)>& script,
                        const std::function<QWidget*()>& makeScreen,
                        const std::function<bool(QWidget*)>& loaded,
                        const std::function<bool(QScrollArea*)>& atEnd,
                        const std::function<void(QScrollArea*)>& scroll, bool fromOpening = false) {
    kvbench::ServerThread server;
    server.serveTheApp([&](FakeBackend& b) {
        script(b);
    });
    kvbench::StallMeter meter;
    double longest = 0;
    double longestBusy = 0;
    bool reachedEnd = true;
    for (auto _ : state) {
        QWidget* screen = makeScreen();
        DesignKit::NavigationStack stack(screen);
        stack.resize(900, 700);
        if (fromOpening)
            meter.start();
        stack.show();
        QElapsedTimer clock;
        clock.start();
        while (!loaded(screen) && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (QElapsedTimer settle; !settle.isValid() || settle.elapsed() < 1000;) {
            if (!settle.isValid())
                settle.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        auto* area = screen->findChild<QScrollArea*>();
        if (!loaded(screen) || !area) {
            state.SkipWithError("the page did not load");
            break;
        }
        if (!fromOpening)
            meter.start();
        scroll(area);
        meter.stop();
        reachedEnd = reachedEnd && atEnd(area);
        longest = std::max(longest, meter.longestMs());
        longestBusy = std::max(longestBusy, meter.longestBusyMs());
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["longest_busy_ms"] = longestBusy;
    state.counters["reached_end"] = reachedEnd ? 1 : 0;
    setClientFactoryForTesting({});
}

// The 2,000-concept guide scrolled to its end; the end is reached when the last concept shows.
void measureGuideScroll(benchmark::State& state, const std::function<void(QScrollArea*)>& scroll) {
    const QByteArray answer = readingGuideJson(manyConcepts());
    const QString lastText = QStringLiteral("Item %1: ").arg(manyConcepts().first().second - 1);
    const NetworkKit::DocumentItem document = benchDocument();
    measureScrollToEnd(
        state,
        [&](FakeBackend& b) {
            b.on("GET", QStringLiteral("/api/guided-reading/c1/plan"), Reply::json(answer));
        },
        [&] { return new ReadingGuideView(SessionScope::make(), document); }, guideShown,
        [&](QScrollArea* area) { return lastConceptShows(area, lastText); }, scroll);
}

// The student drags the scroll bar's handle to the bottom over half a second and holds it there.
void dragToEnd(QScrollArea* area) {
    QScrollBar* bar = area->verticalScrollBar();
    bar->setSliderDown(true);
    const int steps = 30;
    const int from = bar->value();
    for (int i = 1; i <= steps; ++i) {
        bar->setSliderPosition(from + qint64(bar->maximum() - from) * i / steps);
        kvbench::runFor(16);
    }
    // Held at the bottom: the handle follows the end as the page grows.
    kvbench::runFor(3000, [bar] { bar->setSliderPosition(bar->maximum()); });
    bar->setSliderDown(false);
    kvbench::runFor(500);
}

// 150 notches of the mouse wheel towards the end, one every 16 ms, then a second to settle.
void wheelToEnd(QScrollArea* area) {
    QWidget* viewport = area->viewport();
    const QPoint at = viewport->rect().center();
    for (int i = 0; i < 150; ++i) {
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        kvbench::runFor(16);
    }
    kvbench::runFor(1000);
    // The rest of the way, to count whether the end can be reached.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    kvbench::runFor(1000, [area] { area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum()); });
}

void readingGuideScrollBarDrag(benchmark::State& state) {
    measureGuideScroll(state, dragToEnd);
}

void readingGuideWheel(benchmark::State& state) {
    measureGuideScroll(state, wheelToEnd);
}

void scheduleManyEvents(benchmark::State& state) {
    const QByteArray answer = kvbench::scheduleJson(kvbench::scaled(2000, 100));
    measureLoad(
        state,
        [&](FakeBackend& b) { b.on("GET", QStringLiteral("/api/calendar/preview"), Reply::json(answer)); },
        [] { return new StudyScheduleView(SessionScope::make()); },
        [](QWidget* w) {
            auto* view = static_cast<StudyScheduleView*>(w);
            return !view->isLoading() && view->content() == StudyScheduleView::Content::list;
        },
        1000);
}

void myRewardsHugeMnemonic(benchmark::State& state) {
    RewardsView::setUserIdSourceForTesting([]() -> std::optional<QString> { return QStringLiteral("u1"); });
    measureLoad(
        state,
        [&](FakeBackend& b) {
            answerRewardsBesides(b, QStringLiteral("/api/gamification/rewards/u1/purchased"));
            b.on("GET", QStringLiteral("/api/gamification/rewards/u1/purchased"),
                 Reply::json(ownedWithHugeMnemonicJson(kvbench::scaled(1'000'000), b.baseUrl())));
        },
        [] { return new RewardsView(SessionScope::make()); },
        [](QWidget* w) {
            auto* view = static_cast<RewardsView*>(w);
            return !view->isLoading() && view->myRewards() && view->myRewards()->cards().size() >= 2;
        },
        1000);
    RewardsView::setUserIdSourceForTesting({});
}

// About a megabyte of mnemonic HTML that is no guide of cards: paragraphs, shown as a web page.
QString megabyteOfParagraphs() {
    QString html;
    for (int i = 0; html.size() < kvbench::scaled(1'000'000); ++i)
        html += QStringLiteral("<p>Paragraph %1: the membrane lets <em>water</em> through and keeps the "
                               "rest out, so the cell swells in fresh water.</p>\n")
                    .arg(i);
    return html;
}

// How a mnemonic is opened from My Rewards: the window's size, whether motion is reduced (the
// reveal then skipped) and the widths the window is then made, one after another.
struct Opening {
    QSize window{900, 700};
    bool reducedMotion = false;
    QList<int> resizeWidths{700, 900};
};

// My Rewards with `mnemonic` among the student's rewards, loaded first (not measured); then the
// student clicks the mnemonic's preview and the page opens and settles for a second, and then the
// window is made narrower and wider again. `reached_end` is 1 when a mnemonic too long to show in full
// shows the line that says so, its content measured; `cards_fit` is 1 when every guide card that shows
// is as tall as its parts need (no empty band in it).
void openHugeMnemonic(benchmark::State& state, const QString& mnemonic, const QString& opening,
                      const Opening& how = {}) {
    RewardsView::setUserIdSourceForTesting([]() -> std::optional<QString> { return QStringLiteral("u1"); });
    DesignKit::ReducedMotion::instance().setOverrideForTesting(how.reducedMotion);
    kvbench::ServerThread server;
    server.serveTheApp([&](FakeBackend& b) {
        answerRewardsBesides(b, QStringLiteral("/api/gamification/rewards/u1/purchased"));
        b.on("GET", QStringLiteral("/api/gamification/rewards/u1/purchased"),
             Reply::json(ownedWithMnemonicJson(mnemonic, b.baseUrl())));
    });
    kvbench::StallMeter meter;
    double longest = 0, longestBusy = 0, longestResize = 0;
    bool reachedEnd = true, cardsFit = true, cut = false;
    for (auto _ : state) {
        auto* view = new RewardsView(SessionScope::make());
        DesignKit::NavigationStack stack(view);
        stack.resize(how.window);
        stack.show();
        QPushButton* preview = nullptr;
        QElapsedTimer clock;
        clock.start();
        while (!preview && clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            for (QPushButton* button : view->findChildren<QPushButton*>(QStringLiteral("mnemonicPreview")))
                if (button->isVisible() && button->accessibleName().contains(opening))
                    preview = button;
        }
        kvbench::runFor(500);
        if (!preview) {
            state.SkipWithError("the mnemonic's preview did not show");
            break;
        }
        meter.start();
        preview->click();
        const auto opened = [&stack]() -> MnemonicDetailView* {
            auto* page = qobject_cast<MnemonicDetailView*>(stack.top());
            if (!page || !page->isRevealed() || stack.isAnimating())
                return nullptr;
            auto* web = page->guideView()->findChild<MnemonicView*>();
            return !web || web->htmlView()->contentHeight() > 0 ? page : nullptr;
        };
        clock.restart();
        while (!opened() && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        kvbench::runFor(1000);
        meter.stop();
        MnemonicDetailView* page = opened();
        if (!page) {
            state.SkipWithError("the mnemonic did not open");
            break;
        }
        longest = std::max(longest, meter.longestMs());
        longestBusy = std::max(longestBusy, meter.longestBusyMs());
        meter.start();
        for (int width : how.resizeWidths) {
            stack.resize(width, how.window.height());
            kvbench::runFor(750);
        }
        meter.stop();
        longestResize = std::max(longestResize, meter.longestMs());
        longestBusy = std::max(longestBusy, meter.longestBusyMs());
        cut = page->guideView()->isCut();
        auto* note = page->guideView()->findChild<QLabel*>(QStringLiteral("tooLongNote"));
        reachedEnd = reachedEnd && cut && note && note->isVisible();
        if (DesignKit::VirtualRows* rows = page->guideView()->cardRows())
            for (QWidget* card : rows->builtRows())
                if (card->isVisible() && card->height() != card->heightForWidth(card->width()))
                    cardsFit = false;
    }
    state.counters["longest_stall_ms"] = std::max(longest, longestResize);
    state.counters["open_stall_ms"] = longest;
    state.counters["resize_stall_ms"] = longestResize;
    state.counters["longest_busy_ms"] = longestBusy;
    if (cut)
        state.counters["reached_end"] = reachedEnd ? 1 : 0;
    state.counters["cards_fit"] = cardsFit ? 1 : 0;
    setClientFactoryForTesting({});
    RewardsView::setUserIdSourceForTesting({});
    DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt);
}

void openHugeHtmlMnemonic(benchmark::State& state) {
    openHugeMnemonic(state, megabyteOfParagraphs(), QStringLiteral("Paragraph 0:"));
}

void openHugeMnemonicGuide(benchmark::State& state) {
    openHugeMnemonic(state, kvbench::guideHtml(kvbench::scaled(1'000'000)), QStringLiteral("Memory Guide"));
}

// A guide of `cards` cards whose title is short and whose body is one word of `length` letters, as a
// hostile answer may hold.
QString guideOfLongWords(int cards, qsizetype length) {
    QString word;
    word.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        word += QChar(u'a' + int(i * 7 % 26));
    QString html = QStringLiteral("<h2>Long Words</h2>\n");
    for (int i = 0; i < cards; ++i)
        html += QStringLiteral("<div style=\"background-color: #E3F2FD; padding: 16px; border-radius: 12px;\">\n"
                               "  <h3>Word %1</h3>\n  <p>%2</p>\n</div>\n")
                    .arg(i)
                    .arg(word);
    return html;
}

// Guides of cards opened from My Rewards in a large window, with the reveal and with reduced motion
// (named "_reduced_motion"); the budget is 50 ms.
const kvbench::Registration largeWindowGuidesRegistration([] {
    struct Guide {
        const char* name;
        QString (*html)();
        const char* title;
    };
    const Guide guides[] = {
        {"6_rewards_guide_46_cards_1440x900", [] { return kvbench::guideHtml(kvbench::scaled(30'000, 3'000)); },
         "Memory Guide"},
        {"6_rewards_guide_1_mb_1440x900", [] { return kvbench::guideHtml(kvbench::scaled(1'000'000)); },
         "Memory Guide"},
        {"6_rewards_guide_long_words_1440x900",
         [] { return guideOfLongWords(12, kvbench::scaled(20'000, 2'000)); }, "Long Words"},
    };
    for (const Guide& guide : guides)
        for (const bool reduced : {false, true}) {
            const std::string name = std::string(guide.name) + (reduced ? "_reduced_motion" : "") + "/ours";
            const Opening how{{1440, 900}, reduced, {700, 1440}};
            benchmark::RegisterBenchmark(name.c_str(),
                                         [guide, how](benchmark::State& state) {
                                             openHugeMnemonic(state, guide.html(),
                                                              QString::fromLatin1(guide.title), how);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
});

const kvbench::Registration registration([] {
    benchmark::RegisterBenchmark("6_notifications_long_list/ours", notificationsLongList)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("6_school_picker_long_list/ours", schoolsLongList)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("6_marketplace_long_list/ours", marketplaceLongList)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("6_my_rewards_long_list/ours", myRewardsLongList)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("6_for_you_long_list/ours", forYouLongList)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("6_notes_10_mb/ours", notesHugeAnswer)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("6_reading_guide_2000_concepts/ours", readingGuideManyConcepts)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("6_schedule_2000_events/ours", scheduleManyEvents)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("6_my_rewards_1_mb_mnemonic/ours", myRewardsHugeMnemonic)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("6_open_1_mb_html_mnemonic/ours", openHugeHtmlMnemonic)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("6_open_1_mb_mnemonic_guide/ours", openHugeMnemonicGuide)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("6_reading_guide_long_lists/ours", readingGuideLongLists)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("6_reading_guide_drag_to_end/ours", readingGuideScrollBarDrag)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("6_reading_guide_wheel_to_end/ours", readingGuideWheel)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
});

// --- Notes with long lists ---------------------------------------------------------------------------

// Notes of one line holding `terms` key terms (each definition about 200 characters) or, without
// terms, `concepts` key concepts of about 490 characters each.
QByteArray notesWithListsJson(qsizetype terms, qsizetype concepts) {
    const QString sentence =
        QStringLiteral("The membrane lets water through by osmosis while its proteins carry the rest. ");
    QJsonObject summary{{"summary_text", "The cell membrane, chapter 3."}, {"domain", "biology"}};
    if (terms > 0) {
        QJsonArray list;
        for (qsizetype i = 0; i < terms; ++i)
            list.append(QJsonObject{{"term", QStringLiteral("Term %1").arg(i)},
                                    {"definition", QStringLiteral("Definition %1: ").arg(i) +
                                                       sentence.repeated(2) + sentence.left(30)}});
        summary.insert("key_terms", list);
    } else {
        QJsonArray list;
        for (qsizetype i = 0; i < concepts; ++i)
            list.append(QStringLiteral("Concept %1: ").arg(i) + sentence.repeated(6) + sentence.left(12));
        summary.insert("key_concepts", list);
    }
    return QJsonDocument(QJsonObject{{"status", "completed"}, {"summary", summary}})
        .toJson(QJsonDocument::Compact);
}

// Whether the last row of the notes' long list shows inside the view.
bool lastNotesRowShows(QScrollArea* area) {
    auto* rows = area->widget()->findChild<DesignKit::VirtualRows*>();
    QWidget* last = rows ? rows->builtRow(rows->count() - 1) : nullptr;
    return last && last->isVisible() &&
           area->viewport()->rect().intersects(
               QRect(last->mapTo(area->viewport(), QPoint(0, 0)), last->size()));
}

void measureNotesScroll(benchmark::State& state, const QByteArray& answer,
                        const std::function<void(QScrollArea*)>& scroll) {
    measureScrollToEnd(state, servingNotes(answer), notesOfBenchDocument, notesShown, lastNotesRowShows, scroll);
}

// Key terms whose definitions carry `emoji` colour emoji each, among words.
QByteArray notesWithEmojiTermsJson(qsizetype terms, int emoji) {
    static const char32_t faces[] = {0x1F600, 0x1F680, 0x1F9EA, 0x1F4A7, 0x1F33F,
                                     0x1F52C, 0x1F9EC, 0x1F4DA, 0x2728,  0x1F525};
    QJsonArray list;
    for (qsizetype i = 0; i < terms; ++i) {
        QString definition = QStringLiteral("Definition %1: ").arg(i);
        for (int e = 0; e < emoji; ++e)
            definition += QStringLiteral("osmosis ") + QString::fromUcs4(&faces[(i + e) % 10], 1) + u' ';
        list.append(QJsonObject{{"term", QStringLiteral("Term %1 \U0001F9EA").arg(i)}, {"definition", definition}});
    }
    QJsonObject summary{{"summary_text", "The cell membrane, chapter 3."}, {"domain", "biology"}, {"key_terms", list}};
    return QJsonDocument(QJsonObject{{"status", "completed"}, {"summary", summary}}).toJson(QJsonDocument::Compact);
}

// Opened and scrolled to the end by the wheel, the opening measured too.
void notesEmojiTermsOpenAndWheel(benchmark::State& state) {
    measureScrollToEnd(state, servingNotes(notesWithEmojiTermsJson(kvbench::scaled(100, 20), 30)),
                       notesOfBenchDocument, notesShown, lastNotesRowShows, wheelToEnd, true);
}

// The same notes opened in a window of 1440×900, the rows that show built and painted, and a second
// after.
void notesEmojiTermsOpenLarge(benchmark::State& state) {
    measureLoad(state, servingNotes(notesWithEmojiTermsJson(kvbench::scaled(100, 20), 30)), notesOfBenchDocument,
                notesShown, 1000, QSize(1440, 900));
}

// The 2,000-term notes pushed over a page, scrolled a way by the wheel, then Back: the GUI thread
// from Back until the notes are gone.
void notes2000TermsBack(benchmark::State& state) {
    const QByteArray answer = notesWithListsJson(kvbench::scaled(2000, 100), 0);
    kvbench::ServerThread server;
    server.serveTheApp([&](FakeBackend& b) {
        servingNotes(answer)(b);
    });
    kvbench::StallMeter meter;
    double longest = 0;
    double longestBusy = 0;
    for (auto _ : state) {
        DesignKit::NavigationStack stack(new QLabel(QStringLiteral("Library")));
        stack.resize(900, 700);
        stack.show();
        kvbench::runFor(300);
        QPointer<QWidget> notes = notesOfBenchDocument();
        stack.push(notes);
        QElapsedTimer clock;
        clock.start();
        while (!notesShown(notes) && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        kvbench::runFor(1000);
        auto* area = notes->findChild<QScrollArea*>();
        if (!notesShown(notes) || !area) {
            state.SkipWithError("the notes did not load");
            break;
        }
        QWidget* viewport = area->viewport();
        const QPoint at = viewport->rect().center();
        for (int i = 0; i < 40; ++i) {
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
            kvbench::runFor(16);
        }
        kvbench::runFor(1000);
        meter.start();
        stack.pop();
        clock.restart();
        while (notes && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        kvbench::runFor(500);
        meter.stop();
        longest = std::max(longest, meter.longestMs());
        longestBusy = std::max(longestBusy, meter.longestBusyMs());
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["longest_busy_ms"] = longestBusy;
    setClientFactoryForTesting({});
}

void notes200TermsDrag(benchmark::State& state) {
    measureNotesScroll(state, notesWithListsJson(kvbench::scaled(200, 20), 0), dragToEnd);
}
void notes200TermsWheel(benchmark::State& state) {
    measureNotesScroll(state, notesWithListsJson(kvbench::scaled(200, 20), 0), wheelToEnd);
}
void notes2000TermsDrag(benchmark::State& state) {
    measureNotesScroll(state, notesWithListsJson(kvbench::scaled(2000, 100), 0), dragToEnd);
}
void notes2000TermsWheel(benchmark::State& state) {
    measureNotesScroll(state, notesWithListsJson(kvbench::scaled(2000, 100), 0), wheelToEnd);
}
void notes200ConceptsDrag(benchmark::State& state) {
    measureNotesScroll(state, notesWithListsJson(0, kvbench::scaled(200, 20)), dragToEnd);
}
void notes200ConceptsWheel(benchmark::State& state) {
    measureNotesScroll(state, notesWithListsJson(0, kvbench::scaled(200, 20)), wheelToEnd);
}

const kvbench::Registration notesListsRegistration([] {
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"6_notes_200_key_terms_drag_to_end/ours", notes200TermsDrag},
        {"6_notes_200_key_terms_wheel_to_end/ours", notes200TermsWheel},
        {"6_notes_2000_key_terms_drag_to_end/ours", notes2000TermsDrag},
        {"6_notes_2000_key_terms_wheel_to_end/ours", notes2000TermsWheel},
        {"6_notes_200_key_concepts_drag_to_end/ours", notes200ConceptsDrag},
        {"6_notes_200_key_concepts_wheel_to_end/ours", notes200ConceptsWheel},
        {"6_notes_100_emoji_key_terms_open_and_wheel_to_end/ours", notesEmojiTermsOpenAndWheel},
        {"6_notes_100_emoji_key_terms_open_1440x900/ours", notesEmojiTermsOpenLarge},
        {"6_notes_2000_key_terms_back/ours", notes2000TermsBack},
    };
    for (const auto& [name, run] : cases)
        benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Iterations(1);
});

// --- Guides of cards, opened, resized and read to the last card ---------------------------------------

// The detail page of a guide of cards, pushed on a stack as a click on its preview pushes it, settles
// for a second; then the window is made narrower and wider again; then the page is scrolled to its end
// and held there. `last_card_shown` is 1 when the guide's last card then shows in the view.
void openGuideOfCards(benchmark::State& state, const QString& html) {
    kvbench::StallMeter meter;
    double opening = 0, resizing = 0, busy = 0;
    bool lastShown = true;
    qsizetype cardCount = 0;
    for (auto _ : state) {
        DesignKit::NavigationStack stack(new QWidget);
        stack.resize(900, 700);
        stack.show();
        kvbench::runFor(300);
        meter.start();
        stack.push(new MnemonicDetailView(html, std::nullopt, QStringLiteral("acronym")));
        auto* page = qobject_cast<MnemonicDetailView*>(stack.top());
        QElapsedTimer clock;
        clock.start();
        while (page && (!page->isRevealed() || stack.isAnimating()) && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        kvbench::runFor(1000);
        meter.stop();
        if (!page || !page->isRevealed()) {
            state.SkipWithError("the guide did not open");
            break;
        }
        opening = std::max(opening, meter.longestMs());
        busy = std::max(busy, meter.longestBusyMs());
        meter.start();
        for (int width : {700, 900}) {
            stack.resize(width, 700);
            kvbench::runFor(750);
        }
        meter.stop();
        resizing = std::max(resizing, meter.longestMs());
        busy = std::max(busy, meter.longestBusyMs());

        const QList<MnemonicKit::Card>& cards = page->guideView()->guide().cards;
        cardCount = cards.size();
        auto* area = page->findChild<QScrollArea*>();
        if (cards.isEmpty() || !area) {
            state.SkipWithError("the guide has no cards");
            break;
        }
        QScrollBar* bar = area->verticalScrollBar();
        kvbench::runFor(3000, [bar] { bar->setValue(bar->maximum()); });
        const QUuid lastId = cards.last().id;
        bool shown = false;
        for (MnemonicCardView* card : page->findChildren<MnemonicCardView*>())
            if (card->card().id == lastId && card->isVisible())
                shown = area->viewport()->rect().intersects(
                    QRect(card->mapTo(area->viewport(), QPoint(0, 0)), card->size()));
        lastShown = lastShown && shown;
    }
    state.counters["longest_stall_ms"] = std::max(opening, resizing);
    state.counters["open_stall_ms"] = opening;
    state.counters["resize_stall_ms"] = resizing;
    state.counters["longest_busy_ms"] = busy;
    state.counters["cards"] = double(cardCount);
    state.counters["last_card_shown"] = lastShown ? 1 : 0;
}

void openGuideOf47Cards(benchmark::State& state) {
    openGuideOfCards(state, kvbench::guideHtml(kvbench::scaled(30'000, 3'000)));
}

void openMegabyteGuideOfCards(benchmark::State& state) {
    openGuideOfCards(state, kvbench::guideHtml(kvbench::scaled(1'000'000)));
}

const kvbench::Registration guidesOfCardsRegistration([] {
    benchmark::RegisterBenchmark("6_guide_of_47_cards_open_and_resize/ours", openGuideOf47Cards)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("6_guide_of_cards_1_mb_open_and_resize/ours", openMegabyteGuideOfCards)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
});

} // namespace
