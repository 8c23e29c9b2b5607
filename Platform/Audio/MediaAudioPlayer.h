#pragma once
// An AudioPlayer over QMediaPlayer with its own QAudioOutput (without an output the player ends
// in a resource error instead of playing).
//
// QMediaPlayer knows a playback rate but no default rate: the default rate is kept here and
// applied on play(). QtMultimedia 6.4 offers no way to ask for a pitch-preserving rate, so the
// pitch at other rates is whatever the backend does.
#include "Platform/Audio/AudioPlayer.h"

class QAudioOutput;
class QMediaPlayer;

namespace kv {

class MediaAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    explicit MediaAudioPlayer(const QUrl& source, QObject* parent = nullptr);
    ~MediaAudioPlayer() override;

    QUrl source() const override;
    void play() override;
    void pause() override;
    double rate() const override;
    void setRate(double rate) override;
    double defaultRate() const override { return m_defaultRate; }
    void setDefaultRate(double rate) override { m_defaultRate = rate; }

    QMediaPlayer* mediaPlayer() const { return m_player; }

private:
    void report(const QString& reason);

    QMediaPlayer* m_player;
    QAudioOutput* m_output;
    double m_defaultRate = 1;
    bool m_ended = false; // played to its end or failed: reported once
};

} // namespace kv
