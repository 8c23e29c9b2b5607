/*
 * Records the category and activation the app asks for, and watches the default audio output. When
 * the output that was default disappears from the device list, a route change with reason
 * oldDeviceUnavailable is emitted.
 */
#include "Platform/Audio/AudioSession.h"

#include <QCoreApplication>
#include <QMediaDevices>

#include <algorithm>
#include <limits>

namespace kv {

AudioSession::AudioSession(bool watchDevices, QObject* parent) : QObject(parent) {
    // With false, no QMediaDevices is made, so this session never emits a route change by itself.
    if (!watchDevices)
        return;
    m_devices = new QMediaDevices(this);
    m_defaultOutput = QMediaDevices::defaultAudioOutput().id();
    connect(m_devices, &QMediaDevices::audioOutputsChanged, this, &AudioSession::outputsChanged);
}

AudioSession::~AudioSession() = default;

AudioSession& AudioSession::shared() {
    // Parented to the application object, which deletes it when the application goes.
    static AudioSession* session = new AudioSession(true, QCoreApplication::instance());
    return *session;
}

bool AudioSession::setCategory(Category, Mode, Options options) {
    calls.append(QStringLiteral("category:playback/spokenAudio") +
                 (options.testFlag(Option::duckOthers) ? QStringLiteral("/duckOthers") : QString()));
    return true;
}

bool AudioSession::setActive(bool active) {
    m_active = active;
    calls.append(active ? QStringLiteral("active:true") : QStringLiteral("active:false"));
    return true;
}

std::optional<uint> AudioSession::unsignedValue(const QVariantMap& userInfo, const QString& key) {
    const auto it = userInfo.constFind(key);
    if (it == userInfo.constEnd())
        return std::nullopt;
    // Only unsigned kinds count, so a signed int gives nothing even when it is non-negative. A
    // 64-bit value above the uint maximum, for example 4294967296, also gives nothing rather than
    // wrapping to 0.
    switch (it->metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return it->toUInt();
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong v = it->toULongLong();
        if (v > std::numeric_limits<uint>::max())
            return std::nullopt;
        return uint(v);
    }
    default:
        return std::nullopt;
    }
}

void AudioSession::outputsChanged() {
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    // An empty recorded id never counts as lost. The id is refreshed after the check, so losing
    // device A while B becomes default reports once and then tracks B.
    const bool lost = !m_defaultOutput.isEmpty() &&
                      std::none_of(outputs.begin(), outputs.end(),
                                   [&](const QAudioDevice& d) { return d.id() == m_defaultOutput; });
    m_defaultOutput = QMediaDevices::defaultAudioOutput().id();
    if (lost)
        Q_EMIT routeChange({{kRouteChangeReasonKey, uint(oldDeviceUnavailable)}});
}

} // namespace kv
