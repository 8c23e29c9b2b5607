#include "DesignKit/BidiText.h"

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

QString shownText(const QString& text) {
    // Isolates that close in order, as isolated() writes them into the app's sentences, stay; an
    // embedding, an override or an isolate left open is what disguises text.
    int open = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x202A && u <= 0x202E)
            return isolated(text);
        if (u >= 0x2066 && u <= 0x2068)
            ++open;
        else if (u == 0x2069 && --open < 0)
            return isolated(text);
    }
    return open == 0 ? text : isolated(text);
}

} // namespace DesignKit
