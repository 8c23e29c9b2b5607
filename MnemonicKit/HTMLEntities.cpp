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
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0)
        return text.toString();
    // One pass does what replacing each entity in turn would: entities cannot overlap (each
    // holds its only "&" first), no replacement but "&amp;"'s holds a character an entity is
    // made of, and an "&" that "&amp;" leaves behind is never read again.
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    while (amp >= 0) {
        out += text.mid(copied, amp - copied);
        const QStringView rest = text.mid(amp);
        qsizetype consumed = 1;
        QStringView replacement = u"&";
        for (const auto& [entity, character] : table()) {
            if (rest.startsWith(entity)) {
                consumed = entity.size();
                replacement = character;
                break;
            }
        }
        out += replacement;
        copied = amp + consumed;
        amp = text.indexOf(u'&', copied);
    }
    out += text.mid(copied);
    return out;
}

} // namespace MnemonicKit::HTMLEntities
