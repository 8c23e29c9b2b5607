/*
 * Adapts QTextToSpeech to utterances. speak() cuts any current utterance, applies its voice and
 * rate, and says the text. onStateChanged() turns engine states into finished or failed for the
 * current utterance only. A single-shot timer fails an utterance whose engine stays in Error.
 * voiceFor() maps a language tag to a "locale/voice" string and caches the answer per tag, misses
 * included.
 */
#include "Platform/Speech/QtSpeechSynthesizer.h"

#include <QVoice>

#include <algorithm>

namespace kv {
namespace {
// How long an engine that sits in Error gets to start speaking a new utterance.
constexpr int kErrorGraceMs = 500;

// For example, "en-US" becomes "en_US", the form QLocale parses.
QLocale localeOf(const QString& tag) {
    QString name = tag;
    name.replace(u'-', u'_');
    return QLocale(name);
}
} // namespace

QtSpeechSynthesizer::QtSpeechSynthesizer(const QString& engine, QObject* parent)
    : SpeechSynthesizer(parent), m_tts(new QTextToSpeech(engine, this)) {
    connect(m_tts, &QTextToSpeech::stateChanged, this, &QtSpeechSynthesizer::onStateChanged);
    m_errorGrace.setSingleShot(true);
    m_errorGrace.setInterval(kErrorGraceMs);
    // Fails only if the same utterance is still current, never started, and the engine is still in
    // Error.
    connect(&m_errorGrace, &QTimer::timeout, this, [this] {
        if (m_current && !m_started && m_tts->state() == QTextToSpeech::Error)
            fail(m_tts->errorString());
    });
}

double QtSpeechSynthesizer::qtRate(float rate) {
    // For example, 0.5 gives 0, 0.75 gives 0.5, 1 gives 1 and 0 gives −1; values beyond are
    // clamped.
    return std::clamp((double(rate) - 0.5) * 2.0, -1.0, 1.0);
}

std::optional<QString> QtSpeechSynthesizer::voiceFor(const QString& languageTag) const {
    // Cached misses return nullopt without asking the engine again.
    if (const auto it = m_voices.constFind(languageTag); it != m_voices.constEnd())
        return *it;
    std::optional<QString> found;
    const QLocale wanted = localeOf(languageTag);
    // A bare language such as "de" may fall back to any locale of that language; a tag with a
    // region needs an exact locale name.
    const bool languageOnly = !languageTag.contains(u'-') && !languageTag.contains(u'_');
    // Tags that parse to no language find no voice.
    if (wanted.language() != QLocale::C && wanted.language() != QLocale::AnyLanguage) {
        const QList<QLocale> locales = m_tts->availableLocales();
        auto match = std::find_if(locales.begin(), locales.end(),
                                  [&](const QLocale& l) { return l.name() == wanted.name(); });
        if (match == locales.end() && languageOnly)
            match = std::find_if(locales.begin(), locales.end(),
                                 [&](const QLocale& l) { return l.language() == wanted.language(); });
        if (match != locales.end()) {
            // Voices are listed per locale; the engine's current locale changes with every
            // utterance anyway, as each one applies its own voice.
            m_tts->setLocale(*match);
            // The first voice listed for the matched locale is taken, giving for example
            // "en_US/<voice name>".
            const QList<QVoice> voices = m_tts->availableVoices();
            if (!voices.isEmpty())
                found = match->name() + u'/' + voices.first().name();
        }
    }
    m_voices.insert(languageTag, found);
    return found;
}

void QtSpeechSynthesizer::applyVoice(const QString& voice) {
    const qsizetype slash = voice.indexOf(u'/');
    // A voice without a slash is ignored, and the engine keeps its current voice.
    if (slash < 0)
        return;
    const QLocale locale(voice.left(slash));
    const QString name = voice.mid(slash + 1);
    // Locale and voice are set only when they differ from the engine's current ones.
    if (m_tts->locale() != locale)
        m_tts->setLocale(locale);
    const QList<QVoice> voices = m_tts->availableVoices();
    const auto it =
        std::find_if(voices.begin(), voices.end(), [&](const QVoice& v) { return v.name() == name; });
    if (it != voices.end() && m_tts->voice() != *it)
        m_tts->setVoice(*it);
}

void QtSpeechSynthesizer::speak(SpeechUtterance utterance) {
    // Stopping first clears m_current, so the Ready caused by the stop is ignored rather than
    // taken as this utterance's end.
    stopSpeaking();
    utterance.token = m_nextToken++;
    if (utterance.voice)
        applyVoice(*utterance.voice);
    m_tts->setRate(qtRate(utterance.rate));
    m_current = utterance;
    m_started = false;
    m_tts->say(utterance.text);
    // State changes may arrive during say(); the grace timer starts only if this same utterance
    // neither started nor failed and the engine is in Error.
    if (m_current && m_current->token == utterance.token && !m_started &&
        m_tts->state() == QTextToSpeech::Error)
        m_errorGrace.start();
}

void QtSpeechSynthesizer::stopSpeaking() {
    m_errorGrace.stop();
    const bool wasSpeaking = m_current.has_value();
    m_current.reset(); // whatever the engine reports for the cut utterance is no longer ours
    m_started = false;
    // The engine is stopped only when an utterance was current.
    if (wasSpeaking)
        m_tts->stop(QTextToSpeech::BoundaryHint::Immediate);
}

void QtSpeechSynthesizer::pauseSpeaking() {
    // Pausing is passed on only while the engine is Speaking, and resuming only while it is
    // Paused.
    if (m_current && m_tts->state() == QTextToSpeech::Speaking)
        m_tts->pause(QTextToSpeech::BoundaryHint::Word);
}

void QtSpeechSynthesizer::continueSpeaking() {
    if (m_current && m_tts->state() == QTextToSpeech::Paused)
        m_tts->resume();
}

bool QtSpeechSynthesizer::isSpeaking() const {
    return m_current.has_value();
}

bool QtSpeechSynthesizer::isPaused() const {
    return m_current && m_tts->state() == QTextToSpeech::Paused;
}

void QtSpeechSynthesizer::fail(const QString& reason) {
    m_errorGrace.stop();
    // Stops the timer even when nothing is current; an empty reason is replaced by a generic one.
    if (!m_current)
        return;
    const SpeechUtterance done = *std::exchange(m_current, std::nullopt);
    m_started = false;
    Q_EMIT failed(done, reason.isEmpty() ? QStringLiteral("speech engine error") : reason);
}

void QtSpeechSynthesizer::onStateChanged(QTextToSpeech::State state) {
    // States reported with no current utterance, such as the Ready after a stop, are ignored.
    if (!m_current)
        return;
    switch (state) {
    case QTextToSpeech::Speaking:
        m_started = true;
        m_errorGrace.stop();
        break;
    case QTextToSpeech::Ready:
        // A Ready before Speaking is not an end, so the utterance stays current.
        if (m_started) {
            const SpeechUtterance done = *std::exchange(m_current, std::nullopt);
            m_started = false;
            Q_EMIT finished(done);
        }
        break;
    case QTextToSpeech::Error:
        fail(m_tts->errorString());
        break;
    case QTextToSpeech::Paused:
        break;
    }
}

} // namespace kv
