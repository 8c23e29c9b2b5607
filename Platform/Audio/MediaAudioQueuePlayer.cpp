#include "Platform/Audio/MediaAudioQueuePlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace kv {

MediaAudioQueuePlayer::MediaAudioQueuePlayer(QList<AudioQueueItem> items, QObject* parent)
    : AudioQueuePlayer(parent), m_player(nullptr), m_output(new QAudioOutput(this)),
      m_queue(std::move(items)) {
    makePlayer();
    loadCurrent();
}

void MediaAudioQueuePlayer::makePlayer() {
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(m_output);
    // The report names the item that was current when the backend spoke, and moving on happens
    // after the backend's own callback has returned (changing the source from inside it is not
    // safe with every backend). A second report for the same item (an error and an invalid
    // status) finds it gone and is dropped.
    QMediaPlayer* player = m_player;
    const auto later = [this, player](const QString& failure) {
        if (player != m_player)
            return; // a player given up after a failure
        const quint64 item = m_queue.isEmpty() ? 0 : m_queue.first().id();
        QMetaObject::invokeMethod(
            this, [this, item, failure] { currentEnded(item, failure); }, Qt::QueuedConnection);
    };
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [player, later](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia)
                    later(QString());
                else if (status == QMediaPlayer::InvalidMedia)
                    later(player->errorString().isEmpty() ? QStringLiteral("not playable audio")
                                                          : player->errorString());
            });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [later](QMediaPlayer::Error, const QString& text) {
        later(text.isEmpty() ? QStringLiteral("the audio could not be played") : text);
    });
}

MediaAudioQueuePlayer::~MediaAudioQueuePlayer() {
    m_player->disconnect(this);
    m_player->stop();
}

std::optional<AudioQueueItem> MediaAudioQueuePlayer::currentItem() const {
    return m_queue.isEmpty() ? std::nullopt : std::optional(m_queue.first());
}

void MediaAudioQueuePlayer::loadCurrent() {
    m_player->setSource(m_queue.isEmpty() ? QUrl() : m_queue.first().url());
}

void MediaAudioQueuePlayer::currentEnded(quint64 item, const QString& failure) {
    if (m_queue.isEmpty() || m_queue.first().id() != item)
        return;
    const AudioQueueItem ended = m_queue.takeFirst();
    if (!failure.isNull()) {
        Q_EMIT itemFailed(ended, failure);
        // A failed pipeline can still report errors (e.g. "Internal data stream error.") after
        // the next item is set, which would fail that item too: the next item gets a fresh player.
        QMediaPlayer* failed = m_player;
        failed->disconnect(this);
        failed->stop();
        failed->deleteLater();
        makePlayer();
    }
    loadCurrent();
    if (m_queue.isEmpty()) {
        m_playing = false;
    } else if (m_playing) {
        m_player->setPlaybackRate(m_defaultRate);
        m_player->play();
    }
    reportItemEnd(ended);
}

void MediaAudioQueuePlayer::play() {
    setRate(m_defaultRate);
}

void MediaAudioQueuePlayer::pause() {
    m_playing = false;
    m_player->pause();
}

double MediaAudioQueuePlayer::rate() const {
    return m_player->playbackState() == QMediaPlayer::PlayingState ? m_player->playbackRate() : 0.0;
}

void MediaAudioQueuePlayer::setRate(double rate) {
    if (rate <= 0) {
        pause();
        return;
    }
    if (m_queue.isEmpty())
        return;
    m_playing = true;
    m_player->setPlaybackRate(rate);
    if (m_player->playbackState() != QMediaPlayer::PlayingState)
        m_player->play();
}

void MediaAudioQueuePlayer::removeAllItems() {
    m_playing = false;
    m_queue.clear();
    m_player->stop();
    m_player->setSource(QUrl());
}

double MediaAudioQueuePlayer::currentItemDuration() const {
    return m_queue.isEmpty() ? 0.0 : double(m_player->duration()) / 1000.0;
}

double MediaAudioQueuePlayer::currentItemTime() const {
    return m_queue.isEmpty() ? 0.0 : double(m_player->position()) / 1000.0;
}

} // namespace kv
