#pragma once
// Plays a list of audio files one after another, each an item with an identity of its own. When
// an item ends the player moves to the next one by itself and starts it at the default rate; the
// end is reported twice: by the player's itemDidPlayToEnd() and, like every queue player's item
// ends, on the process-wide kv::NotificationCenter under kItemDidPlayToEnd with the item under
// kItemKey (observers there hear every player and must check that the item is theirs).
//
// An item that cannot be loaded or played (a missing file, something that is not audio) counts as
// ended, so a queue never stalls on a dead item with nothing sounding; itemFailed() tells why.
//
// Rate model as kv::AudioPlayer: 0 is paused, play() starts at the default rate. Periodic time
// observers are timers on the GUI thread, registered and removed by token.
//
// The app plays through QMediaPlayer (MediaAudioQueuePlayer); tests use FakeAudioQueuePlayer.
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace kv {

// One entry of a queue: an address and an identity unique within the process (two items made
// from the same address are different items).
class AudioQueueItem {
public:
    AudioQueueItem() = default;
    explicit AudioQueueItem(QUrl url);

    QUrl url() const { return m_url; }
    quint64 id() const { return m_id; }
    bool isNull() const { return m_id == 0; }

    friend bool operator==(const AudioQueueItem& a, const AudioQueueItem& b) { return a.m_id == b.m_id; }

private:
    QUrl m_url;
    quint64 m_id = 0;
};

class AudioQueuePlayer : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<AudioQueuePlayer>(const QList<AudioQueueItem>& items)>;
    // An opaque registration of a periodic time observer (0 is none).
    using TimeObserverToken = quint64;

    static inline const QString kItemDidPlayToEnd = QStringLiteral("AudioQueueItemDidPlayToEnd");
    static inline const QString kItemKey = QStringLiteral("item");

    using QObject::QObject;
    ~AudioQueuePlayer() override;

    // A new player over `items`: the QMediaPlayer one, or what a test installed.
    static std::unique_ptr<AudioQueuePlayer> create(const QList<AudioQueueItem>& items);
    // Replaces what create() makes (an empty function restores the real one).
    static void setFactoryForTesting(Factory factory);

    // The item playing (or next to play), if any is left.
    virtual std::optional<AudioQueueItem> currentItem() const = 0;
    // The items not yet ended, the current one first.
    virtual QList<AudioQueueItem> items() const = 0;
    // Starts (or resumes) at the default rate.
    virtual void play() = 0;
    // Pauses; the rate becomes 0.
    virtual void pause() = 0;
    // The current rate: 0 while paused or not started.
    virtual double rate() const = 0;
    // Plays at `rate` at once; 0 pauses.
    virtual void setRate(double rate) = 0;
    virtual double defaultRate() const = 0;
    virtual void setDefaultRate(double rate) = 0;
    // Stops and empties the queue.
    virtual void removeAllItems() = 0;
    // The current item's length and position in seconds; the length is 0 (or not finite) while
    // it is still unknown.
    virtual double currentItemDuration() const = 0;
    virtual double currentItemTime() const = 0;

    // Calls `callback` every `interval` until the token is removed or the player goes.
    TimeObserverToken addPeriodicTimeObserver(std::chrono::milliseconds interval,
                                              std::function<void()> callback);
    void removeTimeObserver(TimeObserverToken token);
    int timeObserverCount() const { return int(m_timeObservers.size()); }

Q_SIGNALS:
    void itemDidPlayToEnd(const kv::AudioQueueItem& item);
    // `item` could not be loaded or played; it is reported as ended right after.
    void itemFailed(const kv::AudioQueueItem& item, const QString& reason);

protected:
    // Emits itemDidPlayToEnd and posts the process-wide notification.
    void reportItemEnd(const AudioQueueItem& item);
    // Runs every registered time observer once (a fake's manual tick).
    void fireTimeObservers();

private:
    struct TimeObserver {
        TimeObserverToken token;
        QTimer* timer;
        std::function<void()> callback;
    };
    QList<TimeObserver> m_timeObservers;
    TimeObserverToken m_nextToken = 1;
};

} // namespace kv

Q_DECLARE_METATYPE(kv::AudioQueueItem)
