/*
 * Runs the sign-in screen as a small state machine over four modes: sign in, sign up, e-mail code
 * and second-factor code. It calls an AuthLayer to do the work. build() creates the widgets once,
 * and every change of state goes through render(), which copies the state into the widgets, gates
 * the primary button with canSubmit() and emits stateChanged. Submitting dispatches on the mode to
 * a coroutine that awaits the auth layer. Each coroutine copies the shared m_alive flag first and
 * checks it after its awaits, so none touches the view after the destructor clears that flag.
 */
#include "App/Shell/SignInView.h"

#include "App/Core/MakerWebsite.h"
#include "App/Rewards/AccessibilityAnnouncement.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BrandMark.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Color.h"
#include "DesignKit/ExternalLinks.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QDesktopServices>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>

using namespace kv::auth;

namespace {

int graphemeCount(const QString& text) {
    // Counts user-perceived characters rather than UTF-16 units: each boundary found after the
    // start closes one grapheme, so a four-digit code counts 4.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString fieldStyle() {
    // The palette(...) names in this sheet resolve against each field's own palette, so one string
    // serves the e-mail, password and code fields.
    return QStringLiteral("QLineEdit { padding: 12px; border-radius: 12px; border: 1px solid palette(mid);"
                          " background: palette(base); }"
                          "QLineEdit:focus { border: 1px solid palette(highlight); }");
}

// A plain text-like button (the mode link, "Back", the support link); its colour is set by
// render() from the palette.
QPushButton* linkButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(DesignKit::AppFont::footnote());
    return b;
}

void setLinkColour(QPushButton* button, const QColor& colour) {
    // Each call replaces the whole sheet, so repeated render() calls never pile up rules. The
    // colour goes in as #AARRGGBB, so a translucent palette colour keeps its alpha.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px; color: %1; }"
                                         "QPushButton:hover { text-decoration: underline; }")
                              .arg(colour.name(QColor::HexArgb)));
    DesignKit::useKitFocusRing(button, QColor(), 6);
}

// The code field: centred text, and (unlike a plain centred QLineEdit) its placeholder stays in
// view while the field has the focus and is still empty.
// A centred field whose placeholder stays in view while it is focused and empty, with the caret
// just before the placeholder (not in the middle of its words).
class CodeField : public QLineEdit {
public:
    explicit CodeField(QWidget* parent = nullptr) : QLineEdit(parent) {
        // The right margin is only wanted while the field is empty, so every text change
        // recomputes it.
        connect(this, &QLineEdit::textChanged, this, [this] { placeCaret(); });
    }

protected:
    void focusInEvent(QFocusEvent* event) override {
        // Gaining or losing focus flips waiting(), so the margin is recomputed after the base
        // class has handled the event.
        QLineEdit::focusInEvent(event);
        placeCaret();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        placeCaret();
    }
    void changeEvent(QEvent* event) override {
        QLineEdit::changeEvent(event);
        // A new font changes the placeholder's width, and the margin depends on that width.
        if (event->type() == QEvent::FontChange)
            placeCaret();
    }

    void paintEvent(QPaintEvent* event) override {
        QLineEdit::paintEvent(event);
        // Outside the waiting state the base class's own painting is all that is needed.
        if (!waiting())
            return;
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::PlaceholderText));
        const QRect area = placeholderArea();
        // Elided on the right so that a narrow field shows the start of the placeholder instead of
        // clipping both of its ends.
        p.drawText(area, Qt::AlignCenter,
                   fontMetrics().elidedText(placeholderText(), Qt::ElideRight, area.width()));
    }

