// A double-click on a control that hands the window over to something else, through real windows
// offscreen and the fake backend: "Sign in" and the second step's "Verify" open the interests
// sheet over the shell, the sign-up code's "Verify" the questionnaire, the questionnaire's
// "Start studying" uncovers Daily Study, a button opens a sheet, For You's "Listen" turns into
// "Stop". Each row runs the same input with the desktop habits as main() installs them and with
// plain Qt, the plain rows first. The outcome is the same both ways except where the habits exist
// to differ: the second press of a double-click on what the first press changed does nothing
// (no chip picked and saved, no card skipped, the reading goes on). A click of its own 400 or
// 600 ms later acts both ways.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Planning/DailyStudyView.h"
#include "App/Planning/ForYouCardView.h"
#include "App/Planning/ForYouFeedView.h"
#include "App/Profile/OnboardingFlowView.h"
#include "App/Reading/AudioSessionCoordinator.h"
#include "App/Shell/ContentView.h"
#include "App/Shell/SignInView.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/Sheet.h"
#include "FakeAuthLayer.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Audio/FakeAudioPlayer.h"
#include "Platform/NowPlaying/NowPlayingCenter.h"
#include "Platform/NowPlaying/RemoteCommandCenter.h"
#include "Platform/Speech/FakeSpeechSynthesizer.h"
#include "support/FakeBackend.h"
#include "support/WindowInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QStyleFactory>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>
#include <QtTest>

#include <functional>
#include <memory>

using kvtest::FakeBackend;
using kvtest::Reply;

namespace {

// The three routes the scenes stub on the fake backend; savedPicks reads back only the PUT
// requests sent to kProfile.
const QString kProfile = QStringLiteral("/api/user/profile");
const QString kFeed = QStringLiteral("/api/courses/foryou/feed");
const QString kEvents = QStringLiteral("/api/courses/foryou/events");

// The sign-in service's answers start a session as the real one does: the root view moves on.
class SigningInAuth : public FakeAuthLayer {
public:
    // Awaits the fake's own answer and starts a session only when that answer is complete, so a
    // "needs_second_factor" answer leaves the user signed out and the view on its second step.
    QCoro::Task<kv::auth::SignInAttempt> signIn(QString identifier, QString password) override {
        kv::auth::SignInAttempt answer = co_await FakeAuthLayer::signIn(identifier, password);
        if (answer.isComplete())
            startSession();
        co_return answer;
    }
    QCoro::Task<kv::auth::SignInAttempt> attemptSecondFactor(kv::auth::SignInAttempt attempt, QString code,
                                                             kv::auth::SecondFactorStrategy strategy) override {
        kv::auth::SignInAttempt answer = co_await FakeAuthLayer::attemptSecondFactor(attempt, code, strategy);
        if (answer.isComplete())
            startSession();
        co_return answer;
    }
    // Unlike the two sign-in steps, this starts the session whatever the verification answer says.
    QCoro::Task<kv::auth::SignUpAttempt> attemptEmailVerification(kv::auth::SignUpAttempt attempt,
                                                                  QString code) override {
        kv::auth::SignUpAttempt answer = co_await FakeAuthLayer::attemptEmailVerification(attempt, code);
        startSession();
        co_return answer;
    }
    // Marks the session open with user "u1" and then emits the change; the sign-in scenes rely on
    // that signal to move the root view on from sign-in.
    void startSession() {
        session = true;
        currentUser = kv::auth::User{QStringLiteral("u1"), {}, {}, {}, {}};
        emitChanged();
    }
};

// Every field is built from the id, so "c1" gives concept "concept_c1", title "Title c1" and topic
// "Topic c1".
QJsonObject cardJson(const QString& id) {
    return {{"card_id", id},          {"concept_id", "concept_" + id},
            {"card_type", "concept"}, {"card_source", "personal"},
            {"title", "Title " + id}, {"body", "Body of " + id},
            {"topic", "Topic " + id}};
}

// A feed of exactly three cards for user "u1"; that count is why Daily Study expects "card 1 of 3"
// and "card 2 of 3".
Reply threeCards() {
    return Reply::json(QJsonDocument(QJsonObject{
        {"user_id", "u1"}, {"items", QJsonArray{cardJson("c1"), cardJson("c2"), cardJson("c3")}}}));
}

// Picks among the buttons of `area`: chips and check boxes that are on.
int picked(const QWidget* area) {
    // Counts buttons that are both checkable and checked; a null area counts 0.
    int on = 0;
    if (area)
        for (const QAbstractButton* b : area->findChildren<QAbstractButton*>())
            on += b->isCheckable() && b->isChecked();
    return on;
}

// The interests the last profile save stored, counted.
int savedPicks(const FakeBackend& backend) {
    // The count is reset at every PUT, so only the last save counts, summed over the items of all
    // its interest categories. Two PUTs with 2 and then 1 item give 1, and no PUT at all gives 0.
    int count = 0;
    for (const kvtest::RecordedRequest& r : backend.requestsTo(kProfile)) {
        if (r.method != "PUT")
            continue;
        count = 0;
        for (const QJsonValue& category : r.json()["interests"].toArray())
            count += int(category["items"].toArray().size());
    }
    return count;
}

// One window with a control whose click hands it over to something else.
struct Scene {
    // Members are destroyed in reverse order, so the window goes before the auth layer and
    // settings it points at, and the temporary directory holding the ini file goes last.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    SigningInAuth auth;
    std::unique_ptr<QWidget> window;
    // Guarded, so it reads as null once the widget is deleted, which scene() and pointFor check.
    QPointer<QAbstractButton> control;
    std::function<bool()> handedOver;         // what the click brings up is there
    std::function<QList<QWidget*>()> targets; // what may then be under the pointer and act
    // Compared verbatim against the "once" and "twice" strings of the data rows.
    std::function<QString()> outcome;
};

} // namespace

class HandOverClicksTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> m_backend;
    // Rebuilt for every row in init(); the coordinator is made shared for testing so the listen
    // scene's reading goes through it.
    std::unique_ptr<kv::AudioSession> m_session;
    std::unique_ptr<kv::RecordingNowPlayingCenter> m_nowPlaying;
    std::unique_ptr<kv::RemoteCommandCenter> m_commands;
    std::unique_ptr<AudioSessionCoordinator> m_coordinator;
    // Where to press for each surface and way: on the control and, once it has handed over, on
    // something that acts (window coordinates), found by one single click.
    QHash<QString, QPoint> m_points;
    // What each input did with plain Qt, for the rows with the habits.
    QHash<QString, QString> m_plain;
    // The habits are never uninstalled here, so once a habits row has run, any later plain row is
    // skipped.
    bool m_habitsInstalled = false;

    // Gives the field focus first so the key clicks arrive as typed input.
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    // Builds the sign-in, second-factor or sign-up-code surface; in every case the control is the
    // view's primary button on the step that finishes signing in.
    std::unique_ptr<Scene> signInScene(const QString& surface) {
        auto s = std::make_unique<Scene>();
        s->settings = std::make_unique<QSettings>(s->dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        const bool signUp = surface == QLatin1String("sign-up code");
        // A returning student gets the interests prompt, a new one the questionnaire.
        s->settings->setValue(QLatin1String(ContentView::kOnboardingCompletedKey), !signUp);
        m_backend->on("GET", kProfile, Reply::json(R"({"user_id":"u1"})"_qba));
        m_backend->on("PUT", kProfile, Reply::json(R"({"user_id":"u1"})"_qba));
        // A TOTP second factor in the first answer makes "Sign in" lead to the code step instead
        // of finishing.
        if (surface == QLatin1String("second factor")) {
            kv::auth::SecondFactor totp;
            totp.strategy = kv::auth::SecondFactorStrategy::totp;
            s->auth.signInAnswer = {QStringLiteral("sia_1"), QStringLiteral("needs_second_factor"), {},
                                    QList<kv::auth::SecondFactor>{totp}};
        }
        auto* main = new QMainWindow;
        s->window.reset(main);
        auto* view = new ContentView(&s->auth, nullptr, s->settings.get());
        main->setCentralWidget(view);
        main->resize(1100, 760);
        main->show();
        // Any failed wait returns null, and scene() turns that into a failed row.
        if (!QTest::qWaitForWindowExposed(main))
            return nullptr;
        auto* screen = qobject_cast<SignInView*>(view->routedWidget());
        if (!screen)
            return nullptr;
        // Switches the screen to sign-up before the fields are filled.
        if (signUp)
            screen->modeLink()->click();
        type(screen->emailField(), QStringLiteral("ada@example.edu"));
        type(screen->passwordField(), QStringLiteral("a long password"));
        // The two code surfaces first press the primary button once to reach their code step, then
        // type the code, so the primary button becomes "Verify".
        if (surface != QLatin1String("sign-in")) {
            screen->primaryButton()->click();
            const auto next = signUp ? SignInView::Mode::verify : SignInView::Mode::secondFactor;
            // Waits up to 20 s for both the expected mode and a visible code field.
            if (!QTest::qWaitFor([&] { return screen->mode() == next && screen->codeField()->isVisible(); }, 20000))
                return nullptr;
            type(screen->codeField(), QStringLiteral("424242"));
        }
        s->control = screen->primaryButton();
        // The lambdas hold a guarded pointer because the view may be gone by the time they run.
        QPointer<ContentView> v = view;
        if (signUp) {
            s->handedOver = [v] { return v && v->onboardingCover() && v->onboardingCover()->isVisible(); };
            // The questionnaire's chips are taken as its visible checkable buttons.
            s->targets = [v] {
                QList<QWidget*> chips;
                for (QAbstractButton* b : v->onboardingCover()->findChildren<QAbstractButton*>())
                    if (b->isCheckable() && b->isVisible())
                        chips << b;
                return chips;
            };
            // Skipped to the end and finished: the questionnaire saves what was picked.
            s->outcome = [this, v] {
                auto* flow = qobject_cast<OnboardingFlowView*>(v->onboardingCover());
                const int shown = picked(flow);
                flow->skipButton()->click();
                flow->primaryButton()->click(); // "Start studying"
                if (!QTest::qWaitFor([v] { return !v->onboardingCover(); }, 20000))
                    return QStringLiteral("the questionnaire stayed");
                return QStringLiteral("picked %1, saved %2").arg(shown).arg(savedPicks(*m_backend));
            };
        } else {
            // Null when the view is gone or its interests sheet is not a DesignKit::Sheet.
            const auto sheet = [v] { return v ? qobject_cast<DesignKit::Sheet*>(v->interestsSheet()) : nullptr; };
            s->handedOver = [sheet] { return sheet() && sheet()->isVisible(); };
            s->targets = [sheet] {
                QList<QWidget*> chips;
                for (QAbstractButton* b : sheet()->findChildren<QAbstractButton*>())
                    if (b->isCheckable() && b->isVisible())
                        chips << b;
                return chips;
            };
            // "Save & continue" stores what was picked.
            s->outcome = [this, sheet] {
                const int shown = picked(sheet());
                // Held as a guarded pointer so the wait also ends when the sheet is deleted rather
                // than hidden.
                QPointer<DesignKit::Sheet> open = sheet();
                // Presses every visible button named "primaryButton" inside the sheet.
                for (QAbstractButton* b : open->findChildren<QAbstractButton*>(QStringLiteral("primaryButton")))
                    if (b->isVisible())
                        b->click();
                if (!QTest::qWaitFor([open] { return !open || !open->isVisible(); }, 20000))
                    return QStringLiteral("the sheet stayed");
                return QStringLiteral("picked %1, saved %2").arg(shown).arg(savedPicks(*m_backend));
            };
        }
        return s;
    }

    // The questionnaire's last step over the shell, Daily Study waiting under it.
    std::unique_ptr<Scene> startStudyingScene() {
        auto s = std::make_unique<Scene>();
        s->settings = std::make_unique<QSettings>(s->dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        m_backend->on("GET", kProfile, Reply::json(R"({"user_id":"u1"})"_qba));
        // The save answer marks onboarding completed, and the events route answers the engagement
        // posts the study view may send.
        m_backend->on("PUT", kProfile, Reply::json(R"({"user_id":"u1","has_completed_onboarding":true})"_qba));
        m_backend->on("GET", kFeed, threeCards());
        m_backend->on("POST", kEvents, Reply::json(R"({"event_id":"e1","event_type":"engaged"})"_qba));
        s->auth.startSession();
        auto* main = new QMainWindow;
        s->window.reset(main);
        auto* view = new ContentView(&s->auth, nullptr, s->settings.get());
        QSettings* settings = s->settings.get();
        // Shared between the shell factory and the scene's lambdas, which only see the study view
        // once the factory has run.
        auto study = std::make_shared<QPointer<DailyStudyView>>();
        // Makes the shell a Daily Study view inside a navigation stack, parented by the stack
        // rather than by the factory's parent.
        view->setShellFactory(
            [study, settings](std::shared_ptr<SessionScope> scope, QWidget* parent) -> QWidget* {
                *study = new DailyStudyView(std::move(scope), nullptr, settings);
                return new DesignKit::NavigationStack(*study, parent);
            });
        main->setCentralWidget(view);
        main->resize(1100, 760);
        main->show();
        // Waits until both the questionnaire cover exists and the study view has finished loading
        // under it.
        if (!QTest::qWaitForWindowExposed(main) ||
            !QTest::qWaitFor([&] { return view->onboardingCover() && *study && !(*study)->isLoading(); }, 20000))
            return nullptr;
        auto* flow = qobject_cast<OnboardingFlowView*>(view->onboardingCover());
        // Skipping lands on the last step, whose primary button is "Start studying".
        flow->skipButton()->click();
        s->control = flow->primaryButton(); // "Start studying"
        QPointer<ContentView> v = view;
        s->handedOver = [v] { return v && !v->onboardingCover(); };
        // After the hand-over, either of Daily Study's skip and next buttons may be under the
        // pointer.
        s->targets = [study] { return QList<QWidget*>{(*study)->skipButton(), (*study)->nextButton()}; };
        s->outcome = [study] {
            // Reads the position label, for example "1 of 3"; if there is no such label the
            // outcome is just "card ".
            auto* position = (*study)->findChild<QLabel*>(QStringLiteral("positionText"));
            return QStringLiteral("card %1").arg(position ? position->text() : QString());
        };
        return s;
    }

    // A button that opens a sheet whose own button lies where the pointer is.
    std::unique_ptr<Scene> sheetScene() {
        auto s = std::make_unique<Scene>();
        auto* page = new QWidget;
        s->window.reset(page);
        auto* open = new QPushButton(QStringLiteral("Edit"), page);
        open->setGeometry(300, 280, 200, 40);
        auto clicks = std::make_shared<int>(0);
        auto sheet = std::make_shared<QPointer<DesignKit::Sheet>>();
        // Each click builds a new sheet, and its "Remove" button raises a counter shared with the
        // outcome.
        QObject::connect(open, &QPushButton::clicked, page, [page, clicks, sheet] {
            auto* made = new DesignKit::Sheet(page);
            auto* done = new QPushButton(QStringLiteral("Remove"));
            // The button is large so it can reach over where "Edit" sits; pointFor checks that
            // overlap rather than assuming it.
            done->setMinimumSize(360, 300);
            // The sheet is the connection's context, so the counting ends with that sheet.
            QObject::connect(done, &QPushButton::clicked, made, [clicks] { ++*clicks; });
            made->setContent(done);
            *sheet = made;
            made->present();
        });
        page->resize(800, 600);
        page->show();
        if (!QTest::qWaitForWindowExposed(page))
            return nullptr;
        s->control = open;
        s->handedOver = [sheet] { return *sheet && (*sheet)->isVisible(); };
        s->targets = [sheet] { return QList<QWidget*>{(*sheet)->content()}; };
        s->outcome = [clicks] { return QStringLiteral("sheet button clicked %1").arg(*clicks); };
        return s;
    }

    std::unique_ptr<Scene> listenScene() {
        auto s = std::make_unique<Scene>();
        m_backend->on("GET", kFeed, threeCards());
        // The speech route answers with an audio URL on the fake backend, and the fake audio
        // player is what plays it.
        m_backend->on("POST", QStringLiteral("/api/tts/speak"),
                      Reply::json(QJsonDocument(QJsonObject{
                          {"url", m_backend->baseUrl().toString() + "/audio/1.wav"}, {"cached", true}})));
        auto* feed = new ForYouFeedView(SessionScope::make());
        // The feed inside a navigation stack is itself the top-level window here.
        s->window = std::make_unique<DesignKit::NavigationStack>(feed);
        s->window->resize(900, 760);
        s->window->show();
        // Waits until the feed has loaded and card "c1" has its view.
        if (!QTest::qWaitForWindowExposed(s->window.get()) ||
            !QTest::qWaitFor([&] { return !feed->isLoading() && feed->cardView(QStringLiteral("c1")); }, 20000))
            return nullptr;
        QPointer<ForYouFeedView> f = feed;
        s->control = feed->cardView(QStringLiteral("c1"))->listenButton();
        s->handedOver = [f] { return f->speakingCardId().has_value(); };
        // The same listen button is the target, since once reading starts a second press on it
        // stops the reading.
        s->targets = [f] { return QList<QWidget*>{f->cardView(QStringLiteral("c1"))->listenButton()}; };
        s->outcome = [f] { return f->speakingCardId() ? QStringLiteral("reading") : QStringLiteral("not reading"); };
        return s;
    }

    // Any surface name other than the three listed here is built as a sign-in scene.
    std::unique_ptr<Scene> builtScene(const QString& surface) {
        if (surface == QLatin1String("start studying"))
            return startStudyingScene();
        if (surface == QLatin1String("sheet"))
            return sheetScene();
        if (surface == QLatin1String("listen"))
            return listenScene();
        return signInScene(surface);
    }

    // The scene, once its control is laid out where it shows.
    std::unique_ptr<Scene> scene(const QString& surface) {
        std::unique_ptr<Scene> s = builtScene(surface);
        // The control counts as in place when it is visible and the widget under its centre in its
        // top-level window is the control or one of its children.
        const auto inPlace = [&] {
            QWidget* top = s->control->window();
            const QWidget* at = top->childAt(s->control->mapTo(top, s->control->rect().center()));
            return s->control->isVisible() && (at == s->control || s->control->isAncestorOf(at));
        };
        // The checks short-circuit, so inPlace, which dereferences s and its control, only runs
        // once both exist.
        if (!s || !s->control || !QTest::qWaitFor(inPlace, 20000))
            return nullptr;
        return s;
    }

    // A point on the control that, once it has handed over, lies on something that acts.
    std::optional<QPoint> pointFor(const QString& surface, bool habits) {
        const QString key = surface + (habits ? u'+' : u'-');
        if (m_points.contains(key))
            return m_points.value(key);
        std::unique_ptr<Scene> s = scene(surface);
        if (!s || !s->control)
            return std::nullopt;
        // The control's global rectangle is taken before the click, since the hand-over may move
        // or delete it.
        const QRect control(s->control->mapToGlobal(QPoint(0, 0)), s->control->size());
        const QPoint origin = s->window->mapToGlobal(QPoint(0, 0));
        // A programmatic single click, so the habits under test take no part in finding the point.
        s->control->click();
        if (!QTest::qWaitFor(s->handedOver, 20000))
            return std::nullopt;
        std::optional<QPoint> found;
        // Uses the first target that overlaps the control, shrunk by 3 px on each side to keep the
        // point off the edges. A 200 by 40 overlap becomes 194 by 34, and any overlap under 7 px
        // wide or high becomes invalid and is passed over.
        for (const QWidget* target : s->targets()) {
            const QRect both = control.intersected(QRect(target->mapToGlobal(QPoint(0, 0)), target->size()))
                                   .adjusted(3, 3, -3, -3);
            if (both.isValid()) {
                // Kept in window coordinates so it can be mapped onto the fresh scene's window
                // wherever that window is placed.
                found = both.center() - origin;
                break;
            }
        }
        // The probing scene goes first, then the backend is replaced so the saves it recorded
        // cannot count in the measured run.
        s.reset();
        m_backend = std::make_unique<FakeBackend>();
        useBackend();
        if (found)
            m_points.insert(key, *found);
        return found;
    }

    // Every API client made from now on talks to the current fake backend with the token "t".
    void useBackend() {
        const QUrl base = m_backend->baseUrl();
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        });
    }

