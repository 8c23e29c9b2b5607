// Content records: the hand decoders of courses, documents and narration answers, the helpers
// screens show documents and cards through, and which generation answers are jobs.
#include "NetworkKit/CourseSummary.h"
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/FlashcardRecords.h"
#include "NetworkKit/ForYouRecords.h"
#include "NetworkKit/MnemonicRecords.h"
#include "NetworkKit/QuizRecords.h"
#include "NetworkKit/ReadingGuideRecords.h"
#include "NetworkKit/SpeechRecords.h"
#include "NetworkKit/StudyNotesRecords.h"
#include "NetworkKit/SyllabusAPI.h"
#include "NetworkKit/VocabularyRecords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "support/WireChecks.h"
#include <QUrlQuery>

using namespace NetworkKit;

namespace {

const QString kNone = QStringLiteral("<none>");
QString opt(const std::optional<QString>& v) { return v ? *v : kNone; }
std::optional<QString> unopt(const QString& v) {
    if (v == kNone) return std::nullopt;
    return v;
}

// Forwards to decodeJson, which throws DecodingError on bad input (classify below catches it); the
// success paths call this without a catch, so an unexpected failure ends the test function with an
// exception rather than a comparison message.
template <typename T>
T decode(const QByteArray& json) {
    return decodeJson<T>(json);
}

using kvtest::decodeError;

using kvtest::keysOf;

} // namespace

// Each slot ending in _data fills a table, and QTest runs the slot of the same name without the
// suffix once per row, reading the columns with QFETCH and QTEST.
class ContentRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void courseSummaryDecoding_data();
    void courseSummaryDecoding();
    void courseSummaryNameAndMatching();

    void documentItemDecoding_data();
    void documentItemDecoding();
    void documentDisplayName_data();
    void documentDisplayName();
    void documentTypeLabel_data();
    void documentTypeLabel();
    void documentProcessingState_data();
    void documentProcessingState();
    void bootstrapAndUploadRecords();

    void generationAnswers_data();
    void generationAnswers();

    void studyNotesContent_data();
    void studyNotesContent();
    void syllabusSuccess_data();
    void syllabusSuccess();
    void vocabularyAndFlashcards();
    void forYouVideoLink_data();
    void forYouVideoLink();
    void forYouFeedDecoding();
    void readingGuidePlans();
    void mnemonicRequest();

    void remoteAddresses_data();
    void remoteAddresses();
    void reviewRequestForCard();
    void narrationSubmission_data();
    void narrationSubmission();
    void narrationPlaylistOrderAndSpeechBodies();
};

// ---- Course summary -------------------------------------------------------------------------

void ContentRecordsTest::courseSummaryDecoding_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("courseId");
    QTest::addColumn<QString>("courseName");
    QTest::addColumn<QString>("documentId");
    QTest::addColumn<QString>("error"); // part of the decoding error, empty when it decodes

    // The message every decoder failure must contain when none of the three id sources is present.
    const QString missing = QStringLiteral("Course missing course_id, document_id, and study_plan.course_id");
    // kNone in the name and document columns means the optional is expected to be empty.
    QTest::newRow("id and name") << QByteArray(R"({"course_id":"c1","course_name":"Biology"})") << "c1" << "Biology" << kNone << "";
    QTest::newRow("camelCase id") << QByteArray(R"({"courseId":"c1"})") << "c1" << kNone << kNone << "";
    // With no course_id, document_id serves as the course id and is also kept as documentId, and
    // title is used as the name.
    QTest::newRow("document id stands in") << QByteArray(R"({"document_id":"d7","title":"Week notes"})") << "d7" << "Week notes" << "d7" << "";
    // course_id is taken before document_id for the id, but documentId is still filled from
    // document_id.
    QTest::newRow("top id before document id") << QByteArray(R"({"course_id":"c1","document_id":"d7"})") << "c1" << kNone << "d7" << "";
    // Fields inside a study_plan object outrank the top-level ones, here giving id p3 and name
    // Plan over Top.
    QTest::newRow("study plan id and name win")
        << QByteArray(R"({"study_plan":{"course_id":"p3","course_name":"Plan"},"course_name":"Top"})") << "p3" << "Plan" << kNone << "";
    // An empty study_plan.course_name is skipped, and the search moves on to later name keys, here
    // title.
    QTest::newRow("empty plan name falls through")
        << QByteArray(R"({"course_id":"c1","study_plan":{"course_name":""},"title":"T"})") << "c1" << "T" << kNone << "";
    // Names that are empty or not strings are passed over without failing, unlike wrongly typed
    // ids.
    QTest::newRow("empty and wrong-typed names passed over")
        << QByteArray(R"({"course_id":"c1","course_name":"","class_title":42,"name":"N"})") << "c1" << "N" << kNone << "";
    // The name can also come from class_title nested in a class_information object.
    QTest::newRow("class information title")
        << QByteArray(R"({"course_id":"c1","class_information":{"class_title":"Intro"}})") << "c1" << "Intro" << kNone << "";
    // A class_information that is not an object gives no name and no error.
    QTest::newRow("class information not an object")
        << QByteArray(R"({"course_id":"c1","class_information":"Intro"})") << "c1" << kNone << kNone << "";
    // Presence, not content, decides: an empty course_id still beats document_id, so courseId
    // comes out empty.
    QTest::newRow("empty id counts as present") << QByteArray(R"({"course_id":"","document_id":"d7"})") << "" << kNone << "d7" << "";
    // A study_plan that is not an object, or is null, is ignored rather than rejected.
    QTest::newRow("study plan text ignored") << QByteArray(R"({"course_id":"c1","study_plan":"x"})") << "c1" << kNone << kNone << "";
    QTest::newRow("study plan null ignored") << QByteArray(R"({"course_id":"c1","study_plan":null})") << "c1" << kNone << kNone << "";
    // Wrongly typed ids fail the whole decode, and the message names the key path, including
    // study_plan. for nested keys.
    QTest::newRow("numeric course id fails") << QByteArray(R"({"course_id":5,"document_id":"d7"})") << "" << "" << "" << "course_id";
    QTest::newRow("numeric plan id fails") << QByteArray(R"({"course_id":"c1","study_plan":{"course_id":5}})") << "" << "" << "" << "study_plan.course_id";
    QTest::newRow("numeric plan name fails") << QByteArray(R"({"course_id":"c1","study_plan":{"course_name":5}})") << "" << "" << "" << "study_plan.course_name";
    // Neither title nor a bare id key counts as an id source.
    QTest::newRow("only a title") << QByteArray(R"({"title":"Orphan"})") << "" << "" << "" << missing;
    QTest::newRow("only an id key") << QByteArray(R"({"id":"x"})") << "" << "" << "" << missing;
    QTest::newRow("not an object") << QByteArray(R"(["c1"])") << "" << "" << "" << "expected a course object";
}

