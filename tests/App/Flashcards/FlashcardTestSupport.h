#pragma once
// Shared by the flashcard tests: the backend client pointed at a fake backend, a recording fake
// synthesiser, a haptics recorder, and small card and course builders.
#include "App/Core/BackendClient.h"
#include "DesignKit/Haptics.h"
#include "NetworkKit/FlashcardRecords.h"
#include "Platform/Speech/FakeSpeechSynthesizer.h"
#include "support/FakeBackend.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace flashcardtest {

// Each test program keeps its own settings file (the application name stays the program's name):
// ctest runs the flashcard tests side by side, and one test's side-order switch must not reach
// another test's fresh session.
inline void initApp() {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("KestrovanthelTests"));
}

inline void pointClientsAt(const kvtest::FakeBackend& backend) {
    const QUrl base = backend.baseUrl();
    setClientFactoryForTesting([base] {
        return NetworkKit::APIClient(
            base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    });
}

// Every synthesiser made while it lives is a recording fake; `last` is the newest.
struct FakeSpeech {
    QPointer<kv::FakeSpeechSynthesizer> last;
    FakeSpeech() {
        kv::SpeechSynthesizer::setFactoryForTesting([this] {
            auto s = std::make_unique<kv::FakeSpeechSynthesizer>();
            last = s.get();
            return s;
        });
    }
    ~FakeSpeech() { kv::SpeechSynthesizer::setFactoryForTesting({}); }
};

struct HapticsRecorder {
    QList<DesignKit::HapticFeedback> fired;
    HapticsRecorder() {
        DesignKit::Haptics::setHook([this](const DesignKit::HapticFeedback& f) { fired << f; });
    }
    ~HapticsRecorder() { DesignKit::Haptics::setHook({}); }
};

inline NetworkKit::Flashcard card(const QString& id, const QString& front, const QString& back) {
    NetworkKit::Flashcard c;
    c.id = id;
    c.front = front;
    c.back = back;
    return c;
}

inline QJsonObject cardJson(const QString& id, const QString& courseId = {}, const QString& documentId = {}) {
    QJsonObject o{{"id", id}, {"front", "Front of " + id}, {"back", "Back of " + id}};
    if (!courseId.isEmpty())
        o.insert("course_id", courseId);
    if (!documentId.isEmpty())
        o.insert("document_id", documentId);
    return o;
}

inline QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

inline QByteArray vocabularyJson(const QStringList& terms) {
    QJsonArray list;
    for (const QString& t : terms)
        list.append(QJsonObject{{"term", t}, {"definition", "Meaning of " + t}});
    return json(QJsonObject{{"status", "ok"}, {"vocabulary", list}, {"count", list.size()}});
}

} // namespace flashcardtest
