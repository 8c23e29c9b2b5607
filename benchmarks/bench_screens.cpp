// Pair 7: every section and every screen a student reaches in one or two clicks, opened in the real
// window content against the dev backend in-process (its own thread, loopback, jobs that finish at
// once). For each screen: the time from the click (or the call a click makes) to the first paint
// of the screen with its content, that paint after the backend's last answer, and the longest gap
// in the GUI thread's event loop on the way. Targets: content within 100 ms of the answer, no gap
// over 50 ms; the report names every gap over 16 ms.
//
// The whole walk runs KV_BENCH_REPETITIONS times (fresh backend, fresh sign-in, fresh window each
// time, one process), so what a process does only once (loading a plugin, making an engine) shows
// in the worst pass and not in the median.
#include "BenchRegistry.h"
#include "StallMeter.h"

#include "App/Core/BackendClient.h"
#include "App/Core/DocumentPickerSheet.h"
#include "App/Core/SessionScope.h"
#include "App/Flashcards/FlashcardSessionView.h"
#include "App/Flashcards/FlashcardSetupView.h"
#include "App/Flashcards/FlashcardsView.h"
#include "App/Library/DocumentDetailView.h"
#include "App/Library/DocumentsView.h"
#include "App/Mnemonics/MnemonicGenerationSheet.h"
#include "App/Mnemonics/SongGenerationSheet.h"
#include "App/Planning/CalendarFeedSection.h"
#include "App/Planning/DailyStudyView.h"
#include "App/Planning/FocusTimerCard.h"
#include "App/Planning/ForYouFeedView.h"
#include "App/Planning/StudyScheduleView.h"
#include "App/Profile/SettingsView.h"
#include "App/Profile/UniversityPickerView.h"
#include "App/Quiz/QuizResultView.h"
#include "App/Quiz/QuizRunnerView.h"
#include "App/Quiz/QuizSetupView.h"
#include "App/Quiz/QuizView.h"
#include "App/Reading/DocumentNarrationPlayer.h"
#include "App/Reading/DocumentNarrationScreen.h"
#include "App/Reading/ReadingGuideView.h"
#include "App/Rewards/InviteFriendsView.h"
#include "App/Rewards/NotificationsView.h"
#include "App/Rewards/RewardFollowUps.h"
#include "App/Rewards/RewardsView.h"
#include "App/Shell/RootShell.h"
#include "App/Shell/StartupWarmUp.h"
#include "AuthKit/AppTokenProvider.h"
#include "AuthKit/AuthKit.h"
#include "DesignKit/NavigationStack.h"
#include "DevBackend.h"
#include "Platform/Audio/AudioPlayer.h"
#include "Platform/Audio/AudioQueuePlayer.h"
#include "Platform/Audio/FakeAudioPlayer.h"
#include "Platform/Audio/FakeAudioQueuePlayer.h"
#include "Platform/Auth/AuthProtocol.h"
#include "Platform/Auth/SecretStore.h"
#include "Platform/Notifications/RecordingNotificationScheduler.h"
#include "PushKit/NotificationManager.h"
#include "support/FakeBackend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace {

// Every clock reading of the walk comes from here (the server thread reads it too).
QElapsedTimer& walkClock() {
    // A function-local static, so the GUI thread and the backend thread read one shared clock;
    // screensOpen starts it once before any pass, and readings from every pass share its zero.
    static QElapsedTimer clock;
    return clock;
}