private:
    // A field with no placeholder text has nothing to keep in view, so it never counts as waiting.
    bool waiting() const { return hasFocus() && text().isEmpty() && !placeholderText().isEmpty(); }

    // The field's contents without the caret's margin, less the field's own inner margins.
    QRect placeholderArea() const {
        QStyleOptionFrame option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_LineEditContents, &option, this).adjusted(2, 1, -2, -1);
    }

    // A centred empty field puts its caret in the middle; a right margin as wide as the
    // placeholder moves that middle to where the placeholder starts.
    void placeCaret() {
        // Example: a 100-pixel placeholder gives a shift of 104. That moves the centre of the text
        // area 52 pixels left, so the caret sits 2 pixels before the centred placeholder's first
        // letter. The shift is capped at the area width.
        int shift = 0;
        if (waiting())
            shift =
                std::min(fontMetrics().horizontalAdvance(placeholderText()) + 4, placeholderArea().width());
        // Margins are set only when they differ, because this runs on every text change and focus
        // change.
        if (textMargins().right() != shift)
            setTextMargins(0, 0, shift, 0);
    }
};

// Puts a centred spinner over a button while `busy`.
void setButtonBusy(QPushButton* button, bool busy, const QColor& color) {
    // The spinner is found by its object name, so repeated calls reuse one spinner per button
    // instead of adding another.
    auto* spinner = button->findChild<ActivitySpinner*>(QStringLiteral("busySpinner"));
    if (busy && !spinner) {
        spinner = new ActivitySpinner(button, 20);
        spinner->setObjectName(QStringLiteral("busySpinner"));
        spinner->setColor(color);
        // Mouse events pass through the spinner to the button beneath it.
        spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (spinner) {
        // Re-centred on every call in case the button has been resized. Example: a 300×48 button
        // with a 20×20 spinner puts it at (140, 14).
        spinner->move((button->width() - spinner->width()) / 2, (button->height() - spinner->height()) / 2);
        spinner->setVisible(busy);
    }
}

SecondFactorStrategy strategyFor(SignInView::SecondFactorKind kind) {
    switch (kind) {
    case SignInView::SecondFactorKind::phoneCode:
        return SecondFactorStrategy::phoneCode;
    case SignInView::SecondFactorKind::emailCode:
        return SecondFactorStrategy::emailCode;
    case SignInView::SecondFactorKind::totp:
        return SecondFactorStrategy::totp;
    case SignInView::SecondFactorKind::backupCode:
        return SecondFactorStrategy::backupCode;
    }
    // Reached only by a value outside the four listed kinds.
    return SecondFactorStrategy::other;
}

// Turns a captured exception into a message. An AuthError gives its localized description, any
// other std::exception gives its what() read as UTF-8, and anything else falls through to the
// generic sentence.
QString describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AuthError& e) {
        return e.localizedDescription();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Something went wrong.");
}

} // namespace

SignInView::SignInView(AuthLayer* auth, QWidget* parent)
    : QWidget(parent), m_auth(auth), m_supportURL(defaultSupportURL()) {
    setObjectName(QStringLiteral("signInView"));
    // The screen itself holds the focus when shown, so no field takes it by itself; Tab moves on
    // to the e-mail field.
    setFocusPolicy(Qt::ClickFocus);
    // The order matters: render() reads every widget that build() creates.
    build();
    render();
}

void SignInView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show, such as the window being restored, leaves the focus alone. Only a show
    // the application causes can move it.
    if (event->spontaneous())
        return;
    QWidget* focused = window()->focusWidget();
    // The screen takes the focus only when nothing inside it already has it, so a field the user
    // was typing in keeps it.
    if (!focused || !isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
}

void SignInView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Colours are baked into style sheets, so a palette change needs a fresh render(). The
    // m_primary check skips changes that arrive before build() has made the widgets.
    if (event->type() == QEvent::PaletteChange && m_primary)
        render();
}

void SignInView::submitFromKeyboard() {
    // Return acts as the default button: only when that button could be pressed.
    if (m_primary->isEnabled())
        submit();
}

SignInView::~SignInView() {
    *m_alive = false;
}

QUrl SignInView::defaultSupportURL() {
    return makerPage(QStringLiteral("/contact"));
}

bool SignInView::canSubmit() const {
    switch (m_mode) {
    case Mode::signIn:
    case Mode::signUp:
        // Both credential modes only need the two fields to be non-empty; the e-mail address is
        // not checked for form.
        return !m_email.isEmpty() && !m_password.isEmpty();
    case Mode::verify:
    case Mode::secondFactor:
        // A code is accepted from four graphemes up, with no upper limit: "123" keeps Verify
        // disabled and "1234" enables it.
        return graphemeCount(m_verificationCode) > 3;
    }
    return false;
}

