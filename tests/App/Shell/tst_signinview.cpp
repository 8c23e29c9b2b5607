// The sign-in screen: its modes, the flows through the sign-in service, texts and disabled rules.
#include "App/Rewards/AccessibilityAnnouncement.h"
#include "App/Shell/SignInView.h"
#include "FakeAuthLayer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace kv::auth;
using Mode = SignInView::Mode;
using Kind = SignInView::SecondFactorKind;

namespace {
// Builds a second factor from just a strategy, filling in that strategy's wire name and leaving
// the last member default-constructed, so the data-driven tests only need to list strategies.
SecondFactor factor(SecondFactorStrategy s) {
    return SecondFactor{s, strategyWireName(s), {}};
}

// The spy is attached before the action runs, so an actionFinished emitted synchronously inside
// the action is still counted. Only when nothing has arrived yet does it wait, for up to 20
// seconds.
void finish(SignInView& view, const std::function<void()>& action) {
    QSignalSpy done(&view, &SignInView::actionFinished);
    action();
    if (done.isEmpty())
        QVERIFY(done.wait(20000));
}
} // namespace

// Each test builds its own FakeAuthLayer and SignInView, so calls recorded by the fake and any
// answers set on it never leak between tests.
class SignInViewTest : public QObject {
    Q_OBJECT
private slots:
    void initialState() {
        FakeAuthLayer auth;
        SignInView view(&auth);
        // A fresh view has empty fields, so it starts in sign-in mode with the primary button
        // disabled. Google sign-in needs no typed fields and is already enabled, and the error
        // label stays hidden.
        QCOMPARE(view.mode(), Mode::signIn);
        QCOMPARE(view.subtitleLabel()->text(), QStringLiteral("Sign in to continue"));
        QCOMPARE(view.primaryButton()->text(), QStringLiteral("Sign in"));
        QVERIFY(!view.primaryButton()->isEnabled());
        QVERIFY(view.googleButton()->isEnabled());
        QCOMPARE(view.emailField()->placeholderText(), QStringLiteral("Email"));
        QCOMPARE(view.emailField()->accessibleName(), QStringLiteral("Email address"));
        QCOMPARE(view.passwordField()->echoMode(), QLineEdit::Password);
        QCOMPARE(view.modeLink()->text(), QStringLiteral("New here? Create an account"));
        QCOMPARE(view.supportURL().path(), QStringLiteral("/contact"));
        QVERIFY(!view.errorLabel()->isVisibleTo(&view));
    }

