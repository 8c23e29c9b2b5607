#pragma once
// What the desktop shows as playing now (media controls, the lock screen's player), and the entry
// point for announcing the application as a media player. On Linux this is MPRIS
// (MprisNowPlayingCenter); elsewhere, and in tests, the entry is only kept
// (RecordingNowPlayingCenter).
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace kv {

class RemoteCommandCenter;

struct NowPlayingInfo {
    QString title;
    std::optional<QString> artist;
    std::optional<double> playbackRate;        // 1 while sounding, 0 while paused
    std::optional<double> elapsedPlaybackTime; // seconds
    std::optional<double> playbackDuration;    // seconds
    friend bool operator==(const NowPlayingInfo&, const NowPlayingInfo&) = default;
};

class NowPlayingCenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The application's centre, made on first use (MPRIS on Linux), dispatching remote commands
    // to RemoteCommandCenter::shared().
    static NowPlayingCenter& shared();

    // Nothing removes the entry.
    virtual void setNowPlayingInfo(const std::optional<NowPlayingInfo>& info) = 0;
    virtual std::optional<NowPlayingInfo> nowPlayingInfo() const = 0;
    // The application's audio became active: announce it as a media player (once is enough;
    // later calls are cheap).
    virtual void activate() {}
};

// Keeps the entry and every change of it.
class RecordingNowPlayingCenter : public NowPlayingCenter {
    Q_OBJECT
public:
    using NowPlayingCenter::NowPlayingCenter;

    void setNowPlayingInfo(const std::optional<NowPlayingInfo>& info) override {
        m_info = info;
        history.append(info);
    }
    std::optional<NowPlayingInfo> nowPlayingInfo() const override { return m_info; }
    void activate() override { ++activations; }

    QList<std::optional<NowPlayingInfo>> history;
    int activations = 0;

private:
    std::optional<NowPlayingInfo> m_info;
};

} // namespace kv
