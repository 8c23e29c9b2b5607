/*
 * Maps each accent value to its raw name and section background colour through one table, entries,
 * that every lookup walks in order. fromRaw matches names exactly, fromHex matches background
 * colours and falls back to neutral, rawValue gives the name back, and qHash hashes that name.
 */
#include "MnemonicKit/MnemonicAccent.h"

#include "MnemonicKit/TextSets.h"

namespace MnemonicKit {

namespace {
struct Entry {
    MnemonicAccent::Value value;
    const char16_t* raw;
    const char16_t* background; // the section background that selects the accent, or null
};
constexpr Entry entries[] = {
    {MnemonicAccent::orange, u"orange", u"FFF3E0"}, {MnemonicAccent::green, u"green", u"E8F5E9"},
    {MnemonicAccent::blue, u"blue", u"E3F2FD"},     {MnemonicAccent::purple, u"purple", u"F3E5F5"},
    {MnemonicAccent::yellow, u"yellow", u"FFF9C4"}, {MnemonicAccent::neutral, u"neutral", nullptr},
};
} // namespace

QList<MnemonicAccent> MnemonicAccent::allCases() {
    QList<MnemonicAccent> all;
    for (const Entry& e : entries)
        all.append(e.value);
    return all;
}

std::optional<MnemonicAccent> MnemonicAccent::fromRaw(QStringView raw) {
    for (const Entry& e : entries) {
        // Case-sensitive, so "Orange" gives nullopt.
        if (raw == QStringView(e.raw))
            return MnemonicAccent(e.value);
    }
    return std::nullopt;
}

MnemonicAccent MnemonicAccent::fromHex(QStringView hex) {
    // Every "#" goes, not only a leading one, and letters are uppercased: " #fff3e0" becomes
    // "FFF3E0", which selects orange.
    QString digits = detail::trimmedSpacesAndTabs(hex);
    digits.remove(u'#');
    digits = digits.toUpper();
    for (const Entry& e : entries) {
        if (e.background && digits == QStringView(e.background))
            return MnemonicAccent(e.value);
    }
    return neutral;
}

QString MnemonicAccent::rawValue() const {
    for (const Entry& e : entries) {
        if (e.value == m_value)
            return QString::fromUtf16(e.raw);
    }
    // Reached only for a value missing from entries.
    return QStringLiteral("neutral");
}

size_t qHash(MnemonicAccent accent, size_t seed) noexcept {
    return qHash(accent.rawValue(), seed);
}

} // namespace MnemonicKit
