/*
 * Acts out a synthesiser in memory. speak() stamps a token, logs the call and makes the utterance
 * current. The test then ends it with finishCurrent() or failCurrent(), which clear it before
 * emitting.
 */
#include "Platform/Speech/FakeSpeechSynthesizer.h"

#include <QLocale>

namespace kv {

std::optional<QString> FakeSpeechSynthesizer::voiceFor(const QString& languageTag) const {
    QString tag = languageTag;
    // Underscores become hyphens, so "en_US" matches "en-US" and yields "voice:en-US".
    tag.replace(u'_', u'-');
    if (!languages.contains(tag))
        return std::nullopt;
    return QStringLiteral("voice:") + tag;
}

void FakeSpeechSynthesizer::speak(SpeechUtterance utterance) {
    // Tokens count up from 1. A new speak() replaces the current utterance without reporting the
    // old one.
    utterance.token = m_nextToken++;
    calls.append(QStringLiteral("speak:") + utterance.text);
    spoken.append(utterance);
    m_current = utterance;
    m_paused = false;
}

void FakeSpeechSynthesizer::stopSpeaking() {
    calls.append(QStringLiteral("stop"));
    m_current.reset();
    m_paused = false;
}

void FakeSpeechSynthesizer::pauseSpeaking() {
    calls.append(QStringLiteral("pause"));
    // Pausing takes effect only with a current utterance, while continuing always clears the flag.
    if (m_current)
        m_paused = true;
}

void FakeSpeechSynthesizer::continueSpeaking() {
    calls.append(QStringLiteral("continue"));
    m_paused = false;
}

void FakeSpeechSynthesizer::finishCurrent() {
    if (!m_current)
        return;
    // Cleared before emitting, so a handler that calls speak() finds the synthesiser free and
    // keeps its new utterance.
    const SpeechUtterance done = *std::exchange(m_current, std::nullopt);
    m_paused = false;
    Q_EMIT finished(done);
}

void FakeSpeechSynthesizer::failCurrent(const QString& reason) {
    if (!m_current)
        return;
    const SpeechUtterance done = *std::exchange(m_current, std::nullopt);
    m_paused = false;
    Q_EMIT failed(done, reason);
}

} // namespace kv
