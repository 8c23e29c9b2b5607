/*
 * Keeps the rate and default rate in plain fields and appends one entry to calls for each call, so
 * tests can check the order. finish() and fail() emit the end signals on demand.
 */
#pragma once
// A player for tests: records what it is told and ends or fails when the test says so.
#include "Platform/Audio/AudioPlayer.h"

#include <QStringList>

namespace kv {

class FakeAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    explicit FakeAudioPlayer(QUrl source, QObject* parent = nullptr)
        : AudioPlayer(parent), m_source(std::move(source)) {}

    QStringList calls; // "play", "pause", "rate:1.5", "defaultRate:1.25"

    QUrl source() const override { return m_source; }
    void play() override {
        calls.append(QStringLiteral("play"));
        m_rate = m_defaultRate;
    }
    void pause() override {
        calls.append(QStringLiteral("pause"));
        m_rate = 0;
    }
    double rate() const override { return m_rate; }
    // Any value is stored as given, including 0, and logged as "rate:<value>", never as "pause";
    // setRate(1.5) appends "rate:1.5".
    void setRate(double rate) override {
        calls.append(QStringLiteral("rate:") + QString::number(rate));
        m_rate = rate;
    }
    double defaultRate() const override { return m_defaultRate; }
    void setDefaultRate(double rate) override {
        calls.append(QStringLiteral("defaultRate:") + QString::number(rate));
        m_defaultRate = rate;
    }

    // Nothing guards repeats here: each call emits playedToEnd again.
    void finish() { Q_EMIT playedToEnd(); }
    void fail(const QString& reason = QStringLiteral("unsupported format")) { Q_EMIT failed(reason); }

private:
    QUrl m_source;
    double m_rate = 0;
    double m_defaultRate = 1;
};

} // namespace kv