void ContentRecordsTest::courseSummaryDecoding() {
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    // A non-empty error column marks a row that must fail; only a substring of the message is
    // checked, and QVERIFY2 prints the full message when it does not match.
    if (!error.isEmpty()) {
        QVERIFY2(decodeError<CourseSummary>(json).contains(error), qPrintable(decodeError<CourseSummary>(json)));
        // One bad course fails the bootstrap answer that carries it.
        QVERIFY(!decodeError<BootstrapResponse>(R"({"documents":[],"courses":[{"course_id":"ok"},)" + json + "]}").isEmpty());
        return;
    }
    // Reached only for rows expected to decode.
    const auto course = decode<CourseSummary>(json);
    QTEST(course.courseId, "courseId");
    QTEST(opt(course.courseName), "courseName");
    QTEST(opt(course.documentId), "documentId");
}

void ContentRecordsTest::courseSummaryNameAndMatching() {
    // Aggregate order is courseId, courseName, documentId.
    const CourseSummary unnamed{QStringLiteral("c1"), std::nullopt, QStringLiteral("d7")};
    QCOMPARE(unnamed.displayName(), QStringLiteral("c1"));
    // displayName falls back to the id only when the name is absent or empty; a whitespace-only
    // name is returned as it is.
    QCOMPARE((CourseSummary{QStringLiteral("c1"), QStringLiteral("  "), std::nullopt}.displayName()), QStringLiteral("  "));
    QCOMPARE((CourseSummary{QStringLiteral("c1"), QString(), std::nullopt}.displayName()), QStringLiteral("c1"));
    // matches compares exactly, and case-sensitively, against both courseId and documentId.
    QVERIFY(unnamed.matches(QStringLiteral("c1")));
    QVERIFY(unnamed.matches(QStringLiteral("d7")));
    QVERIFY(!unnamed.matches(QStringLiteral("D7")));
    // An absent query never matches.
    QVERIFY(!unnamed.matches(std::nullopt));
    const CourseSummary emptyId{QString(), std::nullopt, std::nullopt};
    // An empty id does not match an empty query, so a course with no ids matches nothing.
    QVERIFY(!emptyId.matches(QString()));
    QCOMPARE(emptyId.displayName(), QString());
}

// ---- Documents --------------------------------------------------------------------------------

void ContentRecordsTest::documentItemDecoding_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("uploadedAt");
    QTest::addColumn<QString>("error");

    // document_id is preferred over id whichever comes first.
    QTest::newRow("document_id wins") << QByteArray(R"({"id":"a","document_id":"b"})") << "b" << kNone << "";
    QTest::newRow("id alone") << QByteArray(R"({"id":"a"})") << "a" << kNone << "";
    QTest::newRow("camelCase documentId") << QByteArray(R"({"documentId":"b"})") << "b" << kNone << "";
    // The uppercase spelling is accepted too, and because QJsonObject keeps its keys sorted and
    // capitals sort first, DOCUMENT_ID is met before document_id and wins.
    QTest::newRow("first spelling in key order wins")
        << QByteArray(R"({"DOCUMENT_ID":"x","document_id":"y","id":"a"})") << "x" << kNone << "";
    // uploaded_at outranks timestamp, and timestamp alone still fills uploadedAt.
    QTest::newRow("uploaded_at over timestamp")
        << QByteArray(R"({"id":"a","uploaded_at":"2025-01-02","timestamp":"t"})") << "a" << "2025-01-02" << "";
    QTest::newRow("timestamp alone") << QByteArray(R"({"id":"a","timestamp":"t"})") << "a" << "t" << "";
    // A wrongly typed id fails even when document_id would have supplied the id.
    QTest::newRow("numeric id fails beside a document id") << QByteArray(R"({"id":7,"document_id":"b"})") << "" << "" << "id";
    // chunk_count must be a JSON number; the text "3" is not converted.
    QTest::newRow("chunk count as text fails") << QByteArray(R"({"id":"a","chunk_count":"3"})") << "" << "" << "chunk_count";
    QTest::newRow("neither id") << QByteArray(R"({"title":"x"})") << "" << "" << "Document missing both id and document_id";
}