// The dev backend on a thread of its own: answering does not count against the GUI thread.
// Remembers when it last answered a backend request.
class DevBackendThread {
public:
    // The thread is started before the context object is moved to it, so the queued lambda below
    // has a running event loop to execute on.
    DevBackendThread() {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        // BlockingQueuedConnection runs the lambda on the backend thread and makes the constructor
        // wait for it, so m_settings, m_server and m_base are all filled in before baseUrl() or
        // settings() can be called from the GUI thread.
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                devbackend::Settings s;
                s.demoPassword = QStringLiteral("demo-pass-for-bench");
                s.mfaPassword = QStringLiteral("mfa-pass-for-bench");
                s.mfaBackupCode = QStringLiteral("1111-2222");
                s.quiet = true;
                s.tokenTtlSeconds = 3600;
                m_settings = s;
                // The server is created inside the lambda, so it and its sockets belong to the
                // backend thread and every request is answered there, not on the GUI thread.
                m_server = new devbackend::DevBackend(s);
                // With m_server as the context object the slot also runs on the backend thread,
                // which is why the time goes into an atomic rather than a plain field.
                QObject::connect(m_server, &devbackend::DevBackend::answered, m_server,
                                 [this](const QByteArray&, const QString& path, int) {
                                     // Requests under /auth (sign-in, token refresh) are left out,
                                     // so lastAnswerNs marks only the last answer a screen's own
                                     // data request got.
                                     if (!path.startsWith(QLatin1String("/auth")))
                                         m_lastAnswerNs.store(walkClock().nsecsElapsed());
                                 });
                m_server->listen(0);
                // Read after listen(), so the URL carries whatever address the server actually
                // took.
                m_base = m_server->baseUrl();
            },
            Qt::BlockingQueuedConnection);
    }
    // The server is deleted on its own thread, and the destructor waits for that before stopping
    // the thread's loop and joining it.
    ~DevBackendThread() {
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QUrl baseUrl() const { return m_base; }
    const devbackend::Settings& settings() const { return m_settings; }
    // Stays -1 until the first non-auth answer; Walk::measure ignores any value older than the
    // start of its own measurement.
    qint64 lastAnswerNs() const { return m_lastAnswerNs.load(); }

private:
    QThread m_thread;
    QObject m_context;
    devbackend::DevBackend* m_server = nullptr;
    devbackend::Settings m_settings;
    QUrl m_base;
    // Written by the backend thread and read by the GUI thread.
    std::atomic<qint64> m_lastAnswerNs{-1};
};

// One screen's figures in one pass (negative: none).
struct Reading {
    // Every figure stays -1 when the screen never showed its content; screensOpen counts such a
    // reading as missing and leaves it out of every median.
    double paintMs = -1;
    double afterAnswerMs = -1;
    double stallMs = -1;
    double busyMs = -1; // of the longest stall's kind: the most CPU time within one gap
};

// Watches paints: the first paint of the screen (or anything inside it) once its content is there.
class FirstContentPaint : public QObject {
public:
    // A QPointer, so if the screen is destroyed while being watched this reads null; both the
    // filter and the wait loop in measure then stop.
    QPointer<QWidget> screen;
    // Called on every paint of the screen or a descendant until it returns true; the first paint
    // for which it holds is the one that is timed.
    std::function<bool(QWidget*)> loaded;
    qint64 paintedNs = -1;

    // Installed on qApp, so it sees the events of every object; it filters for widget paints
    // inside the watched screen.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (paintedNs < 0 && event->type() == QEvent::Paint && screen && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if ((w == screen || screen->isAncestorOf(w)) && loaded(screen))
                paintedNs = walkClock().nsecsElapsed();
        }
        // Never consumes the event, so watching does not change what gets painted.
        return false;
    }
};

// Lets the event loop run for `ms` (what settles between two clicks of a person).
void idle(int ms) {
    // Each processEvents call waits at most 5 ms for events, so the loop checks the clock often
    // and overshoots `ms` by only a few milliseconds.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Pumps events until `condition` holds or the timeout passes, at most 5 ms per turn.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The condition is checked once more, so a condition that became true right at the timeout
    // still reports success.
    return condition();
}

