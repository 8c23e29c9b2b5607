/*
 * Adapts QMediaPlayer to the rate model. play() is setRate() at the stored default rate, any rate
 * at or below zero pauses, and rate() reads 0 unless the player is playing. End and failure pass
 * through m_ended, so at most one of playedToEnd or failed is emitted.
 */
#include "Platform/Audio/MediaAudioPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace kv {

MediaAudioPlayer::MediaAudioPlayer(const QUrl& source, QObject* parent)
    : AudioPlayer(parent), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this)) {
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // An error and an invalid status for the same file both reach report(); only the first is
        // emitted.
        if (status == QMediaPlayer::EndOfMedia && !m_ended) {
            m_ended = true;
            Q_EMIT playedToEnd();
        } else if (status == QMediaPlayer::InvalidMedia) {
            report(m_player->errorString());
        }
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) { report(text); });
    m_player->setSource(source);
}

MediaAudioPlayer::~MediaAudioPlayer() {
    // Disconnected before stop(), so stopping during destruction cannot call these slots on a
    // half-destroyed object.
    m_player->disconnect(this);
    m_player->stop();
}

void MediaAudioPlayer::report(const QString& reason) {
    if (m_ended)
        return;
    m_ended = true;
    Q_EMIT failed(reason.isEmpty() ? QStringLiteral("the audio could not be played") : reason);
}

QUrl MediaAudioPlayer::source() const {
    return m_player->source();
}

void MediaAudioPlayer::play() {
    setRate(m_defaultRate);
}

void MediaAudioPlayer::pause() {
    m_player->pause();
}

double MediaAudioPlayer::rate() const {
    return m_player->playbackState() == QMediaPlayer::PlayingState ? m_player->playbackRate() : 0.0;
}

void MediaAudioPlayer::setRate(double rate) {
    if (rate <= 0) {
        m_player->pause();
        return;
    }
    m_player->setPlaybackRate(rate);
    if (m_player->playbackState() != QMediaPlayer::PlayingState)
        m_player->play();
}

} // namespace kv
