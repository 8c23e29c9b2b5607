#pragma once
// An AudioQueuePlayer over one QMediaPlayer with its own QAudioOutput: the current item is the
// player's source; at its end (or its failure) the next item becomes the source and starts at the
// default rate when the queue was playing.
//
// QMediaPlayer knows a playback rate but no default rate: the default rate is kept here and
// applied on play() and when moving on. QtMultimedia 6.4 offers no way to ask for a
// pitch-preserving rate, so the pitch at other rates is whatever the backend does.
#include "Platform/Audio/AudioQueuePlayer.h"

class QAudioOutput;
class QMediaPlayer;

namespace kv {

class MediaAudioQueuePlayer : public AudioQueuePlayer {
    Q_OBJECT
public:
    explicit MediaAudioQueuePlayer(QList<AudioQueueItem> items, QObject* parent = nullptr);
    ~MediaAudioQueuePlayer() override;

    std::optional<AudioQueueItem> currentItem() const override;
    QList<AudioQueueItem> items() const override { return m_queue; }
    void play() override;
    void pause() override;
    double rate() const override;
    void setRate(double rate) override;
    double defaultRate() const override { return m_defaultRate; }
    void setDefaultRate(double rate) override { m_defaultRate = rate; }
    void removeAllItems() override;
    double currentItemDuration() const override;
    double currentItemTime() const override;

private:
    // `item` ended (a null `failure`) or failed: when it is still the current one, load the next
    // and report the end.
    void currentEnded(quint64 item, const QString& failure);
    void loadCurrent();

    void makePlayer();

    QMediaPlayer* m_player;
    QAudioOutput* m_output;
    QList<AudioQueueItem> m_queue; // the current item first
    double m_defaultRate = 1;
    bool m_playing = false; // play() was asked for and no pause since
};

} // namespace kv
