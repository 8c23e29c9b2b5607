// Mouse, then keys: a student clicks, then types, through real windows offscreen, and the keys land
// where the click left them. Clicks go through the window at the control's place; keys come as an
// X server sends them (key codes, key symbols, the events' own times). One table:
//
// - sign-in: "Sign in" clicked, the texted code typed, Return; sign-up: "Create account" clicked,
//   the e-mailed code typed, Return; a wrong code refused after "Verify" clicked, the right code
//   typed, Return: each time one more verify request, with the code typed, on the code step;
// - Load notecards beside the sidebar: Ctrl+Return or "Preview cards" clicked (and another
//   separator clicked, which makes the preview again), then Return: the deck is added once;
// - the questionnaire: "Continue" clicked, "Back" pressed with Space to the first question (where it
//   hides), then Return: the focus is on that question's first answer, which Return picks, not on
//   "Skip" (to the end);
// - two row texts: a drag in one, then a click in the other, a drag there, Tab, a click on a
//   button: one text shows selected (or none) and Ctrl+C copies what shows; the window sent to the
//   background or a menu opened over the text keeps its selection.
//
// Every row runs with the desktop habits as main() installs them and with plain Qt (for the row
// texts: plain selectable QLabels), the plain rows first, and expects the same outcome both ways.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Flashcards/ImportNotecardsView.h"
#include "App/Flashcards/FlashcardTestSupport.h"
#include "App/Profile/OnboardingFlowModel.h"
#include "App/Profile/OnboardingFlowView.h"
#include "App/Reading/WrappedText.h"
#include "App/Shell/ContentView.h"
#include "App/Shell/RootShell.h"
#include "App/Shell/RootSidebar.h"
#include "App/Shell/SignInView.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/SegmentedControl.h"
#include "FakeAuthLayer.h"
#include "support/FakeBackend.h"
#include "support/HeldKeyInput.h"
#include "support/WindowInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using kvtest::FakeBackend;
using kvtest::Reply;

namespace {

const QString kPaste = QStringLiteral("/api/study-content/import/initiate/paste");
const QString kPreview = QStringLiteral("/api/study-content/import/preview");
const QString kCommit = QStringLiteral("/api/study-content/import/commit");

// Keys as an X server sends them to a window, each stroke 40 ms down and the next 60 ms after it
// came up, on one clock for the whole program (a later stroke never comes earlier).
class Keys {
public:
    static void tap(QWindow* window, const QString& name, Qt::KeyboardModifiers modifiers = {}) {
        const bool shift = modifiers & Qt::ShiftModifier;
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            kvtest::KeyStroke k = kvtest::usKeyStroke(name, type, shift, s_time);
            if (modifiers & Qt::ControlModifier) {
                k.modifiers |= Qt::ControlModifier;
                // With Control down a letter's text is its control character; Return's stays.
                if (k.text.size() == 1 && k.text.at(0).isLetter())
                    k.text = QString(QChar(k.text.at(0).toLower().unicode() - u'a' + 1));
            }
            kvtest::sendKeyToWindow(window, k);
            s_time += type == QEvent::KeyPress ? 40 : 60;
        }
    }
    // Control held round a tap of `name`.
    static void withControl(QWindow* window, const QString& name) {
        kvtest::sendKeyToWindow(window, kvtest::usKeyStroke(QStringLiteral("Cmd"), QEvent::KeyPress, false, s_time));
        s_time += 30;
        tap(window, name, Qt::ControlModifier);
        kvtest::KeyStroke up = kvtest::usKeyStroke(QStringLiteral("Cmd"), QEvent::KeyRelease, false, s_time);
        up.modifiers = Qt::ControlModifier;
        kvtest::sendKeyToWindow(window, up);
        s_time += 60;
    }
    // Lower-case letters, digits, spaces, "@" (Shift+2) and "." of a US keyboard; "\t" is the Tab key.
    static void type(QWindow* window, const QString& text) {
        for (const QChar c : text) {
            if (c == u'\t') {
                tap(window, QStringLiteral("Tab"));
            } else if (c == u' ') {
                tap(window, QStringLiteral("Space"));
            } else if (c == u'@') {
                tap(window, QStringLiteral("2"), Qt::ShiftModifier);
            } else if (c == u'.') {
                for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    // The full stop: X key code 60, key symbol "period".
                    kvtest::sendKeyToWindow(window, {type, Qt::Key_Period, {}, 60, 0x2e, QStringLiteral("."), s_time});
                    s_time += type == QEvent::KeyPress ? 40 : 60;
                }
            } else {
                tap(window, QString(c));
            }
        }
    }

