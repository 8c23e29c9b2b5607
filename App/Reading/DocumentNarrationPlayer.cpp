/*
 * Fetches a document's narration playlist from the backend and plays it as a queue of audio
 * segments. load sends the request. A playlist in the answer goes to preparePlaylist; a job id is
 * polled by pollJob until the job completes, fails or times out. Any failure becomes one log line
 * and a failed phase. startPlayback rebuilds the queue, registers with AudioSessionCoordinator,
 * and watches item ends and the periodic time to move currentIndex and itemProgress.
 * tearDownPlayback and stop release the audio but keep the values on show.
 */
#include "App/Reading/DocumentNarrationPlayer.h"

#include "App/Core/Log.h"
#include "App/Core/SessionScope.h"
#include "App/Reading/AudioSessionCoordinator.h"
#include "NetworkKit/APIError.h"
#include "Platform/NotificationCenter.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

using NetworkKit::APIError;
using NetworkKit::DocumentNarration;
using StudyKit::PlaybackSpeed;

namespace {
// Shown when the playlist holds no playable segments; kNotReadyYet adds advice and is used for 404
// failures.
const QString kNotReady = QStringLiteral("This document isn't ready to narrate yet.");
const QString kNotReadyYet =
    QStringLiteral("This document isn't ready to narrate yet. Try again once it finishes processing.");
} // namespace

DocumentNarrationPlayer::NarrationJobError::NarrationJobError(Kind k, std::optional<QString> e)
    : kind(k), error(std::move(e)) {
    // The what() text is built once here, so what() can hand out its buffer.
    switch (kind) {
    case failed:
        m_what = "the narration job failed";
        if (error)
            m_what += ": " + error->toUtf8();
        break;
    case malformed:
        m_what = "the narration job completed without a playlist";
        break;
    case timedOut:
        m_what = "the narration job did not finish in time";
        break;
    }
}

// The playback speed is read from the saved preference once, at construction.
DocumentNarrationPlayer::DocumentNarrationPlayer(std::shared_ptr<SessionScope> scope, QObject* parent)
    : BackgroundAudioSource(parent), m_scope(std::move(scope)), m_speed(PlaybackSpeed::load()) {}

DocumentNarrationPlayer::~DocumentNarrationPlayer() {
    // Resetting the handle cancels a load that is still running; the coordinator is released last.
    m_loadTask.reset();
    QObject::disconnect(m_endObserver);
    AudioSessionCoordinator::shared().relinquish(this);
}

double DocumentNarrationPlayer::progress() const {
    if (m_totalSegments < 1)
        return 0;
    // For example, with 3 segments and index 1 halfway through: (1 + 0.5) / 3 = 0.5. The result is
    // capped at 1.
    return std::min(1.0, (m_currentIndex + m_itemProgress) / m_totalSegments);
}

void DocumentNarrationPlayer::setPhase(Phase phase) {
    // An equal phase (same kind and same failure text) emits nothing.
    if (m_phase == phase)
        return;
    m_phase = std::move(phase);
    Q_EMIT changed();
}

void DocumentNarrationPlayer::publish() {
    Q_EMIT changed();
}

QCoro::Task<> DocumentNarrationPlayer::load(QString documentId, std::stop_token st) {
    // Checked after each await, because the player can be destroyed while the coroutine is
    // suspended.
    const QPointer<DocumentNarrationPlayer> self(this);
    setPhase(Phase{Phase::loading, {}});
    std::exception_ptr failure;
    try {
        const NetworkKit::APIClient client = m_scope->makeClient();
        NetworkKit::DocumentNarrationRequest request;
        const NetworkKit::DocumentNarrationSubmission answer =
            co_await NetworkKit::submitDocumentNarration(client, documentId, std::move(request), st);
        // A stopped token or a destroyed player ends the load silently and leaves the phase as it
        // is.
        if (!self || st.stop_requested())
            co_return;
        if (answer.playlist) {
            preparePlaylist(*answer.playlist);
        } else if (answer.jobId) {
            const DocumentNarration playlist = co_await pollJob(*answer.jobId, client, st);
            if (!self || st.stop_requested())
                co_return;
            preparePlaylist(playlist);
        } else {
            setPhase(Phase::failure(QStringLiteral("Unexpected response from the server.")));
        }
        co_return;
    } catch (const kv::Cancelled&) {
        // Cancellation is not a failure: nothing is logged and the phase stays at loading.
        co_return;
    } catch (...) {
        // Any other exception is kept and handled after the try block, once the player and token
        // checks have been repeated.
        failure = std::current_exception();
    }
    if (!self || st.stop_requested())
        co_return;
    const Logger::ErrorDetails d = Logger::describeError(failure);
    qCCritical(Logger::docNarration).noquote()
        << QStringLiteral("narration failed: %1(code: %2) %3").arg(d.domain).arg(d.code).arg(d.description);
    setPhase(Phase::failure(errorMessage(failure)));
}

