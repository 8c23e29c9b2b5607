#pragma once
// A queue player for tests: records what it is told, and ends, fails or ticks when the test says
// so (ending moves on to the next item as the real one does).
#include "Platform/Audio/AudioQueuePlayer.h"

#include <QStringList>

#include <cmath>

namespace kv {

class FakeAudioQueuePlayer : public AudioQueuePlayer {
    Q_OBJECT
public:
    explicit FakeAudioQueuePlayer(QList<AudioQueueItem> items, QObject* parent = nullptr)
        : AudioQueuePlayer(parent), m_queue(std::move(items)) {}

    QStringList calls; // "play", "pause", "rate:1.5", "defaultRate:1.25", "removeAllItems"
    // What currentItemDuration() and currentItemTime() answer.
    double duration = NAN;
    double time = 0;

    std::optional<AudioQueueItem> currentItem() const override {
        return m_queue.isEmpty() ? std::nullopt : std::optional(m_queue.first());
    }
    QList<AudioQueueItem> items() const override { return m_queue; }
    void play() override {
        calls.append(QStringLiteral("play"));
        m_rate = m_defaultRate;
    }
    void pause() override {
        calls.append(QStringLiteral("pause"));
        m_rate = 0;
    }
    double rate() const override { return m_rate; }
    void setRate(double rate) override {
        calls.append(QStringLiteral("rate:") + QString::number(rate));
        m_rate = rate;
    }
    double defaultRate() const override { return m_defaultRate; }
    void setDefaultRate(double rate) override {
        calls.append(QStringLiteral("defaultRate:") + QString::number(rate));
        m_defaultRate = rate;
    }
    void removeAllItems() override {
        calls.append(QStringLiteral("removeAllItems"));
        m_queue.clear();
        m_rate = 0;
    }
    double currentItemDuration() const override { return duration; }
    double currentItemTime() const override { return time; }

    // The current item plays to its end (or fails, which counts as its end): the next one starts.
    void finishCurrent() {
        if (m_queue.isEmpty())
            return;
        const AudioQueueItem ended = m_queue.takeFirst();
        if (m_queue.isEmpty())
            m_rate = 0;
        reportItemEnd(ended);
    }
    void failCurrent(const QString& reason = QStringLiteral("not audio")) {
        if (m_queue.isEmpty())
            return;
        Q_EMIT itemFailed(m_queue.first(), reason);
        finishCurrent();
    }
    // One tick of every periodic time observer.
    void tick() { fireTimeObservers(); }

private:
    QList<AudioQueueItem> m_queue;
    double m_rate = 0;
    double m_defaultRate = 1;
};

} // namespace kv