void ContentRecordsTest::documentItemDecoding() {
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    if (!error.isEmpty()) {
        QVERIFY2(decodeError<DocumentItem>(json).contains(error), qPrintable(decodeError<DocumentItem>(json)));
        return;
    }
    const auto item = decode<DocumentItem>(json);
    QTEST(item.id, "id");
    QTEST(opt(item.uploadedAt), "uploadedAt");

    // Runs on every passing row; checks that each optional field maps into the aggregate, whose
    // order is id, filename, title, documentType, fileType, courseId, chunkCount, uploadedAt,
    // status.
    const auto full = decode<DocumentItem>(R"({"document_id":"d","filename":"f.pdf","title":"T","document_type":"syllabus",
        "file_type":"pdf","course_id":"c","chunk_count":4,"status":"ready"})");
    QCOMPARE(full, (DocumentItem{"d", "f.pdf", "T", "syllabus", "pdf", "c", 4, std::nullopt, "ready"}));
}

void ContentRecordsTest::documentDisplayName_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("expected");
    // displayName uses the title unless it is blank, then a non-empty filename, then the id;
    // spaces, tabs and no-break spaces count as blank, but a lone line break does not, and padding
    // on a real title is kept.
    QTest::newRow("blank title") << "  " << "notes.pdf" << "notes.pdf";
    QTest::newRow("padded title kept") << " Week 3 " << "notes.pdf" << " Week 3 ";
    QTest::newRow("line break title kept") << "\n" << "notes.pdf" << "\n";
    QTest::newRow("no-break space title") << QStringLiteral("\u00a0\t") << "notes.pdf" << "notes.pdf";
    // An empty filename is skipped like an absent one, so both last rows fall back to doc-1.
    QTest::newRow("no title, empty filename") << kNone << "" << "doc-1";
    QTest::newRow("nothing") << kNone << kNone << "doc-1";
}

void ContentRecordsTest::documentDisplayName() {
    QFETCH(QString, title);
    QFETCH(QString, filename);
    DocumentItem item;
    item.id = QStringLiteral("doc-1");
    item.title = unopt(title);
    item.filename = unopt(filename);
    QTEST(item.displayName(), "expected");
}

void ContentRecordsTest::documentTypeLabel_data() {
    QTest::addColumn<QString>("documentType");
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("expected");
    // typeLabel trims all Unicode whitespace, capitalises file-type words such as pdf, md and pptx
    // whole, and turns other values into title-cased words split at underscores and dashes.
    QTest::newRow("padded PDF") << " PDF " << kNone << "PDF";
    QTest::newRow("Md") << "Md" << kNone << "MD";
    QTest::newRow("pptx") << "pptx" << kNone << "PPTX";
    QTest::newRow("underscore words") << "study_guide" << kNone << "Study Guide";
    QTest::newRow("lecture notes") << "LECTURE_NOTES" << kNone << "Lecture Notes";
    QTest::newRow("dash words") << "slide-deck" << kNone << "Slide Deck";
    QTest::newRow("one word") << "syllabus" << kNone << "Syllabus";
    // A slash is not a word separator, but each side still gets a capital followed by lower case.
    QTest::newRow("slash") << "application/pdf" << kNone << "Application/Pdf";
    // A value made only of separators yields an empty label, not an absent one.
    QTest::newRow("only separators") << "__" << kNone << "";
    // fileType is consulted only when documentType is absent; an empty documentType gives no label
    // at all.
    QTest::newRow("empty document type does not fall back") << "" << "pdf" << kNone;
    QTest::newRow("file type when no document type") << kNone << "docx" << "DOCX";
    QTest::newRow("tabs and no-break spaces") << QStringLiteral("\t\u00a0rtf\u2003") << kNone << "RTF";
    // Case conversion covers non-ASCII letters, so é becomes É.
    QTest::newRow("accents") << QStringLiteral("étude-notes") << kNone << QStringLiteral("Étude Notes");
    QTest::newRow("nothing") << kNone << kNone << kNone;
}

void ContentRecordsTest::documentTypeLabel() {
    QFETCH(QString, documentType);
    QFETCH(QString, fileType);
    DocumentItem item;
    item.id = QStringLiteral("d");
    item.documentType = unopt(documentType);
    item.fileType = unopt(fileType);
    QTEST(opt(item.typeLabel()), "expected");
}

void ContentRecordsTest::documentProcessingState_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("expected");
    // QTest columns hold int, so the enum values are cast for the table and again when compared.
    const int ready = int(DocumentItem::ProcessingState::ready);
    const int processing = int(DocumentItem::ProcessingState::processing);
    const int failed = int(DocumentItem::ProcessingState::failed);
    // Status words are matched without regard to case: processing, in_progress, queued and pending
    // mean processing, and error and failed mean failed.
    QTest::newRow("Processing") << "Processing" << processing;
    QTest::newRow("IN_PROGRESS") << "IN_PROGRESS" << processing;
    QTest::newRow("queued") << "queued" << processing;
    QTest::newRow("pending") << "pending" << processing;
    QTest::newRow("Error") << "Error" << failed;
    QTest::newRow("failed") << "failed" << failed;
    // No trimming is done, so a padded failure word is unknown and, like every unknown, empty or
    // absent status, counts as ready.
    QTest::newRow("leading space") << " failed" << ready;
    QTest::newRow("completed") << "completed" << ready;
    QTest::newRow("empty") << "" << ready;
    QTest::newRow("absent") << kNone << ready;
}

