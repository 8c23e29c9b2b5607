#pragma once
// What the focus timer tests share: real settings in a temporary file, a settable clock, a
// recording notification scheduler behind the shared NotificationManager, the fake backend
// answering the study-session requests, and a signed-in test user.
#include "App/Core/BackendClient.h"
#include "App/Planning/PomodoroStore.h"
#include "App/Planning/PomodoroTimerView.h"
#include "DesignKit/Color.h"
#include "Platform/Clock.h"
#include "Platform/Notifications/RecordingNotificationScheduler.h"
#include "PushKit/NotificationManager.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

inline const QString kStartPath = QStringLiteral("/api/gamification/study/session/start");
inline const QString kEndPath = QStringLiteral("/api/gamification/study/session/end");

struct PomodoroRig {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    QDateTime now = QDateTime(QDate(2026, 12, 10), QTime(10, 0), Qt::UTC);
    std::unique_ptr<kv::RecordingNotificationScheduler> center;
    std::unique_ptr<PushKit::NotificationManager> notifications;
    std::unique_ptr<kvtest::FakeBackend> backend;
    std::optional<QString> user = QStringLiteral("user_1");

    PomodoroRig() {
        settings = std::make_unique<QSettings>(
            dir.filePath(QStringLiteral("s-%1.ini").arg(QRandomGenerator::global()->generate64())),
            QSettings::IniFormat);
        kv::Clock::setForTesting([this] { return now; });
        center = std::make_unique<kv::RecordingNotificationScheduler>();
        center->status = kv::AuthorizationStatus::Authorized; // a student who allowed notifications
        notifications = std::make_unique<PushKit::NotificationManager>(center.get());
        PushKit::NotificationManager::setSharedForTesting(notifications.get());
        backend = std::make_unique<kvtest::FakeBackend>();
        backend->on("POST", kStartPath, kvtest::Reply::json(QByteArray(R"({"session_id":"s1"})")));
        backend->on("POST", kEndPath,
                    kvtest::Reply::json(QByteArray(R"({"session_id":"s1","duration_minutes":25})")));
        const QUrl base = backend->baseUrl();
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        });
        PomodoroTimerView::setUserIdSourceForTesting([this] { return user; });
    }
    ~PomodoroRig() {
        PomodoroTimerView::setUserIdSourceForTesting({});
        setClientFactoryForTesting({});
        PushKit::NotificationManager::setSharedForTesting(nullptr);
        kv::Clock::setForTesting({});
    }

    void advance(double seconds) { now = now.addMSecs(qint64(seconds * 1000)); }

    PomodoroStore store() { return PomodoroStore(settings.get()); }
    // The stored state as its JSON object (empty when none).
    QJsonObject storedJson() {
        return QJsonDocument::fromJson(settings->value(PomodoroStore::stateKey).toByteArray()).object();
    }
    // Stores `state` with `count` filed under today's stamp.
    void seed(const PomodoroState& state, qint64 count) { store().save(state, count); }

    QList<kv::NotificationRequest> pendingAlerts() const { return center->pending(); }
    // Lets queued alert and network work run.
    static void settle(int ms = 50) { QTest::qWait(ms); }
};
