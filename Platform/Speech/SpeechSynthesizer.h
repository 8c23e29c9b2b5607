#pragma once
// The device's speech synthesiser: speaks one utterance at a time and reports when it finished or
// failed. The app speaks through QtTextToSpeech (QtSpeechSynthesizer); tests use
// FakeSpeechSynthesizer.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kv {

// Utterance rates: 0 is the slowest, 1 the fastest, 0.5 the voice's natural pace.
inline constexpr float kSpeechRateMinimum = 0.0f;
inline constexpr float kSpeechRateDefault = 0.5f;
inline constexpr float kSpeechRateMaximum = 1.0f;

struct SpeechUtterance {
    QString text;
    float rate = kSpeechRateDefault;
    std::optional<QString> voice; // an identifier from voiceFor(); none: the engine's default voice
    quint64 token = 0;            // set by the synthesiser when it starts speaking the utterance
};

class SpeechSynthesizer : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<SpeechSynthesizer>()>;

    using QObject::QObject;

    // A synthesiser for one owner (GUI thread only). The engine behind it (the QtTextToSpeech one,
    // or what a test installed) is made once and kept: when an owner lets go of its synthesiser, the
    // engine is stopped and serves the next create(). Owners at the same time get engines of
    // their own.
    static std::unique_ptr<SpeechSynthesizer> create();
    // Replaces the engine create() makes (an empty function restores the real one); engines kept
    // from before are not handed out again. Test engines are made fresh for every owner unless
    // `engines` says to keep them as real ones are.
    enum class TestEngines { freshForEachOwner, keptLikeRealOnes };
    static void setFactoryForTesting(Factory factory, TestEngines engines = TestEngines::freshForEachOwner);

    // The voice for a language tag ("en-US", "de_DE"), or nothing when the engine has none.
    virtual std::optional<QString> voiceFor(const QString& languageTag) const = 0;

    // Speaks `utterance` at once, cutting off whatever was being spoken (which reports nothing).
    virtual void speak(SpeechUtterance utterance) = 0;
    // Stops at once; the cut utterance reports nothing.
    virtual void stopSpeaking() = 0;
    // Pauses at the next word boundary.
    virtual void pauseSpeaking() = 0;
    virtual void continueSpeaking() = 0;
    // True while an utterance is spoken or paused.
    virtual bool isSpeaking() const = 0;
    virtual bool isPaused() const = 0;

Q_SIGNALS:
    // The utterance was spoken to its end.
    void finished(const kv::SpeechUtterance& utterance);
    // The engine gave up on the utterance (no audio output, a broken engine).
    void failed(const kv::SpeechUtterance& utterance, const QString& reason);
};

} // namespace kv

Q_DECLARE_METATYPE(kv::SpeechUtterance)