    // In sign-in mode any non-empty e-mail and password enable submitting; a lone space counts, so
    // no trimming happens. In verify mode the rows put the limit at four characters, letters
    // included. The last row is six UTF-16 units but three combined characters and is rejected, so
    // the length is counted in what the user sees, not in code units.
    void canSubmit_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("space e-mail counts") << int(Mode::signIn) << " "
                                             << "pw"
                                             << "" << true;
        QTest::newRow("missing password") << int(Mode::signIn) << "a@b.c"
                                          << ""
                                          << "" << false;
        QTest::newRow("code of three") << int(Mode::verify) << ""
                                       << ""
                                       << "123" << false;
        QTest::newRow("four letters") << int(Mode::verify) << ""
                                      << ""
                                      << "abcd" << true;
        QTest::newRow("three graphemes") << int(Mode::verify) << ""
                                         << ""
                                         << "e\u0301e\u0301e\u0301" << false;
    }
    void canSubmit() {
        QFETCH(int, mode);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(bool, enabled);
        FakeAuthLayer auth;
        SignInView view(&auth);
        // Verify mode can only be reached by finishing a sign-up, so these rows first toggle to
        // sign-up and submit through the fake before the row's fields are applied.
        if (Mode(mode) == Mode::verify) {
            view.setEmail(QStringLiteral("a@b.c"));
            view.setPassword(QStringLiteral("pw"));
            view.toggleMode();
            finish(view, [&] { view.submit(); });
            QCOMPARE(view.mode(), Mode::verify);
        }
        // An empty e-mail in the row means keep whatever the view holds, which for verify rows is
        // the address used to sign up.
        view.setEmail(email.isEmpty() ? view.email() : email);
        // The kept password applies only in verify mode; in sign-in mode an empty row value is set
        // as is, which is what makes the missing-password row disabled.
        view.setPassword(password.isEmpty() && Mode(mode) == Mode::verify ? view.password() : password);
        view.setVerificationCode(code);
        // Both the view's own rule and the button's enabled state are checked, so they cannot
        // drift apart.
        QCOMPARE(view.canSubmit(), enabled);
        QCOMPARE(view.primaryButton()->isEnabled(), enabled);
    }

    void signInSendsFieldsAsTyped() {
        FakeAuthLayer auth;
        SignInView view(&auth);
        // Typing through real key events, rather than setters, checks the path a user takes. The
        // recorded call ' :secret' below shows the space reaches the service unchanged.
        QTest::keyClicks(view.emailField(), QStringLiteral(" "));
        QTest::keyClicks(view.passwordField(), QStringLiteral("secret"));
        QVERIFY(view.primaryButton()->isEnabled());
        finish(view, [&] { QTest::mouseClick(view.primaryButton(), Qt::LeftButton); });
        QCOMPARE(auth.calls, QStringList{QStringLiteral("signIn: :secret")});
        QVERIFY(!view.errorMessage());
        QVERIFY(!view.isSubmitting());
    }

    void incompleteSignInText_data() {
        QTest::addColumn<QString>("status");
        QTest::newRow("new password") << "needs_new_password";
        QTest::newRow("unknown") << "needs_something_else";
    }
    // Any status the view does not finish on, including a named one such as needs_new_password,
    // gives the same text with the status filled in. That text is shown, made visible and
    // announced exactly once. The announcement spy is attached before submitting so that the
    // single announcement is captured.
    void incompleteSignInText() {
        QFETCH(QString, status);
        FakeAuthLayer auth;
        auth.signInAnswer.status = status;
        SignInView view(&auth);
        QSignalSpy announced(&AccessibilityAnnouncer::instance(), &AccessibilityAnnouncer::announced);
        view.setEmail(QStringLiteral("a@b.c"));
        view.setPassword(QStringLiteral("pw"));
        finish(view, [&] { view.submit(); });
        const QString text = QStringLiteral("Sign-in did not complete. Status: %1.").arg(status);
        QCOMPARE(view.errorMessage().value(), text);
        QCOMPARE(view.errorLabel()->text(), text);
        QVERIFY(view.errorLabel()->isVisibleTo(&view));
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.at(0).at(0).toString(), text);
        // toggling the mode clears it
        view.toggleMode();
        // Leaving sign-in mode drops the error, and from sign-in the toggle leads to sign-up.
        QVERIFY(!view.errorMessage());
        QCOMPARE(view.mode(), Mode::signUp);
    }

    // The rows fix the preference order. E-mail beats a backup code even when listed second, and
    // an authenticator beats a texted code. A prepare request is sent only for e-mail and texted
    // codes. When nothing usable is offered, the view stays in sign-in with its usual subtitle.
    void secondFactorPreference_data() {
        QTest::addColumn<QList<int>>("offered");
        QTest::addColumn<int>("kind"); // -1: none usable
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("subtitle");
        // The data columns hold ints, so strategies are converted here and back in the test body.
        const auto s = [](SecondFactorStrategy x) { return int(x); };
        QTest::newRow("backup and e-mail → e-mail")
            << QList<int>{s(SecondFactorStrategy::backupCode), s(SecondFactorStrategy::emailCode)}
            << int(Kind::emailCode) << QStringList{"prepare:email_code"} << "Enter the code we emailed you";
        QTest::newRow("texted and authenticator → totp")
            << QList<int>{s(SecondFactorStrategy::phoneCode), s(SecondFactorStrategy::totp)}
            << int(Kind::totp) << QStringList{} << "Enter your authenticator code";
        QTest::newRow("texted") << QList<int>{s(SecondFactorStrategy::phoneCode)} << int(Kind::phoneCode)
                                << QStringList{"prepare:phone_code"} << "Enter the code we texted you";
        QTest::newRow("backup only") << QList<int>{s(SecondFactorStrategy::backupCode)}
                                     << int(Kind::backupCode) << QStringList{} << "Enter a backup code";
        QTest::newRow("only unknown")
            << QList<int>{s(SecondFactorStrategy::other)} << -1 << QStringList{} << "Sign in to continue";
        QTest::newRow("none") << QList<int>{} << -1 << QStringList{} << "Sign in to continue";
    }
    void secondFactorPreference() {
        QFETCH(QList<int>, offered);
        QFETCH(int, kind);
        QFETCH(QStringList, sent);
        QFETCH(QString, subtitle);
        FakeAuthLayer auth;
        auth.signInAnswer.status = QStringLiteral("needs_second_factor");
        QList<SecondFactor> factors;
        // Factors are offered in the row's order, which lets the first row check that order alone
        // does not decide the choice.
        for (int o : offered)
            factors << factor(SecondFactorStrategy(o));
        auth.signInAnswer.supportedSecondFactors = factors;
        SignInView view(&auth);
        view.setEmail(QStringLiteral("a@b.c"));
        view.setPassword(QStringLiteral("pw"));
        finish(view, [&] { view.submit(); });
        // The first recorded call is the sign-in itself, so only what follows it is compared with
        // the row's expected prepare requests.
        QCOMPARE(auth.calls.mid(1), sent);
        QCOMPARE(view.subtitleLabel()->text(), subtitle);
        // A negative kind marks the rows where no factor is usable, and the view reports that as
        // an error instead of switching modes.
        if (kind < 0) {
            QCOMPARE(view.mode(), Mode::signIn);
            QCOMPARE(
                view.errorMessage().value(),
                QStringLiteral("Two-step verification is required, but no supported method is available."));
            return;
        }
        QCOMPARE(view.mode(), Mode::secondFactor);
        QCOMPARE(int(view.mfaType().value()), kind);
        QCOMPARE(view.primaryButton()->text(), QStringLiteral("Verify"));
        QVERIFY(view.backButton()->isVisibleTo(&view));
        QVERIFY(!view.googleButton()->isVisibleTo(&view));
        // The digits-only input hint is expected for every kind except backupCode.
        QCOMPARE(view.codeField()->inputMethodHints().testFlag(Qt::ImhDigitsOnly),
                 Kind(kind) != Kind::backupCode);
    }

    void secondFactorAttemptKeepsTheAttempt() {
        FakeAuthLayer auth;
        auth.signInAnswer.status = QStringLiteral("needs_second_factor");
        auth.signInAnswer.supportedSecondFactors =
            QList<SecondFactor>{factor(SecondFactorStrategy::emailCode)};
        // The second-factor answer also says needs_second_factor, so the attempt does not complete
        // and the view must stay on the code screen with an error.
        auth.secondFactorAnswer.status = QStringLiteral("needs_second_factor");
        SignInView view(&auth);
        view.setEmail(QStringLiteral("a@b.c"));
        view.setPassword(QStringLiteral("pw"));
        finish(view, [&] { view.submit(); });
        view.setVerificationCode(QStringLiteral("123456"));
        finish(view, [&] { view.submit(); });
        // The last call carries the attempt id the fake issued, a prepared marker, the typed code
        // and the strategy's wire name, showing the attempt from the first submit was reused for
        // the code.
        QCOMPARE(auth.calls.last(), QStringLiteral("attempt:sia_1+prepared:123456:email_code"));
        QCOMPARE(view.errorMessage().value(),
                 QStringLiteral("Verification incomplete. Status: needs_second_factor."));
        QCOMPARE(view.mode(), Mode::secondFactor);
        // Back returns to sign-in with the fields kept.
        view.resetToSignIn();
        QCOMPARE(view.mode(), Mode::signIn);
        QCOMPARE(view.email(), QStringLiteral("a@b.c"));
        // Going back clears the code and the chosen factor but keeps the e-mail, as the kept field
        // shows.
        QVERIFY(view.verificationCode().isEmpty());
        QVERIFY(!view.mfaType());
    }

    void signUpThenVerify() {
        FakeAuthLayer auth;
        SignInView view(&auth);
        // Toggling from sign-in switches both the button and the link texts to the sign-up
        // wording.
        view.toggleMode();
        QCOMPARE(view.primaryButton()->text(), QStringLiteral("Create account"));
        QCOMPARE(view.modeLink()->text(), QStringLiteral("Already have an account? Sign in"));
        view.setEmail(QStringLiteral("new@b.c"));
        view.setPassword(QStringLiteral("pw"));
        finish(view, [&] { view.submit(); });
        QCOMPARE(view.mode(), Mode::verify);
        QCOMPARE(view.subtitleLabel()->text(), QStringLiteral("Enter the code we sent"));
        QCOMPARE(view.codeEmailLabel()->text(), QStringLiteral("new@b.c"));
        QCOMPARE(view.codeField()->placeholderText(), QStringLiteral("6-digit code"));
        view.setVerificationCode(QStringLiteral("424242"));
        finish(view, [&] { view.submit(); });
        // All three calls share the id sua_1 issued by the fake. The prepare request follows the
        // sign-up without a separate user action.
        QCOMPARE(auth.calls,
                 (QStringList{"signUp:new@b.c", "prepareEmail:sua_1", "verifyEmail:sua_1:424242"}));
        QVERIFY(!view.errorMessage());
    }

    void verifyWithoutSignUpGoesBack() {
        FakeAuthLayer auth;
        SignInView view(&auth);
        view.toggleMode();
        view.setEmail(QStringLiteral("new@b.c"));
        view.setPassword(QStringLiteral("pw"));
        finish(view, [&] { view.submit(); });
        // The fake forgets the pending sign-up, so the view has nothing to verify against.
        auth.signUpInProgress.reset();
        view.setVerificationCode(QStringLiteral("4242"));
        // This submit is not awaited: the missing sign-up is detected before any pause, and the
        // view returns to sign-up mode keeping the e-mail.
        view.submit();
        QCOMPARE(view.errorMessage().value(), QStringLiteral("Sign-up session expired. Start over."));
        QCOMPARE(view.mode(), Mode::signUp);
        QCOMPARE(view.email(), QStringLiteral("new@b.c"));
    }

    void serviceErrorsShowTheirText() {
        FakeAuthLayer auth;
        // failNext makes the fake's next call throw this service error. The view shows the message
        // verbatim, stays in sign-in, and re-enables the button because the fields are still
        // filled.
        auth.failNext =
            AuthError(AuthError::Code::service, QStringLiteral("Password is incorrect. Try again."));
        SignInView view(&auth);
        view.setEmail(QStringLiteral("a@b.c"));
        view.setPassword(QStringLiteral("pw"));
        finish(view, [&] { view.submit(); });
        QCOMPARE(view.errorMessage().value(), QStringLiteral("Password is incorrect. Try again."));
        QCOMPARE(view.mode(), Mode::signIn);
        QVERIFY(view.primaryButton()->isEnabled());
    }

    void busyStates() {
        FakeAuthLayer auth;
        SignInView view(&auth);
        view.setEmail(QStringLiteral("a@b.c"));
        view.setPassword(QStringLiteral("pw"));
        // A busy email/password submit disables both the primary and Google buttons, and the
        // primary's accessible name switches to Submitting.
        view.submit(); // runs until the fake's first pause
        QVERIFY(view.isSubmitting());
        QVERIFY(!view.primaryButton()->isEnabled());
        QCOMPARE(view.primaryButton()->accessibleName(), QStringLiteral("Submitting"));
        QVERIFY(!view.googleButton()->isEnabled());
        // The first action must end before Google sign-in starts.
        QTRY_VERIFY_WITH_TIMEOUT(!view.isSubmitting(), 20000);
        view.signInWithGoogle();
        // During Google sign-in only the Google button is disabled. The primary button stays
        // enabled with its normal text, so the two busy states are tracked separately.
        QVERIFY(view.isGoogleSigningIn());
        QCOMPARE(view.googleButton()->accessibleName(), QStringLiteral("Signing in with Google"));
        QVERIFY(!view.googleButton()->isEnabled());
        QVERIFY(view.primaryButton()->isEnabled());
        QCOMPARE(view.primaryButton()->text(), QStringLiteral("Sign in"));
        QTRY_VERIFY_WITH_TIMEOUT(!view.isGoogleSigningIn(), 20000);
    }

    void cancelledGoogleShowsNothing() {
        FakeAuthLayer auth;
        // A cancelled Google sign-in ends without an error and restores the button's normal
        // accessible name.
        auth.googleAnswer = GoogleSignInResult::cancelled;
        SignInView view(&auth);
        finish(view, [&] { view.signInWithGoogle(); });
        QVERIFY(!view.errorMessage());
        QVERIFY(view.googleButton()->isEnabled());
        QCOMPARE(view.googleButton()->accessibleName(), QStringLiteral("Continue with Google"));
    }

    // Return in a field presses the primary button, but only when that button is enabled.
    void returnSubmitsOnlyWhenTheButtonIsEnabled_data() {
        // The last two rows leave one field empty, so the button is disabled and Return must do
        // nothing.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("submits");
        QTest::newRow("password, ready") << "password"
                                         << "a@b.c"
                                         << "pw" << true;
        QTest::newRow("e-mail, ready") << "email"
                                       << "a@b.c"
                                       << "pw" << true;
        QTest::newRow("password missing") << "email"
                                          << "a@b.c"
                                          << "" << false;
        QTest::newRow("e-mail missing") << "password"
                                        << ""
                                        << "pw" << false;
    }
    void returnSubmitsOnlyWhenTheButtonIsEnabled() {
        QFETCH(QString, field);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, submits);
        FakeAuthLayer auth;
        SignInView view(&auth);
        // The view is shown so that key events reach its fields.
        view.show();
        QTest::keyClicks(view.emailField(), email);
        QTest::keyClicks(view.passwordField(), password);
        QLineEdit* target = field == QLatin1String("email") ? view.emailField() : view.passwordField();
        // The spy is attached before the key press, so a finish emitted during it still counts.
        QSignalSpy done(&view, &SignInView::actionFinished);
        QTest::keyClick(target, Qt::Key_Return);
        if (submits) {
            QVERIFY(done.wait(20000));
            // Exactly one sign-in call with the typed fields, so Return submitted once.
            QCOMPARE(auth.calls, QStringList{QStringLiteral("signIn:%1:%2").arg(email, password)});
        } else {
            // A short wait lets any queued submit run before asserting that nothing happened.
            QTest::qWait(20);
            QVERIFY(auth.calls.isEmpty());
            QVERIFY(done.isEmpty());
        }
    }

    void returnInTheCodeField() {
        FakeAuthLayer auth;
        SignInView view(&auth);
        view.show();
        view.setEmail(QStringLiteral("new@b.c"));
        view.setPassword(QStringLiteral("pw"));
        // The fields are filled before toggling, and toggling to sign-up keeps them.
        view.toggleMode();
        QTest::keyClick(view.passwordField(), Qt::Key_Enter); // the keypad's Enter too
        QTRY_COMPARE_WITH_TIMEOUT(view.mode(), Mode::verify, 20000);
        QTest::keyClicks(view.codeField(), QStringLiteral("123"));
        QTest::keyClick(view.codeField(), Qt::Key_Return); // three characters: the button is off
        QTest::qWait(20);
        // The two calls are the sign-up and its e-mail preparation, so the Return with three
        // characters sent nothing.
        QCOMPARE(auth.calls.size(), 2);
        QTest::keyClicks(view.codeField(), QStringLiteral("4"));
        // Appending 4 makes the code 1234, four characters, which enables the button so Return
        // submits it.
        finish(view, [&] { QTest::keyClick(view.codeField(), Qt::Key_Return); });
        QCOMPARE(auth.calls.last(), QStringLiteral("verifyEmail:sua_1:1234"));
    }

    // Nothing is focused for the user: the screen holds the focus, and Tab goes to the e-mail field.
    void noFieldTakesTheFocusOnShow() {
        // The view sits inside a plain window through a layout, which parents it to the window and
        // deletes it with the window.
        FakeAuthLayer auth;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* view = new SignInView(&auth);
        layout->addWidget(view);
        window.show();
        window.activateWindow();
        // Focus is only meaningful once the window is active, so the test waits for that first.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        for (QWidget* field : {view->emailField(), view->passwordField(), view->codeField()})
            QVERIFY(!field->hasFocus());
        QVERIFY(view->hasFocus());
        // From the view itself, Tab moves focus to the e-mail field first.
        QTest::keyClick(view, Qt::Key_Tab);
        QVERIFY(view->emailField()->hasFocus());

        // Shown later in an active window (as after loading): still nothing focused.
        auto* later = new SignInView(&auth);
        // Deleting the first view also removes it from the layout before its replacement is added.
        delete view;
        layout->addWidget(later);
        later->show();
        // Processing events delivers the show and any focus changes before the fields are checked.
        QCoreApplication::processEvents();
        for (QWidget* field : {later->emailField(), later->passwordField(), later->codeField()})
            QVERIFY(!field->hasFocus());
    }

    // The centred code field keeps its "6-digit code" placeholder while focused and empty.
    void codePlaceholderStaysWhileFocused() {
        // The sign-in answer asks for an e-mail code, so the submit below lands on the centred
        // code field.
        FakeAuthLayer auth;
        auth.signInAnswer.status = QStringLiteral("needs_second_factor");
        auth.signInAnswer.supportedSecondFactors =
            QList<SecondFactor>{factor(SecondFactorStrategy::emailCode)};
        SignInView view(&auth);
        // A fixed size keeps the centre and the grabbed half stable across runs.
        view.resize(420, 640);
        view.setEmail(QStringLiteral("a@b.c"));
        view.setPassword(QStringLiteral("pw"));
        view.show();
        // Focus set before the window is active would not stick, so the test waits.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        finish(view, [&] { view.submit(); });
        QLineEdit* code = view.codeField();
        code->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(code->hasFocus(), 20000);
        // Left of the centre (away from the caret) the placeholder's letters show.
        const auto leftPart = [&] {
            // The caret sits near the centre, so only the left half, less six pixels, is grabbed.
            // That region holds only placeholder letters.
            const QImage shot = code->grab().toImage();
            return shot.copy(0, 0, shot.width() / 2 - 6, shot.height());
        };
        // The left part is drawn once with the placeholder and once without, and the placeholder
        // is restored before asserting. Differing images prove the placeholder is painted while
        // focused.
        const QImage withPlaceholder = leftPart();
        code->setPlaceholderText(QString());
        const QImage without = leftPart();
        code->setPlaceholderText(QStringLiteral("6-digit code"));
        QVERIFY2(withPlaceholder != without, "the placeholder is drawn while the field has the focus");
        // The caret waits just before the placeholder, not in the middle of its words.
        const int placeholderLeft =
            code->width() / 2 - code->fontMetrics().horizontalAdvance(QStringLiteral("6-digit code")) / 2;
        // The placeholder's left edge is half the width minus half the text advance: for a 300 px
        // field and an 80 px text that is 110, so the caret's centre may be at most 113.
        const QRect caret = code->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY2(caret.center().x() <= placeholderLeft + 3,
                 qPrintable(QStringLiteral("caret at %1, placeholder from %2").arg(caret.center().x()).arg(placeholderLeft)));
        // Once typed into, the text replaces it.
        QTest::keyClicks(code, QStringLiteral("1"));
        // After a digit is typed, removing the placeholder leaves the image unchanged, so the
        // placeholder is no longer drawn once the field has text.
        const QImage typed = leftPart();
        code->setPlaceholderText(QString());
        QCOMPARE(leftPart(), typed);
    }

    void screenGoneMidActionIsSafe() {
        FakeAuthLayer auth;
        auto* view = new SignInView(&auth);
        view->setEmail(QStringLiteral("a@b.c"));
        view->setPassword(QStringLiteral("pw"));
        // The submit returns at the fake's first pause, so the view is deleted with the action
        // still pending.
        view->submit();
        delete view;
        QTest::qWait(30); // the action finishes without touching the freed screen
        // Only the first sign-in call is recorded, so the pending action ran to its end after the
        // delete without issuing anything more.
        QCOMPARE(auth.calls.size(), 1);
    }
};

// Generates main, creating the application object and running each private slot of the class in
// declaration order.
QTEST_MAIN(SignInViewTest)
#include "tst_signinview.moc"
