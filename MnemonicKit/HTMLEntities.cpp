#include "MnemonicKit/HTMLEntities.h"

namespace MnemonicKit::HTMLEntities {

const QList<std::pair<QString, QString>>& table() {
    // A function-local static is built once even when several threads ask for it first.
    static const QList<std::pair<QString, QString>> entities = {
        {QStringLiteral("&nbsp;"), QStringLiteral(" ")},
        {QStringLiteral("&amp;"), QStringLiteral("&")},
        {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("&gt;"), QStringLiteral(">")},
        {QStringLiteral("&quot;"), QStringLiteral("\"")},
        {QStringLiteral("&#39;"), QStringLiteral("'")},
        {QStringLiteral("&apos;"), QStringLiteral("'")},
        {QStringLiteral("&rsquo;"), QStringLiteral("\u2019")},
        {QStringLiteral("&lsquo;"), QStringLiteral("\u2018")},
        {QStringLiteral("&ldquo;"), QStringLiteral("\u201C")},
        {QStringLiteral("&rdquo;"), QStringLiteral("\u201D")},
        {QStringLiteral("&mdash;"), QStringLiteral("\u2014")},
        {QStringLiteral("&ndash;"), QStringLiteral("\u2013")},
        {QStringLiteral("&hellip;"), QStringLiteral("\u2026")},
        {QStringLiteral("&bull;"), QStringLiteral("\u2022")},
        {QStringLiteral("&deg;"), QStringLiteral("\u00B0")},
    };
    return entities;
}

QString decode(QStringView text) {
    QString out = text.toString();
    if (!out.contains(u'&'))
        return out;
    static const QString amp = QStringLiteral("&amp;");
    // No replacement holds "&", so the order of these does not matter; "&amp;" must come last.
    for (const auto& [entity, replacement] : table()) {
        if (entity != amp)
            out.replace(entity, replacement, Qt::CaseSensitive);
    }
    out.replace(amp, QStringLiteral("&"), Qt::CaseSensitive);
    return out;
}

} // namespace MnemonicKit::HTMLEntities
