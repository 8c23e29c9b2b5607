#include "NetworkKit/KeyCase.h"

#include <QStringList>

namespace NetworkKit {

QString snakeToCamel(QStringView key) {
    qsizetype first = 0;
    while (first < key.size() && key[first] == u'_') ++first;
    if (first == key.size()) return key.toString();
    qsizetype last = key.size() - 1;
    while (last > first && key[last] == u'_') --last;
    const QStringView inner = key.mid(first, last - first + 1);
    if (!inner.contains(u'_')) return key.toString();

    QString out = key.left(first).toString();
    bool firstPiece = true;
    for (const QStringView piece : inner.split(u'_', Qt::SkipEmptyParts)) {
        if (firstPiece) {
            out += piece.toString().toLower();
            firstPiece = false;
        } else {
            out += piece.left(1).toString().toUpper() + piece.mid(1).toString().toLower();
        }
    }
    out += key.mid(last + 1);
    return out;
}

QString camelToSnake(QStringView name) {
    // Split into words: a word starts at an upper-case letter (not the first character); a run of
    // capitals is one word, except that its last capital starts the next word when a lower-case
    // letter follows. Digits and underscores never start a word.
    QStringList words;
    QString current;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = name[i];
        if (c.isUpper() && i > 0) {
            const bool prevUpper = name[i - 1].isUpper();
            const bool nextLower = i + 1 < n && name[i + 1].isLower();
            if (!prevUpper || nextLower) {
                if (!current.isEmpty()) words << current;
                current.clear();
            }
        }
        current += c;
    }
    if (!current.isEmpty()) words << current;
    return words.join(u'_').toLower();
}

} // namespace NetworkKit
