#pragma once
#include <QNetworkReply>
#include <QString>

#include <optional>
#include <stdexcept>

namespace NetworkKit {

// The backend client's error. errorDescription() is the text users see.
class APIError : public std::exception {
public:
    enum class Kind { server, decoding, transport, unauthorized };

    static APIError server(int status, std::optional<QString> body = std::nullopt);
    static APIError decoding(const QString& underlyingDescription);
    static APIError transport(const QString& underlyingDescription,
                              QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError);
    // A 401. `tokenRefused`: the request carried a token, so a student was signed in and the
    // backend refused that token; the app then renews the session (or ends it when the sign-in
    // service says it is over), and the student is told so, not that nobody is signed in.
    static APIError unauthorized(bool tokenRefused = false);

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    const std::optional<QString>& body() const { return m_body; }
    // The decoder's or transfer's own description (decoding and transport only).
    QString underlyingDescription() const { return m_underlying; }
    QNetworkReply::NetworkError networkError() const { return m_networkError; }
    bool tokenRefused() const { return m_tokenRefused; }

    QString errorDescription() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    APIError(Kind kind) : m_kind(kind) {}
    void finish();

    Kind m_kind;
    int m_status = 0;
    std::optional<QString> m_body;
    QString m_underlying;
    QNetworkReply::NetworkError m_networkError = QNetworkReply::NoError;
    bool m_tokenRefused = false;
    QByteArray m_what;
};

} // namespace NetworkKit