QCoro::Task<DocumentNarration> DocumentNarrationPlayer::pollJob(QString jobId, NetworkKit::APIClient client,
                                                                std::stop_token st) {
    // Only the interval is read from the player, before the first request: the poll itself never
    // touches the player, so it may outlive it until its token stops it.
    const std::chrono::milliseconds interval = m_pollInterval;
    // polls counts finished waits. With kMaxJobPolls at 90, each request k is followed by wait k,
    // and after wait 90 the loop throws timedOut without sending a 91st request. At the default 2
    // s that is about 180 s of waiting.
    int polls = 0;
    kv::throwIfCancelled(st);
    for (;;) {
        const NetworkKit::DocumentNarrationJob job =
            co_await NetworkKit::documentNarrationJob(client, jobId, st);
        if (job.isComplete()) {
            // A job that completes without a result counts as malformed, not as success.
            if (!job.result)
                throw NarrationJobError(NarrationJobError::malformed);
            co_return *job.result;
        }
        if (job.isFailed())
            throw NarrationJobError(NarrationJobError::failed, job.error);
        co_await kv::sleepFor(interval, st);
        if (polls == kMaxJobPolls - 1)
            throw NarrationJobError(NarrationJobError::timedOut);
        ++polls;
        // Checked again before the next status request.
        kv::throwIfCancelled(st);
    }
}

void DocumentNarrationPlayer::preparePlaylist(const DocumentNarration& playlist) {
    // Sorted by index; only addresses the app may fetch audio from (https, http on this machine).
    QList<QUrl> urls;
    for (const NetworkKit::NarrationSegment& s : playlist.playableSegments())
        urls.append(QUrl(s.url));
    // Fails before any earlier playlist state (provider, URLs, count) is replaced.
    if (urls.isEmpty()) {
        setPhase(Phase::failure(kNotReady));
        return;
    }
    m_provider = playlist.provider;
    m_segmentURLs = urls;
    m_totalSegments = int(urls.size());
    // Announces the segment count and provider before playback starts.
    publish();
    startPlayback();
}

void DocumentNarrationPlayer::startPlayback() {
    // Clears any earlier queue and observers, so a replay after finishing starts from a clean
    // state.
    tearDownPlayback();
    // Stops any other source that is playing and makes this one current.
    AudioSessionCoordinator::shared().activate(this);
    m_currentIndex = 0;
    m_itemProgress = 0;
    m_items.clear();
    for (const QUrl& url : std::as_const(m_segmentURLs))
        m_items.append(kv::AudioQueueItem(url));
    m_player = kv::AudioQueuePlayer::create(m_items);
    // The default rate is set before play, so playback begins at the stored speed.
    m_player->setDefaultRate(m_speed.playerRate());

    // Every queue player's item ends arrive here; handleItemEnd keeps only ours.
    const QPointer<DocumentNarrationPlayer> weak(this);
    m_endObserver = kv::NotificationCenter::instance().observe(
        kv::AudioQueuePlayer::kItemDidPlayToEnd, this, [weak](const QVariantMap& info) {
            const QVariant v = info.value(kv::AudioQueuePlayer::kItemKey);
            // The item is taken out inside the notification callback. Its handling is queued to
            // the player's event loop, and the weak pointer is checked again there.
            const std::optional<kv::AudioQueueItem> item = v.canConvert<kv::AudioQueueItem>()
                                                               ? std::optional(v.value<kv::AudioQueueItem>())
                                                               : std::nullopt;
            QMetaObject::invokeMethod(
                weak.data(),
                [weak, item] {
                    if (weak)
                        weak->handleItemEnd(item);
                },
                Qt::QueuedConnection);
        });
    m_timeObserver = m_player->addPeriodicTimeObserver(kProgressInterval, [weak] {
        if (weak)
            weak->updateProgress();
    });
    // Assigned directly and then published, so changed() fires even when the phase was already
    // playing.
    m_phase = Phase{Phase::playing, {}};
    publish();
    m_player->play();
    // activate() built the entry before the phase said playing.
    AudioSessionCoordinator::shared().updateNowPlaying();
}

void DocumentNarrationPlayer::handleItemEnd(const std::optional<kv::AudioQueueItem>& item) {
    if (!item || !m_items.contains(*item))
        return;
    // After the last segment the phase is finished with progress 1; otherwise the index moves on
    // and item progress resets. With 3 segments, ends at index 0 and 1 move on, and the end at
    // index 2 finishes.
    if (m_currentIndex >= m_totalSegments - 1) {
        m_itemProgress = 1.0;
        m_phase = Phase{Phase::finished, {}};
    } else {
        ++m_currentIndex;
        m_itemProgress = 0;
    }
    publish();
    // Now Playing is refreshed only while this player is the current source.
    if (AudioSessionCoordinator::shared().source() == this)
        AudioSessionCoordinator::shared().updateNowPlaying();
}

void DocumentNarrationPlayer::updateProgress() {
    if (!m_player || !m_player->currentItem())
        return;
    const double d = m_player->currentItemDuration();
    const double t = m_player->currentItemTime();
    // Durations not yet known (NaN, infinite or zero) are skipped. The position is clamped, so 31
    // s into a 30 s item gives 1.
    if (!std::isfinite(d) || d <= 0)
        return;
    m_itemProgress = std::clamp(t / d, 0.0, 1.0);
    publish();
    // Passes the elapsed time and the duration so that Now Playing shows the position within the
    // segment.
    AudioSessionCoordinator::shared().updateNowPlaying(t, d);
}