// One fresh environment for a pass: its own backend thread, auth client signed in as the demo
// user, notification manager and top-level window with a RootShell; the test hooks it sets are
// process-wide and are undone by the destructor.
class Walk {
public:
    Walk() {
        server = std::make_unique<DevBackendThread>();
        // The auth service lives under /auth on the same dev backend.
        const QUrl service(server->baseUrl().toString(QUrl::StripTrailingSlash) + QStringLiteral("/auth"));
        auth = std::make_unique<kv::auth::AuthClient>(kv::auth::protocol::publishableKeyFor(service),
                                                      kv::auth::AuthOptions{},
                                                      std::make_unique<kv::auth::MemorySecretStore>());
        AuthKit::setClientForTesting(auth.get());
        // Both calls block until their task is done, so the session is signed in before any screen
        // is built.
        kvtest::runTask([&] { return auth->waitUntilLoaded(); });
        kvtest::runTask(
            [&] { return auth->signInWithPassword(server->settings().demoEmail, server->settings().demoPassword); });
        const QUrl base = server->baseUrl();
        // Every API client the app makes from now on talks to this pass's backend, with tokens
        // from the app token provider.
        setClientFactoryForTesting([base] { return NetworkKit::APIClient(base, &appTokenProvider); });
        manager = std::make_unique<PushKit::NotificationManager>(&scheduler);
        PushKit::NotificationManager::setSharedForTesting(manager.get());
        // Shortens the poll intervals of the quiz and reading-guide screens so their generation
        // polling does not dominate the timings.
        QuizSetupView::setPollIntervalForTesting(0.02);
        ReadingGuideView::setPollTimingForTesting(0.02, 60);

        window = std::make_unique<QWidget>();
        // The shell is a child of `window`, so resetting `window` also deletes the shell and every
        // screen under it.
        shell =
            new RootShell(SessionScope::make(), false, window.get(), [] { return std::optional<QString>(); });
        window->resize(1200, 800);
        shell->resize(1200, 800);
    }
    // The window is deleted first, then objects queued with deleteLater are flushed, both while
    // the test hooks still point at this pass's objects; only after that are the hooks cleared and
    // the poll timings set to 2.0 and 240.
    ~Walk() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setClientFactoryForTesting({});
        PushKit::NotificationManager::setSharedForTesting(nullptr);
        AuthKit::setClientForTesting(nullptr);
        QuizSetupView::setPollIntervalForTesting(2.0);
        ReadingGuideView::setPollTimingForTesting(2.0, 240);
    }

    // Clicks `activate` (which answers the screen to watch) and measures until its content paints.
    Reading measure(const std::function<QWidget*()>& activate, const std::function<bool(QWidget*)>& loaded) {
        // Set up before `activate` runs, so a paint triggered by the click itself is not missed.
        FirstContentPaint watcher;
        watcher.loaded = loaded;
        qApp->installEventFilter(&watcher);
        kvbench::StallMeter meter;
        meter.start();
        // Taken just before the click, so the figure covers the click's own work as well as the
        // loading.
        const qint64 start = walkClock().nsecsElapsed();
        // `activate` returns the widget to watch; if it returns null, the wait loop below does not
        // run and the reading stays empty.
        watcher.screen = activate();
        QElapsedTimer t;
        t.start();
        bool nudged = false;
        // Gives up after 30 s without a content paint; that reading then counts as missing.
        while (watcher.paintedNs < 0 && watcher.screen && t.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Content that is there but never repainted still counts from its first paint.
            if (!nudged && watcher.screen && loaded(watcher.screen) && t.elapsed() > 1000) {
                watcher.screen->update();
                nudged = true;
            }
        }
        // The stall meter covers the same span as the wait, from just before the click to the
        // content paint or the give-up.
        meter.stop();
        qApp->removeEventFilter(&watcher);
        Reading r;
        if (watcher.paintedNs < 0)
            return r;
        // From click to paint; e.g. start at 10.000 s on the walk clock and paint at 10.120 s give
        // 120 ms.
        r.paintMs = double(watcher.paintedNs - start) / 1e6;
        const qint64 answer = server->lastAnswerNs();
        // Only an answer that came during this measurement counts; e.g. answer at 10.050 s and
        // paint at 10.120 s give 70 ms. An answer that arrives after the paint yields a negative
        // value, which screensOpen leaves out.
        if (answer >= start)
            r.afterAnswerMs = double(watcher.paintedNs - answer) / 1e6;
        r.stallMs = meter.longestMs();
        r.busyMs = meter.longestBusyMs();
        return r;
    }

    // A section's click: the tab is switched and the screen it shows is watched.
    Reading openSection(RootTab tab, const std::function<bool(QWidget*)>& loaded) {
        return measure(
            [&] {
                shell->setSelectedTab(tab);
                return shell->currentScreen();
            },
            loaded);
    }

    // A screen pushed onto the current tab's stack, as a row click inside a section would; the new
    // screen is the one watched.
    Reading push(const std::function<QWidget*()>& make, const std::function<bool(QWidget*)>& loaded) {
        return measure(
            [&] {
                QWidget* screen = make();
                shell->currentStack()->push(screen);
                return screen;
            },
            loaded);
    }

    // Returns the tab to its root screen and lets it settle for 200 ms, so the next measurement
    // does not start in the middle of the pop.
    void back() {
        if (auto* stack = shell->currentStack())
            stack->popToRoot();
        idle(200);
    }

    // Null when the current screen is of another type, which makes the dependent steps of walkOnce
    // skip.
    template <typename T> T* screenAs() const { return qobject_cast<T*>(shell->currentScreen()); }

    std::unique_ptr<DevBackendThread> server;
    std::unique_ptr<kv::auth::AuthClient> auth;
    kv::RecordingNotificationScheduler scheduler;
    std::unique_ptr<PushKit::NotificationManager> manager;
    std::unique_ptr<QWidget> window;
    RootShell* shell = nullptr;
};