QString SignInView::subtitle() const {
    switch (m_mode) {
    case Mode::signIn:
        return QStringLiteral("Sign in to continue");
    case Mode::signUp:
        return QStringLiteral("Create your account");
    case Mode::verify:
        return QStringLiteral("Enter the code we sent");
    case Mode::secondFactor:
        // With no factor kind recorded, the generic heading is used.
        if (!m_mfaType)
            return QStringLiteral("Two-step verification");
        switch (*m_mfaType) {
        case SecondFactorKind::phoneCode:
            return QStringLiteral("Enter the code we texted you");
        case SecondFactorKind::emailCode:
            return QStringLiteral("Enter the code we emailed you");
        case SecondFactorKind::totp:
            return QStringLiteral("Enter your authenticator code");
        case SecondFactorKind::backupCode:
            return QStringLiteral("Enter a backup code");
        }
    }
    return {};
}

void SignInView::setEmail(const QString& v) {
    m_email = v;
    render();
}
void SignInView::setPassword(const QString& v) {
    m_password = v;
    render();
}
void SignInView::setVerificationCode(const QString& v) {
    m_verificationCode = v;
    render();
}

void SignInView::setError(std::optional<QString> message) {
    // Comparing with the old message means the same error is not announced twice in a row, and
    // clearing never announces. setError does not render; each caller here follows it with
    // render() or a call that renders.
    const bool changed = message != m_errorMessage;
    m_errorMessage = std::move(message);
    if (changed && m_errorMessage)
        announceForAccessibility(*m_errorMessage);
}

// --- Actions -------------------------------------------------------------------------------

void SignInView::submit() {
    // The returned task is not kept. The coroutine runs on after submit() returns, until its last
    // await completes.
    runSubmit();
}

QCoro::Task<> SignInView::runSubmit() {
    // The flag is copied before any await, because m_alive can no longer be reached once the view
    // is gone.
    auto alive = m_alive;
    switch (m_mode) {
    case Mode::signIn:
        co_await performSignIn();
        break;
    case Mode::signUp:
        co_await performSignUp();
        break;
    case Mode::verify:
        co_await verifyEmailCode();
        break;
    case Mode::secondFactor:
        co_await verifySecondFactor();
        break;
    }
    // actionFinished fires after every submit, successful or not, as long as the view still
    // exists.
    if (*alive)
        Q_EMIT actionFinished();
}

QCoro::Task<> SignInView::performSignIn() {
    auto alive = m_alive;
    // Clears any earlier error and disables the primary button before the request starts.
    beginSubmitting();
    std::exception_ptr failure;
    std::optional<SignInAttempt> attempt;
    try {
        // A missing auth layer becomes an ordinary failure and is reported through describe() like
        // any other.
        if (!m_auth)
            throw AuthError(AuthError::Code::notConfigured, QStringLiteral("Sign-in is not available."));
        attempt = co_await m_auth->signIn(m_email, m_password);
    } catch (...) {
        failure = std::current_exception();
    }
    // The view may have been destroyed during the await, so no member is touched before this
    // check.
    if (!*alive)
        co_return;
    if (failure) {
        setError(describe(failure));
    } else if (attempt->status == QLatin1String("complete")) {
        // The session exists now; the root view moves on.
    } else if (attempt->status == QLatin1String("needs_second_factor")) {
        // m_isSubmitting stays true during this second wait, so the button stays busy until
        // endSubmitting() below.
        co_await prepareSecondFactor(*attempt);
        // prepareSecondFactor awaits again, so the flag has to be checked a second time.
        if (!*alive)
            co_return;
    } else {
        // Any other status is shown as it came back.
        setError(QStringLiteral("Sign-in did not complete. Status: %1.").arg(attempt->status));
    }
    // The render here is what shows a mode switched by prepareSecondFactor.
    endSubmitting();
}

