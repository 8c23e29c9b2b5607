/*
 * Reads the service's snake_case JSON records into the client's structs and writes User back out.
 * It also maps second-factor strategies to and from their wire names and words AuthError for logs.
 * Reading is lenient: missing or mistyped fields become empty strings, unset optionals or empty
 * lists, never failures.
 */
#include "Platform/Auth/AuthTypes.h"

#include <QJsonArray>

namespace kv::auth {

namespace {
// Only a JSON string counts: a null, a number or a missing key all give nullopt, so a field the
// service sends as null reads as absent.
std::optional<QString> optionalText(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}
// Unset fields are left out rather than written as null, which optionalText reads back as unset.
void putOptional(QJsonObject& o, const char* key, const std::optional<QString>& v) {
    if (v)
        o.insert(QLatin1String(key), *v);
}
} // namespace

// A missing or non-string id gives an empty id; no error is raised.
User User::fromJson(const QJsonObject& o) {
    User u;
    u.id = o.value(QLatin1String("id")).toString();
    u.firstName = optionalText(o, "first_name");
    u.lastName = optionalText(o, "last_name");
    u.imageUrl = optionalText(o, "image_url");
    u.primaryEmailAddress = optionalText(o, "primary_email_address");
    return u;
}

// Writes the same keys fromJson reads, so fromJson(u.toJson()) returns a User equal to u.
QJsonObject User::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id}};
    putOptional(o, "first_name", firstName);
    putOptional(o, "last_name", lastName);
    putOptional(o, "image_url", imageUrl);
    putOptional(o, "primary_email_address", primaryEmailAddress);
    return o;
}

// `other` and any value outside the enum both give "other".
QString strategyWireName(SecondFactorStrategy s) {
    switch (s) {
    case SecondFactorStrategy::totp:
        return QStringLiteral("totp");
    case SecondFactorStrategy::phoneCode:
        return QStringLiteral("phone_code");
    case SecondFactorStrategy::emailCode:
        return QStringLiteral("email_code");
    case SecondFactorStrategy::backupCode:
        return QStringLiteral("backup_code");
    case SecondFactorStrategy::other:
        break;
    }
    return QStringLiteral("other");
}

// Matching is exact and case-sensitive, so "TOTP" or "sms" map to `other`; the raw name is kept
// separately in SecondFactor::rawStrategy.
SecondFactorStrategy strategyFromWire(const QString& name) {
    for (auto s : {SecondFactorStrategy::totp, SecondFactorStrategy::phoneCode,
                   SecondFactorStrategy::emailCode, SecondFactorStrategy::backupCode})
        if (strategyWireName(s) == name)
            return s;
    return SecondFactorStrategy::other;
}

SignInAttempt SignInAttempt::fromJson(const QJsonObject& o) {
    SignInAttempt a;
    a.id = o.value(QLatin1String("id")).toString();
    a.status = o.value(QLatin1String("status")).toString();
    a.identifier = o.value(QLatin1String("identifier")).toString();
    const QJsonValue factors = o.value(QLatin1String("supported_second_factors"));
    // An absent or non-array field leaves supportedSecondFactors unset, while an empty array gives
    // an empty list, so "not sent" and "none" stay distinguishable. A non-object element becomes a
    // factor with an empty raw strategy and `other`.
    if (factors.isArray()) {
        QList<SecondFactor> list;
        for (const QJsonValue& f : factors.toArray()) {
            const QJsonObject fo = f.toObject();
            SecondFactor sf;
            sf.rawStrategy = fo.value(QLatin1String("strategy")).toString();
            sf.strategy = strategyFromWire(sf.rawStrategy);
            sf.safeIdentifier = optionalText(fo, "safe_identifier");
            list.append(sf);
        }
        a.supportedSecondFactors = list;
    }
    return a;
}

SignUpAttempt SignUpAttempt::fromJson(const QJsonObject& o) {
    SignUpAttempt a;
    a.id = o.value(QLatin1String("id")).toString();
    a.status = o.value(QLatin1String("status")).toString();
    a.emailAddress = o.value(QLatin1String("email_address")).toString();
    // Unlike the sign-in factors, a missing field just leaves the list empty; non-string entries
    // become empty strings.
    for (const QJsonValue& f : o.value(QLatin1String("unverified_fields")).toArray())
        a.unverifiedFields.append(f.toString());
    return a;
}

// Names follow the enumerator spelling; the trailing return covers a value outside the enum.
QString codeName(AuthError::Code code) {
    switch (code) {
    case AuthError::Code::notConfigured:
        return QStringLiteral("notConfigured");
    case AuthError::Code::network:
        return QStringLiteral("network");
    case AuthError::Code::service:
        return QStringLiteral("service");
    case AuthError::Code::sessionEnded:
        return QStringLiteral("sessionEnded");
    case AuthError::Code::invalidResponse:
        return QStringLiteral("invalidResponse");
    case AuthError::Code::noSession:
        return QStringLiteral("noSession");
    case AuthError::Code::browser:
        return QStringLiteral("browser");
    case AuthError::Code::google:
        return QStringLiteral("google");
    }
    return QStringLiteral("unknown");
}

// The UTF-8 copy is held in a member so the pointer what() returns stays valid for the error's
// lifetime.
AuthError::AuthError(Code code, QString message, QString detail, int httpStatus, QString serviceCode)
    : m_code(code), m_message(std::move(message)), m_detail(std::move(detail)), m_status(httpStatus),
      m_serviceCode(std::move(serviceCode)) {
    // what() is the text screens show when they word a failure by its own description; logs ask
    // for debugDescription().
    m_what = m_message.toUtf8();
}

// For example, network with "No connection", status 503, service code "x" and detail "d" gives
// "AuthError.network: No connection (HTTP 503) [x] — d". A zero status or empty text drops its
// part.
QString AuthError::debugDescription() const {
    QString out = QStringLiteral("AuthError.%1: %2").arg(codeName(m_code), m_message);
    if (m_status != 0)
        out += QStringLiteral(" (HTTP %1)").arg(m_status);
    if (!m_serviceCode.isEmpty())
        out += QStringLiteral(" [%1]").arg(m_serviceCode);
    if (!m_detail.isEmpty())
        out += QStringLiteral(" — ") + m_detail;
    return out;
}

} // namespace kv::auth
