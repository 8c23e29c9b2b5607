/*
 * Drives a kv::SpeechSynthesizer for spoken study text. speak() and speakParts() clean the input,
 * stop current speech, set up the audio session and start the first text, keeping any remaining
 * parts in m_queue. The synthesiser's finished signal pulls the next queued part, reusing the
 * voice of the part that finished, and calls onFinish once the queue is empty. Its failed signal
 * drops the queue and also calls onFinish.
 */
#include "StudyKit/EdgeSpeechController.h"

#include "Platform/Audio/AudioSession.h"

#include <QLocale>
#include <QRegularExpression>

namespace StudyKit {

EdgeSpeechController::EdgeSpeechController(QObject* parent)
    : EdgeSpeechController(kv::SpeechSynthesizer::create(), parent) {}

EdgeSpeechController::EdgeSpeechController(std::unique_ptr<kv::SpeechSynthesizer> synthesizer,
                                           QObject* parent)
    : QObject(parent), speed(PlaybackSpeed::load()), m_synthesizer(std::move(synthesizer)) {
    kv::SpeechSynthesizer* synth = m_synthesizer.get();
    // The raw pointer is captured so that each queued part goes to the same synthesiser that
    // reported the finish.
    connect(synth, &kv::SpeechSynthesizer::finished, this,
            [this, synth](const kv::SpeechUtterance& u) { speakNextQueued(synth, u); });
    connect(synth, &kv::SpeechSynthesizer::failed, this, [this] { engineFailed(); });
}

EdgeSpeechController::~EdgeSpeechController() {
    // The synthesiser goes with us; nothing it reports while going may reach the owner.
    if (m_synthesizer)
        m_synthesizer->disconnect(this);
}

// Example: in "<p>Hi&nbsp;<b>there</b></p>" the tags turn into spaces and &nbsp; into a space,
// then the runs collapse to give "Hi there". A lone "<" with no closing ">" is left in place.
QString EdgeSpeechController::cleanText(const QString& text) {
    if (!text.contains(u'<'))
        return text.trimmed();
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString out = text;
    if (tag.isValid())
        out.replace(tag, QStringLiteral(" "));
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(spaces, QStringLiteral(" "));
    return out.trimmed();
}

void EdgeSpeechController::configureAudioSession() {
    kv::AudioSession& session = kv::AudioSession::shared();
    // The session is activated only when setting the category succeeds; a failure is silent and
    // speech still goes ahead.
    if (session.setCategory(kv::AudioSession::Category::playback, kv::AudioSession::Mode::spokenAudio,
                            kv::AudioSession::Option::duckOthers))
        session.setActive(true);
}

std::optional<QString> EdgeSpeechController::chooseVoice(const std::optional<QString>& language) const {
    // QLocale().name() gives the system locale in the "en_GB" form. When no voice matches, the
    // en-US voice is tried, and the result may still be none.
    const QString tag = language.value_or(QLocale().name());
    if (auto voice = m_synthesizer->voiceFor(tag))
        return voice;
    return m_synthesizer->voiceFor(QStringLiteral("en-US"));
}

void EdgeSpeechController::speakNow(const QString& text, const std::optional<QString>& language) {
    m_synthesizer->speak({text, speed.speechRate(), chooseVoice(language), 0});
}

void EdgeSpeechController::speak(const QString& text, const std::optional<QString>& language) {
    const QString t = cleanText(text).trimmed();
    if (t.isEmpty())
        return;
    // Current speech is cut off before the new text starts, and the cut-off text reports nothing,
    // so onFinish does not run for it.
    m_synthesizer->stopSpeaking();
    configureAudioSession();
    m_queue.clear();
    speakNow(t, language);
}

void EdgeSpeechController::speakParts(const QStringList& parts, const std::optional<QString>& language) {
    QStringList cleaned;
    for (const QString& part : parts) {
        const QString t = cleanText(part).trimmed();
        if (!t.isEmpty())
            cleaned.append(t);
    }
    if (cleaned.isEmpty())
        return;
    m_synthesizer->stopSpeaking();
    configureAudioSession();
    const QString first = cleaned.takeFirst();
    // The new parts replace any queue left over from earlier speech.
    m_queue = cleaned;
    speakNow(first, language);
}

void EdgeSpeechController::speakNextQueued(kv::SpeechSynthesizer* synthesizer,
                                           const kv::SpeechUtterance& finished) {
    if (!m_queue.isEmpty()) {
        const QString next = m_queue.takeFirst();
        // The rate is read again here, so a speed change made during the previous part applies to
        // this one.
        synthesizer->speak({next, speed.speechRate(), finished.voice, 0});
        return;
    }
    if (onFinish)
        onFinish();
}

void EdgeSpeechController::engineFailed() {
    // An engine that gave up will not speak the rest either: end as if the last text finished.
    m_queue.clear();
    if (onFinish)
        onFinish();
}

void EdgeSpeechController::stop() {
    m_synthesizer->stopSpeaking();
    m_queue.clear();
}

void EdgeSpeechController::pause() {
    // The guard makes pause() do nothing when idle or already paused.
    if (m_synthesizer->isSpeaking() && !m_synthesizer->isPaused())
        m_synthesizer->pauseSpeaking();
}

void EdgeSpeechController::resume() {
    if (m_synthesizer->isPaused())
        m_synthesizer->continueSpeaking();
}

bool EdgeSpeechController::isSpeaking() const {
    return m_synthesizer->isSpeaking();
}

bool EdgeSpeechController::isPaused() const {
    return m_synthesizer->isPaused();
}

} // namespace StudyKit