void DocumentNarrationPlayer::togglePlayPause() {
    switch (m_phase.kind) {
    case Phase::loading:
    // There is no queue while loading or after a failure.
    case Phase::failed:
        return;
    case Phase::playing:
        if (m_player)
            m_player->pause();
        setPhase(Phase{Phase::paused, {}});
        AudioSessionCoordinator::shared().updateNowPlaying();
        return;
    case Phase::paused:
        if (m_player)
            m_player->play();
        setPhase(Phase{Phase::playing, {}});
        AudioSessionCoordinator::shared().updateNowPlaying();
        return;
    case Phase::finished:
        // From finished, the toggle restarts at the first segment.
        startPlayback();
        return;
    }
}

void DocumentNarrationPlayer::setSpeed(PlaybackSpeed speed) {
    m_speed = speed;
    speed.save();
    if (m_player) {
        m_player->setDefaultRate(speed.playerRate());
        // The default rate is always updated; the current rate is changed only while playing with
        // a nonzero rate.
        if (m_phase.kind == Phase::playing && m_player->rate() != 0)
            m_player->setRate(speed.playerRate());
    }
    publish();
}

void DocumentNarrationPlayer::tearDownPlayback() {
    // Released first, so the coordinator drops this source before its player goes away.
    AudioSessionCoordinator::shared().relinquish(this);
    if (m_endObserver) {
        QObject::disconnect(m_endObserver);
        m_endObserver = {};
    }
    if (m_timeObserver && m_player)
        m_player->removeTimeObserver(m_timeObserver);
    // The token is reset even when the player was already gone.
    m_timeObserver = 0;
    if (m_player) {
        m_player->pause();
        m_player->removeAllItems();
        m_player.reset();
    }
    // segmentURLs, the index and the progress are kept, so startPlayback can rebuild the queue.
    m_items.clear();
}

QString DocumentNarrationPlayer::title() const {
    return m_documentTitle.value_or(QStringLiteral("Document narration"));
}

std::optional<QString> DocumentNarrationPlayer::artist() const {
    // A narration with one segment shows no part number; otherwise index 1 of 3 gives "Part 2 of
    // 3".
    if (m_totalSegments < 2)
        return std::nullopt;
    return QStringLiteral("Part %1 of %2").arg(m_currentIndex + 1).arg(m_totalSegments);
}

void DocumentNarrationPlayer::pause() {
    // pause and play act only from the matching phase, so remote commands do nothing while
    // loading, finished or failed. Unlike togglePlayPause, they leave the Now Playing refresh to
    // the caller.
    if (m_phase.kind != Phase::playing)
        return;
    if (m_player)
        m_player->pause();
    setPhase(Phase{Phase::paused, {}});
}

void DocumentNarrationPlayer::play() {
    if (m_phase.kind != Phase::paused)
        return;
    if (m_player)
        m_player->play();
    setPhase(Phase{Phase::playing, {}});
}

void DocumentNarrationPlayer::stop() {
    // Cancels any running load, then releases the audio; the phase and the counts stay as they
    // are.
    m_loadTask.reset();
    tearDownPlayback();
}

QString DocumentNarrationPlayer::errorMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const NarrationJobError& e) {
        switch (e.kind) {
        case NarrationJobError::malformed:
            return QStringLiteral("The narration finished but returned no audio. Please try again.");
        case NarrationJobError::timedOut:
            return QStringLiteral("This is taking longer than expected. Please try again in a moment.");
        case NarrationJobError::failed:
            // A job error that mentions 404 is treated as the document still being processed.
            if (e.error && e.error->contains(QStringLiteral("404")))
                return kNotReadyYet;
            return QStringLiteral("We couldn't generate the narration. Please try again.");
        }
    } catch (const APIError& e) {
        switch (e.kind()) {
        case APIError::Kind::unauthorized:
            return QStringLiteral("Your session has expired. Please sign in again.");
        case APIError::Kind::transport:
            return QStringLiteral("Couldn't reach the server. Check your connection and try again.");
        case APIError::Kind::decoding:
            return QStringLiteral("Something went wrong preparing the narration. Please try again.");
        case APIError::Kind::server:
            if (e.status() == 429)
                return QStringLiteral("You're going a little fast. Please wait a moment and try again.");
            if (e.status() == 404)
                return kNotReadyYet;
            // Any other 5xx status reports the service as temporarily unavailable.
            if (e.status() >= 500 && e.status() <= 599)
                return QStringLiteral(
                    "The narration service is temporarily unavailable. Please try again in a moment.");
            return QStringLiteral("We couldn't prepare this narration. Please try again.");
        }
    } catch (...) {
    }
    // Unknown exception types, and any kind without its own text above, end here.
    return QStringLiteral("Something went wrong. Please try again.");
}