void ContentRecordsTest::documentProcessingState() {
    QFETCH(QString, status);
    DocumentItem item;
    item.status = unopt(status);
    QTEST(int(item.processingState()), "expected");
}

void ContentRecordsTest::bootstrapAndUploadRecords() {
    // With zero documents, documentsCount stays empty because documents_count is optional.
    const auto empty = decode<BootstrapResponse>(R"({"courses":[],"documents":[]})");
    QVERIFY(empty.courses.isEmpty() && empty.documents.isEmpty() && !empty.documentsCount);
    // Both arrays are required and must not be null, and one bad document fails the whole answer.
    QVERIFY(!decodeError<BootstrapResponse>(R"({"courses":[],"documents":null})").isEmpty());
    QVERIFY(!decodeError<BootstrapResponse>(R"({"documents":[]})").isEmpty());
    QVERIFY(!decodeError<BootstrapResponse>(R"({"courses":[],"documents":[{"id":"a"},{"title":"no id"}]})").isEmpty());
    const auto full = decode<BootstrapResponse>(
        R"({"courses":[{"course_id":"c1"}],"documents":[{"id":"a","course_id":"c1"}],"documents_count":1})");
    // ownerId gives the document's course_id.
    QCOMPARE(full.documents.first().ownerId(), QStringLiteral("c1"));
    QCOMPARE(full.documentsCount, std::optional<qint64>(1));

    // A document uploaded without a course: no course_id key, and extraction not skipped.
    const QByteArray complete = encodeJson(DocumentUploadCompleteRequest{"d1", "k/1", "notes.pdf", std::nullopt, false});
    // keysOf lists the keys in sorted order; the absent course id leaves course_id out of the body
    // entirely.
    QCOMPARE(keysOf(complete), (QStringList{"document_id", "original_filename", "s3_key", "skip_syllabus_extraction"}));
    // The default of true makes a missing key fail this comparison as well as a true value.
    QCOMPARE(QJsonDocument::fromJson(complete)["skip_syllabus_extraction"].toBool(true), false);
    const QByteArray initiate = encodeJson(DocumentUploadInitiateRequest{"a.pdf", 12, "application/pdf", "c1"});
    QCOMPARE(keysOf(initiate), (QStringList{"content_type", "course_id", "file_size", "filename"}));

    const QByteArray withoutExpiry = R"({"presigned_url":"https://s/x","document_id":"d","s3_key":"k"})";
    const QByteArray initiated = R"({"presigned_url":"https://s/x","document_id":"d","s3_key":"k","expires_in":900})";
    // expires_in is required, so an answer without it fails.
    QVERIFY(!decodeError<DocumentUploadInitiateResponse>(withoutExpiry).isEmpty());
    QCOMPARE(decode<DocumentUploadInitiateResponse>(initiated).s3Key, QStringLiteral("k"));
    // Every field of the completion answer is optional.
    QVERIFY(decodeError<DocumentUploadCompleteResponse>("{}").isEmpty());
}

// ---- Generation answers: inline result or queued job -------------------------------------------

void ContentRecordsTest::generationAnswers_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected"); // "inline", "enqueued" or "fails"

    // A job answer needs job_id, the exact status "queued" and job_type; the extra summary in this
    // sample does not stop it being treated as a job.
    const QByteArray queued = R"({"job_id":"j1","status":"queued","job_type":"x","summary":{"summary_text":"s"}})";
    const QByteArray processing = R"({"job_id":"j1","status":"processing","job_type":"x"})";
    QTest::newRow("notes: queued job") << "notes" << queued << "enqueued";
    // A processing status is not a job, and since every summary field is optional the same object
    // decodes as an empty inline answer.
    QTest::newRow("notes: processing job is an empty inline answer") << "notes" << processing << "inline";
    QTest::newRow("notes: inline") << "notes" << QByteArray(R"({"status":"ok","summary":{"key_concepts":["a"]}})") << "inline";
    // A key term without a definition fails the inline summary.
    QTest::newRow("notes: bad summary") << "notes" << QByteArray(R"({"summary":{"key_terms":[{"term":"t"}]}})") << "fails";
    QTest::newRow("quiz: queued job") << "quiz" << QByteArray(R"({"job_id":"j","status":"queued","job_type":"quiz"})") << "enqueued";
    // A total_questions sent as text is accepted in an inline quiz.
    QTest::newRow("quiz: inline") << "quiz" << QByteArray(R"({"questions":[],"total_questions":"0"})") << "inline";
    // The status comparison is case-sensitive, so "Queued" falls through to an inline quiz.
    QTest::newRow("quiz: capitalised status is no job")
        << "quiz" << QByteArray(R"({"job_id":"j","status":"Queued","job_type":"quiz","questions":[]})") << "inline";
    // An inline quiz needs questions, so a processing job, which is not a job here, fails.
    QTest::newRow("quiz: processing job without questions") << "quiz" << processing << "fails";
    QTest::newRow("plan: queued job") << "plan" << QByteArray(R"({"job_id":"j","status":"queued","job_type":"plan"})") << "enqueued";
    QTest::newRow("plan: empty object") << "plan" << QByteArray("{}") << "inline";
    // Each reading template needs chapter_title.
    QTest::newRow("plan: guide without chapter title") << "plan" << QByteArray(R"({"templates":[{"template_id":"t"}]})") << "fails";
    QTest::newRow("mnemonic: queued job") << "mnemonic" << QByteArray(R"({"job_id":"j","status":"queued","job_type":"m"})") << "enqueued";
    // success false still decodes inline; the flag does not make the answer a failure.
    QTest::newRow("mnemonic: inline")
        << "mnemonic"
        << QByteArray(R"({"success":false,"mnemonic":"ROY G BIV","type":"acronym","difficulty":"easy","created_at":"2025-01-01"})")
        << "inline";
    // created_at is required for an inline mnemonic.
    QTest::newRow("mnemonic: missing created_at")
        << "mnemonic" << QByteArray(R"({"success":true,"mnemonic":"m","type":"acronym","difficulty":"easy"})") << "fails";
    QTest::newRow("syllabus: queued job") << "syllabus" << QByteArray(R"({"job_id":"j","status":"queued","job_type":"s"})") << "enqueued";
    QTest::newRow("syllabus: processing job is inline") << "syllabus" << processing << "inline";
    QTest::newRow("syllabus text: queued job") << "syllabus text" << QByteArray(R"({"job_id":"j","status":"queued","job_type":"t"})") << "enqueued";
    // Without job_type the answer is not a job, and the inline syllabus-text record accepts the
    // rest.
    QTest::newRow("syllabus text: queued without job_type")
        << "syllabus text" << QByteArray(R"({"job_id":"j","status":"queued"})") << "inline";
    QTest::newRow("syllabus text: wrong chunk count type")
        << "syllabus text" << QByteArray(R"({"chunk_count":"3"})") << "fails";
}

