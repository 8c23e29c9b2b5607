#pragma once
// The colour family of a guide card, read from its section's background colour.
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace MnemonicKit {

class MnemonicAccent {
public:
    enum Value { orange, green, blue, purple, yellow, neutral };

    constexpr MnemonicAccent(Value value = neutral) : m_value(value) {}
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // Every accent in its fixed order: orange, green, blue, purple, yellow, neutral.
    static QList<MnemonicAccent> allCases();
    // The accent whose raw value is exactly `raw` ("orange" … "neutral"); nothing otherwise.
    static std::optional<MnemonicAccent> fromRaw(QStringView raw);
    // The accent of a six-digit hexadecimal colour, with or without "#", in any letter case;
    // spaces and tabs around it are ignored. Any other colour is neutral.
    static MnemonicAccent fromHex(QStringView hex);

    QString rawValue() const;

    friend constexpr bool operator==(MnemonicAccent a, MnemonicAccent b) { return a.m_value == b.m_value; }
    friend constexpr bool operator!=(MnemonicAccent a, MnemonicAccent b) { return a.m_value != b.m_value; }

private:
    Value m_value;
};

size_t qHash(MnemonicAccent accent, size_t seed = 0) noexcept;

} // namespace MnemonicKit
