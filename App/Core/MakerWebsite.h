#pragma once
// The maker's web site and support address: the contact page, the legal pages, the update
// manifest and the support mail link. One setting each for the whole app.
#include <QString>
#include <QUrl>

inline QString makerWebsite() {
    return QStringLiteral("https://kestrovanthel.app");
}

// A page of the site, e.g. makerPage("/contact").
inline QUrl makerPage(const QString& path) {
    return QUrl(makerWebsite() + path);
}

// Where students write to for help (the "Email Us" link and the FAQ's fallback texts).
inline QString supportEmailAddress() {
    return QStringLiteral("support@kestrovanthel.app");
}

// The support page, the legal pages and the support mail link, each made once and kept.
inline const QUrl& supportPageURL() {
    static const QUrl url = makerPage(QStringLiteral("/contact"));
    return url;
}
inline const QUrl& termsOfUseURL() {
    static const QUrl url = makerPage(QStringLiteral("/terms"));
    return url;
}
inline const QUrl& privacyPolicyURL() {
    static const QUrl url = makerPage(QStringLiteral("/privacy"));
    return url;
}
inline const QUrl& supportMailURL() {
    static const QUrl url(QStringLiteral("mailto:") + supportEmailAddress());
    return url;
}
