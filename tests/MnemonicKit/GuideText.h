/*
 * Turns parsed guide values into JSON and text so that test failures and golden files can show
 * them. toJson nests a guide into cards and each card into blocks, and describe prints an object
 * indented. The toString overloads give QTest the text it prints when a comparison fails. Optional
 * values become JSON null inside objects and the word nothing in QTest messages.
 */
#pragma once
// Readable forms of guide values for test failures and golden files.
#include "MnemonicKit/MnemonicKit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace MnemonicKit {

// An absent text becomes null, so it reads differently from an empty string.
inline QJsonValue toJson(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// A block is written either as markdown text or as a grid holding its column count and its cells
// in order.
inline QJsonObject toJson(const CardBlock& block) {
    if (block.isMarkdown())
        return {{"markdown", block.text()}};
    return {{"grid", QJsonObject{{"columns", block.columns()},
                                 {"cells", QJsonArray::fromStringList(block.cells())}}}};
}

inline QJsonObject toJson(const Card& card) {
    QJsonArray blocks;
    for (const CardBlock& block : card.blocks)
        blocks.append(toJson(block));
    return {{"title", toJson(card.title)},
            {"accent", card.accent.rawValue()},
            {"tip", toJson(card.tip)},
            {"blocks", blocks}};
}

inline QJsonObject toJson(const ParsedMnemonicGuide& guide) {
    QJsonArray cards;
    for (const Card& card : guide.cards)
        cards.append(toJson(card));
    return {{"cards", cards}, {"summary", toJson(guide.summary)}};
}

inline QByteArray describe(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// QTest prints these when a comparison fails.
inline char* toString(const MnemonicAccent& accent) {
    return qstrdup(accent.rawValue().toUtf8().constData());
}
inline char* toString(const CardBlock& block) {
    return qstrdup(QJsonDocument(toJson(block)).toJson(QJsonDocument::Compact).constData());
}
inline char* toString(const Card& card) {
    return qstrdup(QJsonDocument(toJson(card)).toJson(QJsonDocument::Compact).constData());
}
// A whole guide is printed indented, unlike a single card or block, which stay on one line.
inline char* toString(const ParsedMnemonicGuide& guide) {
    return qstrdup(describe(toJson(guide)).constData());
}

} // namespace MnemonicKit

namespace QTest {
// These specialisations inside QTest are what QCOMPARE picks for these optional types; an empty
// optional prints as nothing.
template <> inline char* toString(const std::optional<MnemonicKit::CardBlock>& block) {
    return block ? MnemonicKit::toString(*block) : qstrdup("nothing");
}
template <> inline char* toString(const std::optional<QString>& text) {
    return text ? QTest::toString(*text) : qstrdup("nothing");
}
template <> inline char* toString(const std::optional<qint64>& value) {
    return value ? QTest::toString(*value) : qstrdup("nothing");
}
template <> inline char* toString(const std::optional<MnemonicKit::MnemonicAccent>& accent) {
    return accent ? MnemonicKit::toString(*accent) : qstrdup("nothing");
}
} // namespace QTest