private slots:
    void initTestCase() {
        // A fixed style, reduced motion and a 400 ms double-click interval hold for the whole run.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
        // With this interval the 80 and 300 ms gaps are double-clicks and the 400 and 600 ms gaps
        // are not, matching gap < 400 in the data.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
        kv::SpeechSynthesizer::setFactoryForTesting([] { return std::make_unique<kv::FakeSpeechSynthesizer>(); });
        kv::AudioPlayer::setFactoryForTesting([](const QUrl& url) { return std::make_unique<kv::FakeAudioPlayer>(url); });
    }
    void cleanupTestCase() {
        // Leaves the carried-click guard enabled again after the rows have switched it per way.
        DesignKit::setCarriedClickGuardEnabled(true);
        kv::SpeechSynthesizer::setFactoryForTesting({});
        kv::AudioPlayer::setFactoryForTesting({});
        DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt);
    }
    // Each row gets a fresh backend and a fresh audio session, now-playing centre, remote commands
    // and shared coordinator.
    void init() {
        m_backend = std::make_unique<FakeBackend>();
        useBackend();
        m_session = std::make_unique<kv::AudioSession>(false);
        m_nowPlaying = std::make_unique<kv::RecordingNowPlayingCenter>();
        m_commands = std::make_unique<kv::RemoteCommandCenter>();
        m_coordinator = std::make_unique<AudioSessionCoordinator>(m_session.get(), m_nowPlaying.get(), m_commands.get());
        AudioSessionCoordinator::setSharedForTesting(m_coordinator.get());
    }
    void cleanup() {
        // Queued events run before the shared coordinator is unset and destroyed and the backend
        // goes.
        QCoreApplication::processEvents();
        AudioSessionCoordinator::setSharedForTesting(nullptr);
        m_coordinator.reset();
        setClientFactoryForTesting({});
        m_backend.reset();
    }

    void aSecondPressAfterAHandOver_data() {
        QTest::addColumn<bool>("habits");
        QTest::addColumn<QString>("surface");
        QTest::addColumn<int>("gapMs"); // from the first press to the second, by the events' clock
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("withHabits"); // empty: as with plain Qt
        struct Case {
            const char* surface;
            const char* once;    // the first click alone
            const char* twice;   // and a second one acting on what it brought up
        };
        // For each surface, "once" is the outcome after the first click alone and "twice" after a
        // second click acts on what it brought up.
        const Case cases[] = {
            {"sign-in", "picked 0, saved 0", "picked 1, saved 1"},
            {"second factor", "picked 0, saved 0", "picked 1, saved 1"},
            {"sign-up code", "picked 0, saved 0", "picked 1, saved 1"},
            {"start studying", "card 1 of 3", "card 2 of 3"},
            {"sheet", "sheet button clicked 0", "sheet button clicked 1"},
            {"listen", "reading", "not reading"},
        };
        // The plain rows first: the habits, once installed, stay.
        for (const bool habits : {false, true}) {
            for (const Case& c : cases) {
                for (const int gap : {80, 300, 400, 600}) {
                    const bool doubleClick = gap < 400;
                    // Gives names such as "plain: sheet, double-click 80 ms" or "habits: listen,
                    // click, click 600 ms".
                    const QString name = QStringLiteral("%1: %2, %3 %4 ms")
                                             .arg(habits ? "habits" : "plain", c.surface,
                                                  doubleClick ? "double-click" : "click, click")
                                             .arg(gap);
                    // Where the habits are meant to differ: a double-click's second press on
                    // what its first press changed does nothing.
                    QTest::newRow(qPrintable(name)) << habits << QString::fromLatin1(c.surface) << gap
                                                    << QString::fromLatin1(c.twice)
                                                    << (doubleClick ? QString::fromLatin1(c.once) : QString());
                }
            }
        }
    }
    void aSecondPressAfterAHandOver() {
        QFETCH(bool, habits);
        QFETCH(QString, surface);
        QFETCH(int, gapMs);
        QFETCH(QString, plain);
        QFETCH(QString, withHabits);
        // Installing the habits again on each habits row is what this relies on; the plain rows
        // come first in the data, so the skip is only reached if a plain row runs after a habits
        // row.
        if (habits) {
            DesignKit::installDesktopHabits(); // as main() does
            m_habitsInstalled = true;
        } else if (m_habitsInstalled) {
            QSKIP("plain Qt runs before the habits are installed");
        }
        // The carried-click guard follows the row's way.
        DesignKit::setCarriedClickGuardEnabled(habits);

        const std::optional<QPoint> at = pointFor(surface, habits);
        QVERIFY2(at, "nothing that acts lies under the control once it has handed over");
        // A fresh scene, since the one pointFor measured on has been destroyed.
        std::unique_ptr<Scene> s = scene(surface);
        QVERIFY(s && s->control);
        const QPoint global = s->window->mapToGlobal(*at);
        const QWidget* pressed = s->control->window()->childAt(s->control->window()->mapFromGlobal(global));
        // The first press must land on the control itself or on one of its children.
        QVERIFY(pressed == s->control || s->control->isAncestorOf(pressed));
        // Presses twice at the found point with gapMs between the presses; the callback it is
        // given waits up to 20 s for the hand-over.
        kvtest::clickTwiceThroughWhatShows(global, gapMs, [&] { QVERIFY(QTest::qWaitFor(s->handedOver, 20000)); });
        const QString outcome = s->outcome();

        // The tag after the colon, such as " sheet, double-click 80 ms", is the same for the plain
        // and the habits row of an input.
        const QString row = QString::fromLatin1(QTest::currentDataTag()).section(u':', 1);
        if (!habits)
            m_plain.insert(row, outcome);
        // The habits rows use their own expectation only where one is given, and otherwise the
        // plain one.
        const QString expected = habits && !withHabits.isEmpty() ? withHabits : plain;
        QCOMPARE(outcome, expected);
        // Where the habits are not meant to differ, the outcome must also match what the plain row
        // recorded.
        if (habits && withHabits.isEmpty() && m_plain.contains(row))
            QCOMPARE(outcome, m_plain.value(row));
    }
};

// Creates the QApplication these widget tests need and runs every slot above.
QTEST_MAIN(HandOverClicksTest)
#include "tst_handoverclicks.moc"