// Maps an answer to the three labels the table uses; any DecodingError counts as "fails", and
// otherwise isInline picks between inline and enqueued.
template <typename R>
static QString classify(const QByteArray& json) {
    try {
        const auto answer = decodeJson<InlineOrEnqueued<R>>(json);
        return answer.isInline() ? QStringLiteral("inline") : QStringLiteral("enqueued");
    } catch (const DecodingError&) {
        return QStringLiteral("fails");
    }
}

void ContentRecordsTest::generationAnswers() {
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QString got;
    // Any record name not listed falls through to SyllabusTextJobResult.
    if (record == u"notes") got = classify<DocumentSummaryResponse>(json);
    else if (record == u"quiz") got = classify<GenerateQuizResponse>(json);
    else if (record == u"plan") got = classify<GuidedReadingPlan>(json);
    else if (record == u"mnemonic") got = classify<MnemonicResponse>(json);
    else if (record == u"syllabus") got = classify<SyllabusProcessResult>(json);
    else got = classify<SyllabusTextJobResult>(json);
    QTEST(got, "expected");
}

// ---- Study notes, syllabus, vocabulary, flashcards --------------------------------------------

void ContentRecordsTest::studyNotesContent_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("hasContent");
    // hasContent ignores text that is only whitespace, including line breaks and tabs.
    QTest::newRow("blank text, empty lists") << QByteArray(R"({"summary_text":"  \n\t ","key_concepts":[],"key_terms":[]})") << false;
    QTest::newRow("nothing") << QByteArray("{}") << false;
    QTest::newRow("text") << QByteArray(R"({"summary_text":"# Cells"})") << true;
    // Any list element counts, even an empty string.
    QTest::newRow("one empty concept") << QByteArray(R"({"key_concepts":[""]})") << true;
    QTest::newRow("one key term") << QByteArray(R"({"key_terms":[{"term":"ATP","definition":"energy"}]})") << true;
}

void ContentRecordsTest::studyNotesContent() {
    QFETCH(QByteArray, json);
    QTEST(decode<DocumentSummary>(json).hasContent(), "hasContent");
}

void ContentRecordsTest::syllabusSuccess_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("title");
    // isSuccess needs the exact lowercase status "success", or else a non-empty extracted
    // class_title.
    QTest::newRow("success") << QByteArray(R"({"status":"success"})") << true << kNone;
    QTest::newRow("Success is not success") << QByteArray(R"({"status":"Success"})") << false << kNone;
    QTest::newRow("title rescues") << QByteArray(R"({"status":"partial","extracted_data":{"class_title":"Bio"}})") << true << "Bio";
    // A whitespace title is not empty, so it counts as success and is returned untrimmed; an empty
    // title gives no extractedTitle.
    QTest::newRow("blank title counts") << QByteArray(R"({"extracted_data":{"class_title":" "}})") << true << " ";
    QTest::newRow("empty title") << QByteArray(R"({"extracted_data":{"class_title":""}})") << false << kNone;
    QTest::newRow("no data") << QByteArray(R"({"status":"processing"})") << false << kNone;
}

void ContentRecordsTest::syllabusSuccess() {
    QFETCH(QByteArray, json);
    const auto result = decode<SyllabusProcessResult>(json);
    QTEST(result.isSuccess(), "success");
    QTEST(opt(result.extractedTitle()), "title");
}

