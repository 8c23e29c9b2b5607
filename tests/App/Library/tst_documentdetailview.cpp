// The notes screen offscreen against the fake backend: its rules (read-aloud texts, the domain
// label, the meta line), where it loads from (also for a document whose course id is empty), one
// load per screen, what each notes answer shows, generation (inline, a queued job that times out,
// an answer without notes), Retry, the Listen row on a fake speech engine, the key-term flashcards,
// the library opening it for a ready row, and answers far larger than any notes (the beginning shown
// and said to be cut, long lists building only the rows near the view and showing every row as the
// student scrolls through them).
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Flashcards/VocabFlashcardStudySheet.h"
#include "App/Library/DocumentDetailView.h"
#include "App/Library/DocumentRow.h"
#include "App/Library/DocumentsView.h"
#include "App/Reading/AudioSessionCoordinator.h"
#include "App/Reading/DocumentNarrationCard.h"
#include "App/Reading/DocumentNarrationScreen.h"
#include "App/Reading/PlaybackSpeedControl.h"
#include "App/Reading/ReadAloudController.h"
#include "App/Reading/ReadingGuideCard.h"
#include "App/Reading/ReadingGuideView.h"
#include "App/Text/MarkdownText.h"
#include "App/Text/NotesSection.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/Sheet.h"
#include "DesignKit/Tokens.h"
#include "DesignKit/VirtualRows.h"
#include "DesignKit/VirtualRowsText.h"
#include "NetworkKit/WireCodec.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Audio/FakeAudioPlayer.h"
#include "Platform/Clock.h"
#include "Platform/NowPlaying/NowPlayingCenter.h"
#include "Platform/NowPlaying/RemoteCommandCenter.h"
#include "Platform/Speech/FakeSpeechSynthesizer.h"
#include "StudyKit/PlaybackSpeed.h"
#include "support/FakeBackend.h"
#include "support/WindowInput.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

using kvtest::FakeBackend;
using kvtest::Reply;
using NetworkKit::DocumentItem;
using NetworkKit::DocumentSummary;
using Phase = ReadAloudController::Phase;

namespace {

// Endpoint the screen posts to when generating notes; tests register replies on it and count the
// requests sent to it.
const QString kGenerate = QStringLiteral("/api/bookshelf/generate-summary");

// Builds a completed PDF document whose course id is passed through unchanged, so a test can give
// a real course, none, or an empty string; the default title is the one notesShown and
// aHugeAnswerShowsItsBeginning look for among the visible texts.
DocumentItem document(const QString& id, std::optional<QString> courseId,
                      const QString& title = QStringLiteral("The Cell Membrane")) {
    DocumentItem d;
    d.id = id;
    d.title = title;
    d.courseId = std::move(courseId);
    d.fileType = QStringLiteral("pdf");
    d.status = QStringLiteral("completed");
    return d;
}

// Whether `row` shows inside the scroll area's view: whole, or in part.
bool rowShowsInView(QScrollArea* area, QWidget* row, bool whole = true) {
    // A row that is not built (null) or is hidden counts as not shown, so a row that the virtual
    // list has not placed yet fails the check.
    if (!row || !row->isVisible())
        return false;
    // The row's rectangle is taken in viewport coordinates, so it compares directly with the
    // viewport's own rect whatever the scroll position.
    const QRect at(row->mapTo(area->viewport(), QPoint(0, 0)), row->size());
    // With whole set, the row must lie fully inside the view; otherwise any overlap counts, which
    // aLongListShowsEveryRowByScrolling uses to count rows cut at the top or bottom edge.
    return whole ? area->viewport()->rect().contains(at) : area->viewport()->rect().intersects(at);
}

// Unescaped path the fake backend matches on; as whereNotesComeFrom shows, the owner part is the
// course id, or the document id when the course id is missing or empty, and the path actually sent
// is percent-encoded.
QString summaryPath(const DocumentItem& d) {
    return QStringLiteral("/api/bookshelf/summaries/") + d.ownerId() + u'/' + d.id;
}

// Every notes object carries the domain "biology" and a UTC timestamp, which notesShown relies on
// for its "Biology · Generated …" line; key_concepts and key_terms are left out entirely when
// empty, so the decoder sees absent lists rather than empty ones.
QJsonObject notesJson(const QString& text, const QStringList& concepts = {},
                      const QList<std::pair<QString, QString>>& terms = {}) {
    QJsonObject o{{"summary_text", text}, {"domain", "biology"}, {"generated_at", "2024-05-01T12:00:00Z"}};
    if (!concepts.isEmpty())
        o.insert("key_concepts", QJsonArray::fromStringList(concepts));
    if (!terms.isEmpty()) {
        QJsonArray list;
        for (const auto& [term, definition] : terms)
            list.append(QJsonObject{{"term", term}, {"definition", definition}});
        o.insert("key_terms", list);
    }
    return o;
}

// Wraps notes in a completed answer; passing QJsonValue::Undefined leaves out the summary key,
// giving the "no notes yet" case, and a delay keeps the load pending long enough to observe the
// loading state.
Reply notesReply(const QJsonValue& summary, int delayMs = 0) {
    QJsonObject o{{"status", "completed"}};
    if (!summary.isUndefined())
        o.insert("summary", summary);
    Reply r = Reply::json(QJsonDocument(o));
    r.delayMs = delayMs;
    return r;
}

// Decodes raw summary JSON the same way the wire codec does, so the static rule tests run without
// the backend or any widget.
DocumentSummary decodeSummary(const QByteArray& json) {
    return NetworkKit::decodeJson<DocumentSummary>(QJsonDocument::fromJson(json).object());
}

// Two key terms: keyTermsAsFlashcards expects exactly two cards from them.
const QList<std::pair<QString, QString>> kTerms{{"Osmosis", "Water crossing a membrane."},
                                                {"Diffusion", "Spreading out."}};

} // namespace