private:
    static inline quint64 s_time = 5'000'000;
};

QString focusName(const QWidget* window) {
    const QWidget* focus = window->focusWidget();
    if (!focus)
        return QStringLiteral("nothing");
    if (!focus->objectName().isEmpty())
        return focus->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(focus); button && !button->text().isEmpty())
        return QStringLiteral("\"%1\"").arg(button->text());
    return QString::fromLatin1(focus->metaObject()->className());
}

// A row of a list whose context menu is its own (a row text leaves the right-click to it).
class MenuRow : public QWidget {
public:
    using QWidget::QWidget;
    QPointer<QMenu> menu;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("Copy term"));
        menu->popup(event->globalPos());
        event->accept();
    }
};

// Two rows with a selectable text each and a button below: row texts, or plain selectable labels.
struct RowTexts {
    std::unique_ptr<QWidget> window;
    QList<QWidget*> texts; // "first", "second"
    QPushButton* button = nullptr;

    explicit RowTexts(bool plain) : window(std::make_unique<QWidget>()) {
        auto* column = new QVBoxLayout(window.get());
        const QStringList words{
            QStringLiteral("Osmosis moves water across a membrane toward the side with more solute."),
            QStringLiteral("Diffusion spreads particles from where they are many to where they are few.")};
        const QStringList names{QStringLiteral("first"), QStringLiteral("second")};
        for (int i = 0; i < 2; ++i) {
            auto* row = new MenuRow(window.get());
            auto* line = new QVBoxLayout(row);
            QWidget* text = nullptr;
            if (plain) {
                auto* label = new QLabel(words.at(i), row);
                label->setTextFormat(Qt::PlainText);
                label->setWordWrap(true);
                label->setTextInteractionFlags(Qt::TextSelectableByMouse);
                text = label;
            } else {
                text = new WrappedText(words.at(i), QApplication::font(), row);
            }
            text->setObjectName(names.at(i));
            line->addWidget(text);
            column->addWidget(row);
            texts << text;
        }
        button = new QPushButton(QStringLiteral("Open"), window.get());
        button->setObjectName(QStringLiteral("openButton"));
        column->addWidget(button);
        column->addStretch(1); // each text as tall as its lines
        window->resize(420, 220);
    }

    static bool hasSelection(const QWidget* text) {
        if (const auto* ours = qobject_cast<const WrappedText*>(text))
            return ours->hasSelectedText();
        return static_cast<const QLabel*>(text)->hasSelectedText();
    }
    static QString selection(const QWidget* text) {
        if (const auto* ours = qobject_cast<const WrappedText*>(text))
            return ours->selectedText();
        return static_cast<const QLabel*>(text)->selectedText();
    }
    QWidget* named(const QString& name) const {
        for (QWidget* t : texts)
            if (t->objectName() == name)
                return t;
        return nullptr;
    }
};

// A drag over the first words of a text's first line.
void dragOverFirstWords(QWidget* text) {
    const int y = text->fontMetrics().height() / 2 + text->contentsMargins().top() + 1;
    kvtest::dragThroughWindow(text, QPoint(3, y), QPoint(text->width() / 3, y));
}

} // namespace

class MouseThenKeysTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> m_backend;
    QList<QUrl> m_openedUrls;
    bool m_habitsInstalled = false;

    // Sign-in: the root view on the sign-in screen, in a main window.
    struct SignIn {
        QTemporaryDir dir;
        std::unique_ptr<QSettings> settings;
        FakeAuthLayer auth;
        std::unique_ptr<QMainWindow> window;
        QPointer<SignInView> screen;
    };
    std::unique_ptr<SignIn> signIn() {
        auto s = std::make_unique<SignIn>();
        s->settings = std::make_unique<QSettings>(s->dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        kv::auth::SecondFactor phone;
        phone.strategy = kv::auth::SecondFactorStrategy::phoneCode;
        s->auth.signInAnswer = {QStringLiteral("sia_1"), QStringLiteral("needs_second_factor"), {},
                                QList<kv::auth::SecondFactor>{phone}};
        s->window = std::make_unique<QMainWindow>();
        auto* view = new ContentView(&s->auth, nullptr, s->settings.get());
        s->window->setCentralWidget(view);
        s->window->resize(1100, 760);
        s->window->show();
        s->window->activateWindow();
        if (!QTest::qWaitForWindowActive(s->window.get()))
            return nullptr;
        s->screen = qobject_cast<SignInView*>(view->routedWidget());
        return s->screen ? std::move(s) : nullptr;
    }
    // Clicked into, then typed into, as a student fills a field.
    static void fill(QLineEdit* field, const QString& text) {
        kvtest::clickThroughWindow(field);
        Keys::type(field->window()->windowHandle(), text);
    }
    // What the sign-in screen sent, the step it shows, where the focus is, what opened.
    QString signInOutcome(const SignIn& s) {
        QStringList codes;
        for (const QString& call : s.auth.calls)
            if (call.startsWith(u"attempt:") || call.startsWith(u"verifyEmail:"))
                codes << call.section(u':', 2, 2);
        const QString step = s.screen->mode() == SignInView::Mode::secondFactor ? QStringLiteral("second step")
                             : s.screen->mode() == SignInView::Mode::verify     ? QStringLiteral("e-mailed code")
                                                                                 : QStringLiteral("e-mail and password");
        return QStringLiteral("verified %1; on the %2; focus on %3; opened %4")
            .arg(codes.isEmpty() ? QStringLiteral("nothing") : codes.join(QStringLiteral(" then ")), step,
                 focusName(s.window.get()))
            .arg(m_openedUrls.size());
    }
    // Return, then the request it sent (if any) through.
    static void pressReturnAndWait(SignIn& s) {
        Keys::tap(s.window->windowHandle(), QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.screen || !s.screen->isSubmitting(), 20000);
    }

    QString runSignIn(const QString& flow) {
        std::unique_ptr<SignIn> s = signIn();
        if (!s)
            return QStringLiteral("no sign-in screen");
        SignInView* screen = s->screen;
        QWindow* window = s->window->windowHandle();
        if (flow == u"sign-up") {
            kvtest::clickThroughWindow(screen->modeLink());
            if (screen->mode() != SignInView::Mode::signUp)
                return QStringLiteral("not on the sign-up form");
        }
        fill(screen->emailField(), QStringLiteral("ada@example.edu"));
        fill(screen->passwordField(), QStringLiteral("a long password"));
        const SignInView::Mode codeStep =
            flow == u"sign-up" ? SignInView::Mode::verify : SignInView::Mode::secondFactor;
        if (flow == u"refused code") {
            // To the second step by the keyboard (Return in the password field), the wrong code
            // typed, "Verify" clicked and refused.
            Keys::tap(window, QStringLiteral("Return"));
            if (!QTest::qWaitFor([&] { return screen->mode() == codeStep && !screen->isSubmitting(); }, 20000))
                return QStringLiteral("no code step after Return");
            Keys::type(window, QStringLiteral("111111"));
            s->auth.failNext = kv::auth::AuthError(kv::auth::AuthError::Code::service,
                                                   QStringLiteral("Incorrect code. Try again."));
            kvtest::clickThroughWindow(screen->primaryButton());
            if (!QTest::qWaitFor([&] { return screen->errorMessage().has_value() && !screen->isSubmitting(); }, 20000))
                return QStringLiteral("the wrong code was not refused");
        } else {
            // "Sign in" or "Create account" clicked.
            kvtest::clickThroughWindow(screen->primaryButton());
            if (!QTest::qWaitFor([&] { return screen->mode() == codeStep && !screen->isSubmitting(); }, 20000))
                return QStringLiteral("no code step after the click");
        }
        Keys::type(window, QStringLiteral("424242"));
        pressReturnAndWait(*s);
        if (!screen)
            return QStringLiteral("the sign-in screen went away");
        return signInOutcome(*s);
    }

    // Load notecards as the root screen of a section, the sidebar beside it.
    QString runNotecards(const QString& flow) {
        QList<qint64> imported;
        QPointer<ImportNotecardsView> screen;
        RootShell::setScreenFactoryForTesting([&](RootTab tab) -> QWidget* {
            if (tab != RootTab::flashcards)
                return new QWidget;
            screen = new ImportNotecardsView(SessionScope::make(), {}, std::nullopt,
                                             [&imported](qint64 n) { imported << n; });
            return screen.data();
        });
        const auto factoryBack = qScopeGuard([] { RootShell::setScreenFactoryForTesting({}); });
        QMainWindow window;
        auto* shell = new RootShell(SessionScope::make(), &window);
        window.setCentralWidget(shell);
        window.resize(1100, 760);
        shell->setSelectedTab(RootTab::flashcards);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window) || !screen)
            return QStringLiteral("no Load notecards screen");
        const auto inWindow = [&window](const QWidget* w) { return QRect(w->mapTo(&window, QPoint()), w->size()); };
        if (!shell->sidebar()->isVisible() || inWindow(shell->sidebar()).right() >= inWindow(screen).left())
            return QStringLiteral("no sidebar beside the screen");
        QWindow* handle = window.windowHandle();
        kvtest::clickThroughWindow(screen->editor()->viewport());
        Keys::type(handle, QStringLiteral("atp\tenergy currency"));
        if (flow.startsWith(u"Ctrl+Return"))
            Keys::withControl(handle, QStringLiteral("Return"));
        else
            kvtest::clickThroughWindow(screen->previewButton());
        if (!QTest::qWaitFor([&] { return screen && screen->preview() && !screen->isBusy(); }, 20000))
            return QStringLiteral("no preview");
        if (flow.endsWith(u"Comma clicked")) {
            // Another separator: the preview is made again in its place.
            kvtest::clickThroughWindow(screen->separatorPicker()->segmentButton(int(NetworkKit::FieldDelimiter::comma)));
            if (!QTest::qWaitFor([&] { return m_backend->requestsTo(kPreview).size() == 2 && !screen->isBusy(); }, 20000))
                return QStringLiteral("no second preview");
        }
        const QString focusAfterPreview = focusName(&window);
        Keys::tap(handle, QStringLiteral("Return"));
        if (!QTest::qWaitFor([&] { return !screen || !screen->isBusy(); }, 20000))
            return QStringLiteral("still adding");
        QStringList counts;
        for (const qint64 n : std::as_const(imported))
            counts << QString::number(n);
        return QStringLiteral("focus on %1 after the preview; %2 commit(s); added %3")
            .arg(focusAfterPreview)
            .arg(m_backend->requestsTo(kCommit).size())
            .arg(counts.isEmpty() ? QStringLiteral("nothing") : counts.join(u','));
    }

    // The questionnaire: "Continue" clicked, then "Back" pressed from the keyboard (it hides on the
    // first question), then Return.
    static QString runQuestionnaire() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new OnboardingFlowView(SessionScope::make(), {});
        view->model()->setSave([](NetworkKit::UserProfileUpdateDTO, std::stop_token) -> QCoro::Task<> { co_return; });
        layout->addWidget(view);
        window.resize(720, 860);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return QStringLiteral("no window");
        kvtest::clickThroughWindow(view->primaryButton());
        if (view->model()->step() != OnboardingStep::level)
            return QStringLiteral("\"Continue\" did not go on");
        // "Back" takes no focus from a click: a student reaches it with Shift+Tab (past "Skip") and
        // presses it with Space.
        Keys::tap(window.windowHandle(), QStringLiteral("Tab"), Qt::ShiftModifier);
        Keys::tap(window.windowHandle(), QStringLiteral("Tab"), Qt::ShiftModifier);
        if (window.focusWidget() != view->backButton())
            return QStringLiteral("Shift+Tab did not reach \"Back\" but ") + focusName(&window);
        Keys::tap(window.windowHandle(), QStringLiteral("Space"));
        if (!QTest::qWaitFor([&] { return view->model()->step() == OnboardingStep::interests; }, 20000))
            return QStringLiteral("\"Back\" did not go back");
        const QWidget* focus = window.focusWidget();
        const QString where = view->stepContent() && view->stepContent()->isAncestorOf(focus)
                                  ? QStringLiteral("an answer")
                                  : focusName(&window);
        Keys::tap(window.windowHandle(), QStringLiteral("Return"));
        // Return presses the focused chip or top-bar button, with a short animated press.
        const auto picked = [view] {
            int on = 0;
            if (view->model()->step() == OnboardingStep::interests)
                for (const QAbstractButton* b : view->stepContent()->findChildren<QAbstractButton*>())
                    on += b->isCheckable() && b->isChecked();
            return on;
        };
        QTest::qWaitFor([&] { return view->model()->step() != OnboardingStep::interests || picked() > 0; }, 20000);
        const OnboardingStep step = view->model()->step();
        return QStringLiteral("focus on %1 after Back; Return: %2")
            .arg(where, step == OnboardingStep::interests ? QStringLiteral("%1 interest(s) picked").arg(picked())
                        : step == OnboardingStep::ready   ? QStringLiteral("skipped to the end")
                                                          : QStringLiteral("another step"));
    }

    // Two row texts (or plain labels): a drag in the first, then `then`, then Ctrl+C.
    static QString runRowTexts(const QString& then, bool plain) {
        RowTexts rows(plain);
        rows.window->show();
        rows.window->activateWindow();
        if (!QTest::qWaitForWindowActive(rows.window.get()))
            return QStringLiteral("no window");
        QWindow* handle = rows.window->windowHandle();
        QWidget* first = rows.named(QStringLiteral("first"));
        QWidget* second = rows.named(QStringLiteral("second"));
        dragOverFirstWords(first);
        if (!RowTexts::hasSelection(first))
            return QStringLiteral("the drag selected nothing");
        const auto middleOf = [](QWidget* text) {
            return QPoint(text->width() / 2, text->fontMetrics().height() / 2 + text->contentsMargins().top() + 1);
        };
        std::unique_ptr<QWidget> other;
        if (then == u"click in the other") {
            kvtest::clickThroughWindow(second, middleOf(second));
        } else if (then == u"drag in the other") {
            dragOverFirstWords(second);
        } else if (then == u"Tab") {
            Keys::tap(handle, QStringLiteral("Tab"));
        } else if (then == u"click a button") {
            kvtest::clickThroughWindow(rows.button);
        } else if (then == u"another window and back") {
            other = std::make_unique<QWidget>();
            other->resize(200, 100);
            other->show();
            other->activateWindow();
            if (!QTest::qWaitForWindowActive(other.get()))
                return QStringLiteral("no other window");
            rows.window->activateWindow();
            if (!QTest::qWaitForWindowActive(rows.window.get()))
                return QStringLiteral("not back");
        } else if (then == u"a menu over it, Escape") {
            QTest::mouseClick(handle, Qt::RightButton, {}, kvtest::windowPoint(first, middleOf(first)));
            if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 20000))
                return QStringLiteral("no menu");
            Keys::tap(handle, QStringLiteral("Escape"));
            if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 20000))
                return QStringLiteral("the menu stayed");
        }
        QStringList shown;
        QString shownText;
        for (QWidget* text : std::as_const(rows.texts))
            if (RowTexts::hasSelection(text)) {
                shown << text->objectName();
                shownText = RowTexts::selection(text);
            }
        QGuiApplication::clipboard()->clear();
        Keys::withControl(handle, QStringLiteral("c"));
        const QString copied = QGuiApplication::clipboard()->text();
        const bool copiesWhatShows = shown.size() <= 1 && copied == shownText;
        return QStringLiteral("selected: %1; Ctrl+C %2")
            .arg(shown.isEmpty() ? QStringLiteral("nothing") : shown.join(QStringLiteral(", ")),
                 copiesWhatShows ? QStringLiteral("copies what shows")
                                 : QStringLiteral("copies \"%1\"").arg(copied));
    }