void ContentRecordsTest::vocabularyAndFlashcards() {
    // The vocabulary key is required, while an empty list is valid.
    QVERIFY(decode<VocabularyResponse>(R"({"vocabulary":[]})").vocabulary.isEmpty());
    QVERIFY(!decodeError<VocabularyResponse>(R"({"status":"ok"})").isEmpty());
    const auto vocab = decode<VocabularyResponse>(
        R"({"vocabulary":[{"term":"a","definition":"x","synonyms":[]},{"term":"b","definition":"y","synonyms":null}]})");
    // An empty synonyms array and a null one stay distinct: present but empty versus absent.
    QVERIFY(vocab.vocabulary[0].synonyms && vocab.vocabulary[0].synonyms->isEmpty());
    QVERIFY(!vocab.vocabulary[1].synonyms);
    // A synonym item lacking required fields fails the whole answer.
    QVERIFY(!decodeError<VocabularyResponse>(R"({"vocabulary":[{"term":"a","definition":"x","synonyms":[{"definition":"d"}]}]})").isEmpty());
    QCOMPARE(decode<VocabularyGenerateResponse>(R"({"job_id":"j9"})").jobId, std::optional<QString>("j9"));

    VocabularyTerm term{" Mitosis ", "cell division", "ctx", "high", "M-phase", "mnemonic",
                        QList<SynonymItem>{{"karyokinesis", std::nullopt, std::nullopt, std::nullopt}},
                        QStringList{"meiosis"}, QStringList{"cytokinesis"}, "usage"};
    // The card keeps the term exactly, padding included, in both the "vocab_" prefixed id and the
    // front, and copies the definition and synonyms.
    const Flashcard card = Flashcard::fromVocabularyTerm(term);
    QCOMPARE(card.id, QStringLiteral("vocab_ Mitosis "));
    QCOMPARE(card.front, QStringLiteral(" Mitosis "));
    QCOMPARE(card.back, QStringLiteral("cell division"));
    QCOMPARE(card.hintSource, std::optional<QString>("mnemonic"));
    QCOMPARE(card.synonyms, term.synonyms);
    // Scheduling, course, document and tag fields are all left unset unless a course id is passed
    // as the second argument.
    QVERIFY(!card.courseId && !card.easeFactor && !card.nextReviewAt && !card.documentId && !card.tags);
    QVERIFY(card.isVocabularyCard());
    QCOMPARE(Flashcard::fromVocabularyTerm(term, QStringLiteral("c1")).courseId, std::optional<QString>("c1"));

    // Unset optional fields are left out of the body, so only quality is sent.
    QCOMPARE(encodeJson(FlashcardReviewRequest{2}), QByteArray(R"({"quality":2})"));
    QCOMPARE(keysOf(encodeJson(FlashcardReviewRequest{3, "f", "b", "h", "mnemonic"})),
             (QStringList{"back", "front", "hint", "hint_source", "quality"}));
    // The flashcards key is required in a list answer.
    QVERIFY(!decodeError<FlashcardListResponse>(R"({"count":0})").isEmpty());
    const auto due = decode<DueFlashcardsResponse>(
        R"({"flashcards":[{"id":"1","front":"f","back":"b","hint_source":null,"next_review_at":"tomorrow-ish"}],"count":100,"total":140})");
    // next_review_at is kept as text and not parsed, and a null hint_source reads as absent.
    QCOMPARE(due.flashcards.first().nextReviewAt, std::optional<QString>("tomorrow-ish"));
    QVERIFY(!due.flashcards.first().hintSource && !due.flashcards.first().intervalDays);
}

// ---- For You ------------------------------------------------------------------------------------

void ContentRecordsTest::forYouVideoLink_data() {
    QTest::addColumn<QString>("videoId");
    QTest::addColumn<QString>("expected");
    // videoURL builds an https watch link carrying the id as the v query value.
    QTest::newRow("plain id") << "dQw4w9WgXcQ" << "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
    // Empty ids, missing ids and ids containing a space give no link.
    QTest::newRow("empty") << "" << kNone;
    QTest::newRow("absent") << kNone << kNone;
    QTest::newRow("space") << "ab cd" << kNone;
    // &, = and # are percent-encoded, so they stay inside the v value instead of adding query
    // items or a fragment.
    QTest::newRow("extra keys stay in the value") << "abc&list=evil#top" << "https://www.youtube.com/watch?v=abc%26list%3Devil%23top";
}

void ContentRecordsTest::forYouVideoLink() {
    QFETCH(QString, videoId);
    ForYouFeedItem item;
    item.videoId = unopt(videoId);
    const auto url = item.videoURL();
    // FullyEncoded shows the percent-escapes exactly as they would be sent.
    QTEST(url ? url->toString(QUrl::FullyEncoded) : kNone, "expected");
    if (url) {
        QCOMPARE(url->scheme(), QStringLiteral("https"));
        // Decoding v gives back the original id, which shows that it travels unchanged inside the
        // single value.
        QCOMPARE(QUrlQuery(*url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded), videoId);
    }
}

void ContentRecordsTest::forYouFeedDecoding() {
    // The six keys every feed item needs; any others are optional.
    const QByteArray minimal = R"({"card_id":"c1","concept_id":"k1","card_type":"concept","card_source":"personal","title":"T","body":"B"})";
    const auto feed = decode<ForYouFeedResponse>("{\"items\":[" + minimal + "]}");
    QCOMPARE(feed.items.size(), 1);
    QVERIFY(!feed.items[0].topic && !feed.items[0].likesCount && !feed.items[0].videoId && !feed.userId);
    QVERIFY(decode<ForYouFeedResponse>(R"({"items":[]})").items.isEmpty());
    // items is required at the top level, while user_id is optional.
    QVERIFY(!decodeError<ForYouFeedResponse>(R"({"user_id":"u"})").isEmpty());
    // likes_count must be a number, and liked must be a JSON boolean, so 1 fails.
    QVERIFY(!decodeError<ForYouFeedResponse>(R"({"items":[{"card_id":"c1","concept_id":"k1","card_type":"x","card_source":"x","title":"T","body":"B","likes_count":"3"}]})").isEmpty());
    QVERIFY(!decodeError<CardLikeResponse>(R"({"card_id":"c1","liked":1,"likes_count":3})").isEmpty());
    // Every field of the event view is optional.
    QVERIFY(decodeError<ForYouEventView>("{}").isEmpty());
    // engaged supplies the event type, and the body carries exactly these three keys.
    QCOMPARE(keysOf(encodeJson(ForYouEventCreate{"c", "k", ForYouEventCreate::engaged()})),
             (QStringList{"card_id", "concept_id", "event_type"}));
}

