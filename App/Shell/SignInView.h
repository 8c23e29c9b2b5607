#pragma once
// The sign-in screen: e-mail and password sign-in and sign-up, the e-mailed verification code,
// the second sign-in step, and Google. It never navigates: a flow that creates a session changes
// the sign-in state, and the root view moves on.
//
// Desktop habits: Return in a field presses the primary button when it is enabled; no field takes
// the focus by itself when the screen appears (the screen holds it until the user moves it). The
// focus stays on the screen while a request runs; a code step that appears puts it in the code
// field, and a refused code selects the code there to be typed over.
#include "App/Shell/AuthLayer.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class SignInView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { signIn, signUp, verify, secondFactor };
    Q_ENUM(Mode)
    enum class SecondFactorKind { phoneCode, emailCode, totp, backupCode };

    explicit SignInView(AuthLayer* auth, QWidget* parent = nullptr);
    ~SignInView() override;

    // --- State ---
    Mode mode() const { return m_mode; }
    QString email() const { return m_email; }
    QString password() const { return m_password; }
    QString verificationCode() const { return m_verificationCode; }
    bool isSubmitting() const { return m_isSubmitting; }
    bool isGoogleSigningIn() const { return m_isGoogleSigningIn; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    std::optional<SecondFactorKind> mfaType() const { return m_mfaType; }
    QUrl supportURL() const { return m_supportURL; }
    bool canSubmit() const;
    bool isBusy() const { return m_isSubmitting || m_isGoogleSigningIn; }
    QString subtitle() const;

    // The typed fields (the screen's text fields are bound to these).
    void setEmail(const QString& v);
    void setPassword(const QString& v);
    void setVerificationCode(const QString& v);

    // --- Actions ---
    void submit();
    void signInWithGoogle();
    void toggleMode();
    void resetToSignIn();

    // The contact page of the maker's web site.
    static QUrl defaultSupportURL();

    // The controls, for tests and accessibility checks.
    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* googleButton() const { return m_google; }
    QPushButton* modeLink() const { return m_modeLink; }
    QPushButton* backButton() const { return m_back; }
    QLabel* errorLabel() const { return m_error; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QLineEdit* emailField() const { return m_emailField; }
    QLineEdit* passwordField() const { return m_passwordField; }
    QLineEdit* codeField() const { return m_codeField; }
    QLabel* codeEmailLabel() const { return m_codeEmail; }
    QLabel* orLabel() const { return m_or; }
    QPushButton* supportLink() const { return m_support; }

Q_SIGNALS:
    void stateChanged();
    // An action task finished (for tests).
    void actionFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> runSubmit();
    QCoro::Task<> performSignIn();
    QCoro::Task<> prepareSecondFactor(kv::auth::SignInAttempt attempt);
    QCoro::Task<> verifySecondFactor();
    QCoro::Task<> performSignUp();
    QCoro::Task<> verifyEmailCode();
    QCoro::Task<> runGoogle();
    // The frame of every e-mail/password, code and second-factor action.
    void beginSubmitting();
    void endSubmitting();
    void setError(std::optional<QString> message);
    // After a refused code: the focus in the code field, the wrong code selected.
    void offerCodeAgain();
    void render();
    void build();
    void submitFromKeyboard();

    QPointer<AuthLayer> m_auth;
    Mode m_mode = Mode::signIn;
    QString m_email;
    QString m_password;
    QString m_verificationCode;
    bool m_isSubmitting = false;
    bool m_isGoogleSigningIn = false;
    std::optional<QString> m_errorMessage;
    std::optional<kv::auth::SignInAttempt> m_pendingSignIn;
    std::optional<SecondFactorKind> m_mfaType;
    QUrl m_supportURL;
    // Tasks run to their end even after the screen is gone; they check this before touching it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    QLabel* m_subtitle = nullptr;
    QStackedWidget* m_forms = nullptr;
    QLineEdit* m_emailField = nullptr;
    QLineEdit* m_passwordField = nullptr;
    QLabel* m_codeEmail = nullptr;
    QLineEdit* m_codeField = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_primary = nullptr;
    QWidget* m_divider = nullptr;
    QPushButton* m_google = nullptr;
    QPushButton* m_modeLink = nullptr;
    QPushButton* m_back = nullptr;
    QLabel* m_or = nullptr;
    QPushButton* m_support = nullptr;
};