// Each test gets a fresh fake backend and audio coordinator from init, and shows the screen
// through show(), which waits until the first load and the push animation are done.
class DocumentDetailViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    // The session, now-playing centre and remote commands are owned here and handed to the
    // coordinator in init, so they must outlive it; they are recreated per test.
    std::unique_ptr<kv::AudioSession> session;
    std::unique_ptr<kv::RecordingNowPlayingCenter> nowPlaying;
    std::unique_ptr<kv::RemoteCommandCenter> commands;
    std::unique_ptr<AudioSessionCoordinator> coordinator;
    // Set by the speech factory to the most recent fake synthesizer the screen created; QPointer
    // turns null if that synthesizer is destroyed.
    QPointer<kv::FakeSpeechSynthesizer> synth;
    // Every haptic the design kit fires, in order; tests clear it right before the action whose
    // feedback they check.
    QList<DesignKit::HapticFeedback> haptics;

    // The screen pushed on a shown stack (as the library pushes it), its first load finished.
    struct Shown {
        // Owning the stack here means the screen, pushed onto it, goes away when the Shown value
        // does at the end of each test.
        std::unique_ptr<DesignKit::NavigationStack> stack;
        // Non-owning pointer into the stack; generationOutlivingTheScreenEndsQuietly shows that
        // popping the screen destroys it.
        DocumentDetailView* view = nullptr;
    };
    // Callers pass waitForLoad false to watch the loading state themselves or to wait with a
    // longer timeout for huge answers; the size is the stack's window size.
    Shown show(const DocumentItem& d, bool waitForLoad = true, QSize size = QSize(820, 900)) {
        Shown s;
        // A bare root page makes the notes screen the second page, as when the library pushes it.
        s.stack = std::make_unique<DesignKit::NavigationStack>(new QWidget);
        s.stack->resize(size);
        s.stack->show();
        s.view = new DocumentDetailView(SessionScope::make(), d);
        s.stack->push(s.view);
        // A push asked for while this one still slides in would be dropped.
        if (waitForLoad)
            [&] {
                // All three must hold at once: the first load has happened, nothing is loading,
                // and the slide-in has ended.
                QTRY_VERIFY_WITH_TIMEOUT(s.view->didLoad() && !s.view->isLoading() && !s.stack->isAnimating(),
                                         20000);
            }();
        return s;
    }

