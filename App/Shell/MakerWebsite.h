#pragma once
// The maker's web site: the contact page, the update manifest. One setting for the whole app.
#include <QString>
#include <QUrl>

inline QString makerWebsite() { return QStringLiteral("https://kestrovanthel.app"); }

// A page of the site, e.g. makerPage("/contact").
inline QUrl makerPage(const QString& path) { return QUrl(makerWebsite() + path); }
