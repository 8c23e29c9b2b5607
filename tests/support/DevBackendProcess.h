#pragma once
// Runs the built dev-backend program on a free loopback port for end-to-end tests and signs a
// demo user in through its sign-in service.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

namespace kvtest {

class DevBackendProcess {
public:
    ~DevBackendProcess() { stop(); }

    // The program next to the test tree (<build>/tools/dev-backend/dev-backend); empty when absent.
    static QString programPath();

    // Starts the server with `env` added to the environment; false (with `error`) when it did not
    // come up within 15 s.
    bool start(const QProcessEnvironment& env, QString* error = nullptr);
    void stop();
    QUrl baseUrl() const { return m_base; }

    struct SignedIn {
        QString token;
        QString userId;
    };
    // Signs in through /auth/v1/sign_ins; an empty token when that failed.
    SignedIn signIn(const QString& identifier, const QString& password) const;

private:
    QProcess m_process;
    QUrl m_base;
};

} // namespace kvtest