// ---- Reading guides, mnemonics ----------------------------------------------------------------

void ContentRecordsTest::readingGuidePlans() {
    const auto plan = decode<GuidedReadingPlan>(R"({"templates":[{"template_id":"t1","chapter_title":"Ch 1"}]})");
    QCOMPARE(plan.allTemplates().size(), 1);
    QVERIFY(!plan.allTemplates()[0].vocabulary && !plan.allTemplates()[0].estimatedTime);
    // A null or missing templates key gives an empty allTemplates rather than failing.
    QVERIFY(decode<GuidedReadingPlan>(R"({"templates":null})").allTemplates().isEmpty());
    QVERIFY(decode<GuidedReadingPlan>("{}").allTemplates().isEmpty());
    // estimated_time must be a number; the text "20" fails, while 20 decodes to the integer 20.
    QVERIFY(!decodeError<GuidedReadingPlan>(R"({"templates":[{"template_id":"t","chapter_title":"c","estimated_time":"20"}]})").isEmpty());
    QCOMPARE(decode<GuidedReadingPlan>(R"({"templates":[{"template_id":"t","chapter_title":"c","estimated_time":20}]})")
                 .allTemplates()[0].estimatedTime,
             std::optional<qint64>(20));
    // A question with only a type fails the whole plan.
    QVERIFY(!decodeError<GuidedReadingPlan>(
                 R"({"templates":[{"template_id":"t","chapter_title":"c","after_reading_questions":[{"type":"why"}]}]})")
                 .isEmpty());
    // rawValue gives the snake_case wire spelling and title gives the text shown to users.
    QCOMPARE(ReadingGuides::rawValue(ReadingGuideStyle::discussionPrep), QStringLiteral("discussion_prep"));
    QCOMPARE(ReadingGuides::title(ReadingGuideStyle::quickReview), QStringLiteral("Quick review"));
}

void ContentRecordsTest::mnemonicRequest() {
    MnemonicGenerationRequest minimal;
    // A default request sends difficulty, mnemonic_type and store, with mnemonic_type set to
    // "any".
    QCOMPARE(keysOf(encodeJson(minimal)), (QStringList{"difficulty", "mnemonic_type", "store"}));
    QCOMPARE(QJsonDocument::fromJson(encodeJson(minimal))["mnemonic_type"].toString(), QStringLiteral("any"));
    // keyIdeasFrom trims its input and returns nothing when only whitespace is left.
    QVERIFY(!MnemonicGenerationRequest::keyIdeasFrom(QStringLiteral(" \n\t ")));
    QCOMPARE(MnemonicGenerationRequest::keyIdeasFrom(QStringLiteral("  mitosis \n")), std::optional<QString>("mitosis"));
    QCOMPARE(MnemonicTypes::all().last().value, QStringLiteral("method_of_loci"));
    QCOMPARE(MnemonicTypes::all().last().title, QStringLiteral("Memory Palace"));
    const auto m = decode<MnemonicResponse>(R"({"success":true,"mnemonic":"m","type":"rhyme","difficulty":"easy","created_at":"x"})");
    // mnemonic_id and explanation are optional in the answer.
    QVERIFY(!m.mnemonicId && !m.explanation);
}

// ---- Addresses from the backend, reviews ---------------------------------------------------------

void ContentRecordsTest::remoteAddresses_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("usable");
    QTest::newRow("https") << "https://storage.example/u/1?X-Sig=a%2Fb" << true;
    QTest::newRow("http on this machine") << "http://127.0.0.1:8765/dev-storage/t" << true;
    QTest::newRow("http localhost") << "http://localhost:8765/a.wav" << true;
    QTest::newRow("http elsewhere") << "http://storage.example/u/1" << false;
    // File addresses, relative paths, addresses with no host, empty text and addresses with spaces
    // all give no address.
    QTest::newRow("local file") << "file:///tmp/x" << false;
    QTest::newRow("relative") << "/dev-storage/t" << false;
    QTest::newRow("no host") << "https:///x" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << "https://a b/x" << false;
}

void ContentRecordsTest::remoteAddresses() {
    QFETCH(QString, url);
    QFETCH(bool, usable);
    // Aggregate order is presigned URL, document id, storage key, expiry; the same address rule is
    // checked on both records.
    QCOMPARE((DocumentUploadInitiateResponse{url, "d", "k", 60}.uploadURL().has_value()), usable);
    QCOMPARE((TTSSpeakResponse{url}.audioURL().has_value()), usable);
}