// For screens with nothing to load: their first paint is the figure.
const auto always = [](QWidget*) { return true; };

// One pass over every screen; rows in the order a person would meet them.
void walkOnce(std::vector<std::pair<std::string, Reading>>& rows) {
    // A new Walk each pass, so every pass starts with its own backend, sign-in and window.
    Walk w;
    auto row = [&](const char* name, Reading r) { rows.emplace_back(name, r); };

    // --- Study and its focus timer ----------------------------------------------------------------
    // The first screen after signing in: the window content appears with Study.
    row("Study", w.measure(
                     [&] {
                         // For the first screen, showing the window is the click.
                         w.window->show();
                         return w.shell->currentScreen();
                     },
                     [](QWidget* s) {
            auto* v = static_cast<DailyStudyView*>(s);
            // An error message counts as loaded too, so a failing request still ends the wait
            // instead of running into the 30 s limit.
            return !v->isLoading() && (!v->items().isEmpty() || v->errorMessage());
        }));
    // What the app starts on a worker a little after its first frame (the first walk only; here
    // at once, as a student would only reach the other screens after that wait).
    warmUpAfterStart(std::chrono::milliseconds::zero());
    // Lets the warm-up work and Study settle before the next click.
    idle(300);
    // If the Study view has no focus timer card, the Focus timer row is left out of this pass.
    if (auto* study = w.screenAs<DailyStudyView>(); study && study->focusTimerCard()) {
        row("Study › Focus timer", w.measure(
                                        [&] {
                                            // The focus timer screen is pushed by the click, so
                                            // the stack top after it is the screen to watch.
                                            study->focusTimerCard()->click();
                                            return w.shell->currentStack()->top();
                                        },
                                        always));
        w.back();
    }

    row("For You", w.openSection(RootTab::forYou, [](QWidget* s) {
            auto* v = static_cast<ForYouFeedView*>(s);
            return !v->isLoading() && (!v->items().isEmpty() || v->errorMessage());
        }));
    idle(200);

    // --- Library: the document's notes, reading guide and narration ----------------------------
    row("Library", w.openSection(RootTab::library, [](QWidget* s) {
            auto* v = static_cast<DocumentsView*>(s);
            // Loaded needs at least one document; the steps after this depend on the list.
            return !v->isLoading() && !v->documents().isEmpty();
        }));
    idle(200);
    // The detail rows need this one seeded document; if it is not in the list, Notes, Reading
    // guide and Narration are left out of the pass.
    std::optional<NetworkKit::DocumentItem> doc;
    QList<NetworkKit::DocumentItem> documents;
    if (auto* library = w.screenAs<DocumentsView>()) {
        documents = library->documents();
        // The loop does not stop at a match, so with duplicate ids the last match is used.
        for (const auto& d : documents)
            if (d.id == QLatin1String("doc_bio101_ch3"))
                doc = d;
    }
    if (auto* library = w.screenAs<DocumentsView>()) {
        // The file chooser with its type filter (the filter is built on its first use).
        row("Library › Add file", w.measure(
                                      [&] {
                                          // Showing the picker is the click; the sheet it creates
                                          // is the widget watched.
                                          library->setShowPicker(true);
                                          return static_cast<QWidget*>(library->pickerSheet().data());
                                      },
                                      always));
        // The picker is closed again so Library is back to its plain state for the next step.
        library->setShowPicker(false);
        idle(200);
    }
    if (doc) {
        row("Library › Notes", w.push([&] { return new DocumentDetailView(SessionScope::make(), *doc); },
                                      [](QWidget* s) {
                                          auto* v = static_cast<DocumentDetailView*>(s);
                                          // Needs didLoad() as well as !isLoading(), so a view
                                          // that has not yet begun its first load does not count
                                          // as loaded.
                                          return v->didLoad() && !v->isLoading();
                                      }));
        w.back();
        row("Library › Reading guide",
            w.push([&] { return new ReadingGuideView(SessionScope::make(), *doc); },
                   [](QWidget* s) {
                       auto* v = static_cast<ReadingGuideView*>(s);
                       // Loaded once both loading and generating are over and either a plan or an
                       // error is there.
                       return !v->isLoading() && !v->isGenerating() && (v->plan() || v->errorMessage());
                   }));
        w.back();
        row("Library › Narration",
            w.push(
                [&] {
                    auto* player = new DocumentNarrationPlayer(SessionScope::make());
                    // Polls every 20 ms so the narration's state is picked up quickly.
                    player->setPollInterval(std::chrono::milliseconds(20));
                    return new DocumentNarrationScreen(doc->id, doc->displayName(), player);
                },
                [](QWidget* s) {
                    auto* v = static_cast<DocumentNarrationScreen*>(s);
                    // Any phase other than loading counts, a failure included.
                    return v->player()->phase().kind != DocumentNarrationPlayer::Phase::loading;
                }));
        w.back();
    }

    // --- Cards: the form, then a session (twice: the second reuses what the first made) ------
    row("Cards", w.openSection(RootTab::flashcards, [](QWidget* s) {
            auto* v = static_cast<FlashcardsView*>(s);
            // Loaded only when the embedded setup form exists, is not loading and has at least one
            // course.
            return v->setupView() && !v->setupView()->isLoading() && !v->setupView()->courses().isEmpty();
        }));
    idle(200);
    // A `break` in this loop ends both runs, so when the first session cannot start, neither
    // session row is recorded in this pass.
    for (const char* name : {"Cards › Session", "Cards › Session, again"}) {
        // The form shown again after a session is a new one that loads its courses anew; its
        // isLoading() is the deck's load only.
        auto* cards = w.screenAs<FlashcardsView>();
        // The form is looked up again each turn, because after a session a new one is shown.
        if (!cards || !waitFor([&] {
                return cards->setupView() && !cards->setupView()->isLoading() &&
                       !cards->setupView()->courses().isEmpty();
            }))
            break;
        FlashcardSetupView* setup = cards->setupView();
        setup->setDeckMode(FlashcardSetupView::DeckMode::byCourse);
        // The first course and deck-by-course are chosen so Start can be enabled.
        setup->setSelectedCourseId(setup->courses().constFirst().courseId);
        // Start is clicked only once the deck has loaded and canStart() holds.
        if (!waitFor([&] { return !setup->isLoading() && setup->canStart(); }))
            break;
        idle(100);
        row(name, w.measure(
                      [&] {
                          setup->startButton()->click();
                          // The session replaces the form inside the same FlashcardsView, so that
                          // view is watched and loaded means a session view exists.
                          return cards;
                      },
                      [](QWidget* s) { return static_cast<FlashcardsView*>(s)->sessionView() != nullptr; }));
        idle(100);
        // Returns to the form, which the second turn then uses.
        cards->showSetup();
        idle(200);
    }

    // --- Quiz: the form, the runner and the result --------------------------------------------
    row("Quiz", w.openSection(RootTab::quiz, [](QWidget* s) {
            auto* v = static_cast<QuizView*>(s);
            auto* setup = qobject_cast<QuizSetupView*>(v->child());
            // Loaded when the quiz view's child is the setup form and its course list is filled.
            return setup && !setup->courses().isEmpty();
        }));
    if (auto* quiz = w.screenAs<QuizView>()) {
        auto* setup = qobject_cast<QuizSetupView*>(quiz->child());
        if (setup && waitFor([&] { return !setup->courses().isEmpty(); })) {
            setup->setSelectedCourseId(setup->courses().constFirst().courseId);
            // Generation is started only after the course's cache status has arrived.
            if (waitFor([&] { return setup->cacheStatus() && !setup->isLoadingCacheStatus(); })) {
                idle(100);
                row("Quiz › Runner", w.measure(
                                         [&] {
                                             setup->startGeneration();
                                             return quiz;
                                         },
                                         [](QWidget* s) { return static_cast<QuizView*>(s)->phaseNumber() == 1; }));
                idle(200);
                if (auto* runner = qobject_cast<QuizRunnerView*>(quiz->child())) {
                    // Answers every question but the last with the first choice and moves on; the
                    // last answer below is the measured click that leads to the result.
                    for (int i = 0; i + 1 < runner->count(); ++i) {
                        runner->choose(0);
                        runner->goForward();
                    }
                    idle(100);
                    row("Quiz › Result", w.measure(
                                             [&] {
                                                 runner->choose(0);
                                                 runner->goForward();
                                                 return quiz;
                                             },
                                             [](QWidget* s) {
                                                 auto* v = static_cast<QuizView*>(s);
                                                 auto* result = qobject_cast<QuizResultView*>(v->child());
                                                 // The result counts as loaded only when its rewards
                                                 // have arrived, not at its first frame.
                                                 return result && result->rewards().has_value();
                                             }));
                }
            }
        }
    }
    idle(200);

    // --- Rewards: the mnemonic detail and the two generation screens ---------------------------
    row("Rewards", w.openSection(RootTab::rewards, [](QWidget* s) {
            auto* v = static_cast<RewardsView*>(s);
            return !v->isLoading() && !v->catalog().isEmpty();
        }));
    if (auto* rewards = w.screenAs<RewardsView>()) {
        // The result of this wait is not checked; without purchases, the Mnemonic and Create Song
        // rows are left out.
        waitFor([&] { return !rewards->isLoading() && !rewards->purchased().isEmpty(); });
        idle(200);
        std::optional<NetworkKit::UserRewardItem> mnemonic, song;
        for (const auto& r : rewards->purchased()) {
            // The two rows that open a reward look for these seeded purchase ids.
            if (r.userRewardId == QLatin1String("urw_mnemonic_html"))
                mnemonic = r;
            if (r.userRewardId == QLatin1String("urw_song_1"))
                song = r;
        }
        // Copied now so both generation screens are given the same documents and courses the
        // Rewards view loaded.
        const auto docs = rewards->documents();
        const auto courses = rewards->courses();
        if (mnemonic) {
            row("Rewards › Mnemonic", w.push(
                                          [&] {
                                              return RewardFollowUps::makeMnemonicDetailScreen(
                                                  RewardFollowUps::mnemonicDetail(*mnemonic));
                                          },
                                          always));
            w.back();
        }
        row("Rewards › Create Mnemonic",
            w.push(
                [&] {
                    // Create Mnemonic is measured in every pass that reaches Rewards, even without
                    // a purchased mnemonic.
                    return RewardFollowUps::makeMnemonicGenerationScreen(SessionScope::make(), docs, courses);
                },
                [](QWidget* s) {
                    auto* v = qobject_cast<MnemonicGenerationSheet*>(s);
                    // qobject_cast so a screen of another type reads as not loaded.
                    return v && !v->isLoadingDocuments();
                }));
        w.back();
        if (song) {
            row("Rewards › Create Song", w.push(
                                             [&] {
                                                 return RewardFollowUps::makeSongGenerationScreen(
                                                     SessionScope::make(), *song, docs, courses);
                                             },
                                             [](QWidget* s) {
                                                 auto* v = qobject_cast<SongGenerationSheet*>(s);
                                                 return v && !v->isLoadingDocuments();
                                             }));
            w.back();
        }
    }

    row("Notifications", w.openSection(RootTab::notifications, [](QWidget* s) {
            auto* v = static_cast<NotificationsView*>(s);
            return !v->isLoading() && (!v->notifications().isEmpty() || v->errorMessage());
        }));
    idle(200);

    // --- Settings and its pages ----------------------------------------------------------------
    row("Settings", w.openSection(RootTab::settings, always));
    // A longer settle than the other sections before its pages are opened.
    idle(300);
    if (auto* settings = w.screenAs<SettingsView>()) {
        row("Settings › Interests", w.measure(
                                        [&] {
                                            // Each open call pushes its page on the Settings
                                            // stack, so the stack top afterwards is what is
                                            // watched.
                                            settings->openInterests();
                                            return w.shell->currentStack()->top();
                                        },
                                        always));
        w.back();
        row("Settings › School", w.measure(
                                     [&] {
                                         settings->openUniversityPicker();
                                         return w.shell->currentStack()->top();
                                     },
                                     [](QWidget* s) {
                                         auto* v = qobject_cast<UniversityPickerView*>(s);
                                         // An error counts as loaded, as on the other screens that
                                         // fetch data.
                                         return v && !v->isLoading() && (!v->results().isEmpty() || v->errorMessage());
                                     }));
        w.back();
        row("Settings › Invite friends", w.measure(
                                             [&] {
                                                 settings->openInviteFriends();
                                                 return w.shell->currentStack()->top();
                                             },
                                             [](QWidget* s) {
                                                 auto* v = qobject_cast<InviteFriendsView*>(s);
                                                 // Loaded when either the invite stats or an error
                                                 // message are present.
                                                 return v && !v->isLoading() && (v->stats() || v->errorMessage());
                                             }));
        w.back();
        row("Settings › FAQ", w.measure(
                                  [&] {
                                      settings->openFAQ();
                                      return w.shell->currentStack()->top();
                                  },
                                  always));
        w.back();
        // The Schedule row is only measured when the calendar feed section and its row exist
        // inside Settings.
        if (auto* calendar = settings->findChild<CalendarFeedSection*>(); calendar && calendar->scheduleRow()) {
            row("Settings › Schedule", w.measure(
                                           [&] {
                                               calendar->scheduleRow()->click();
                                               return w.shell->currentStack()->top();
                                           },
                                           [](QWidget* s) {
                                               auto* v = qobject_cast<StudyScheduleView*>(s);
                                               // Loaded once the schedule preview or an error is
                                               // there.
                                               return v && !v->isLoading() && (v->preview() || v->errorMessage());
                                           }));
            w.back();
        }
    }
}

