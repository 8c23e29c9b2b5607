#pragma once
// The application's audio session. Qt has no session, category or ducking API on the desktop, so
// setting the category and activating are recorded and always succeed. What the session does
// report: a route change with reason oldDeviceUnavailable when the default audio output
// disappears from QMediaDevices. Linux has no source of interruptions; tests post them (and route
// changes) by hand.
//
// Notifications carry a map of unsigned integers, as the platform's session does:
// interruptions under kInterruptionTypeKey (and kInterruptionOptionKey once ended), route changes
// under kRouteChangeReasonKey.
#include <QAudioDevice>
#include <QFlags>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QMediaDevices;

namespace kv {

class AudioSession : public QObject {
    Q_OBJECT
public:
    enum class Category { playback };
    enum class Mode { spokenAudio };
    enum class Option { duckOthers = 0x2 };
    Q_DECLARE_FLAGS(Options, Option)

    static inline const QString kInterruptionTypeKey = QStringLiteral("InterruptionType");
    static inline const QString kInterruptionOptionKey = QStringLiteral("InterruptionOption");
    static inline const QString kRouteChangeReasonKey = QStringLiteral("RouteChangeReason");
    enum InterruptionType : uint { interruptionEnded = 0, interruptionBegan = 1 };
    enum InterruptionOption : uint { shouldResume = 1 };
    enum RouteChangeReason : uint { newDeviceAvailable = 1, oldDeviceUnavailable = 2 };

    // `watchDevices`: follow QMediaDevices for lost outputs (tests pass false and post by hand).
    explicit AudioSession(bool watchDevices = true, QObject* parent = nullptr);
    ~AudioSession() override;

    // The application's session, made on first use.
    static AudioSession& shared();

    // Recorded; succeed.
    bool setCategory(Category category, Mode mode, Options options);
    bool setActive(bool active);

    bool isActive() const { return m_active; }
    // "category:playback/spokenAudio/duckOthers", "active:true", in order.
    QStringList calls;

    // Posts a notification as the platform would.
    void postInterruption(const QVariantMap& userInfo) { Q_EMIT interruption(userInfo); }
    void postRouteChange(const QVariantMap& userInfo) { Q_EMIT routeChange(userInfo); }

    // Reads `key` of `userInfo` as an unsigned integer; nothing when absent or of another kind.
    static std::optional<uint> unsignedValue(const QVariantMap& userInfo, const QString& key);

Q_SIGNALS:
    void interruption(const QVariantMap& userInfo);
    void routeChange(const QVariantMap& userInfo);

private:
    void outputsChanged();

    bool m_active = false;
    QMediaDevices* m_devices = nullptr;
    QByteArray m_defaultOutput; // id of the default output when last seen
};

} // namespace kv

Q_DECLARE_OPERATORS_FOR_FLAGS(kv::AudioSession::Options)
