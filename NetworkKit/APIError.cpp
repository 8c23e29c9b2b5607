/*
 * Builds APIError values through one factory per kind: each sets only its kind's fields and then
 * calls finish, which stores the UTF-8 bytes of errorDescription in m_what, so the message is
 * fixed once the value is built.
 */
#include "NetworkKit/APIError.h"

namespace NetworkKit {

APIError APIError::server(int status, std::optional<QString> body) {
    APIError e(Kind::server);
    e.m_status = status;
    e.m_body = std::move(body);
    // finish must run after the fields are set, because the description reads them; called
    // earlier, m_what would miss the status and body.
    e.finish();
    return e;
}

APIError APIError::decoding(const QString& underlyingDescription) {
    APIError e(Kind::decoding);
    e.m_underlying = underlyingDescription;
    e.finish();
    return e;
}

APIError APIError::transport(const QString& underlyingDescription, QNetworkReply::NetworkError code) {
    APIError e(Kind::transport);
    e.m_underlying = underlyingDescription;
    e.m_networkError = code;
    e.finish();
    return e;
}

APIError APIError::unauthorized(bool tokenRefused) {
    APIError e(Kind::unauthorized);
    e.m_tokenRefused = tokenRefused;
    e.finish();
    return e;
}

QString APIError::errorDescription() const {
    switch (m_kind) {
    case Kind::server: {
        QString text = QStringLiteral("Request failed (%1).").arg(m_status);
        // For example, server(503, "busy") reads "Request failed (503). busy", and with no body
        // just "Request failed (503)."
        if (m_body) text += QLatin1Char(' ') + *m_body;
        return text;
    }
    case Kind::decoding: return QStringLiteral("Couldn't read the server response: ") + m_underlying;
    case Kind::transport: return QStringLiteral("Network error: ") + m_underlying;
    case Kind::unauthorized:
        return m_tokenRefused ? QStringLiteral("Your sign-in had to be renewed. Try again.")
                              : QStringLiteral("You are not signed in.");
    }
    return {};
}

void APIError::finish() { m_what = errorDescription().toUtf8(); }

} // namespace NetworkKit
