#pragma once
// Shared by the flashcard tests: the backend client pointed at a fake backend, a recording fake
// synthesiser, a haptics recorder, small card and course builders, and the notecard import's answers.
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

// The notecard import's answers: the pasted deck's handle, the preview (two cards, tab-separated, by
// default) and the commit's result.
struct PreviewSpec {
    qint64 total = 2;
    qint64 flagged = 0;
    int sample = 2;
    bool truncated = false;
    bool fits = true;
    QString storageMessage;
    QString delimiter = QStringLiteral("tab");
};

inline QByteArray previewJson(const PreviewSpec& s) {
    QJsonArray sample;
    for (int i = 0; i < s.sample; ++i)
        sample.append(QJsonObject{{"term", QStringLiteral("Term %1").arg(i + 1)},
                                  {"definition", QStringLiteral("Definition %1").arg(i + 1)},
                                  {"flagged", i < s.flagged}});
    QJsonObject o{{"import_id", "imp-1"},
                  {"field_delimiter", s.delimiter},
                  {"card_delimiter", "newline"},
                  {"encoding", "utf-8"},
                  {"total_cards", s.total},
                  {"flagged_count", s.flagged},
                  {"sample", sample},
                  {"skipped", QJsonArray{}},
                  {"truncated", s.truncated},
                  {"sanitized_notes", QJsonArray{}},
                  {"fits_storage", s.fits}};
    if (!s.storageMessage.isEmpty())
        o.insert("storage_message", s.storageMessage);
    return json(o);
}

inline QByteArray handleJson() {
    return json(QJsonObject{{"import_id", "imp-1"}, {"s3_key", "imports/u1/deck-1"}, {"expires_in", 900}});
}

inline QByteArray resultJson(int imported) {
    return json(QJsonObject{{"import_id", "imp-1"},
                            {"imported", imported},
                            {"flagged", 0},
                            {"skipped", 0},
                            {"already_imported", false}});
}

} // namespace flashcardtest