QCoro::Task<> SignInView::prepareSecondFactor(SignInAttempt attempt) {
    auto alive = m_alive;
    QList<SecondFactorStrategy> offered;
    // A missing factor list counts as empty, which ends in the "no supported method" error.
    for (const SecondFactor& f : attempt.supportedSecondFactors.value_or(QList<SecondFactor>{}))
        offered << f.strategy;

    std::optional<SecondFactorKind> kind;
    std::exception_ptr failure;
    try {
        // Preference order is authenticator, then texted code, then e-mailed code, then backup
        // code. Only the texted and e-mailed codes ask the auth layer to send something first, and
        // the attempt it returns replaces the old one. Example: {emailCode, totp} picks totp with
        // no prepare call.
        if (offered.contains(SecondFactorStrategy::totp)) {
            kind = SecondFactorKind::totp;
        } else if (offered.contains(SecondFactorStrategy::phoneCode)) {
            attempt = co_await m_auth->prepareSecondFactor(attempt, SecondFactorStrategy::phoneCode);
            kind = SecondFactorKind::phoneCode;
        } else if (offered.contains(SecondFactorStrategy::emailCode)) {
            attempt = co_await m_auth->prepareSecondFactor(attempt, SecondFactorStrategy::emailCode);
            kind = SecondFactorKind::emailCode;
        } else if (offered.contains(SecondFactorStrategy::backupCode)) {
            kind = SecondFactorKind::backupCode;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        setError(describe(failure));
        co_return;
    }
    if (!kind) {
        setError(QStringLiteral("Two-step verification is required, but no supported method is available."));
        co_return;
    }
    // State changes only after a factor is chosen; on any failure the mode stays sign-in.
    m_pendingSignIn = attempt;
    m_mfaType = kind;
    // Clears the code so that no earlier input carries into the new step.
    m_verificationCode.clear();
    m_mode = Mode::secondFactor;
}

QCoro::Task<> SignInView::verifySecondFactor() {
    auto alive = m_alive;
    // Without a pending attempt and a factor kind nothing can be verified, so the user starts over
    // at sign-in.
    if (!m_pendingSignIn || !m_mfaType) {
        resetToSignIn();
        setError(QStringLiteral("Sign-in session expired. Start over."));
        // resetToSignIn() rendered before the error was set, so a second render is needed to show
        // the error.
        render();
        co_return;
    }
    beginSubmitting();
    std::exception_ptr failure;
    std::optional<SignInAttempt> result;
    try {
        // Sends the typed code with the stored attempt and the strategy mapped from the recorded
        // kind.
        result = co_await m_auth->attemptSecondFactor(*m_pendingSignIn, m_verificationCode,
                                                      strategyFor(*m_mfaType));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // Any status other than "complete" becomes an error. On completion no error is set and the
    // mode is left as it is.
    if (failure)
        setError(describe(failure));
    else if (result->status != QLatin1String("complete"))
        setError(QStringLiteral("Verification incomplete. Status: %1.").arg(result->status));
    endSubmitting();
    // Runs after endSubmitting() has re-enabled the button, and only when verification failed.
    if (m_errorMessage)
        offerCodeAgain();
}

QCoro::Task<> SignInView::performSignUp() {
    auto alive = m_alive;
    beginSubmitting();
    std::exception_ptr failure;
    try {
        const SignUpAttempt signUp = co_await m_auth->signUp(m_email, m_password);
        // Checked between the two calls because the second one goes through m_auth.
        if (!*alive)
            co_return;
        co_await m_auth->prepareEmailVerification(signUp);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        setError(describe(failure));
    } else {
        // Moves to the code step only when both calls succeeded. On failure the mode stays
        // sign-up, with the e-mail and password kept.
        m_verificationCode.clear();
        m_mode = Mode::verify;
    }
    endSubmitting();
}

QCoro::Task<> SignInView::verifyEmailCode() {
    auto alive = m_alive;
    // The sign-up in progress comes from the auth layer's current state, not from this view.
    // Without a layer, or without a current sign-up, the user goes back to sign-up mode.
    const std::optional<SignUpAttempt> signUp = m_auth ? m_auth->currentSignUp() : std::nullopt;
    if (!signUp) {
        setError(QStringLiteral("Sign-up session expired. Start over."));
        // beginSubmitting() was never called on this path, so render() alone is enough to show the
        // change.
        m_mode = Mode::signUp;
        render();
        co_return;
    }
    beginSubmitting();
    std::exception_ptr failure;
    try {
        co_await m_auth->attemptEmailVerification(*signUp, m_verificationCode);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure)
        setError(describe(failure));
    endSubmitting();
    // On success nothing here changes the mode; only a refused code hands the keys back to the
    // field.
    if (failure)
        offerCodeAgain();
}

void SignInView::offerCodeAgain() {
    // A refused code: the next keys are the right code, typed over the wrong one (which stays in
    // view, selected), and Return sends it; "Verify" clicked must not leave the focus on "Back".
    if (m_mode != Mode::verify && m_mode != Mode::secondFactor)
        return;
    // The wrong code is selected only when focusNextStep() reports that the field took the focus.
    if (DesignKit::focusNextStep(m_codeField, this))
        m_codeField->selectAll();
}

void SignInView::beginSubmitting() {
    // render() reads this flag for the caption, the accessible name, the enabled state and the
    // spinner.
    m_isSubmitting = true;
    setError(std::nullopt);
    render();
}

void SignInView::endSubmitting() {
    m_isSubmitting = false;
    render();
}

void SignInView::signInWithGoogle() {
    runGoogle();
}

QCoro::Task<> SignInView::runGoogle() {
    auto alive = m_alive;
    // The Google flow keeps its own busy flag apart from m_isSubmitting, so only the Google button
    // shows a spinner.
    m_isGoogleSigningIn = true;
    setError(std::nullopt);
    render();
    std::exception_ptr failure;
    try {
        if (!m_auth)
            throw AuthError(AuthError::Code::notConfigured, QStringLiteral("Sign-in is not available."));
        // A cancelled or abandoned browser flow answers `cancelled`: nothing to show.
        co_await m_auth->signInWithGoogle();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure)
        setError(describe(failure));
    // Cleared after both success and failure, once the view is known to still exist.
    m_isGoogleSigningIn = false;
    render();
    // Emitted once the flow ends, whether or not it succeeded.
    Q_EMIT actionFinished();
}

void SignInView::toggleMode() {
    setError(std::nullopt);
    // Switches only between sign-in and sign-up. The fields keep what was typed in them.
    m_mode = m_mode == Mode::signIn ? Mode::signUp : Mode::signIn;
    render();
}

void SignInView::resetToSignIn() {
    // The "Back" action: it drops the code, the error, the pending attempt and the factor kind,
    // but keeps the e-mail and password.
    m_mode = Mode::signIn;
    m_verificationCode.clear();
    setError(std::nullopt);
    m_pendingSignIn.reset();
    m_mfaType.reset();
    render();
}

// --- Layout ----------------------------------------------------------------------------------

void SignInView::build() {
    // The column is clamped to 300–360 pixels and centred between horizontal stretches; the
    // vertical stretches at top and bottom centre its contents.
    auto* outer = new QHBoxLayout(this);
    outer->addStretch();
    auto* column = new QWidget(this);
    column->setMaximumWidth(360);
    column->setMinimumWidth(300);
    outer->addWidget(column, 1);
    outer->addStretch();
    auto* v = new QVBoxLayout(column);
    v->setSpacing(20);
    v->addStretch();

    auto* mark = new DesignKit::BrandMark(84, column);
    v->addWidget(mark, 0, Qt::AlignHCenter);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Kestrovanthel"), column);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignHCenter);
    QFont tf = DesignKit::AppFont::largeTitle();
    tf.setWeight(QFont::Bold);
    title->setFont(tf);
    DesignKit::Accessibility::markHeading(title, title->text());
    header->addWidget(title);
    m_subtitle = new QLabel(column);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setAlignment(Qt::AlignHCenter);
    m_subtitle->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::subheadline));
    m_subtitle->setForegroundRole(QPalette::PlaceholderText); // the secondary text colour
    header->addWidget(m_subtitle);
    v->addLayout(header);

    // Forms: e-mail and password, or the code.
    m_forms = new QStackedWidget(column);
    auto* credentials = new QWidget(m_forms);
    auto* cl = new QVBoxLayout(credentials);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(12);
    m_emailField = new QLineEdit(credentials);
    m_emailField->setObjectName(QStringLiteral("emailField"));
    m_emailField->setPlaceholderText(QStringLiteral("Email"));
    m_emailField->setAccessibleName(QStringLiteral("Email address"));
    m_emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase |
                                      Qt::ImhNoPredictiveText);
    m_emailField->setStyleSheet(fieldStyle());
    cl->addWidget(m_emailField);
    m_passwordField = new QLineEdit(credentials);
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    m_passwordField->setPlaceholderText(QStringLiteral("Password"));
    m_passwordField->setAccessibleName(QStringLiteral("Password"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setStyleSheet(fieldStyle());
    cl->addWidget(m_passwordField);
    m_forms->addWidget(credentials);

    auto* code = new QWidget(m_forms);
    auto* kl = new QVBoxLayout(code);
    kl->setContentsMargins(0, 0, 0, 0);
    kl->setSpacing(8);
    // Shows the address the code went to; render() fills it in from m_email.
    m_codeEmail = new QLabel(code);
    m_codeEmail->setObjectName(QStringLiteral("codeEmail"));
    m_codeEmail->setTextFormat(Qt::PlainText);
    m_codeEmail->setAlignment(Qt::AlignHCenter);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(DesignKit::AppFont::footnote().pointSizeF());
    m_codeEmail->setFont(mono);
    m_codeEmail->setForegroundRole(QPalette::PlaceholderText); // the secondary text colour
    kl->addWidget(m_codeEmail);
    // Uses CodeField so the placeholder stays visible while the empty field has the focus.
    m_codeField = new CodeField(code);
    m_codeField->setObjectName(QStringLiteral("codeField"));
    m_codeField->setPlaceholderText(QStringLiteral("6-digit code"));
    m_codeField->setAccessibleName(QStringLiteral("Verification code"));
    m_codeField->setAlignment(Qt::AlignHCenter);
    QFont codeFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    codeFont.setPointSizeF(DesignKit::AppFont::textStyle(DesignKit::TextStyle::title2).pointSizeF());
    m_codeField->setFont(codeFont);
    m_codeField->setStyleSheet(fieldStyle());
    kl->addWidget(m_codeField);
    m_forms->addWidget(code);
    // Exactly as tall as the form shown (see render()).
    m_forms->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    v->addWidget(m_forms);

    m_error = new QLabel(column);
    m_error->setObjectName(QStringLiteral("errorText"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignHCenter);
    m_error->setFont(DesignKit::AppFont::footnote());

    v->addWidget(m_error);

    m_primary = new QPushButton(column);
    m_primary->setObjectName(QStringLiteral("primaryButton"));
    m_primary->setCursor(Qt::PointingHandCursor);
    m_primary->setMinimumHeight(48);
    m_primary->setFont(DesignKit::AppFont::headline());
    v->addWidget(m_primary);

    m_divider = new QWidget(column);
    auto* dl = new QHBoxLayout(m_divider);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(8);
    // Builds one 1-pixel rule; it is called twice, once for each side of "or".
    const auto rule = [this] {
        auto* line = new QFrame(m_divider);
        line->setFixedHeight(1);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        line->setStyleSheet(QStringLiteral("background: rgba(128,128,128,0.3);"));
        return line;
    };
    dl->addWidget(rule());
    m_or = new QLabel(QStringLiteral("or"), m_divider);
    m_or->setObjectName(QStringLiteral("orLabel"));
    m_or->setFont(DesignKit::AppFont::footnote());
    m_or->setForegroundRole(QPalette::PlaceholderText);
    dl->addWidget(m_or);
    dl->addWidget(rule());
    v->addWidget(m_divider);

    m_google = new QPushButton(column);
    m_google->setObjectName(QStringLiteral("googleButton"));
    m_google->setCursor(Qt::PointingHandCursor);
    m_google->setMinimumHeight(48);
    m_google->setFont(DesignKit::AppFont::headline());
    m_google->setIconSize(QSize(20, 20));
    m_google->setStyleSheet(QStringLiteral(
        "QPushButton { background: palette(alternate-base); color: palette(text); border-radius: 12px;"
        " border: 1px solid rgba(128,128,128,0.3); padding: 14px; }"
        "QPushButton:disabled { color: rgba(128,128,128,0.8); }"));
    v->addWidget(m_google);

    // Starts blank; render() supplies the text for the current mode.
    m_modeLink = linkButton(QString(), column);
    m_modeLink->setObjectName(QStringLiteral("modeLink"));
    v->addWidget(m_modeLink, 0, Qt::AlignHCenter);
    m_back = linkButton(QStringLiteral("Back"), column);
    m_back->setObjectName(QStringLiteral("backButton"));
    v->addWidget(m_back, 0, Qt::AlignHCenter);

    m_support = linkButton(QStringLiteral("Need help? Contact support"), column);
    m_support->setObjectName(QStringLiteral("supportLink"));
    m_support->setAccessibleDescription(QStringLiteral("Opens our support page in your browser."));
    v->addWidget(m_support, 0, Qt::AlignHCenter);
    v->addStretch();

    // textEdited fires only for user edits, so the setText calls in render() do not loop back into
    // these setters.
    connect(m_emailField, &QLineEdit::textEdited, this, &SignInView::setEmail);
    connect(m_passwordField, &QLineEdit::textEdited, this, &SignInView::setPassword);
    connect(m_codeField, &QLineEdit::textEdited, this, &SignInView::setVerificationCode);
    connect(m_primary, &QPushButton::clicked, this, &SignInView::submit);
    connect(m_google, &QPushButton::clicked, this, &SignInView::signInWithGoogle);
    connect(m_modeLink, &QPushButton::clicked, this, &SignInView::toggleMode);
    connect(m_back, &QPushButton::clicked, this, &SignInView::resetToSignIn);
    connect(m_support, &QPushButton::clicked, this, [this] { QDesktopServices::openUrl(m_supportURL); });
    // Return in any of the three fields goes through the same gate as the button.
    for (QLineEdit* field : {m_emailField, m_passwordField, m_codeField})
        connect(field, &QLineEdit::returnPressed, this, &SignInView::submitFromKeyboard);
}

void SignInView::render() {
    const bool credentials = m_mode == Mode::signIn || m_mode == Mode::signUp;
    // Worked out before the index changes, so the focus moves at the end only when the page really
    // switched.
    const bool formChanged = m_forms->currentIndex() != (credentials ? 0 : 1);
    m_subtitle->setText(subtitle());
    m_forms->setCurrentIndex(credentials ? 0 : 1);
    // The stack takes the height of the form shown, not of its tallest page.
    for (int i = 0; i < m_forms->count(); ++i)
        m_forms->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == m_forms->currentIndex()
                                                                      ? QSizePolicy::Preferred
                                                                      : QSizePolicy::Ignored);
    m_forms->updateGeometry();
    // setText would move the caret to the end, so each field is touched only when its text differs
    // from the state.
    if (m_emailField->text() != m_email)
        m_emailField->setText(m_email);
    if (m_passwordField->text() != m_password)
        m_passwordField->setText(m_password);
    if (m_codeField->text() != m_verificationCode)
        m_codeField->setText(m_verificationCode);
    m_codeEmail->setText(m_email);
    // Backup codes need a general keyboard; every other code gets the digits-only hint. An unset
    // kind compares unequal.
    const bool backupKeyboard = m_mfaType == SecondFactorKind::backupCode && m_mode == Mode::secondFactor;
    m_codeField->setInputMethodHints(backupKeyboard ? Qt::ImhNone : Qt::ImhDigitsOnly);

    m_error->setVisible(m_errorMessage.has_value());
    // The system red of the appearance.
    m_error->setStyleSheet(DesignKit::isDark(this) ? QStringLiteral("color: #ff453a;")
                                                   : QStringLiteral("color: #ff3b30;"));
    m_error->setText(m_errorMessage.value_or(QString()));

    const QString caption = m_mode == Mode::signIn   ? QStringLiteral("Sign in")
                            : m_mode == Mode::signUp ? QStringLiteral("Create account")
                                                     : QStringLiteral("Verify");
    // A busy button shows no caption so the spinner stands alone, while screen readers still hear
    // "Submitting".
    m_primary->setText(m_isSubmitting ? QString() : caption);
    m_primary->setAccessibleName(m_isSubmitting ? QStringLiteral("Submitting") : caption);
    // The busy button keeps the focus (parked on the column, which acts on no key): Qt would pass
    // it on to the links below, and Return would open the support page or go back.
    DesignKit::setEnabledKeepingFocus(m_primary, !m_isSubmitting && canSubmit());
    const QColor brand = DesignKit::Color::brandPrimary(this);
    m_primary->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 12px; padding: 14px; }"
                       "QPushButton:disabled { background: %2; }")
            .arg(brand.name(), QColor(brand.red(), brand.green(), brand.blue(), 110).name(QColor::HexArgb)));
    DesignKit::useKitFocusRing(m_primary, brand, 12);
    DesignKit::useKitFocusRing(m_google, palette().color(QPalette::AlternateBase), 12);
    setButtonBusy(m_primary, m_isSubmitting, Qt::white);

    // The field of the form shown takes the focus of a control that the form change hides.
    QWidget* field = credentials ? m_emailField : m_codeField;
    m_divider->setVisible(credentials);
    DesignKit::setVisibleKeepingFocus(m_google, credentials, field);
    // The Google button is disabled while any action is running, not only the Google one.
    DesignKit::setEnabledKeepingFocus(m_google, !isBusy());
    m_google->setText(m_isGoogleSigningIn ? QString() : QStringLiteral("Continue with Google"));
    m_google->setIcon(m_isGoogleSigningIn ? QIcon()
                                          : DesignKit::Symbols::icon(QStringLiteral("globe"),
                                                                     palette().color(QPalette::Text)));
    m_google->setAccessibleName(m_isGoogleSigningIn ? QStringLiteral("Signing in with Google")
                                                    : QStringLiteral("Continue with Google"));
    setButtonBusy(m_google, m_isGoogleSigningIn, DesignKit::Color::brandPrimary(this));

    // The mode link shows only on the credential page; "Back" shows only on the code page.
    DesignKit::setVisibleKeepingFocus(m_modeLink, credentials, field);
    m_modeLink->setText(m_mode == Mode::signUp ? QStringLiteral("Already have an account? Sign in")
                                               : QStringLiteral("New here? Create an account"));
    DesignKit::setVisibleKeepingFocus(m_back, !credentials, field);
    // The mode link and "Back" are plain buttons in the text colour; the support link is secondary.
    const QColor text = palette().color(QPalette::WindowText);
    setLinkColour(m_modeLink, text);
    setLinkColour(m_back, text);
    setLinkColour(m_support, DesignKit::Color::secondaryForeground(palette()));
    // A code step that appears after "Sign in" or "Create account" takes the keys in its field (the
    // texted or e-mailed code comes next); "Back" or a step that expired, in the e-mail field.
    if (formChanged)
        DesignKit::focusNextStep(field, this);
    // Emitted after every render, whatever changed.
    Q_EMIT stateChanged();
}

void SignInView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Fills the window colour, then lays a vertical gradient from the brand colour at 22% opacity
    // down to transparent at half the height.
    p.fillRect(rect(), palette().color(QPalette::Window));
    QLinearGradient g(QPointF(width() / 2.0, 0), QPointF(width() / 2.0, height() / 2.0));
    QColor top = DesignKit::Color::brandPrimary(this);
    top.setAlphaF(0.22);
    g.setColorAt(0, top);
    g.setColorAt(1, Qt::transparent);
    p.fillRect(rect(), g);
}
