#pragma once
// A synthesiser for tests: records every utterance and call, and finishes or fails the current
// utterance when the test says so.
#include "Platform/Speech/SpeechSynthesizer.h"

#include <QList>
#include <QStringList>

namespace kv {

class FakeSpeechSynthesizer : public SpeechSynthesizer {
    Q_OBJECT
public:
    using SpeechSynthesizer::SpeechSynthesizer;

    QList<SpeechUtterance> spoken; // every utterance handed to speak(), in order
    QStringList calls;             // "speak:<text>", "stop", "pause", "continue"
    // voiceFor() answers from this list of language tags ("en-US"); the voice is "voice:<tag>".
    QStringList languages{QStringLiteral("en-US")};

    std::optional<QString> voiceFor(const QString& languageTag) const override;
    void speak(SpeechUtterance utterance) override;
    void stopSpeaking() override;
    void pauseSpeaking() override;
    void continueSpeaking() override;
    bool isSpeaking() const override { return m_current.has_value(); }
    bool isPaused() const override { return m_paused; }

    std::optional<SpeechUtterance> current() const { return m_current; }
    // Ends the current utterance as spoken to its end (reports finished).
    void finishCurrent();
    // Ends the current utterance with an engine error (reports failed).
    void failCurrent(const QString& reason = QStringLiteral("no audio output"));

private:
    std::optional<SpeechUtterance> m_current;
    bool m_paused = false;
    quint64 m_nextToken = 1;
};

} // namespace kv
