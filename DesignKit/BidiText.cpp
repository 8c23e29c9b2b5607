#include "DesignKit/BidiText.h"

#include <algorithm>

namespace DesignKit {

namespace {

bool isDirectionControl(char16_t u) {
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

} // namespace

QString isolated(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out.append(QChar(0x2068));
    for (const QChar c : text) {
        if (isDirectionControl(c.unicode()))
            continue;
        out.append(c);
    }
    out.append(QChar(0x2069));
    return out;
}

bool hasDirectionControls(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return isDirectionControl(c.unicode()); });
}

QString shownText(const QString& text) {
    return hasDirectionControls(text) ? isolated(text) : text;
}

} // namespace DesignKit
