/*
 * Builds the whole narration stack anew for each test. reset() destroys the previous coordinator
 * before it replaces the backend. It then installs a client factory and a player factory that both
 * point back into this rig, and registers the new coordinator as the shared one. tearDownOnce()
 * removes those hooks again. The segment and playlist helpers produce the JSON that answerSubmit()
 * registers as the reply to the document submit path. player() returns whichever fake player the
 * code under test created most recently.
 */
#pragma once
// What the narration tests share: a loopback backend the app's client points at, a coordinator
// over a recording Now Playing centre, fake queue players (kept in creation order), a temporary
// settings scope, and playlists in the backend's own JSON.
#include "App/Core/BackendClient.h"
#include "App/Reading/AudioSessionCoordinator.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Audio/FakeAudioQueuePlayer.h"
#include "Platform/NowPlaying/NowPlayingCenter.h"
#include "Platform/NowPlaying/RemoteCommandCenter.h"
#include "StudyKit/PlaybackSpeed.h"
#include "support/FakeBackend.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace narration {

// The one path answerSubmit() registers a reply on.
inline const QString kSubmit = QStringLiteral("/api/tts/document/doc-1");
inline const QString kJob = QStringLiteral("/api/jobs/j1");

struct Rig {
    std::unique_ptr<kvtest::FakeBackend> backend;
    std::unique_ptr<kv::AudioSession> session;
    std::unique_ptr<kv::RecordingNowPlayingCenter> nowPlaying;
    std::unique_ptr<kv::RemoteCommandCenter> commands;
    std::unique_ptr<AudioSessionCoordinator> coordinator;
    // QPointer makes an entry read as null once its player is destroyed, instead of dangling;
    // player() then returns nullptr for that entry.
    QList<QPointer<kv::FakeAudioQueuePlayer>> players;

    static void setUpOnce() {
        QStandardPaths::setTestModeEnabled(true);
        // A default-constructed QSettings, like the one reset() uses, takes its scope from this
        // organization name.
        QCoreApplication::setOrganizationName(QStringLiteral("KestrovanthelTests"));
    }

    // Before each test: fresh backend, coordinator, players and speed.
    void reset() {
        // Removes any speed that an earlier test stored, so each test starts with no saved speed.
        QSettings().remove(StudyKit::PlaybackSpeed::storageKey);
        players.clear();
        // The old coordinator goes before its backend is replaced and before a new coordinator is
        // registered in its place.
        coordinator.reset();
        backend = std::make_unique<kvtest::FakeBackend>();
        const QUrl base = backend->baseUrl();
        // The lambda captures base by value, so it keeps working across calls. Every client the
        // app builds reaches this backend with the fixed token "t".
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        });
        session = std::make_unique<kv::AudioSession>(false);
        nowPlaying = std::make_unique<kv::RecordingNowPlayingCenter>();
        commands = std::make_unique<kv::RemoteCommandCenter>();
        coordinator =
            std::make_unique<AudioSessionCoordinator>(session.get(), nowPlaying.get(), commands.get());
        AudioSessionCoordinator::setSharedForTesting(coordinator.get());
        // The lambda captures this, so the rig must outlive any player creation. The caller
        // receives ownership through the unique_ptr, while players keeps a guarded pointer to each
        // player in creation order.
        kv::AudioQueuePlayer::setFactoryForTesting([this](const QList<kv::AudioQueueItem>& items) {
            auto p = std::make_unique<kv::FakeAudioQueuePlayer>(items);
            players.append(p.get());
            return p;
        });
    }

    // Clears both factories and the shared coordinator. It does not destroy the rig's own objects.
    static void tearDownOnce() {
        kv::AudioQueuePlayer::setFactoryForTesting({});
        setClientFactoryForTesting({});
        AudioSessionCoordinator::setSharedForTesting(nullptr);
    }

    kv::FakeAudioQueuePlayer* player() const { return players.isEmpty() ? nullptr : players.last().data(); }

    // A segment on this backend ("/audio/<n>.wav"), or with `url` as given.
    QJsonObject segment(int index, const QString& url = {}) const {
        // Only a null url selects the default; an empty but non-null one is used as given. For
        // example, index 3 becomes the base URL followed by "/audio/3.wav". Every segment claims
        // 7000 ms.
        const QString u =
            url.isNull() ? backend->baseUrl().toString() + QStringLiteral("/audio/%1.wav").arg(index) : url;
        return QJsonObject{{"index", index}, {"url", u}, {"duration_ms", 7000}};
    }
    // A playlist of segments 0…count-1 (received in reverse order).
    QJsonObject playlist(int count) const {
        QJsonArray segments;
        // For count 3 this appends indices 2, 1, 0. A count of 0 or less gives an empty segment
        // list.
        for (int i = count - 1; i >= 0; --i)
            segments.append(segment(i));
        return playlistOf(segments);
    }
    static QJsonObject playlistOf(const QJsonArray& segments) {
        return QJsonObject{
            {"document_id", "doc-1"}, {"segments", segments}, {"voice", "alloy"}, {"provider", "dev-tone"}};
    }
    void answerSubmit(const QJsonObject& body, int status = 200, int delayMs = 0) {
        kvtest::Reply r = kvtest::Reply::json(QJsonDocument(body), status);
        // The delay travels on the reply, so the app's POST to kSubmit waits that long before it
        // is answered.
        r.delayMs = delayMs;
        backend->on("POST", kSubmit, r);
    }
};

} // namespace narration