void ContentRecordsTest::reviewRequestForCard() {
    Flashcard card;
    card.id = QStringLiteral("fc1");
    // The front holds a line break followed by an "in CONTEXT:" note.
    card.front = QStringLiteral("Osmosis\nin CONTEXT: water moves across the membrane");
    card.back = QStringLiteral("  Diffusion of water  ");
    card.hint = QStringLiteral("Water follows solute");
    card.hintSource = QStringLiteral("mnemonic");
    const auto review = FlashcardReviewRequest::forCard(card, 1);
    QCOMPARE(review.quality, qint64(1));
    // forCard keeps only the front's text before the line break and the note, and copies the hint
    // source.
    QCOMPARE(review.front, std::optional<QString>("Osmosis"));
    QCOMPARE(review.back, std::optional<QString>("  Diffusion of water  ")); // no marker: unchanged
    QCOMPARE(review.hintSource, std::optional<QString>("mnemonic"));
}

// ---- Narration ----------------------------------------------------------------------------------

void ContentRecordsTest::narrationSubmission_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("jobId");
    QTest::addColumn<int>("segments"); // -1: no playlist; -2: decoding fails

    // A complete playlist: document_id, segments, voice and provider, with one segment.
    const QByteArray playlist = R"("document_id":"d1","segments":[{"index":0,"url":"https://a/0.mp3"}],"voice":"alloy","provider":"p")";
    // The segments column counts the decoded playlist segments; jobId and playlist are each
    // optional on their own.
    QTest::newRow("playlist inline") << QByteArray("{" + playlist + "}") << kNone << 1;
    QTest::newRow("playlist with job id") << QByteArray(R"({"job_id":"j1",)" + playlist + "}") << "j1" << 1;
    QTest::newRow("job only") << QByteArray(R"({"job_id":"j1","status":"queued"})") << "j1" << -1;
    // With neither key, both the job id and the playlist are absent.
    QTest::newRow("empty object") << QByteArray("{}") << kNone << -1;
    QTest::newRow("empty playlist") << QByteArray(R"({"document_id":"d1","segments":[],"voice":"v","provider":"p"})") << kNone << 0;
    // A partial or malformed playlist fails the whole decode instead of being dropped, and a job
    // id must be text; the jobId column is unused in these rows.
    QTest::newRow("segments null") << QByteArray(R"({"job_id":"j1","document_id":"d1","segments":null,"voice":"v","provider":"p"})") << "" << -2;
    QTest::newRow("playlist without voice") << QByteArray(R"({"job_id":"j1","document_id":"d1","segments":[],"provider":"p"})") << "" << -2;
    QTest::newRow("segment without url") << QByteArray(R"({"document_id":"d1","segments":[{"index":0}],"voice":"v","provider":"p"})") << "" << -2;
    QTest::newRow("numeric job id") << QByteArray(R"({"job_id":7})") << "" << -2;
}

void ContentRecordsTest::narrationSubmission() {
    QFETCH(QByteArray, json);
    QFETCH(int, segments);
    // Failing rows only need some error message.
    if (segments == -2) {
        QVERIFY(!decodeError<DocumentNarrationSubmission>(json).isEmpty());
        return;
    }
    const auto submission = decode<DocumentNarrationSubmission>(json);
    QTEST(opt(submission.jobId), "jobId");
    // -1 stands for no playlist, which keeps an empty playlist (0) apart from a missing one.
    QCOMPARE(submission.playlist ? int(submission.playlist->segments.size()) : -1, segments);
}

void ContentRecordsTest::narrationPlaylistOrderAndSpeechBodies() {
    // Segments arrive out of order, and some have addresses that cannot be played.
    const auto narration = decode<DocumentNarration>(R"({"document_id":"d","voice":"v","provider":"p","segments":[
        {"index":2,"url":"https://a/2.mp3"},{"index":0,"url":"https://a/0.mp3"},{"index":3,"url":"not a url"},
        {"index":4,"url":"file:///etc/passwd"},{"index":1,"url":"https://a/1.mp3","duration_ms":1200},
        {"index":5,"url":"http://cdn.example/5.mp3"},{"index":6,"url":"http://127.0.0.1:8765/6.wav"}]})");
    QList<qint64> order;
    for (const auto& s : narration.playableSegments()) order << s.index;
    // playableSegments sorts by index and drops segments whose address fails the remote address
    // rule; local http at index 6 stays, while plain text, file and remote http do not.
    QCOMPARE(order, (QList<qint64>{0, 1, 2, 6}));

    const auto job = decode<DocumentNarrationJob>(R"({"job_id":"j","status":"processing","result":null})");
    // isRunning holds for both processing and queued, whether or not a result is attached.
    QVERIFY(job.isRunning());
    QVERIFY(decode<DocumentNarrationJob>(R"({"job_id":"j","status":"queued","result":{"document_id":"d","segments":[],"voice":"v","provider":"p"}})").isRunning());
    QVERIFY(decode<DocumentNarrationJob>(R"({"job_id":"j","status":"failed","error":"boom"})").isFailed());

    // A speech request with only text sends only text, and a default narration request sends an
    // empty object.
    QCOMPARE(encodeJson(TTSSpeakRequest{"Hello"}), QByteArray(R"({"text":"Hello"})"));
    QCOMPARE(encodeJson(DocumentNarrationRequest{}), QByteArray("{}"));
    // A speech answer without its address fails; cached alone is not enough.
    QVERIFY(!decodeError<TTSSpeakResponse>(R"({"cached":true})").isEmpty());
}

// Runs the slots with a QCoreApplication and no GUI; the included moc file supplies the
// meta-object code Q_OBJECT needs for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(ContentRecordsTest)
#include "tst_contentrecords.moc"
