/*
 * Reads cleaned text aloud: it asks the speech endpoint for an audio file and plays it, or uses
 * the device synthesiser when the text is too long, the request fails or the file fails. Every
 * start and stop advances m_reading. Player signals and device finish reports carry the reading
 * they were made for and are dropped once it no longer matches. Phase moves from idle through
 * loading to speaking and paused, and back to idle. setPhase emits each real change once, and the
 * coordinator is told when the controller activates, when Now Playing should refresh and when it
 * lets go.
 */
#include "App/Reading/ReadAloudController.h"

#include "App/Core/SessionScope.h"
#include "App/Reading/AudioSessionCoordinator.h"
#include "NetworkKit/SpeechRecords.h"
#include "Platform/Audio/AudioPlayer.h"
#include "StudyKit/EdgeSpeechController.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

using StudyKit::EdgeSpeechController;
using StudyKit::PlaybackSpeed;

ReadAloudController::ReadAloudController(std::shared_ptr<SessionScope> scope, QObject* parent)
    : BackgroundAudioSource(parent), m_scope(std::move(scope)), m_speed(PlaybackSpeed::load()),
      m_device(new EdgeSpeechController(this)) {
    // The synthesiser may report from another thread: note which reading the device was speaking
    // for as it reports, hop to ours, and do nothing once we are gone.
    const QPointer<ReadAloudController> weak(this);
    // Captures the shared counter rather than this, so the synthesiser's thread never touches the
    // controller. The counter is read when the report happens: after stop() it is 0, which never
    // matches m_reading because that starts at 1 and only grows.
    m_device->onFinish = [weak, speaking = m_deviceReading] {
        const quint64 reading = speaking->load();
        // Queued onto the application object, so deviceFinished runs on the GUI thread, and only
        // if the controller still exists.
        QMetaObject::invokeMethod(
            qApp,
            [weak, reading] {
                if (weak)
                    weak->deviceFinished(reading);
            },
            Qt::QueuedConnection);
    };
}

ReadAloudController::~ReadAloudController() {
    // Cleared first so the synthesiser cannot queue another report while the rest of the teardown
    // runs.
    m_device->onFinish = nullptr;
    for (const auto& c : std::as_const(m_playerObservers))
        disconnect(c);
    if (m_player)
        m_player->deleteLater();
}

qsizetype ReadAloudController::characterCount(const QString& text) {
    // Counts grapheme boundaries after the start. "e" plus a combining accent plus "x" has
    // boundaries at 2 and 3, giving 2. An empty string yields no boundary and gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString ReadAloudController::title() const {
    return m_nowPlayingLabel.value_or(QStringLiteral("Reading notes"));
}

void ReadAloudController::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged(phase);
}

void ReadAloudController::speak(const QStringList& parts) {
    // Parts that clean to nothing are dropped so the join adds no empty sentences. If cleaning
    // leaves them unchanged, ["Intro", "", "Body"] becomes "Intro. Body".
    QStringList cleaned;
    for (const QString& part : parts) {
        const QString c = EdgeSpeechController::cleanText(part);
        if (!c.isEmpty())
            cleaned.append(c);
    }
    start(cleaned.join(QStringLiteral(". ")));
}

void ReadAloudController::start(const QString& text) {
    const QString c = EdgeSpeechController::cleanText(text);
    // Returns before stop(), so asking to read nothing leaves the current reading going.
    if (c.isEmpty())
        return;
    // Ends any earlier reading and advances m_reading, so reports from it can no longer end this
    // one.
    stop();
    m_lastSpokenText = c;
    AudioSessionCoordinator::shared().activate(this);
    // A change made elsewhere (the narration player) takes effect here.
    const PlaybackSpeed stored = PlaybackSpeed::load();
    if (!(stored == m_speed)) {
        m_speed = stored;
        Q_EMIT speedChanged(m_speed);
    }
    m_device->speed = m_speed;
    // A 5000-character text skips the endpoint and the loading phase and goes straight to device
    // speech.
    if (characterCount(c) > kMaxServerCharacters) {
        deviceSpeech(c);
        return;
    }
    setPhase(Phase::loading);
    const QPointer<ReadAloudController> self(this);
    // The task keeps its own copy of the text and a guarded pointer, and m_request's stop token
    // lets stop() cancel the post.
    m_request.start([self, c](std::stop_token st) -> QCoro::Task<> {
        if (!self)
            co_return;
        std::optional<QUrl> address;
        try {
            const NetworkKit::APIClient client = self->m_scope->makeClient();
            const QString path = NetworkKit::SpeechPaths::speak();
            NetworkKit::TTSSpeakRequest body{c, std::nullopt, std::nullopt};
            const auto answer = co_await client.post<NetworkKit::TTSSpeakResponse>(path, std::move(body), st);
            address = answer.audioURL();
        } catch (const kv::Cancelled&) {
            co_return;
        } catch (...) {
            // Any failure of the server path ends in device speech below.
        }
        // Checked again after the await, because the controller may have been stopped or destroyed
        // while the request was in flight.
        if (st.stop_requested() || !self)
            co_return;
        if (address)
            self->playFile(*address, c);
        else
            self->deviceSpeech(c);
    });
}

