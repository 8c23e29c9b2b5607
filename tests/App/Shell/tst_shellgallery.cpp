// The shell's whole-window screens rendered offscreen in the app's light and dark palettes (PNGs
// under $KV_TEST_OUTPUT/gallery): the sign-in screen in each mode, the splash, and the loading
// view under the offline banner. The app palette is installed on the application, as at start-up.
#include "App/Shell/ContentView.h"
#include "App/Shell/NetworkMonitor.h"
#include "App/Shell/OfflineBanner.h"
#include "App/Shell/SignInView.h"
#include "App/Shell/SplashView.h"
#include "DesignKit/Appearance.h"
#include "DesignKit/Color.h"
#include "DesignKit/Gallery.h"
#include "FakeAuthLayer.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace kv::auth;

namespace {
// Shows `widget` at `size` in each appearance, lets `prepare` run, and saves <name>-light/-dark.png.
void shoot(const QString& name, const std::function<QWidget*()>& make, QSize size,
           const std::function<void(QWidget*)>& prepare = {}) {
    // Each appearance gets a freshly made widget inside the loop, so a screen that reads its
    // colours when it is built sees this pass's appearance rather than the previous one's; the
    // unique_ptr destroys it before the next pass begins.
    for (bool dark : {false, true}) {
        // The appearance override and the application palette are both set before make() runs,
        // because the widget may read either one while it is being constructed.
        DesignKit::Appearance::instance().setOverrideForTesting(dark);
        QApplication::setPalette(DesignKit::appPalette(dark));
        std::unique_ptr<QWidget> widget(make());
        widget->resize(size);
        widget->show();
        // Waiting for exposure means prepare and the grab both act on a window that has been laid
        // out and painted at `size`.
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        if (prepare)
            prepare(widget.get());
        // The short pause gives the event loop time to handle the repaints and relayouts that
        // prepare triggered, so they appear in the picture.
        QTest::qWait(30);
        // The file name joins the shot's name and the appearance; for example, "splash" in the
        // dark pass becomes outputDir + "/splash-dark.png".
        const QString path =
            gallery::outputDir() +
            QStringLiteral("/%1-%2.png").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        // If the save fails, the test fails and reports the target path.
        QVERIFY2(widget->grab().save(path), qPrintable(path));
    }
    // Clearing the override with nullopt and reinstating the light palette returns later tests to
    // the application's start-up look.
    DesignKit::Appearance::instance().setOverrideForTesting(std::nullopt);
    QApplication::setPalette(DesignKit::appPalette(false));
}

// The spy exists before the action runs, so an actionFinished emitted synchronously inside the
// action still counts; the wait of up to 20 s happens only when nothing has arrived yet.
void finish(SignInView* view, const std::function<void()>& action) {
    QSignalSpy done(view, &SignInView::actionFinished);
    action();
    if (done.isEmpty())
        QVERIFY(done.wait(20000));
}
} // namespace

class TestShellGallery : public QObject {
    Q_OBJECT
    FakeAuthLayer m_auth;

private slots:
    void signInModes_data() {
        QTest::addColumn<QString>("mode");
        // The prepare lambda below matches these tags as plain strings; "signin" shoots the
        // untouched first screen.
        QTest::newRow("sign in") << "signin";
        QTest::newRow("sign up") << "signup";
        QTest::newRow("verify") << "verify";
        QTest::newRow("second factor") << "second-factor";
        QTest::newRow("error") << "error";
    }
    void signInModes() {
        QFETCH(QString, mode);
        shoot(
            QStringLiteral("sign-in-") + mode, [this] { return new SignInView(&m_auth); }, QSize(1000, 720),
            [this, mode](QWidget* w) {
                auto* view = static_cast<SignInView*>(w);
                // The fake is a member shared by both passes and by every test, so each pass
                // starts by resetting its answer and queued failure, whatever the previous pass
                // left behind.
                m_auth.signInAnswer.status = QStringLiteral("complete");
                m_auth.failNext.reset();
                if (mode == QLatin1String("signin"))
                    return;
                view->setEmail(QStringLiteral("ada@example.edu"));
                view->setPassword(QStringLiteral("correct horse"));
                if (mode == QLatin1String("signup")) {
                    view->toggleMode();
                } else if (mode == QLatin1String("verify")) {
                    view->toggleMode();
                    // In verify mode, the screen switches to sign-up, submits, and waits for the
                    // attempt to finish; the code field then gets the focus.
                    finish(view, [&] { view->submit(); });
                    view->codeField()->setFocus(); // the placeholder stays in view
                } else if (mode == QLatin1String("second-factor")) {
                    // The fake answers that a second step is needed and offers a single e-mail
                    // code, so submitting moves the screen to code entry; the code is then filled
                    // in directly.
                    m_auth.signInAnswer.status = QStringLiteral("needs_second_factor");
                    m_auth.signInAnswer.supportedSecondFactors =
                        QList<SecondFactor>{SecondFactor{SecondFactorStrategy::emailCode,
                                                         strategyWireName(SecondFactorStrategy::emailCode),
                                                         {}}};
                    finish(view, [&] { view->submit(); });
                    view->setVerificationCode(QStringLiteral("4242"));
                } else if (mode == QLatin1String("error")) {
                    // The next fake call fails with a service error that carries this text, so the
                    // shot shows the screen's error state.
                    m_auth.failNext = AuthError(AuthError::Code::service,
                                                QStringLiteral("Password is incorrect. Try again."));
                    finish(view, [&] { view->submit(); });
                }
            });
        // After both passes the answer returns to "complete", so later tests sharing m_auth see an
        // ordinary sign-in.
        m_auth.signInAnswer.status = QStringLiteral("complete");
    }

    void splash() {
        shoot(
            QStringLiteral("splash"), [] { return new SplashView; }, QSize(1000, 700),
            [](QWidget* w) {
                // This polls for up to 20 s until the reveal reaches 1.0, so the shot shows the
                // finished splash instead of a frame from the middle of its animation.
                QTRY_VERIFY_WITH_TIMEOUT(static_cast<SplashView*>(w)->revealProgress() >= 1.0, 20000);
            });
    }

    void loadingUnderTheOfflineBanner() {
        // The settings live in a temporary INI file that is deleted when the test ends.
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        // Reachability is driven by the report() calls below.
        NetworkMonitor network(nullptr, NetworkMonitor::Source::none);
        FakeAuthLayer loading;
        // Because the fake layer never reports itself loaded, ContentView stays on its loading
        // view.
        loading.loaded = false;
        // The lambdas capture these locals by reference; they outlive both views because each
        // widget is destroyed inside shoot.
        shoot(
            QStringLiteral("loading-offline"), [&] { return new ContentView(&loading, &network, &settings); },
            QSize(1000, 700),
            [&](QWidget* w) {
                // Disconnected is reported only after the view is shown, and the test then polls
                // until the banner is visible.
                network.report(QNetworkInformation::Reachability::Disconnected);
                QTRY_VERIFY_WITH_TIMEOUT(static_cast<ContentView*>(w)->offlineBanner()->isVisible(), 20000);
            });
        // Online is reported after both passes, once no view remains.
        network.report(QNetworkInformation::Reachability::Online);
    }
};

QTEST_MAIN(TestShellGallery)
#include "tst_shellgallery.moc"