private slots:
    // Runs once: test-mode standard paths and a test organisation name keep settings apart from
    // real ones, and the stored playback speed is removed so the reader starts at its default.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("KestrovanthelTests"));
        QSettings().remove(StudyKit::PlaybackSpeed::storageKey);
        // Each synthesizer the screen asks for is a fake, recorded in synth so listenRow can
        // inspect what it was told to say.
        kv::SpeechSynthesizer::setFactoryForTesting([this] {
            auto s = std::make_unique<kv::FakeSpeechSynthesizer>();
            synth = s.get();
            return s;
        });
        kv::AudioPlayer::setFactoryForTesting(
            [](const QUrl& url) { return std::make_unique<kv::FakeAudioPlayer>(url); });
        // The hook captures every haptic into haptics instead of driving hardware.
        DesignKit::Haptics::setHook([this](const DesignKit::HapticFeedback& f) { haptics.append(f); });
        // Shortens the job poll interval so the queued-generation tests reach their answers or
        // timeouts quickly.
        DocumentDetailView::setPollIntervalForTesting(0.01);
    }
    // Undoes every global hook set in initTestCase and init, so nothing still points at this
    // object's members after the run.
    void cleanupTestCase() {
        kv::SpeechSynthesizer::setFactoryForTesting({});
        kv::AudioPlayer::setFactoryForTesting({});
        DesignKit::Haptics::setHook({});
        setClientFactoryForTesting({});
        AudioSessionCoordinator::setSharedForTesting(nullptr);
        DocumentDetailView::setPollIntervalForTesting(0);
    }
    // A fresh backend per test means request counts start at zero; the client factory captures the
    // base URL by value so it never reads the backend pointer later.
    void init() {
        haptics.clear();
        backend = std::make_unique<FakeBackend>();
        const QUrl base = backend->baseUrl();
        setClientFactoryForTesting([base] { return NetworkKit::APIClient(base, {}); });
        session = std::make_unique<kv::AudioSession>(false);
        nowPlaying = std::make_unique<kv::RecordingNowPlayingCenter>();
        commands = std::make_unique<kv::RemoteCommandCenter>();
        // The coordinator takes the three audio parts built just above, then becomes the shared
        // instance the screen's reader uses.
        coordinator =
            std::make_unique<AudioSessionCoordinator>(session.get(), nowPlaying.get(), commands.get());
        AudioSessionCoordinator::setSharedForTesting(coordinator.get());
    }
    // Restores the real clock, which the timeout row of failedGeneration replaces.
    void cleanup() { kv::Clock::setForTesting({}); }

    // ---- rules ----------------------------------------------------------------------------------

    void readAloudParts_data() {
        QTest::addColumn<QByteArray>("summary");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("summary and two terms")
            << QByteArray(R"({"summary_text":"## Cells\n\nThe **membrane**.","key_terms":[
                 {"term":"Osmosis","definition":"Water moving."},{"term":"Pump","definition":"Uses ATP."}]})")
            << QStringList{"Cells. The membrane.", "Key terms.", "Osmosis: Water moving.", "Pump: Uses ATP."};
        QTest::newRow("empty summary, terms only")
            << QByteArray(R"({"summary_text":"","key_terms":[{"term":"Cell","definition":"Unit."}]})")
            << QStringList{"Key terms.", "Cell: Unit."};
        // A summary of only whitespace yields no part, leaving just the concepts line.
        QTest::newRow("blank summary gives no text")
            << QByteArray(R"({"summary_text":" \n ","key_concepts":["x"]})")
            << QStringList{"Key concepts: x"};
        QTest::newRow("concepts before terms")
            << QByteArray(R"({"key_concepts":["a","b"],"key_terms":[{"term":"T","definition":"D"}]})")
            << QStringList{"Key concepts: a, b", "Key terms.", "T: D"};
        // With neither text nor lists there is nothing to read, so the list is empty.
        QTest::newRow("nothing") << QByteArray(R"({"key_concepts":[],"key_terms":[]})") << QStringList{};
    }
    // readAloudParts is static, so it is checked on decoded summaries alone.
    void readAloudParts() {
        QFETCH(QByteArray, summary);
        QTEST(DocumentDetailView::readAloudParts(decodeSummary(summary)), "parts");
    }

    // Underscores and hyphens split words, which are title-cased, while "STEM" in any case stays
    // upper; runs of separators and trailing ones leave no empty words, so "EARTH__sci-" gives
    // "Earth Sci" and "__" gives an empty label.
    void domainLabel_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("label");
        QTest::newRow("STEM") << "STEM"
                              << "STEM";
        QTest::newRow("stem") << "stem"
                              << "STEM";
        QTest::newRow("underscore") << "computer_science"
                                    << "Computer Science";
        QTest::newRow("hyphen") << "life-sciences"
                                << "Life Sciences";
        QTest::newRow("only separators") << "__"
                                         << "";
        QTest::newRow("mixed case, doubled separators") << "EARTH__sci-"
                                                        << "Earth Sci";
    }
    void domainLabel() {
        QFETCH(QString, domain);
        QTEST(DocumentDetailView::domainLabel(domain), "label");
    }

    // The line is the domain label, then " · Generated " and a medium date; a timestamp needs both
    // a time and a zone to count, fractional seconds and offsets are accepted, a domain of
    // "Unknown" is dropped, and a timestamp that does not parse leaves the domain alone.
    void notesMetaLine_data() {
        QTest::addColumn<QByteArray>("summary");
        QTest::addColumn<QString>("line"); // "-" for none
        QTest::newRow("domain first")
            << QByteArray(R"({"domain":"history","generated_at":"2024-05-01T12:00:00Z"})")
            << "History · Generated May 1, 2024";
        QTest::newRow("fractions and offset")
            << QByteArray(R"({"generated_at":"2024-05-01T12:00:00.123456+02:00"})")
            << "Generated May 1, 2024";
        QTest::newRow("bare date gives none") << QByteArray(R"({"generated_at":"2024-05-01"})") << "-";
        QTest::newRow("no zone gives none") << QByteArray(R"({"generated_at":"2024-05-01T12:00:00"})") << "-";
        QTest::newRow("Unknown left out")
            << QByteArray(R"({"domain":"Unknown","generated_at":"2024-05-01T12:00:00Z"})")
            << "Generated May 1, 2024";
        QTest::newRow("domain alone")
            << QByteArray(R"({"domain":"STEM","generated_at":"garbage"})") << "STEM";
        QTest::newRow("nothing") << QByteArray(R"({"domain":""})") << "-";
    }
    // A fixed US English locale keeps the date text stable on any machine; an absent line is
    // compared as "-".
    void notesMetaLine() {
        QFETCH(QByteArray, summary);
        QFETCH(QString, line);
        const std::optional<QString> got = DocumentDetailView::notesMetaLine(
            decodeSummary(summary), QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(got.value_or(QStringLiteral("-")), line);
    }

    // ---- loading --------------------------------------------------------------------------------

    // Both the load and the generation name the document's course, or the document itself when it
    // has none (an empty course id counts as none).
    void whereNotesComeFrom_data() {
        // Course "c 1" encodes its space as %20, and document id "a/b" encodes its slash as %2F,
        // so the slash never adds a path segment.
        QTest::addColumn<std::optional<QString>>("courseId");
        QTest::addColumn<QByteArray>("rawPath");
        QTest::addColumn<QString>("owner");
        QTest::newRow("course") << std::optional<QString>("c 1")
                                << QByteArray("/api/bookshelf/summaries/c%201/a%2Fb") << "c 1";
        QTest::newRow("no course") << std::optional<QString>()
                                   << QByteArray("/api/bookshelf/summaries/a%2Fb/a%2Fb") << "a/b";
        QTest::newRow("empty course id")
            << std::optional<QString>("") << QByteArray("/api/bookshelf/summaries/a%2Fb/a%2Fb") << "a/b";
    }
    // The first load answers with no summary, so the area is empty; then generateNotes is awaited
    // through runTask and its POST must name the same owner as the load path.
    void whereNotesComeFrom() {
        QFETCH(std::optional<QString>, courseId);
        const DocumentItem d = document(QStringLiteral("a/b"), courseId);
        backend->on("GET", summaryPath(d), notesReply(QJsonValue::Undefined));
        backend->on("POST", kGenerate, Reply::json(QJsonDocument(QJsonObject{{"summary", notesJson("Hi")}})));
        Shown s = show(d);
        // Only the load has been sent at this point; showing the screen posts nothing on its own.
        QCOMPARE(backend->requests().size(), 1);
        QTEST(backend->requests().first().rawPath, "rawPath");
        QVERIFY(!s.view->errorMessage());
        QCOMPARE(s.view->notesArea(), QStringLiteral("empty"));

        kvtest::runTask([&] { return s.view->generateNotes(); });
        const auto posts = backend->requestsTo(kGenerate);
        QCOMPARE(posts.size(), 1);
        QFETCH(QString, owner);
        QCOMPARE(posts.first().json().object(), (QJsonObject{{"course_id", owner}, {"document_id", "a/b"}}));
        QCOMPARE(s.view->notesArea(), QStringLiteral("notes"));
    }

    // The 150 ms delay keeps the load pending, long enough to see the loading area and its
    // skeleton placeholder.
    void loadsOncePerScreen() {
        const DocumentItem d = document(QStringLiteral("d1"), QStringLiteral("c1"));
        backend->on("GET", summaryPath(d), notesReply(notesJson("Hi"), 150));
        Shown s = show(d, false);
        QTRY_VERIFY_WITH_TIMEOUT(s.view->isLoading(), 20000);
        QCOMPARE(s.view->notesArea(), QStringLiteral("loading"));
        QVERIFY(s.view->findChild<QWidget*>(QStringLiteral("notesSkeleton"))->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(s.view->notesArea(), QStringLiteral("notes"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!s.stack->isAnimating(), 20000);
        // Covered by another screen and uncovered again, hidden and shown: no second load.
        s.stack->push(new QWidget);
        QTRY_VERIFY_WITH_TIMEOUT(!s.view->isVisible(), 20000);
        s.stack->pop();
        QTRY_VERIFY_WITH_TIMEOUT(s.view->isVisible(), 20000);
        s.stack->hide();
        s.stack->show();
        // Gives any second load triggered by the hide and show time to be sent before the count is
        // checked.
        QTest::qWait(50);
        // One request in all, across push, pop, hide and show.
        QCOMPARE(backend->requests().size(), 1);
    }

    // What each notes answer shows.
    void notesShown_data() {
        QTest::addColumn<QJsonValue>("summary");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QString>("area");
        QTest::newRow("no summary") << QJsonValue(QJsonValue::Undefined) << QStringList{} << "empty";
        QTest::newRow("blank text only") << QJsonValue(notesJson(" \n ")) << QStringList{} << "empty";
        QTest::newRow("blank text and concepts")
            << QJsonValue(notesJson(" \n ", {"A", "B"})) << QStringList{"keyConceptsSection"} << "notes";
        QTest::newRow("text, concepts and terms: terms win")
            << QJsonValue(notesJson("Text", {"A"}, kTerms))
            << QStringList{"summarySection", "keyTermsSection"} << "notes";
    }
    // Visible sections are collected in findChildren order, which the expected lists follow.
    void notesShown() {
        QFETCH(QJsonValue, summary);
        const DocumentItem d = document(QStringLiteral("d1"), QStringLiteral("c1"));
        backend->on("GET", summaryPath(d), notesReply(summary));
        Shown s = show(d);
        QTEST(s.view->notesArea(), "area");
        QStringList sections;
        for (NotesSection* section : s.view->findChildren<NotesSection*>())
            if (section->isVisible())
                sections << section->objectName();
        QTEST(sections, "sections");
        const QStringList texts = s.view->visibleTexts();
        QVERIFY(texts.contains(QStringLiteral("The Cell Membrane")));
        QVERIFY(texts.contains(QStringLiteral("PDF")));
        QFETCH(QString, area);
        // The empty state offers Generate; the long-documents hint belongs only to a generation in
        // progress, as generatingFromTheEmptyState shows.
        if (area == u"empty") {
            QVERIFY(texts.contains(QStringLiteral("No notes yet")));
            QVERIFY(texts.contains(QStringLiteral("Generate notes")));
            QVERIFY(!texts.contains(QStringLiteral("Large documents can take up to 30 seconds.")));
        } else {
            // The expected date is formatted by the screen's own mediumDate, so the check holds
            // whatever the format is.
            QVERIFY(texts.contains(
                QStringLiteral("Biology · Generated ") +
                DocumentDetailView::mediumDate(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC))));
            QVERIFY(texts.contains(QStringLiteral("Listen")));
            QVERIFY(texts.contains(QStringLiteral("Regenerate notes")));
            // The flashcards button shows exactly when the key terms section does.
            QCOMPARE(texts.contains(QStringLiteral("Study as flashcards")),
                     sections.contains("keyTermsSection"));
        }
    }

    // A 10 MB notes answer: the page shows the document's title and notes, never megabytes laid
    // out at once. A huge summary shows its beginning and says the rest is too long to show; a
    // huge text in a label ends in "…"; of thousands of terms or concepts only the rows near the
    // view are built, and the scroll bar's end shows the last of them.
    void aHugeAnswerShowsItsBeginning_data() {
        // Each list entry repeats the same line, so the rows and their cut-off text can be
        // recognised; tenMegabytes repeats the line about ten million characters' worth.
        QTest::addColumn<QJsonValue>("summary");
        QTest::addColumn<QString>("section");
        const QString line =
            QStringLiteral("- A line of notes about the cell membrane, its lipids and proteins.\n");
        const QString tenMegabytes = line.repeated(10'000'000 / line.size());
        QStringList concepts;
        QList<std::pair<QString, QString>> terms;
        for (int i = 0; i < 20'000; ++i) {
            concepts << QStringLiteral("Concept %1: ").arg(i) + line;
            terms.append({QStringLiteral("Term %1").arg(i), line});
        }
        QTest::newRow("10 MB summary") << QJsonValue(notesJson(tenMegabytes)) << "summarySection";
        QTest::newRow("10 MB key term")
            << QJsonValue(notesJson(QString(), {}, {{"Osmosis", tenMegabytes}})) << "keyTermsSection";
        QTest::newRow("20,000 key terms") << QJsonValue(notesJson(QString(), {}, terms)) << "keyTermsSection";
        QTest::newRow("20,000 key concepts")
            << QJsonValue(notesJson(QString(), concepts)) << "keyConceptsSection";
    }
    // A 30 s timeout allows for decoding and preparing the huge answer.
    void aHugeAnswerShowsItsBeginning() {
        QFETCH(QJsonValue, summary);
        QFETCH(QString, section);
        const DocumentItem d = document(QStringLiteral("d1"), QStringLiteral("c1"));
        backend->on("GET", summaryPath(d), notesReply(summary));
        Shown s = show(d, false);
        QTRY_VERIFY_WITH_TIMEOUT(s.view->didLoad() && !s.view->isLoading() && !s.stack->isAnimating(), 30000);
        QCOMPARE(s.view->notesArea(), QStringLiteral("notes"));
        auto* shownSection = s.view->findChild<NotesSection*>(section);
        QVERIFY(shownSection);
        QVERIFY(shownSection->isVisible());
        const QStringList texts = s.view->visibleTexts();
        QVERIFY(texts.contains(QStringLiteral("The Cell Membrane")));
        QVERIFY(texts.contains(QStringLiteral("Regenerate notes")));
        // No label on the page carries more than one character beyond the design kit's label
        // limit, whichever case is shown.
        for (const QString& text : texts)
            QVERIFY2(text.size() <= DesignKit::kLabelTextLimit + 1, qPrintable(QString::number(text.size())));

        // A huge summary is cut: the document holds under 200 characters past the shown limit, its
        // last block is the too-long note, and its first block is the first list item, whose "- "
        // marker is rendered as a bullet rather than text.
        if (auto* markdown = shownSection->findChild<MarkdownText*>()) {
            QVERIFY(markdown->isCut());
            QVERIFY(markdown->document()->characterCount() < MarkdownText::shownLimit + 200);
            QCOMPARE(markdown->blockText(int(markdown->blocks().size()) - 1),
                     QString::fromUtf8(MarkdownText::tooLongNote));
            QVERIFY(markdown->blockText(0).startsWith(QStringLiteral("A line of notes")));
            return;
        }
        // The other cases show a virtual list instead of markdown.
        auto* rows = shownSection->findChild<DesignKit::VirtualRows*>();
        QVERIFY(rows);
        // A single key term with a 10 MB definition is one row whose visible text keeps its "- "
        // and ends in an ellipsis.
        if (rows->count() == 1) {
            QTRY_VERIFY(rows->firstShown() == 0);
            bool cut = false;
            for (const QString& text : s.view->visibleTexts())
                cut = cut ||
                      (text.startsWith(QStringLiteral("- A line of notes")) && text.endsWith(QChar(0x2026)));
            QVERIFY(cut);
            return;
        }
        // Of 20,000 rows, the initial build stays within three times the first batch size.
        QTRY_VERIFY(rows->firstShown() >= 0);
        QVERIFY2(rows->builtCount() <= 3 * DesignKit::VirtualRows::firstRows,
                 qPrintable(QString::number(rows->builtCount())));
        QScrollArea* area = s.view->findChild<QScrollArea*>();
        QScrollBar* bar = area->verticalScrollBar();
        // The maximum grows as rows are measured, so each retry sets the bar to the current end
        // again until the last row is built and fully in view.
        QTRY_VERIFY_WITH_TIMEOUT(
            (bar->setValue(bar->maximum()), rowShowsInView(area, rows->builtRow(rows->count() - 1))), 20000);
        // Jumping to the end builds rows near the end without building those in between, so the
        // count stays within six times the first batch.
        QVERIFY2(rows->builtCount() <= 6 * DesignKit::VirtualRows::firstRows,
                 qPrintable(QString::number(rows->builtCount())));
    }

    // Long lists of key terms and key concepts, scrolled through by the scroll bar a little less
    // than a view at a time: every row shows on the way, in its order, each at its height for the
    // column's width and right below the one before it, none over another.
    void aLongListShowsEveryRowByScrolling_data() {
        QTest::addColumn<QJsonValue>("summary");
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("spacing");
        const QString sentence =
            QStringLiteral("The membrane lets water through by osmosis while its proteins carry the rest. ");
        QStringList concepts;
        QList<std::pair<QString, QString>> terms;
        for (int i = 0; i < 200; ++i) {
            terms.append({QStringLiteral("Term %1").arg(i), sentence.repeated(2 + i % 2)});
            concepts << QStringLiteral("Concept %1: ").arg(i) + sentence.repeated(5 + i % 2);
        }
        QTest::newRow("200 key terms") << QJsonValue(notesJson(QString(), {}, terms)) << "keyTermsSection"
                                       << int(DesignKit::Spacing::sm);
        QTest::newRow("200 key concepts") << QJsonValue(notesJson(QString(), concepts))
                                          << "keyConceptsSection" << int(DesignKit::Spacing::xs);
    }
    // The screen is shown at the default size, so the 200 rows are much taller than the view and
    // the bar must be stepped many times.
    void aLongListShowsEveryRowByScrolling() {
        QFETCH(QJsonValue, summary);
        QFETCH(QString, section);
        QFETCH(int, spacing);
        const DocumentItem d = document(QStringLiteral("d1"), QStringLiteral("c1"));
        backend->on("GET", summaryPath(d), notesReply(summary));
        Shown s = show(d);
        auto* rows = s.view->findChild<NotesSection*>(section)->findChild<DesignKit::VirtualRows*>();
        QVERIFY(rows);
        QCOMPARE(rows->count(), 200);
        QTRY_VERIFY(rows->firstShown() >= 0);
        QVERIFY2(rows->builtCount() <= 3 * DesignKit::VirtualRows::firstRows,
                 qPrintable(QString::number(rows->builtCount())));
        // Every shown row must be built, visible, as wide as the list and as tall as
        // heightForWidth gives for that width, and must start one spacing below the row above;
        // QRect::bottom is the last pixel row, hence the +1.
        const auto rowsStandInPlace = [&] {
            for (qsizetype i = rows->firstShown(); i <= rows->lastShown(); ++i) {
                QWidget* row = rows->builtRow(i);
                if (!row || !row->isVisible() || row->width() != rows->width() ||
                    row->height() != row->heightForWidth(rows->width()))
                    return false;
                if (i > rows->firstShown() &&
                    row->y() != rows->builtRow(i - 1)->geometry().bottom() + 1 + spacing)
                    return false;
            }
            // A list that has not shown any row yet does not count as standing in place.
            return rows->firstShown() >= 0;
        };
        QScrollArea* area = s.view->findChild<QScrollArea*>();
        QScrollBar* bar = area->verticalScrollBar();
        // Every row measured first: until then the scroll range grows turn by turn, and a loaded
        // machine could find the bar at its end before the rows below were counted.
        QTRY_VERIFY_WITH_TIMEOUT(rows->isMeasured(), 60000);
        // Each row's texts were laid out at this width while being measured: the rows built and
        // painted from here on reuse those layouts, for their heights and their lines alike.
        const qint64 laidOut = DesignKit::WrappedTextLayouts::layoutsMade();
        // Indices of rows that were at least partly in view at some step.
        QSet<qsizetype> seen;
        // Each step checks the layout, records visible rows, and stops once the bar is at its end.
        for (int step = 0;; ++step) {
            QTRY_VERIFY2(rowsStandInPlace(), qPrintable(QStringLiteral("step %1").arg(step)));
            for (qsizetype i = rows->firstShown(); i <= rows->lastShown(); ++i)
                if (rowShowsInView(area, rows->builtRow(i), false))
                    seen << i;
            if (bar->value() == bar->maximum())
                break;
            // Steps of three quarters of the view overlap by a quarter, so no row can fall between
            // two views.
            bar->setValue(bar->value() + area->viewport()->height() * 3 / 4);
            // Painting now, inside the step, means any text layout made while painting is counted
            // by the check after the loop.
            area->viewport()->repaint();
        }
        // All 200 rows were seen, and no text layout was made after measuring, neither for heights
        // nor for painting.
        QCOMPARE(seen.size(), rows->count());
        QCOMPARE(DesignKit::WrappedTextLayouts::layoutsMade(), laidOut);
    }

    // Notes of any length end where they end: scrolled to the bottom, the page shows its last
    // control (Regenerate) and the page margin under it, never a band of blank space. In the
    // window's stack at 1440×900 (the notes column some 730 px wide), with a few key concepts so
    // that even short notes fill more than the window.
    void theNotesEndAtTheLastControl_data() {
        // Each paragraph ends by opening a list item, so the notes mix paragraphs and list items;
        // notesOf repeats it and cuts it to the exact length named in the row.
        QTest::addColumn<QString>("markdown");
        const QString paragraph =
            QStringLiteral("The membrane lets water through by osmosis while proteins carry larger molecules "
                           "across. ")
                .repeated(4) +
            QStringLiteral("\n\n- ");
        const auto notesOf = [&](qsizetype length) {
            return paragraph.repeated(int(length / paragraph.size()) + 1).left(length);
        };
        QTest::newRow("840 characters") << notesOf(840);
        QTest::newRow("4,160 characters") << notesOf(4'160);
        QTest::newRow("20,760 characters") << notesOf(20'760);
        QTest::newRow("10 MB") << notesOf(10'000'000);
    }
    // The window size is passed to show, and the load is waited for with the longer 30 s timeout
    // because of the 10 MB row.
    void theNotesEndAtTheLastControl() {
        QFETCH(QString, markdown);
        const DocumentItem d = document(QStringLiteral("d1"), QStringLiteral("c1"));
        QStringList concepts;
        for (int i = 1; i <= 12; ++i)
            concepts << QStringLiteral("Concept %1: how the membrane sorts what crosses it.").arg(i);
        backend->on("GET", summaryPath(d), notesReply(notesJson(markdown, concepts)));
        Shown s = show(d, false, QSize(1218, 832));
        QTRY_VERIFY_WITH_TIMEOUT(s.view->didLoad() && !s.view->isLoading() && !s.stack->isAnimating(), 30000);
        auto* text = s.view->findChild<MarkdownText*>();
        auto* regenerate = s.view->findChild<QPushButton*>(QStringLiteral("regenerateButton"));
        QVERIFY(text && regenerate);
        // The text is laid out at its column's width once the page settles.
        QTRY_VERIFY_WITH_TIMEOUT(text->width() > 600 && text->height() == text->heightForWidth(text->width()),
                                 20000);

        // The key concepts' rows are measured over a few turns of the event loop; the page's height
        // is final once they all are.
        for (auto* list : s.view->findChildren<DesignKit::VirtualRows*>())
            QTRY_VERIFY_WITH_TIMEOUT(list->isMeasured(), 20000);

        QScrollArea* area = s.view->findChild<QScrollArea*>();
        QWidget* body = area->widget();
        // Bottom margin of the page's layout, which should be the only space under Regenerate.
        const int margin = body->layout()->contentsMargins().bottom();
        // Where the page should end: the bottom edge of Regenerate in page coordinates plus the
        // margin.
        const auto end = [&] {
            return regenerate->mapTo(body, QPoint(0, regenerate->height())).y() + margin;
        };
        QScrollBar* bar = area->verticalScrollBar();
        // The page is taller than the window once its layout has settled, and ends at its end.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, 20000);
        // A page shorter than the view still fills it; a longer one ends exactly at the margin
        // under Regenerate.
        QTRY_COMPARE_WITH_TIMEOUT(body->height(), std::max(end(), area->viewport()->height()), 20000);
        bar->setValue(bar->maximum());
        // Scrolled to the end, Regenerate's bottom plus the margin meets the viewport's bottom
        // edge exactly.
        QCOMPARE(regenerate->mapTo(area->viewport(), QPoint(0, regenerate->height())).y() + margin,
                 area->viewport()->height());
    }

    // The first GET fails with 500 and the second succeeds after 100 ms, so the loading state
    // after Retry can be observed.
    void failedLoadAndRetry() {
        const DocumentItem d = document(QStringLiteral("d1"), QStringLiteral("c1"));
        backend->onSequence(
            "GET", summaryPath(d),
            {Reply::json(QByteArray(R"({"detail":"down"})"), 500), notesReply(notesJson("Hi"), 100)});
        Shown s = show(d);
        QVERIFY(s.view->errorMessage());
        QVERIFY2(
            s.view->errorMessage()->startsWith(QStringLiteral("Couldn't load notes: Request failed (500)")),
            qPrintable(*s.view->errorMessage()));
        QCOMPARE(s.view->notesArea(), QStringLiteral("empty"));
        QVERIFY(s.view->errorView()->isVisible());
        s.view->errorView()->retryButton()->click();
        // Retry clears the error and starts loading synchronously, before any answer arrives.
        QVERIFY(!s.view->errorMessage());
        QCOMPARE(s.view->notesArea(), QStringLiteral("loading"));
        QTRY_COMPARE_WITH_TIMEOUT(s.view->notesArea(), QStringLiteral("notes"), 20000);
        // The load and its retry, nothing more.
        QCOMPARE(backend->requests().size(), 2);
    }

    // ---- generating -----------------------------------------------------------------------------

    void inlineGenerationReplacesTheNotes() {
        const DocumentItem d = document(QStringLiteral("d1"), QStringLiteral("c1"));
        backend->on("GET", summaryPath(d), notesReply(notesJson("Old notes")));
        Reply generated =
            Reply::json(QJsonDocument(QJsonObject{{"summary", notesJson("New notes", {}, kTerms)}}));
        generated.delayMs = 150;
        backend->on("POST", kGenerate, generated);
        Shown s = show(d);
        // Cleared after the load, so only haptics fired by the generation are checked.
        haptics.clear();
        s.view->regenerateButton()->click();
        QVERIFY(s.view->isGenerating());
        QCOMPARE(s.view->regenerateButton()->text(), QStringLiteral("Regenerating…"));
        QVERIFY(!s.view->regenerateButton()->isEnabled());
        s.view->startNotesGeneration(); // a second press while generating sends nothing
        QTRY_VERIFY_WITH_TIMEOUT(!s.view->isGenerating(), 20000);
        QCOMPARE(backend->requestsTo(kGenerate).size(), 1);
        // The new notes replace the old ones, and the key terms section built from them is
        // present.
        QCOMPARE(s.view->summary()->summaryText, std::optional<QString>("New notes"));
        QVERIFY(s.view->findChild<NotesSection*>(QStringLiteral("keyTermsSection")));
        QVERIFY(haptics.contains(
            DesignKit::HapticFeedback::notification(DesignKit::HapticNotificationType::success)));
        QVERIFY(haptics.contains(DesignKit::HapticFeedback::impact(DesignKit::HapticImpactStyle::light)));
        QCOMPARE(s.view->regenerateButton()->text(), QStringLiteral("Regenerate notes"));
    }

    // Generation goes through a job: the POST queues it, and the job is polled twice, first
    // processing and then complete with the notes in its result.
    void generatingFromTheEmptyState() {
        const DocumentItem d = document(QStringLiteral("d1"), QStringLiteral("c1"));
        backend->on("GET", summaryPath(d), notesReply(QJsonValue::Undefined));
        Reply queued =
            Reply::json(QByteArray(R"({"job_id":"j1","status":"queued","job_type":"document_summary"})"));
        queued.delayMs = 100;
        backend->on("POST", kGenerate, queued);
        backend->onSequence(
            "GET", QStringLiteral("/api/jobs/j1"),
            {Reply::json(QByteArray(
                 R"({"job_id":"j1","user_id":"u","job_type":"s","status":"processing","created_at":"x"})")),
             Reply::json(
                 QJsonDocument(QJsonObject{{"job_id", "j1"},
                                           {"user_id", "u"},
                                           {"job_type", "s"},
                                           {"status", "complete"},
                                           {"created_at", "x"},
                                           {"result", QJsonObject{{"summary", notesJson("Fresh")}}}}))});
        Shown s = show(d);
        s.view->generateButton()->click();
        QCOMPARE(s.view->generateButton()->text(), QStringLiteral("Generating…"));
        QVERIFY(!s.view->generateButton()->isEnabled());
        QVERIFY(
            s.view->visibleTexts().contains(QStringLiteral("Large documents can take up to 30 seconds.")));
        QCOMPARE(s.view->notesArea(), QStringLiteral("empty")); // no loading placeholder
        QTRY_COMPARE_WITH_TIMEOUT(s.view->notesArea(), QStringLiteral("notes"), 20000);
        // Two polls in all: the processing answer, then the complete one.
        QCOMPARE(backend->requestsTo(QStringLiteral("/api/jobs/j1")).size(), 2);
        QVERIFY(!s.view->errorMessage());
    }

    // Failed generations keep the notes shown, and Retry reloads rather than generating again.
    void failedGeneration_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("answer without notes") << NetworkKit::notesGenerationFailedText();
        // Built for job j9 with the same figure and status the screen would report, so the text
        // matches whatever wording JobsAPI uses.
        QTest::newRow("job times out") << NetworkKit::JobsAPI::timeoutText(
            QStringLiteral("j9"), 240.0, NetworkKit::GenerationJobStatus::processing);
        QTest::newRow("request fails") << QStringLiteral("Request failed (422)");
    }
    void failedGeneration() {
        QFETCH(QString, message);
        const DocumentItem d = document(QStringLiteral("d1"), QStringLiteral("c1"));
        backend->on("GET", summaryPath(d), notesReply(notesJson("Kept")));
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        // The POST set up depends on the row: a processing answer whose summary text is blank, a
        // queued job that never finishes, or a 422 failure.
        if (row == u"answer without notes") {
            backend->on("POST", kGenerate,
                        Reply::json(QByteArray(R"({"status":"processing","summary":{"summary_text":" "}})")));
        } else if (row == u"job times out") {
            backend->on("POST", kGenerate,
                        Reply::json(QByteArray(R"({"job_id":"j9","status":"queued","job_type":"s"})")));
            // Each poll moves the clock a minute on.
            auto now = std::make_shared<QDateTime>(QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC));
            kv::Clock::setForTesting([now] { return *now; });
            backend->onHandler("GET", QStringLiteral("/api/jobs/j9"), [now](const kvtest::RecordedRequest&) {
                *now = now->addSecs(60);
                return Reply::json(QByteArray(
                    R"({"job_id":"j9","user_id":"u","job_type":"s","status":"processing","created_at":"x"})"));
            });
        } else {
            backend->on("POST", kGenerate, Reply::json(QByteArray(R"({"detail":"bad"})"), 422));
        }
        Shown s = show(d);
        kvtest::runTask([&] { return s.view->generateNotes(); });
        QVERIFY(s.view->errorMessage());
        const QString shown = *s.view->errorMessage();
        if (row == u"answer without notes")
            QCOMPARE(shown, message);
        else
            QVERIFY2(shown.startsWith(QStringLiteral("Generation failed: ")) && shown.contains(message),
                     qPrintable(shown));
        // The notes loaded before the failure stay shown.
        QCOMPARE(s.view->summary()->summaryText, std::optional<QString>("Kept"));
        QCOMPARE(s.view->notesArea(), QStringLiteral("notes"));
        QVERIFY(s.view->errorView()->isVisible());
        if (row == u"job times out")
            QCOMPARE(backend->requestsTo(QStringLiteral("/api/jobs/j9")).size(), 4); // at 1, 2, 3 and 4 min

        // Cleared so that only Retry's own requests are counted: one GET load, with no generation
        // sent again.
        backend->clearRequests();
        s.view->errorView()->retryButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!s.view->isLoading(), 20000);
        QCOMPARE(backend->requests().size(), 1);
        QCOMPARE(backend->requests().first().method, QByteArray("GET"));
        QVERIFY(!s.view->errorMessage());
    }

    // The queued answer arrives 600 ms after the click, by which time the screen has been popped
    // and destroyed.
    void generationOutlivingTheScreenEndsQuietly() {
        const DocumentItem d = document(QStringLiteral("d1"), QStringLiteral("c1"));
        backend->on("GET", summaryPath(d), notesReply(QJsonValue::Undefined));
        Reply queued = Reply::json(QByteArray(R"({"job_id":"j1","status":"queued","job_type":"s"})"));
        queued.delayMs = 600;
        backend->on("POST", kGenerate, queued);
        Shown s = show(d);
        QPointer<DocumentDetailView> view = s.view;
        view->generateButton()->click();
        s.stack->pop();
        QTRY_VERIFY_WITH_TIMEOUT(!view, 20000);
        // The answer arrives for a screen that is gone: no job is followed, nothing is touched.
        QTest::qWait(900);
        QCOMPARE(backend->requestsTo(kGenerate).size(), 1);
        QVERIFY(backend->requestsTo(QStringLiteral("/api/jobs/j1")).isEmpty());
    }

    // ---- read-aloud and flashcards ----------------------------------------------------------------

    void listenRow() {
        const DocumentItem d = document(QStringLiteral("d1"), QStringLiteral("c1"));
        backend->on("GET", summaryPath(d), notesReply(notesJson("Cells divide.", {}, kTerms)));
        backend->on("POST", QStringLiteral("/api/tts/speak"), Reply::json(QByteArray("{}"), 500));
        Shown s = show(d);
        QPushButton* listen = s.view->listenButton();
        QCOMPARE(listen->text(), QStringLiteral("Listen"));
        QCOMPARE(listen->accessibleName(), QStringLiteral("Listen to these notes"));

        // Idle: reads the notes (the backend fails, so the device speaks them).
        listen->click();
        QCOMPARE(s.view->reader()->phase(), Phase::loading);
        QCOMPARE(listen->text(), QStringLiteral("Stop"));
        QCOMPARE(listen->accessibleName(), QStringLiteral("Stop reading notes"));
        QTRY_COMPARE_WITH_TIMEOUT(s.view->reader()->phase(), Phase::speaking, 20000);
        QVERIFY(synth && synth->current());
        // The device is given all read-aloud parts as one text, joined with ". ".
        QCOMPARE(synth->current()->text, DocumentDetailView::readAloudParts(*s.view->summary()).join(". "));
        // Paused: Stop ends it.
        s.view->reader()->pause();
        listen->click();
        QCOMPARE(s.view->reader()->phase(), Phase::idle);
        QCOMPARE(listen->text(), QStringLiteral("Listen"));
        // Loading: Stop ends it too.
        listen->click();
        QCOMPARE(s.view->reader()->phase(), Phase::loading);
        listen->click();
        QCOMPARE(s.view->reader()->phase(), Phase::idle);

        // The speed menu sets the reader's speed.
        s.view->speedControl()->actionFor(StudyKit::PlaybackSpeed::x150)->trigger();
        QCOMPARE(s.view->reader()->speed(), StudyKit::PlaybackSpeed::x150);
        QCOMPARE(s.view->speedControl()->speed(), StudyKit::PlaybackSpeed::x150);
        // Returns the reader to normal speed before the last part of the test.
        s.view->reader()->setSpeed(StudyKit::PlaybackSpeed::x100);

        // Leaving the screen (another screen pushed over it) stops reading.
        listen->click();
        QTRY_COMPARE_WITH_TIMEOUT(s.view->reader()->phase(), Phase::speaking, 20000);
        // Covering the screen with another page stops reading, without Stop being pressed.
        s.stack->push(new QWidget);
        QTRY_COMPARE_WITH_TIMEOUT(s.view->reader()->phase(), Phase::idle, 20000);
    }

    // Each card pushes its own screen onto the notes screen's stack; popping the reading guide
    // returns to the notes screen.
    void cardsOpenTheReadingGuideAndTheNarration() {
        const DocumentItem d = document(QStringLiteral("d1"), QStringLiteral("c1"));
        backend->on("GET", summaryPath(d), notesReply(notesJson("Text", {}, kTerms)));
        Shown s = show(d);
        auto* guide = s.view->findChild<ReadingGuideCard*>();
        auto* narration = s.view->findChild<DocumentNarrationCard*>();
        QVERIFY(guide && narration);
        // The reading guide card is built for the document the notes screen shows.
        QCOMPARE(guide->document().id, d.id);
        guide->click();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ReadingGuideView*>(s.stack->top()), 20000);
        s.stack->pop();
        QCOMPARE(s.stack->top(), s.view);
        narration->click();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DocumentNarrationScreen*>(s.stack->top()), 20000);
        QCOMPARE(s.stack->titleLabel()->text(), QStringLiteral("Listen"));
    }

    // Waits for the window to be exposed before opening the sheet over it.
    void keyTermsAsFlashcards() {
        const DocumentItem d = document(QStringLiteral("d1"), QStringLiteral("c1"));
        backend->on("GET", summaryPath(d), notesReply(notesJson("Text", {}, kTerms)));
        Shown s = show(d);
        QVERIFY(QTest::qWaitForWindowExposed(s.stack.get()));
        haptics.clear();
        s.view->flashcardsButton()->click();
        // Opening the flashcards fires a selection haptic.
        QVERIFY(haptics.contains(DesignKit::HapticFeedback::selection()));
        QVERIFY(s.view->vocabDeck());
        // The document title is wrapped in Unicode directional isolates, so a right-to-left title
        // does not reorder the " · Key terms" suffix.
        QCOMPARE(s.view->vocabDeck()->title, QStringLiteral("\u2068The Cell Membrane\u2069 · Key terms"));
        QCOMPARE(s.view->vocabDeck()->cards.size(), 2);
        QPointer<DesignKit::Sheet> sheet = s.view->flashcardSheet();
        QVERIFY(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isVisible(), 20000);
        auto* study = qobject_cast<VocabFlashcardStudySheet*>(sheet->content());
        QVERIFY(study);
        QCOMPARE(study->deck().title, QStringLiteral("\u2068The Cell Membrane\u2069 · Key terms"));
        // Rejecting the sheet drops the deck at once, while the sheet itself is deleted later,
        // hence the wait on the QPointer.
        sheet->reject(); // Escape
        QVERIFY(!s.view->vocabDeck());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 20000);
    }

    // A double-click with the slides running opens one screen: the library's row, and each card of
    // the notes screen.
    void aDoubleClickOpensOneScreen_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("library row") << QStringLiteral("row");
        QTest::newRow("reading guide card") << QStringLiteral("guide");
        QTest::newRow("narration card") << QStringLiteral("narration");
    }
    // Animations are forced on so the second click of the double-click lands while the first push
    // still slides; the scope guard restores the setting at any return.
    void aDoubleClickOpensOneScreen() {
        QFETCH(QString, target);
        DesignKit::ReducedMotion::instance().setOverrideForTesting(false);
        const auto motionBack =
            qScopeGuard([] { DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt); });
        // One completed document with no course, so its notes load from the path that names d1
        // twice.
        backend->on(
            "GET", QStringLiteral("/api/bootstrap"),
            Reply::json(QJsonDocument(QJsonObject{
                {"courses", QJsonArray()},
                {"documents", QJsonArray{QJsonObject{
                                  {"document_id", "d1"}, {"title", "Ready"}, {"status", "completed"}}}}})));
        const QString summary = QStringLiteral("/api/bookshelf/summaries/d1/d1");
        backend->on("GET", summary, notesReply(notesJson("Text", {}, kTerms)));
        auto* library = new DocumentsView(SessionScope::make());
        DesignKit::NavigationStack stack(library);
        stack.resize(1000, 700);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        QTRY_VERIFY_WITH_TIMEOUT(!library->isLoading() && library->rows().size() == 1, 20000);

        // For the library row, the double-click must add just the notes screen, giving depth 2.
        QWidget* clicked = library->rows().at(0);
        int expectedDepth = 2;
        // For a card, the notes screen is opened first, so the card's screen makes depth 3.
        if (target != u"row") {
            Q_EMIT library->documentActivated(library->documents().at(0));
            QTRY_VERIFY_WITH_TIMEOUT(!stack.isAnimating(), 20000);
            auto* notes = qobject_cast<DocumentDetailView*>(stack.top());
            QVERIFY(notes);
            QTRY_VERIFY_WITH_TIMEOUT(notes->didLoad() && !notes->isLoading(), 20000);
            clicked = target == u"guide" ? static_cast<QWidget*>(notes->findChild<ReadingGuideCard*>())
                                         : notes->findChild<DocumentNarrationCard*>();
            QVERIFY(clicked && clicked->isVisible());
            expectedDepth = 3;
        }
        // The screen on top before the double-click must end up directly under the new top, which
        // holds only if exactly one screen was pushed.
        const QPointer<QWidget> opener = stack.top();
        kvtest::doubleClickThroughWindow(clicked);
        QTRY_VERIFY_WITH_TIMEOUT(!stack.isAnimating(), 20000);
        QCOMPARE(stack.depth(), expectedDepth);
        QCOMPARE(stack.page(expectedDepth - 2), opener.data());
        // The notes were loaded once, whichever target was clicked.
        QCOMPARE(backend->requestsTo(summary).size(), 1);
    }

    // The library pushes the notes of a ready row onto its stack, and nothing for the others.
    void libraryOpensReadyDocuments() {
        QJsonArray docs{QJsonObject{{"document_id", "d1"}, {"title", "Ready"}, {"status", "completed"}},
                        QJsonObject{{"document_id", "d2"}, {"title", "Busy"}, {"status", "processing"}}};
        backend->on("GET", QStringLiteral("/api/bootstrap"),
                    Reply::json(QJsonDocument(QJsonObject{{"courses", QJsonArray()}, {"documents", docs}})));
        backend->on("GET", QStringLiteral("/api/bookshelf/summaries/d1/d1"), notesReply(notesJson("Hi")));
        auto* library = new DocumentsView(SessionScope::make());
        DesignKit::NavigationStack stack(library);
        stack.resize(820, 700);
        stack.show();
        QTRY_VERIFY_WITH_TIMEOUT(!library->isLoading() && library->documents().size() == 2, 20000);
        Q_EMIT library->documentActivated(library->documents().at(1));
        QCOMPARE(stack.depth(), 1);
        Q_EMIT library->documentActivated(library->documents().at(0));
        // The push happens synchronously on the signal, before any event loop turn.
        QCOMPARE(stack.depth(), 2);
        auto* notes = qobject_cast<DocumentDetailView*>(stack.top());
        QVERIFY(notes);
        QCOMPARE(notes->document().id, QStringLiteral("d1"));
        // The stack's title for the notes screen is "Lecture notes".
        QCOMPARE(stack.titleLabel()->text(), QStringLiteral("Lecture notes"));
        QTRY_COMPARE_WITH_TIMEOUT(notes->notesArea(), QStringLiteral("notes"), 20000);
    }
};

// Creates the application object and runs every private slot as a test, with each _data slot
// feeding its test; the moc include after it compiles the meta-object code for the class defined
// in this file.
QTEST_MAIN(DocumentDetailViewTest)
#include "tst_documentdetailview.moc"