// Takes a copy, so sorting leaves the caller's data alone; returns -1 when empty, the same "none"
// marker as Reading. E.g. {3, 1, 2, 10} sorts to 1, 2, 3, 10 and gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The walk runs `passes` times inside a single benchmark iteration; the readings of every row are
// then reduced to medians, worsts and a missing count.
void screensOpen(benchmark::State& state) {
    // The jobs of the dev backend finish at once; nothing here touches the person's own settings.
    qputenv("KV_DEV_JOB_MS", "1");
    // Set before the first Walk, so every backend made in the walk sees them.
    qputenv("KV_DEV_PROCESSING_MS", "1");
    // Points standard locations at test directories for the whole run.
    QStandardPaths::setTestModeEnabled(true);
    // Started once for all passes; each pass's backend reports against this same clock.
    walkClock().start();
    // Audio is not what is measured (and a machine without sound must not fail the walk).
    kv::AudioQueuePlayer::setFactoryForTesting(
        [](const QList<kv::AudioQueueItem>& items) { return std::make_unique<kv::FakeAudioQueuePlayer>(items); });
    // Both audio factories return fakes for the whole walk and are reset once all passes are done.
    kv::AudioPlayer::setFactoryForTesting([](const QUrl& url) { return std::make_unique<kv::FakeAudioPlayer>(url); });

    // KV_BENCH_SCREEN_PASSES walks (5 by default; one in the quick run of the test build).
    int passes = qEnvironmentVariableIsSet("KV_BENCH_QUICK") ? 1 : 5;
    // A positive KV_BENCH_SCREEN_PASSES overrides both defaults; zero, negative or unparsable
    // values leave them.
    if (const int asked = qEnvironmentVariableIntValue("KV_BENCH_SCREEN_PASSES"); asked > 0)
        passes = asked;
    // Rows in the order they were first met, so a row that only shows up in a later pass is
    // appended behind the others.
    std::vector<std::string> order;
    std::map<std::string, std::vector<Reading>> byRow;
    // Registered with one iteration and one repetition, so this loop body runs once and the passes
    // are the repetitions.
    for (auto _ : state) {
        for (int pass = 0; pass < passes; ++pass) {
            std::vector<std::pair<std::string, Reading>> rows;
            walkOnce(rows);
            for (const auto& [name, reading] : rows) {
                // A name is added to `order` only the first time it appears.
                if (!byRow.count(name))
                    order.push_back(name);
                byRow[name].push_back(reading);
            }
        }
    }
    kv::AudioQueuePlayer::setFactoryForTesting({});
    kv::AudioPlayer::setFactoryForTesting({});

    int index = 0;
    for (const std::string& name : order) {
        const auto& readings = byRow[name];
        std::vector<double> paint, after, stall, busy;
        double worstStall = -1, worstPaint = -1, worstBusy = -1;
        int missing = 0;
        for (const Reading& r : readings) {
            // A reading without a paint counts as missing and adds nothing to any median or worst.
            if (r.paintMs < 0) {
                ++missing;
                continue;
            }
            paint.push_back(r.paintMs);
            stall.push_back(r.stallMs);
            busy.push_back(r.busyMs);
            // Only a reading whose backend answer came after its click and before its paint adds
            // to the after-answer median.
            if (r.afterAnswerMs >= 0)
                after.push_back(r.afterAnswerMs);
            // Checked before worstStall is updated, so the busy time comes from the reading with
            // the largest stall, and a tie keeps the earlier one; e.g. stalls 12, 40, 40 with busy
            // 5, 30, 8 give 30.
            if (r.stallMs > worstStall)
                worstBusy = r.busyMs; // the CPU time within the worst walk's longest gap
            worstStall = std::max(worstStall, r.stallMs);
            worstPaint = std::max(worstPaint, r.paintMs);
        }
        // "7|NN|<screen>|<figure>": the report prints one row per screen in this order.
        char prefix[16];
        // Numbers the rows 00, 01, … in walk order; e.g. the fourth row's keys start "7|03|". The
        // buffer has room for any index up to three digits.
        std::snprintf(prefix, sizeof prefix, "7|%02d|", index++);
        const std::string key = prefix + name + "|";
        state.counters[key + "paint_ms"] = median(paint);
        state.counters[key + "paint_worst_ms"] = worstPaint;
        state.counters[key + "after_answer_ms"] = median(after);
        state.counters[key + "stall_ms"] = median(stall);
        state.counters[key + "stall_worst_ms"] = worstStall;
        state.counters[key + "busy_ms"] = median(busy);
        state.counters[key + "busy_worst_ms"] = worstBusy;
        // Each row reports its missing count and, as passes, every reading it got, missing ones
        // included.
        state.counters[key + "missing"] = missing;
        state.counters[key + "passes"] = double(readings.size());
    }
}

// Iterations(1) and Repetitions(1) make Google Benchmark call screensOpen once with a single
// iteration; the passes are repeated inside it.
const kvbench::Registration registration([] {
    benchmark::RegisterBenchmark("7_screens/ours", screensOpen)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(1);
});

} // namespace
