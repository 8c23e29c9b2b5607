/*
 * Constructing a Rig points the app's client factory at the Rig's own backend, appends every
 * haptic to haptics, shortens the guide's job polling and forces reduced motion. Its destructor
 * undoes each of these. The free functions build the backend's JSON. A plan lists guide templates,
 * queued() is the answer to a submit, and job() is a poll answer that can carry a finished plan as
 * its result or an error text.
 */
#pragma once
// What the reading-guide tests share: the fake backend behind the app's client factory, recorded haptics,
// quick job polls, and small plan and document builders.
#include "App/Core/BackendClient.h"
#include "App/Reading/ReadingGuideView.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/ReducedMotion.h"
#include "support/FakeBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace guidetest {

// Both defaults can be overridden with std::nullopt to build a document that has no course or no
// title.
inline NetworkKit::DocumentItem document(std::optional<QString> courseId = QStringLiteral("c7"),
                                         std::optional<QString> title = QStringLiteral("The Cell Membrane")) {
    NetworkKit::DocumentItem d;
    d.id = QStringLiteral("d42");
    d.courseId = std::move(courseId);
    d.title = std::move(title);
    d.filename = QStringLiteral("cell-membrane.pdf");
    return d;
}

inline QJsonObject guideJson(const QString& id, const QString& chapter) {
    return QJsonObject{{"template_id", id},
                       {"chapter_title", chapter},
                       {"book_title", "Campbell Biology"},
                       {"estimated_time", 35},
                       {"key_concepts", QJsonArray{"Selective permeability", "Tonicity"}}};
}

inline QByteArray planJson(const QJsonArray& templates) {
    return QJsonDocument(QJsonObject{{"plan_id", "p1"}, {"course_id", "c7"}, {"templates", templates}})
        .toJson(QJsonDocument::Compact);
}
inline QByteArray planJson(const QString& chapter) {
    // Builds a plan with one template whose id is "t-" followed by the chapter; chapter "Osmosis"
    // gives "t-Osmosis".
    return planJson(QJsonArray{guideJson(QStringLiteral("t-") + chapter, chapter)});
}

inline QByteArray queued(const QString& jobId) {
    return QJsonDocument(QJsonObject{{"job_id", jobId}, {"status", "queued"}, {"job_type", "guided_reading"}})
        .toJson(QJsonDocument::Compact);
}

inline QByteArray job(const QString& jobId, const QString& status, const QByteArray& plan = {},
                      const QString& error = {}) {
    QJsonObject o{{"job_id", jobId},
                  {"user_id", "u1"},
                  {"job_type", "guided_reading"},
                  {"status", status},
                  {"created_at", "2026-12-13T10:00:00Z"}};
    // An empty plan or error leaves its key out entirely. The plan bytes are parsed back into an
    // object, so "result" nests as JSON rather than as a string.
    if (!plan.isEmpty())
        o.insert("result", QJsonDocument::fromJson(plan).object());
    if (!error.isEmpty())
        o.insert("error", error);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

struct Rig {
    // backend is built before the constructor body runs, so baseUrl() can be read there.
    kvtest::FakeBackend backend;
    QList<DesignKit::HapticFeedback> haptics;

    Rig() {
        const QUrl base = backend.baseUrl();
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(base, []() -> QCoro::Task<std::optional<QString>> {
                co_return QStringLiteral("test-token");
            });
        });
        // The hook captures this, so the destructor must clear it before the Rig's list goes away.
        DesignKit::Haptics::setHook([this](const DesignKit::HapticFeedback& f) { haptics.append(f); });
        ReadingGuideView::setPollTimingForTesting(0.001, 240.0);
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
    }
    ~Rig() {
        setClientFactoryForTesting({});
        DesignKit::Haptics::setHook({});
        // The destructor writes fixed values back, not whatever was in force before the Rig was
        // built.
        ReadingGuideView::setPollTimingForTesting(2.0, 240.0);
        // The override is cleared with std::nullopt rather than set to false.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt);
    }
};

} // namespace guidetest
