/*
 * Builds compact JSON bodies for the fake backend and a Rig that swaps the app's global test
 * points for recording or fast ones. The helper functions only produce bytes, which tests register
 * as replies with `backend.on`. Rig's members are declared in dependency order, so each is built
 * before anything that takes a pointer to it and destroyed after it. The constructor installs
 * every hook and override, and the destructor puts fixed defaults back. One Rig is meant to exist
 * at a time, because the hooks it sets are process-wide.
 */
#pragma once
// What the quiz screen tests share: the fake backend behind the app's client factory, a notification manager
// over a recording scheduler, haptics and review requests recorded, fast polls and ticks, and a
// private settings file for the review prompt.
#include "App/Core/BackendClient.h"
#include "App/Core/NotificationRouting.h"
#include "App/Quiz/QuizSetupView.h"
#include "App/Quiz/QuizSubmission.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/ReducedMotion.h"
#include "Platform/AppReview.h"
#include "Platform/Notifications/RecordingNotificationScheduler.h"
#include "PushKit/NotificationManager.h"
#include "support/FakeBackend.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace quiztest {

// At most two courses are produced, since only two ids are listed: `courses = 0` gives an empty
// list and any value above 2 still gives two. The first id contains a slash and a space, and tests
// register routes with that raw id in the path.
inline QByteArray library(int courses = 2) {
    QJsonArray list;
    const QStringList ids{QStringLiteral("course/bio 101"), QStringLiteral("course_hist")};
    for (int i = 0; i < courses && i < ids.size(); ++i)
        list.append(QJsonObject{{"course_id", ids.at(i)}, {"course_name", i == 0 ? "BIO 101" : "HIST 210"}});
    return QJsonDocument(QJsonObject{{"courses", list}, {"documents", QJsonArray()}})
        .toJson(QJsonDocument::Compact);
}

// Used generations are derived from the allowance of 5: `remaining = 4` gives
// `daily_generations_used = 1`. The cooldown key is present only when a cooldown string is passed.
inline QByteArray cacheStatus(int remaining, bool canRegenerate = true, bool cached = false,
                              std::optional<QString> cooldown = std::nullopt) {
    QJsonObject o{{"has_cached_quiz", cached},
                  {"can_regenerate", canRegenerate},
                  {"daily_generations_used", 5 - remaining},
                  {"daily_generations_remaining", remaining},
                  {"max_daily_generations", 5}};
    if (cooldown)
        o.insert("cooldown_remaining_formatted", *cooldown);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// `correct` is an index into the four fixed options, so 1 means "Beta".
inline QJsonObject choiceQuestion(const QString& text, int correct) {
    return QJsonObject{{"question", text},
                       {"options", QJsonArray{"Alpha", "Beta", "Gamma", "Delta"}},
                       {"correct_answer", correct}};
}

// Every question marks option 1 as correct and is numbered from 1 ("Question number 1?"). Choosing
// 1 on each question therefore scores all of them.
inline QByteArray quiz(int questions) {
    QJsonArray list;
    for (int i = 0; i < questions; ++i)
        list.append(choiceQuestion(QStringLiteral("Question number %1?").arg(i + 1), 1));
    return QJsonDocument(QJsonObject{{"title", "Practice"}, {"questions", list}})
        .toJson(QJsonDocument::Compact);
}

// Rig holds a QTemporaryDir, unique_ptrs and hooks that capture `this`, so it cannot be copied. It
// must stay at one address for as long as its hooks are installed.
struct Rig {
    kvtest::FakeBackend backend;
    // Declared before `manager`, which is built from `scheduler.get()` and so must be destroyed
    // first; reverse member destruction does that.
    std::unique_ptr<kv::RecordingNotificationScheduler> scheduler =
        std::make_unique<kv::RecordingNotificationScheduler>();
    std::unique_ptr<PushKit::NotificationManager> manager =
        std::make_unique<PushKit::NotificationManager>(scheduler.get());
    QList<DesignKit::HapticFeedback> haptics;
    int reviewRequests = 0;
    QTemporaryDir dir;
    // Built after `dir`, from a path inside it. It is destroyed before the directory is removed.
    std::unique_ptr<QSettings> settings =
        std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);

    Rig() {
        const QUrl base = backend.baseUrl();
        // The factory captures the fake backend's URL by value. Every client it makes gets a token
        // source that always yields the same fixed token.
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(base, []() -> QCoro::Task<std::optional<QString>> {
                co_return QStringLiteral("test-token");
            });
        });
        PushKit::NotificationManager::setSharedForTesting(manager.get());
        // Both recording hooks capture `this`. The destructor clears them before the members they
        // write to are gone.
        DesignKit::Haptics::setHook([this](const DesignKit::HapticFeedback& f) { haptics.append(f); });
        kv::AppReview::setHook([this] { ++reviewRequests; });
        // The poll interval is given in seconds, the tick interval in milliseconds. The destructor
        // resets them to 2.0 s and 1000 ms.
        QuizSetupView::setPollIntervalForTesting(0.05);
        QuizSetupView::setTickIntervalForTesting(std::chrono::milliseconds(20));
        QuizSubmission::setSettingsForTesting(settings.get());
        QuizSubmission::setUserIdSourceForTesting(
            [] { return std::optional<QString>(QStringLiteral("user_ada")); });
        QuizSubmission::resetForTesting();
        // Cleared both here and in the destructor, so no test starts or ends with a pending quiz
        // course.
        NotificationRouting::setPendingQuizCourseID(std::nullopt);
        // Forcing reduced motion makes phase changes immediate unless a test turns it off.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
    }
    // Restores fixed defaults rather than whatever values were in place before the Rig was made.
    // The reduced-motion override goes back to none.
    ~Rig() {
        setClientFactoryForTesting({});
        PushKit::NotificationManager::setSharedForTesting(nullptr);
        DesignKit::Haptics::setHook({});
        kv::AppReview::setHook({});
        QuizSetupView::setPollIntervalForTesting(2.0);
        QuizSetupView::setTickIntervalForTesting(std::chrono::milliseconds(1000));
        QuizSubmission::setSettingsForTesting(nullptr);
        QuizSubmission::setUserIdSourceForTesting({});
        NotificationRouting::setPendingQuizCourseID(std::nullopt);
        DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt);
    }

    // True if any feedback equal to `f` was recorded since the Rig was constructed.
    bool hadHaptic(const DesignKit::HapticFeedback& f) const { return haptics.contains(f); }
};

} // namespace quiztest
