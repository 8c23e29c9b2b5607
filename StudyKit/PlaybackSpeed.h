#pragma once
// The six playback speeds every spoken-audio feature shares, their labels, the rates handed to
// audio players and to the speech synthesiser, and the one stored preference
// "tts.playbackSpeed" (the speed's multiplier written as a double).
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

class QSettings;

namespace StudyKit {

// The largest rate offset of a speed (that of x200), added to the synthesiser's default rate.
inline constexpr float maxSpeechRateOffset = 0.14f;

class PlaybackSpeed {
public:
    // In the order of allCases(), the menu and next().
    enum Case { x075, x100, x125, x150, x175, x200 };

    constexpr PlaybackSpeed(Case c = x100) : m_case(c) {}

    static inline const QString storageKey = QStringLiteral("tts.playbackSpeed");

    static const QList<PlaybackSpeed>& allCases();
    // Only the six exact multipliers make a speed.
    static std::optional<PlaybackSpeed> fromRawValue(double rawValue);
    // The speed whose multiplier is closest to `value`; a tie, anything below 0.75 and NaN go to
    // the slower speed.
    static PlaybackSpeed nearest(double value);

    // The stored speed (x100 when nothing is stored; nearest of the stored number otherwise, where
    // a value that is not a number reads as 0). Without a store, the application's settings.
    static PlaybackSpeed load(const QSettings& store);
    static PlaybackSpeed load();
    void save(QSettings& store) const;
    void save() const;

    Case value() const { return m_case; }
    double rawValue() const;
    double id() const { return rawValue(); }
    PlaybackSpeed next() const;
    QString shortLabel() const;         // "1.25×"
    QString accessibilityLabel() const; // "1.25 times speed"; "Normal speed" for 1×
    float playerRate() const { return float(rawValue()); }
    // The synthesiser's default rate plus the speed's offset, kept within its minimum and maximum.
    float speechRate() const;

    friend constexpr bool operator==(PlaybackSpeed a, PlaybackSpeed b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

inline size_t qHash(PlaybackSpeed s, size_t seed = 0) {
    return ::qHash(int(s.value()), seed);
}

} // namespace StudyKit

Q_DECLARE_METATYPE(StudyKit::PlaybackSpeed)