void ReadAloudController::playFile(const QUrl& url, const QString& text) {
    AudioSessionCoordinator::shared().activate(this);
    // Any earlier player and its observers go first, so only one file plays at a time.
    tearDownPlayer();
    std::unique_ptr<kv::AudioPlayer> created = kv::AudioPlayer::create(url);
    kv::AudioPlayer* player = created.release();
    player->setParent(this);
    m_player = player;
    // Both reports arrive queued, after whatever call emitted them has returned, and only count
    // while this player still plays for the reading it was made for.
    const quint64 reading = m_reading;
    m_playerObservers.append(connect(
        player, &kv::AudioPlayer::playedToEnd, this,
        [this, player, reading] {
            // A late playedToEnd from a replaced player or an earlier reading is ignored; a
            // current one ends the reading through stop(), which goes idle.
            if (m_reading == reading && m_player == player)
                stop();
        },
        Qt::QueuedConnection));
    m_playerObservers.append(connect(
        player, &kv::AudioPlayer::failed, this,
        [this, player, reading, text] {
            if (m_reading != reading || m_player != player)
                return;
            // A failing file falls back to device speech of the same text within the same reading.
            tearDownPlayer();
            deviceSpeech(text);
        },
        Qt::QueuedConnection));
    // Set before play() so the file starts at the chosen speed.
    player->setDefaultRate(m_speed.playerRate());
    setPhase(Phase::speaking);
    player->play();
    // activate() above built the entry while still loading; it is sounding now.
    AudioSessionCoordinator::shared().updateNowPlaying();
}

void ReadAloudController::deviceSpeech(const QString& text) {
    tearDownPlayer();
    AudioSessionCoordinator::shared().activate(this);
    setPhase(Phase::speaking);
    m_device->speed = m_speed;
    // Records the reading before speaking, so the finish report can be matched against it.
    m_deviceReading->store(m_reading);
    m_device->speak(text);
    AudioSessionCoordinator::shared().updateNowPlaying();
}

void ReadAloudController::tearDownPlayer() {
    // Observers are disconnected before the player is paused and scheduled for deletion. A report
    // already queued is still screened by the m_player comparison in its lambda.
    for (const auto& c : std::as_const(m_playerObservers))
        disconnect(c);
    m_playerObservers.clear();
    if (kv::AudioPlayer* player = m_player.data()) {
        m_player = nullptr;
        player->pause();
        player->deleteLater();
    }
}

void ReadAloudController::stop() {
    // Advanced first so everything still pending from the ending reading counts as stale, even
    // though stop() is also called while idle.
    ++m_reading;
    m_deviceReading->store(0);
    m_request.cancel();
    m_device->stop();
    tearDownPlayer();
    setPhase(Phase::idle);
    AudioSessionCoordinator::shared().relinquish(this);
}

void ReadAloudController::pause() {
    // Only a sounding reading pauses; while loading or idle this does nothing.
    if (m_phase != Phase::speaking)
        return;
    if (m_player)
        m_player->pause();
    else
        m_device->pause();
    setPhase(Phase::paused);
    AudioSessionCoordinator::shared().updateNowPlaying();
}

void ReadAloudController::play() {
    if (m_phase != Phase::paused)
        return;
    // The file resumes by having its rate set back to the chosen speed.
    if (m_player)
        m_player->setRate(m_speed.playerRate());
    else
        m_device->resume();
    setPhase(Phase::speaking);
    AudioSessionCoordinator::shared().updateNowPlaying();
}

void ReadAloudController::setSpeed(PlaybackSpeed speed) {
    // Saved and applied even when unchanged; speedChanged fires only on a real change.
    const bool changed = !(speed == m_speed);
    m_speed = speed;
    speed.save();
    m_device->speed = speed;
    if (m_player) {
        m_player->setDefaultRate(speed.playerRate());
        // A rate of 0 is left alone so a paused file is not restarted; the default rate above
        // still takes the new speed.
        if (m_player->rate() != 0)
            m_player->setRate(speed.playerRate());
    }
    if (changed)
        Q_EMIT speedChanged(speed);
}

void ReadAloudController::deviceFinished(quint64 reading) {
    // Ignored for a stale reading, when not speaking, or while a file player exists.
    if (reading != m_reading || m_phase != Phase::speaking || m_player)
        return;
    setPhase(Phase::idle);
    // Still the current source, but no longer sounding: the desktop's controls show it paused.
    if (AudioSessionCoordinator::shared().source() == this)
        AudioSessionCoordinator::shared().updateNowPlaying();
}