public slots:
    void recordOpened(const QUrl& url) { m_openedUrls << url; }

private slots:
    void initTestCase() {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
        // The support link must not start a browser: what it opens is recorded.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "recordOpened");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "recordOpened");
    }
    void cleanupTestCase() {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        setClientFactoryForTesting({});
    }
    void init() {
        m_openedUrls.clear();
        m_backend = std::make_unique<FakeBackend>();
        flashcardtest::pointClientsAt(*m_backend);
        m_backend->on(
            "GET", "/api/bootstrap",
            Reply::json(QJsonDocument(QJsonObject{{"courses", QJsonArray{}}, {"documents", QJsonArray{}}})));
        m_backend->on("POST", kPaste, Reply::json(flashcardtest::handleJson()));
        m_backend->on("POST", kPreview, Reply::json(flashcardtest::previewJson({})));
        m_backend->on("POST", kCommit, Reply::json(flashcardtest::resultJson(2)));
    }
    void cleanup() {
        QGuiApplication::clipboard()->clear();
        QCoreApplication::processEvents();
        m_backend.reset();
    }

    void keysGoWhereTheClickLeftThem_data() {
        QTest::addColumn<bool>("habits");
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("expected");
        struct Case {
            const char* surface;
            const char* flow;
            const char* expected;
        };
        const Case cases[] = {
            {"sign-in", "sign-in",
             "verified 424242; on the second step; focus on codeField; opened 0"},
            {"sign-in", "sign-up",
             "verified 424242; on the e-mailed code; focus on codeField; opened 0"},
            {"sign-in", "refused code",
             "verified 111111 then 424242; on the second step; focus on codeField; opened 0"},
            {"notecards", "Ctrl+Return",
             "focus on addCards after the preview; 1 commit(s); added 2"},
            {"notecards", "Preview cards clicked",
             "focus on addCards after the preview; 1 commit(s); added 2"},
            {"notecards", "Ctrl+Return, Comma clicked",
             "focus on segment1 after the preview; 1 commit(s); added 2"},
            {"questionnaire", "Continue clicked, Back by the keys, Return", "focus on an answer after Back; Return: 1 interest(s) picked"},
            {"row texts", "click in the other", "selected: nothing; Ctrl+C copies what shows"},
            {"row texts", "drag in the other", "selected: second; Ctrl+C copies what shows"},
            {"row texts", "Tab", "selected: nothing; Ctrl+C copies what shows"},
            {"row texts", "click a button", "selected: nothing; Ctrl+C copies what shows"},
            {"row texts", "another window and back", "selected: first; Ctrl+C copies what shows"},
            {"row texts", "a menu over it, Escape", "selected: first; Ctrl+C copies what shows"},
        };
        // The plain rows first: the habits, once installed, stay.
        for (const bool habits : {false, true})
            for (const Case& c : cases)
                QTest::addRow("%s: %s, %s", habits ? "habits" : "plain Qt", c.surface, c.flow)
                    << habits << QString::fromLatin1(c.surface) << QString::fromLatin1(c.flow)
                    << QString::fromLatin1(c.expected);
    }
    void keysGoWhereTheClickLeftThem() {
        QFETCH(bool, habits);
        QFETCH(QString, surface);
        QFETCH(QString, flow);
        QFETCH(QString, expected);
        if (habits) {
            DesignKit::installDesktopHabits(); // as main() does
            m_habitsInstalled = true;
        } else if (m_habitsInstalled) {
            QSKIP("plain Qt runs before the habits are installed");
        }
        QString outcome;
        if (surface == u"sign-in") {
            outcome = runSignIn(flow);
        } else if (surface == u"notecards") {
            outcome = runNotecards(flow);
        } else if (surface == u"questionnaire") {
            outcome = runQuestionnaire();
        } else {
            // The row texts beside plain selectable labels given the same input.
            outcome = runRowTexts(flow, false);
            QCOMPARE(runRowTexts(flow, true), expected);
        }
        QCOMPARE(outcome, expected);
    }
};

QTEST_MAIN(MouseThenKeysTest)
#include "tst_mousethenkeys.moc"
