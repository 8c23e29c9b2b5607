/*
 * Backs PlaybackSpeed with one table row per Case, indexed by the enum value, so the order of the
 * enum and of kRows must match. Lookups, labels, rates, stepping and the stored preference all
 * read from that table.
 */
#include "StudyKit/PlaybackSpeed.h"

#include "Platform/Speech/SpeechSynthesizer.h"

#include <QSettings>

#include <array>
#include <cmath>

namespace StudyKit {
namespace {
struct Row {
    double raw;
    const char16_t* shortLabel;
    const char16_t* accessibilityLabel;
    float rateOffset;
};
constexpr std::array<Row, 6> kRows{{
    {0.75, u"0.75\u00D7", u"0.75 times speed", -0.035f},
    {1.0, u"1\u00D7", u"Normal speed", 0.0f},
    {1.25, u"1.25\u00D7", u"1.25 times speed", 0.035f},
    {1.5, u"1.5\u00D7", u"1.5 times speed", 0.07f},
    {1.75, u"1.75\u00D7", u"1.75 times speed", 0.105f},
    {2.0, u"2\u00D7", u"2 times speed", maxSpeechRateOffset},
}};
} // namespace

const QList<PlaybackSpeed>& PlaybackSpeed::allCases() {
    static const QList<PlaybackSpeed> all{x075, x100, x125, x150, x175, x200};
    return all;
}

// Exact comparison works here because each of the six multipliers is exactly representable as a
// double.
std::optional<PlaybackSpeed> PlaybackSpeed::fromRawValue(double rawValue) {
    for (const PlaybackSpeed s : allCases())
        if (s.rawValue() == rawValue)
            return s;
    return std::nullopt;
}

PlaybackSpeed PlaybackSpeed::nearest(double value) {
    PlaybackSpeed best = allCases().first();
    for (const PlaybackSpeed s : allCases())
        if (std::abs(s.rawValue() - value) < std::abs(best.rawValue() - value))
            best = s;
    return best;
}

PlaybackSpeed PlaybackSpeed::load(const QSettings& store) {
    const QVariant stored = store.value(storageKey);
    if (!stored.isValid())
        return x100;
    return nearest(stored.toDouble()); // text that is no number reads as 0
}

PlaybackSpeed PlaybackSpeed::load() {
    const QSettings store;
    return load(store);
}

void PlaybackSpeed::save(QSettings& store) const {
    store.setValue(storageKey, rawValue());
}

void PlaybackSpeed::save() const {
    QSettings store;
    save(store);
}

double PlaybackSpeed::rawValue() const {
    return kRows[m_case].raw;
}

PlaybackSpeed PlaybackSpeed::next() const {
    // Wraps around: x175 (4) steps to x200 (5), and x200 steps to 6 % 6 = 0, which is x075.
    return Case((int(m_case) + 1) % int(kRows.size()));
}

QString PlaybackSpeed::shortLabel() const {
    return QString::fromUtf16(kRows[m_case].shortLabel);
}

QString PlaybackSpeed::accessibilityLabel() const {
    return QString::fromUtf16(kRows[m_case].accessibilityLabel);
}

float PlaybackSpeed::speechRate() const {
    float rate = kv::kSpeechRateDefault + kRows[m_case].rateOffset;
    if (rate < kv::kSpeechRateMinimum)
        rate = kv::kSpeechRateMinimum;
    // Written as !(rate < max) so that a NaN rate also ends at the maximum.
    if (!(rate < kv::kSpeechRateMaximum))
        rate = kv::kSpeechRateMaximum;
    return rate;
}

} // namespace StudyKit
