#pragma once
// Speaks cleaned text with the device's speech synthesiser at the chosen playback speed: one text,
// or a queue of texts spoken one after another.
//
// The owner makes it and calls it on the GUI thread. `onFinish` runs when the last text has
// been spoken, or when the engine gives up on the current text (the queue is dropped then, so
// an owner never waits for speech that will not come). A text cut off by stop(), speak() or
// speakParts() reports nothing. The rate is fixed per text: a speed change reaches the next
// queued text, not the one being spoken. `onFinish` may be called from whichever thread the
// synthesiser reports on; an owner that changes GUI state from it posts to its own thread first.
#include "Platform/Speech/SpeechSynthesizer.h"
#include "StudyKit/PlaybackSpeed.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace StudyKit {

class EdgeSpeechController : public QObject {
    Q_OBJECT
public:
    // The synthesiser from kv::SpeechSynthesizer::create(); the speed from the stored preference.
    explicit EdgeSpeechController(QObject* parent = nullptr);
    explicit EdgeSpeechController(std::unique_ptr<kv::SpeechSynthesizer> synthesizer,
                                  QObject* parent = nullptr);
    ~EdgeSpeechController() override;

    // Markup-free text for speech: a text without "<" is only trimmed; otherwise tags become spaces,
    // the common entities are decoded, whitespace runs collapse to one space and the ends are trimmed.
    static QString cleanText(const QString& text);

    // Speaks one text (the queue is dropped). Empty or markup-only text changes nothing.
    void speak(const QString& text, const std::optional<QString>& language = std::nullopt);
    // Speaks the texts one after another. With nothing left after cleaning, nothing changes.
    void speakParts(const QStringList& parts, const std::optional<QString>& language = std::nullopt);
    // Stops at once and empties the queue; onFinish does not run.
    void stop();
    // Pauses at the next word boundary (when speaking and not paused).
    void pause();
    // Continues paused speech.
    void resume();

    bool isSpeaking() const;
    bool isPaused() const;

    // Rate of every new text.
    PlaybackSpeed speed;
    // Called once the last text has been spoken (or the engine failed); absent at first.
    std::function<void()> onFinish;

    const QStringList& queue() const { return m_queue; }
    kv::SpeechSynthesizer* synthesizer() const { return m_synthesizer.get(); }

private:
    void configureAudioSession();
    void speakNow(const QString& text, const std::optional<QString>& language);
    std::optional<QString> chooseVoice(const std::optional<QString>& language) const;
    void speakNextQueued(kv::SpeechSynthesizer* synthesizer, const kv::SpeechUtterance& finished);
    void engineFailed();

    std::unique_ptr<kv::SpeechSynthesizer> m_synthesizer;
    QStringList m_queue;
};

} // namespace StudyKit
