/*
 * Builds queue players through a replaceable factory, gives each item a process-wide id and keeps
 * the periodic time observers shared by every queue player. Each observer owns a QTimer parented
 * to the player and is found by its token. fireTimeObservers() runs the same callbacks without
 * waiting for a timer, and reportItemEnd() announces an end both as a signal and on the
 * notification center.
 */
#include "Platform/Audio/AudioQueuePlayer.h"

#include "Platform/Audio/MediaAudioQueuePlayer.h"
#include "Platform/NotificationCenter.h"

#include <QTimer>

#include <atomic>

namespace kv {
namespace {
AudioQueuePlayer::Factory& queuePlayerFactory() {
    static AudioQueuePlayer::Factory f;
    return f;
}
} // namespace

AudioQueueItem::AudioQueueItem(QUrl url) : m_url(std::move(url)) {
    // Atomic and starting at 1, so ids stay distinct across threads and 0 stays free for the
    // default-constructed null item.
    static std::atomic<quint64> next{1};
    m_id = next++;
}

AudioQueuePlayer::~AudioQueuePlayer() = default;

std::unique_ptr<AudioQueuePlayer> AudioQueuePlayer::create(const QList<AudioQueueItem>& items) {
    if (queuePlayerFactory())
        return queuePlayerFactory()(items);
    return std::make_unique<MediaAudioQueuePlayer>(items);
}

void AudioQueuePlayer::setFactoryForTesting(Factory f) {
    queuePlayerFactory() = std::move(f);
}

AudioQueuePlayer::TimeObserverToken
AudioQueuePlayer::addPeriodicTimeObserver(std::chrono::milliseconds interval,
                                          std::function<void()> callback) {
    const TimeObserverToken token = m_nextToken++;
    auto* timer = new QTimer(this);
    timer->setInterval(interval);
    // Captures the token, not the entry, and searches again at each timeout, because
    // removeTimeObserver may have taken the entry out already.
    connect(timer, &QTimer::timeout, this, [this, token] {
        for (const TimeObserver& o : std::as_const(m_timeObservers))
            if (o.token == token) {
                const auto callback = o.callback; // the callback may remove its own observer
                callback();
                return;
            }
    });
    m_timeObservers.append({token, timer, std::move(callback)});
    timer->start();
    return token;
}

void AudioQueuePlayer::removeTimeObserver(TimeObserverToken token) {
    for (qsizetype i = 0; i < m_timeObservers.size(); ++i)
        if (m_timeObservers.at(i).token == token) {
            QTimer* timer = m_timeObservers.takeAt(i).timer;
            timer->stop();
            // deleteLater rather than delete, because the removal may run inside this timer's own
            // timeout slot.
            timer->deleteLater();
            return;
        }
}

void AudioQueuePlayer::fireTimeObservers() {
    // Tokens are copied first so that callbacks adding or removing observers don't disturb the
    // walk; a token removed meanwhile is no longer found and is skipped.
    QList<TimeObserverToken> tokens;
    for (const TimeObserver& o : std::as_const(m_timeObservers))
        tokens.append(o.token);
    for (TimeObserverToken t : tokens)
        for (const TimeObserver& o : std::as_const(m_timeObservers))
            if (o.token == t) {
                const auto callback = o.callback;
                callback();
                break;
            }
}

void AudioQueuePlayer::reportItemEnd(const AudioQueueItem& item) {
    Q_EMIT itemDidPlayToEnd(item);
    NotificationCenter::instance().post(kItemDidPlayToEnd, {{kItemKey, QVariant::fromValue(item)}});
}

} // namespace kv
