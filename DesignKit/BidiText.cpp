#include "DesignKit/BidiText.h"

namespace DesignKit {

QString isolated(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out.append(QChar(0x2068));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        out.append(c);
    }
    out.append(QChar(0x2069));
    return out;
}

} // namespace DesignKit
