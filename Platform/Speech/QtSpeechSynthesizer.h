#pragma once
// Device speech through QtTextToSpeech with the Flite engine (speech-dispatcher needs a system
// service that a desktop may not run).
//
// QTextToSpeech knows no utterances, only engine states, so each utterance gets a token: only a
// Ready that follows Speaking while that utterance is current counts as finished, and the Ready
// that a stop causes is never taken for the end of the next utterance. An engine that cannot play
// (no audio output) goes to Error and stays there without further state changes, so an
// utterance spoken while the engine sits in Error is reported failed after a short grace period
// unless the engine starts speaking.
#include "Platform/Speech/SpeechSynthesizer.h"

#include <QHash>
#include <QTextToSpeech>
#include <QTimer>

namespace kv {

class QtSpeechSynthesizer : public SpeechSynthesizer {
    Q_OBJECT
public:
    explicit QtSpeechSynthesizer(const QString& engine = QStringLiteral("flite"), QObject* parent = nullptr);

    // The utterance rate (0…1, 0.5 natural) as QTextToSpeech's rate (−1…1, 0 natural).
    static double qtRate(float rate);

    std::optional<QString> voiceFor(const QString& languageTag) const override;
    void speak(SpeechUtterance utterance) override;
    void stopSpeaking() override;
    void pauseSpeaking() override;
    void continueSpeaking() override;
    bool isSpeaking() const override;
    bool isPaused() const override;

    QTextToSpeech* engine() const { return m_tts; }

private:
    void onStateChanged(QTextToSpeech::State state);
    void fail(const QString& reason);
    void applyVoice(const QString& voice);

    QTextToSpeech* m_tts;
    std::optional<SpeechUtterance> m_current;
    bool m_started = false; // the engine reported Speaking for the current utterance
    quint64 m_nextToken = 1;
    QTimer m_errorGrace;
    mutable QHash<QString, std::optional<QString>> m_voices; // language tag → voice identifier
};

} // namespace kv
