// Content endpoints: document uploads and deletion, study notes, quizzes and scores, vocabulary,
// flashcards and deck import, the For You feed, reading guides, mnemonics, speech and narration,
// syllabus processing, and the generation-job status they share.
//
// Each user works on their own copy of the library (the "bootstrap" fixture) and of the content
// fixtures (content_*.json). Generation work is answered as a queued job that runs for a few
// seconds: "queued", then "processing", then "complete" with its result (or "failed"), read
// through GET /api/jobs/{jobId} (KV_DEV_JOB_MS sets the run time). A job finishes on its own when
// its time is up, whether or not anyone reads it. Presigned uploads go to
// /dev-storage/{token} on this server and audio files are small generated WAV tones under
// /dev-audio/. Uploaded documents turn ready after 6 s (KV_DEV_PROCESSING_MS); a file name with
// "fail" ends failed, one with "slow" stays processing for 90 s.
#include "DevBackend.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include <variant>

#include <algorithm>
#include <cmath>

using namespace devbackend;

namespace {

// ---- small helpers ----------------------------------------------------------------------------

QString iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODate); }

// Accepts only a JSON number that is whole and no larger than 9e15 in size, which stays below
// 2^53, so the double converts to qint64 exactly. For example, 3.0 gives 3, while 3.5, NaN and the
// string "3" all give nullopt. Callers treat nullopt as a missing field.
std::optional<qint64> integer(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || std::abs(d) > 9.0e15) return std::nullopt;
    return qint64(d);
}

// Every body or query validation failure in this file answers 422 through this helper. Unknown ids
// answer 404 instead.
Response unprocessable(const QString& detail) { return Response::error(422, detail); }

// Creates the per-user value on first use. If the store has nothing under the key (null or
// undefined), init() builds it and it is written back at once, so even a read-only endpoint seeds
// the user's copy. Callers get a detached QJsonValue: their edits persist only when they call
// setUserState.
QJsonValue userState(Request& req, const QString& key, const std::function<QJsonValue()>& init) {
    QJsonValue v = req.store().userValue(req.userId(), key);
    if (v.isNull() || v.isUndefined()) {
        v = init();
        req.store().setUserValue(req.userId(), key, v);
    }
    return v;
}
// Takes the whole value and replaces what the store held under the key. A read-modify-write must
// therefore start from a fresh read, or it discards changes made in between.
void setUserState(Request& req, const QString& key, const QJsonValue& v) { req.store().setUserValue(req.userId(), key, v); }

// "@-1d", "@+4d", "@-3h", "@-10m" in fixtures are offsets from now, so schedules look current.
QJsonValue resolveRelativeDates(const QJsonValue& v) {
    // Only whole strings in the exact "@<sign><digits><unit>" form are rewritten. "@2d" (no sign)
    // or "due @-1d" stay as they are.
    if (v.isString()) {
        static const QRegularExpression offset(QStringLiteral("^@([+-]\\d+)([dhm])$"));
        const auto m = offset.match(v.toString());
        if (!m.hasMatch()) return v;
        // The captured group keeps its sign, so n is negative for past offsets. For example,
        // "@-3h" gives n = -3, unit 'h' and secs = -10800, three hours before now.
        const qint64 n = m.captured(1).toLongLong();
        const QChar unit = m.captured(2).at(0);
        const qint64 secs = unit == u'd' ? n * 86400 : unit == u'h' ? n * 3600 : n * 60;
        return iso(QDateTime::currentDateTimeUtc().addSecs(secs));
    }
    // Arrays and objects are rebuilt element by element, so offsets nested at any depth in a
    // fixture are resolved.
    if (v.isArray()) {
        QJsonArray out;
        for (const QJsonValue& e : v.toArray()) out.append(resolveRelativeDates(e));
        return out;
    }
    if (v.isObject()) {
        QJsonObject out;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) out.insert(it.key(), resolveRelativeDates(it.value()));
        return out;
    }
    return v;
}

// The hex text has two characters per hash byte, so the default 12 characters come from the first
// 6 bytes. The same text always gives the same name. The speech and narration file names, and the
// upload keys, rely on that.
QString shortHash(const QString& text, int length = 12) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(length));
}

// ---- the library --------------------------------------------------------------------------------

QJsonObject library(Request& req) { return req.store().userValue(req.userId(), QStringLiteral("bootstrap")).toObject(); }
// Takes the store and user id rather than a Request, so timer and job callbacks that run after the
// request is gone can write the library.
void setLibrary(FixtureStore& store, const QString& uid, const QJsonObject& lib) {
    store.setUserValue(uid, QStringLiteral("bootstrap"), lib);
}

// Scans the user's documents in order and returns a copy of the first match. Editing the returned
// object does not change the stored library.
std::optional<QJsonObject> findDocument(Request& req, const QString& id) {
    for (const QJsonValue& d : library(req).value(QStringLiteral("documents")).toArray()) {
        const QJsonObject o = d.toObject();
        // toString(default) falls back to the "id" field only when document_id is absent or not a
        // string. Fixtures can use either key.
        const QString docId = o.value(QStringLiteral("document_id")).toString(o.value(QStringLiteral("id")).toString());
        if (docId == id) return o;
    }
    return std::nullopt;
}

// Same id rule as findDocument. Processing, deletion and the summary, vocabulary and guide lookups
// key on this value, so all of them agree on what a document's id is.
QString documentIdOf(const QJsonObject& doc) {
    return doc.value(QStringLiteral("document_id")).toString(doc.value(QStringLiteral("id")).toString());
}
// Falls back in three steps: title (trimmed, so a title of only spaces counts as empty), then
// filename, then the document id.
QString documentTitle(const QJsonObject& doc) {
    const QString title = doc.value(QStringLiteral("title")).toString().trimmed();
    if (!title.isEmpty()) return title;
    const QString name = doc.value(QStringLiteral("filename")).toString();
    return name.isEmpty() ? documentIdOf(doc) : name;
}
// The owner segment the screens put in notes and guide paths: the course, or the document itself.
bool ownerMatches(const QJsonObject& doc, const QString& owner) {
    // A document with course_id "c1" matches only owner "c1". A document without a course matches
    // only its own id. A path naming the wrong course therefore answers 404.
    const QString course = doc.value(QStringLiteral("course_id")).toString();
    return owner == (course.isEmpty() ? documentIdOf(doc) : course);
}

// A course also matches on its document_id, so a course created from a syllabus can be addressed
// by the syllabus document's id.
bool courseExists(Request& req, const QString& courseId) {
    for (const QJsonValue& c : library(req).value(QStringLiteral("courses")).toArray()) {
        const QJsonObject o = c.toObject();
        if (o.value(QStringLiteral("course_id")).toString() == courseId ||
            o.value(QStringLiteral("document_id")).toString() == courseId)
            return true;
    }
    return false;
}

// Only the last extension is dropped, and only when the dot is not the first character.
// "Week_3-intro.notes.pdf" becomes "Week 3 intro.notes", and ".pdf" stays ".pdf". simplified()
// then collapses the runs of spaces that the replacements leave.
QString titleFromFilename(QString name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) name.truncate(dot);
    name.replace(u'_', u' ').replace(u'-', u' ');
    return name.simplified();
}

// New documents go to the front, so the listing shows the newest first. A course, when given, is
// appended. documents_count is recomputed from the array, so it stays equal to its size.
void addDocument(FixtureStore& store, const QString& uid, QJsonObject doc, const std::optional<QJsonObject>& course) {
    QJsonObject lib = store.userValue(uid, QStringLiteral("bootstrap")).toObject();
    QJsonArray docs = lib.value(QStringLiteral("documents")).toArray();
    docs.prepend(doc);
    lib.insert(QStringLiteral("documents"), docs);
    if (course) {
        QJsonArray courses = lib.value(QStringLiteral("courses")).toArray();
        courses.append(*course);
        lib.insert(QStringLiteral("courses"), courses);
    }
    lib.insert(QStringLiteral("documents_count"), docs.size());
    setLibrary(store, uid, lib);
}

// How long an uploaded document stays "processing": 6 s, or KV_DEV_PROCESSING_MS.
int processingMs() {
    // Read once per process because of the static. An unset, zero or non-numeric variable yields
    // 0, which selects the 6000 ms default.
    static const int fixed = qEnvironmentVariableIntValue("KV_DEV_PROCESSING_MS");
    return fixed > 0 ? fixed : 6000;
}

// Marks a document processed a few seconds later, as the backend's pipeline would ("failed" when
// `failed`).
void finishProcessingLater(DevBackend& backend, const QString& uid, const QString& docId, int chunks,
                           int delayMs = processingMs(), bool failed = false) {
    // The timer's context already drops the call if the backend is destroyed. The QPointer check
    // inside the lambda is a second guard on the same condition.
    QPointer<DevBackend> guard(&backend);
    QTimer::singleShot(delayMs, &backend, [guard, uid, docId, chunks, failed] {
        if (!guard) return;
        FixtureStore& store = guard->store();
        QJsonObject lib = store.userValue(uid, QStringLiteral("bootstrap")).toObject();
        QJsonArray docs = lib.value(QStringLiteral("documents")).toArray();
        // Every entry with the id is updated. If the document was deleted before the timer fired,
        // nothing matches and the library is written back unchanged.
        for (qsizetype i = 0; i < docs.size(); ++i) {
            QJsonObject d = docs.at(i).toObject();
            if (documentIdOf(d) != docId) continue;
            d.insert(QStringLiteral("status"), failed ? QStringLiteral("failed") : QStringLiteral("completed"));
            // A failed document reports zero chunks, whatever count was passed in.
            d.insert(QStringLiteral("chunk_count"), failed ? 0 : chunks);
            docs.replace(i, d);
        }
        lib.insert(QStringLiteral("documents"), docs);
        store.setUserValue(uid, QStringLiteral("bootstrap"), lib);
    });
}

// ---- generation jobs ----------------------------------------------------------------------------

struct Job {
    // Generated with newId("job"). It is the key in ContentJobs and the value clients poll at
    // /api/jobs/{jobId}.
    QString id;
    // The only owner check in jobStatus compares this with the caller's user id.
    QString userId;
    QString type;
    QDateTime createdAt;
    // This is the time from creation to completion. jobStatus also derives the reported started_at
    // and completed_at from it, rather than from when the timer actually fired.
    qint64 runMs = 2500;
    // Fixed when the job is enqueued. Clients see it only once the job reports "complete".
    QJsonValue result;
    // Set only through enqueue's error argument. It also stops onComplete from running.
    QString error; // non-empty: the job fails
    // Runs at most once, when the timer finishes a job that has no error.
    std::function<void()> onComplete;
    // Set by finishJob. Until then jobStatus reports "queued" or "processing", whatever the
    // elapsed time.
    bool finished = false;
};
// One table per backend, reached through state<ContentJobs>(). It holds every user's jobs, so
// per-user filtering happens in jobStatus.
struct ContentJobs {
    QHash<QString, Job> byId;
};

// A job finishes when its run time is over, whether or not anyone follows it: what it makes (a
// cached quiz, a new course) is stored then, so a job the app stopped polling still leaves it.
void finishJob(DevBackend& backend, const QString& id) {
    // Holds a reference into the hash. The job is read through `it` only before onComplete runs.
    auto& jobs = backend.state<ContentJobs>().byId;
    const auto it = jobs.find(id);
    // An unknown or already finished id is ignored, so a second call for the same job has no
    // effect.
    if (it == jobs.end() || it->finished)
        return;
    it->finished = true;
    // Copied out first: what the job makes may enqueue or touch other jobs.
    const std::function<void()> onComplete = it->error.isEmpty() ? it->onComplete : std::function<void()>();
    // Clearing the stored callback releases what it captured (store pointers, result copies) once
    // the job is done.
    it->onComplete = nullptr;
    if (onComplete)
        onComplete();
}

// Registers the job and starts its timer. It returns only the "queued" answer: the result stays
// hidden until jobStatus sees the job finished, and onComplete (if any) applies the job's side
// effects at that moment.
QJsonObject enqueue(Request& req, const QString& type, QJsonValue result,
                    std::function<void()> onComplete = {}, qint64 runMs = 2500, QString error = {}) {
    // KV_DEV_JOB_MS sets how long every job runs (tests use a fraction of a second).
    static const int fixedRunMs = qEnvironmentVariableIntValue("KV_DEV_JOB_MS");
    // Overrides every caller's run time, including the 3000 and 4000 ms that quizzes, narration
    // and syllabus jobs ask for.
    if (fixedRunMs > 0) runMs = fixedRunMs;
    Job job;
    job.id = newId(QStringLiteral("job"));
    job.userId = req.userId();
    job.type = type;
    job.createdAt = QDateTime::currentDateTimeUtc();
    job.runMs = runMs;
    job.result = std::move(result);
    job.error = std::move(error);
    job.onComplete = std::move(onComplete);
    // The job is stored before the timer starts, so a poll right after this answer always finds
    // it.
    req.backend().state<ContentJobs>().byId.insert(job.id, job);
    // The server is the timer's context, so a job never finishes on a server that is gone.
    DevBackend* backend = &req.backend();
    // The backend is the timer's context, so the callback is dropped if the backend is destroyed.
    // The raw pointer is used only while the backend exists.
    QTimer::singleShot(std::chrono::milliseconds(runMs), Qt::PreciseTimer, backend,
                       [backend, id = job.id] { finishJob(*backend, id); });
    return QJsonObject{{QStringLiteral("job_id"), job.id},
                       {QStringLiteral("status"), QStringLiteral("queued")},
                       {QStringLiteral("job_type"), type}};
}

// Reads a job's state; following a job changes nothing about it.
Response jobStatus(Request& req) {
    // Nothing here writes to the job; the answer depends only on its stored fields and the clock.
    auto& jobs = req.backend().state<ContentJobs>().byId;
    auto it = jobs.find(req.param(QStringLiteral("jobId")));
    // Another user's job is as unknown as a job that never existed.
    if (it == jobs.end() || it->userId != req.userId())
        return Response::error(404, QStringLiteral("Job not found"));
    const Job& job = *it;
    // Milliseconds since creation. It is used only to decide between "queued" and "processing".
    const qint64 elapsed = job.createdAt.msecsTo(QDateTime::currentDateTimeUtc());
    QJsonObject out{{QStringLiteral("job_id"), job.id},
                    {QStringLiteral("user_id"), job.userId},
                    {QStringLiteral("job_type"), job.type},
                    {QStringLiteral("created_at"), iso(job.createdAt)}};
    // The queued phase lasts a third of the run time, at most 600 ms. For runMs 2500 it is
    // min(600, 833) = 600; for runMs 900 it is 300.
    const qint64 queuedFor = std::min<qint64>(600, job.runMs / 3);
    // The finished flag is checked first, so a job whose timer has fired never reports "queued",
    // even if little time has passed.
    if (!job.finished && elapsed < queuedFor) {
        out.insert(QStringLiteral("status"), QStringLiteral("queued"));
        return Response::json(out);
    }
    // Reported as creation plus the queued phase, not a recorded time.
    out.insert(QStringLiteral("started_at"), iso(job.createdAt.addMSecs(queuedFor)));
    if (!job.finished) {
        out.insert(QStringLiteral("status"), QStringLiteral("processing"));
        return Response::json(out);
    }
    // Reported as creation plus runMs, whatever the timer's real delay was.
    out.insert(QStringLiteral("completed_at"), iso(job.createdAt.addMSecs(job.runMs)));
    // Failed jobs carry an error and no result field.
    if (!job.error.isEmpty()) {
        out.insert(QStringLiteral("status"), QStringLiteral("failed"));
        out.insert(QStringLiteral("error"), job.error);
        return Response::json(out);
    }
    // A complete job carries the result fixed at enqueue time, which may be a null QJsonValue when
    // none was given.
    out.insert(QStringLiteral("status"), QStringLiteral("complete"));
    out.insert(QStringLiteral("result"), job.result);
    return Response::json(out);
}

// ---- uploads to the stand-in storage -------------------------------------------------------------

struct PendingUpload {
    // Compared with the caller in completeDocumentUpload. receiveUpload itself is public and does
    // not check it.
    QString userId;
    // Decides whether receiveUpload keeps the body bytes.
    QString kind; // "document" or "deck"
    // For documents this is also the key in tokenById. For decks it is the DeckImport id.
    QString id;   // document id or import id
    QString filename;
    // When set, the PUT's media type must equal it, compared in lower case.
    QString contentType;
    QString courseId;
    // The key handed out by initiation. Completion must send the same value back.
    QString s3Key;
    // Set by the PUT. Completion answers 409 until it is true.
    bool received = false;
    // Filled only for deck uploads, which ownImport copies into the DeckImport. Document bodies
    // are dropped.
    QByteArray bytes; // kept for decks only
};
// Per-backend record of presigned uploads that have not been completed.
struct StoredUploads {
    // Keyed by the random token in the presigned path. Holding the token is what lets a PUT
    // through.
    QHash<QString, PendingUpload> byToken;
    // Filled only for document uploads, so completeDocumentUpload can go from document_id to
    // token. Deck imports find their token through DeckImport::uploadToken.
    QHash<QString, QString> tokenById;
};

QString uploadUrl(Request& req, const QString& token) {
    // StripTrailingSlash keeps a base URL ending in "/" from producing a double slash before
    // dev-storage.
    return req.baseUrl().toString(QUrl::StripTrailingSlash) + QStringLiteral("/dev-storage/") + token;
}

// The media type of a Content-Type header, without parameters, lower-cased.
QString mediaType(const QByteArray& header) {
    // "Text/Plain; charset=utf-8" becomes "text/plain". An absent header gives an empty string,
    // which fails any non-empty signed type.
    return QString::fromLatin1(header).section(u';', 0, 0).trimmed().toLower();
}

// Checks run in a fixed order: an Authorization header (400), then an unknown token (403), then a
// Content-Type mismatch (403). Each failure answers in the XML error shape of signed object
// storage.
Response receiveUpload(Request& req) {
    auto& uploads = req.backend().state<StoredUploads>().byToken;
    // Signed storage refuses a second authentication method beside the signature in the address,
    // and a Content-Type other than the one the address was signed for.
    if (!req.header("Authorization").isEmpty())
        return Response::text(QStringLiteral("<Error><Code>InvalidArgument</Code><Message>Only one auth mechanism "
                                             "allowed</Message></Error>"),
                              400, "application/xml");
    // The token comes from the path, not from a user session, because the route is registered as
    // public.
    auto it = uploads.find(req.param(QStringLiteral("token")));
    if (it == uploads.end())
        return Response::text(QStringLiteral("<Error><Code>SignatureDoesNotMatch</Code></Error>"), 403, "application/xml");
    // A pending upload with an empty contentType accepts any type. Document uploads always have
    // one, since initiation defaults it to application/octet-stream.
    if (!it->contentType.isEmpty() && mediaType(req.header("Content-Type")) != it->contentType.toLower())
        return Response::text(QStringLiteral("<Error><Code>SignatureDoesNotMatch</Code><Message>Content-Type does not "
                                             "match the signed request</Message></Error>"),
                              403, "application/xml");
    // A repeated PUT with the same token is accepted again. For decks it replaces the kept bytes.
    it->received = true;
    if (it->kind == u"deck") it->bytes = req.body();
    return Response::empty(200);
}

// Decimal megabytes: 50,000,000 bytes is the most a document may declare.
constexpr qint64 kMaxDocumentBytes = 50 * 1000 * 1000;

// Validates the declared file, then records a PendingUpload under a new random token. It answers
// with the presigned path and the id and key that completeDocumentUpload must echo back. Nothing
// enters the library yet.
Response initiateDocumentUpload(Request& req) {
    const QJsonObject body = req.bodyObject();
    const QString filename = body.value(QStringLiteral("filename")).toString();
    const auto size = integer(body.value(QStringLiteral("file_size")));
    // A size of zero passes. A negative or fractional file_size, or a missing filename, gives 422.
    if (filename.isEmpty() || !size || *size < 0) return unprocessable(QStringLiteral("filename and file_size are required"));
    if (*size > kMaxDocumentBytes) return Response::error(413, QStringLiteral("Files are limited to 50 MB."));
    const QString courseId = body.value(QStringLiteral("course_id")).toString();
    // A course is optional. If one is named, it must already exist in the user's library.
    if (!courseId.isEmpty() && !courseExists(req, courseId)) return Response::error(404, QStringLiteral("Course not found"));

    PendingUpload up;
    up.userId = req.userId();
    up.kind = QStringLiteral("document");
    up.id = newId(QStringLiteral("doc"));
    up.filename = filename;
    // Falls back only when content_type is absent or not a string. That value is what the later
    // PUT must match.
    up.contentType = body.value(QStringLiteral("content_type")).toString(QStringLiteral("application/octet-stream"));
    up.courseId = courseId;
    // The key joins the user id, the new document id and 8 hex characters hashed from the
    // filename, so the same name gives the same last segment.
    up.s3Key = QStringLiteral("uploads/%1/%2/%3").arg(req.userId(), up.id, shortHash(filename, 8));
    const QString token = randomSecret();
    auto& store = req.backend().state<StoredUploads>();
    store.byToken.insert(token, up);
    // tokenById is filled only here, for documents.
    store.tokenById.insert(up.id, token);
    return Response::json(QJsonObject{{QStringLiteral("presigned_url"), uploadUrl(req, token)},
                                      {QStringLiteral("document_id"), up.id},
                                      {QStringLiteral("s3_key"), up.s3Key},
                                      {QStringLiteral("expires_in"), 900}});
}

// Turns a received upload into a library document with status "processing", consumes the
// PendingUpload, and starts the timer that finishes processing. A syllabus uploaded without a
// course also creates a course.
Response completeDocumentUpload(Request& req) {
    const QJsonObject body = req.bodyObject();
    const QString docId = body.value(QStringLiteral("document_id")).toString();
    const QString key = body.value(QStringLiteral("s3_key")).toString();
    // skip_syllabus_extraction must be present as a boolean, true or false. Its value matters only
    // for a syllabus without a course.
    if (docId.isEmpty() || key.isEmpty() || !body.value(QStringLiteral("skip_syllabus_extraction")).isBool())
        return unprocessable(QStringLiteral("document_id, s3_key and skip_syllabus_extraction are required"));
    auto& store = req.backend().state<StoredUploads>();
    // An unknown document id maps to an empty token. The byToken lookup then fails and the request
    // gets the same 404 as a wrong user or key.
    const QString token = store.tokenById.value(docId);
    auto it = store.byToken.find(token);
    if (it == store.byToken.end() || it->userId != req.userId() || it->s3Key != key)
        return Response::error(404, QStringLiteral("Upload not found"));
    // The PendingUpload stays in place on 409, so the client can PUT the file and call completion
    // again.
    if (!it->received) return Response::error(409, QStringLiteral("The file has not been uploaded yet."));
    // Copied before erase(), which invalidates `it`.
    const PendingUpload up = *it;
    // Both maps drop the upload, so completion works once. A repeat gets 404.
    store.byToken.erase(it);
    store.tokenById.remove(docId);

    // original_filename and course_id in the body override what initiation recorded. Otherwise the
    // recorded values are used.
    const QString filename = body.value(QStringLiteral("original_filename")).toString(up.filename);
    const QString courseId = body.value(QStringLiteral("course_id")).toString(up.courseId);
    // The last dot-separated part, in lower case. "Notes.v2.PDF" gives "pdf", and a name without a
    // dot gives an empty file_type.
    const QString extension = filename.contains(u'.') ? filename.section(u'.', -1).toLower() : QString();
    // Any file name containing "syllabus", in any case, is typed as a syllabus. Everything else is
    // lecture notes.
    const bool looksLikeSyllabus = filename.contains(QStringLiteral("syllabus"), Qt::CaseInsensitive);
    const bool skip = body.value(QStringLiteral("skip_syllabus_extraction")).toBool();

    QJsonObject doc{{QStringLiteral("document_id"), docId},
                    {QStringLiteral("filename"), filename},
                    {QStringLiteral("title"), titleFromFilename(filename)},
                    {QStringLiteral("document_type"), looksLikeSyllabus ? QStringLiteral("syllabus") : QStringLiteral("lecture_notes")},
                    {QStringLiteral("file_type"), extension},
                    {QStringLiteral("uploaded_at"), nowIso()},
                    {QStringLiteral("status"), QStringLiteral("processing")}};
    std::optional<QJsonObject> course;
    // An explicit course always wins. The document joins it and no course is created, even for a
    // syllabus.
    if (!courseId.isEmpty()) {
        doc.insert(QStringLiteral("course_id"), courseId);
    } else if (looksLikeSyllabus && !skip) {
        // A syllabus uploaded without a course becomes a course of its own.
        const QString newCourse = newId(QStringLiteral("course"));
        doc.insert(QStringLiteral("course_id"), newCourse);
        // "Bio101_Syllabus.pdf" gives the title "Bio101 Syllabus". Removing "syllabus" leaves
        // "Bio101 ", and simplified() makes the course name "Bio101".
        course = QJsonObject{{QStringLiteral("course_id"), newCourse},
                             {QStringLiteral("document_id"), docId},
                             {QStringLiteral("course_name"), titleFromFilename(filename).remove(QStringLiteral("syllabus"), Qt::CaseInsensitive).simplified()}};
    }
    // The document is in the library with status "processing" before the timer starts, so the
    // finishing lambda can find it by id.
    addDocument(req.store(), req.userId(), doc, course);
    // File names steer the pipeline for trying the app: "fail" ends failed, "slow" takes 90 s.
    const bool fails = filename.contains(QStringLiteral("fail"), Qt::CaseInsensitive);
    const bool slow = filename.contains(QStringLiteral("slow"), Qt::CaseInsensitive);
    // The delay and the outcome are independent. "slow_fail.pdf" stays processing for 90 s and
    // then ends failed. The chunk count of 12 applies only to successful documents.
    finishProcessingLater(req.backend(), req.userId(), docId, 12, slow ? 90'000 : processingMs(), fails);
    // This job id is not entered in ContentJobs, so /api/jobs answers 404 for it. Progress shows
    // only through the document's status in the bootstrap listing.
    return Response::json(QJsonObject{{QStringLiteral("job_id"), newId(QStringLiteral("job"))},
                                      {QStringLiteral("status"), QStringLiteral("processing")},
                                      {QStringLiteral("job_type"), QStringLiteral("document_processing")},
                                      {QStringLiteral("document_id"), docId}});
}

// Removes the first document with the id and keeps documents_count equal to the array size.
// Courses are left as they are, and a processing timer still pending for the document later finds
// nothing to update.
Response deleteDocument(Request& req) {
    const QString id = req.param(QStringLiteral("documentId"));
    QJsonObject lib = library(req);
    QJsonArray docs = lib.value(QStringLiteral("documents")).toArray();
    for (qsizetype i = 0; i < docs.size(); ++i) {
        const QJsonObject d = docs.at(i).toObject();
        if (documentIdOf(d) != id) continue;
        docs.removeAt(i);
        lib.insert(QStringLiteral("documents"), docs);
        lib.insert(QStringLiteral("documents_count"), docs.size());
        setLibrary(req.store(), req.userId(), lib);
        // The title is read from the removed entry, so the message names what was deleted.
        return Response::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("deleted")},
                                          {QStringLiteral("message"), QStringLiteral("“%1” was deleted.").arg(documentTitle(d))}});
    }
    return Response::error(404, QStringLiteral("Document not found"));
}

// ---- study notes ----------------------------------------------------------------------------------

QJsonObject savedSummaries(Request& req) {
    // Seeded on a user's first read with one saved summary, copied from the fixture. Its
    // generated_at is set three days before that first read. Other documents have notes only after
    // generateSummary's job completes.
    return userState(req, QStringLiteral("content:summaries"), [&req] {
               // The fixture's history reading already has notes; everything else waits for generation.
               QJsonObject saved;
               const QJsonObject all = req.store().fixture(QStringLiteral("content_summaries")).toObject();
               QJsonObject s = all.value(QStringLiteral("doc_hist210_reading2")).toObject();
               s.insert(QStringLiteral("generated_at"), iso(QDateTime::currentDateTimeUtc().addDays(-3)));
               saved.insert(QStringLiteral("doc_hist210_reading2"), s);
               return QJsonValue(saved);
           })
        .toObject();
}

// Uses the fixture's notes for the document when there are any. Otherwise it builds generic notes
// from documentTitle. generated_at is always the time of this call.
QJsonObject summaryFor(Request& req, const QJsonObject& doc) {
    const QString id = documentIdOf(doc);
    QJsonObject s = req.store().fixture(QStringLiteral("content_summaries")).toObject().value(id).toObject();
    if (s.isEmpty()) {
        const QString title = documentTitle(doc);
        s = QJsonObject{
            {QStringLiteral("summary_text"),
             QStringLiteral("## %1\n\nThis document introduces its topic, sets out the main ideas and works through examples. "
                            "Review the key concepts below, then test yourself on the terms.").arg(title)},
            {QStringLiteral("key_concepts"), QJsonArray{QStringLiteral("Main ideas of %1").arg(title), QStringLiteral("Worked examples"),
                                                       QStringLiteral("How this connects to the course")}},
            {QStringLiteral("key_terms"), QJsonArray{QJsonObject{{QStringLiteral("term"), title},
                                                                 {QStringLiteral("definition"), QStringLiteral("The subject of this document.")}}}},
            {QStringLiteral("domain"), QStringLiteral("General")},
            {QStringLiteral("document_type"), doc.value(QStringLiteral("document_type"))}};
    }
    s.insert(QStringLiteral("generated_at"), nowIso());
    return s;
}

// Answers 200 with status "not_found" when the document exists but has no saved notes. 404 is kept
// for an unknown document or a wrong owner segment.
Response loadSummary(Request& req) {
    const auto doc = findDocument(req, req.param(QStringLiteral("documentId")));
    if (!doc || !ownerMatches(*doc, req.param(QStringLiteral("owner")))) return Response::error(404, QStringLiteral("Document not found"));
    const QJsonObject saved = savedSummaries(req);
    const QString id = documentIdOf(*doc);
    if (!saved.contains(id)) return Response::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("not_found")}});
    return Response::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("completed")}, {QStringLiteral("summary"), saved.value(id)}});
}

// Builds the notes now and enqueues them as the job's result. The job's completion copies the same
// object into the user's saved summaries, which loadSummary reads.
Response generateSummary(Request& req) {
    const QJsonObject body = req.bodyObject();
    const QString docId = body.value(QStringLiteral("document_id")).toString();
    const QString owner = body.value(QStringLiteral("course_id")).toString();
    // course_id here is the owner segment, so a document without a course is addressed by its own
    // id in this field.
    if (docId.isEmpty() || owner.isEmpty()) return unprocessable(QStringLiteral("course_id and document_id are required"));
    const auto doc = findDocument(req, docId);
    if (!doc || !ownerMatches(*doc, owner)) return Response::error(404, QStringLiteral("Document not found"));
    // Still being processed: nothing to summarise yet (an answer without notes).
    if (doc->value(QStringLiteral("status")).toString() == u"processing")
        return Response::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("processing")}});
    const QJsonObject summary = summaryFor(req, *doc);
    FixtureStore* store = &req.store();
    const QString uid = req.userId();
    return Response::json(enqueue(req, QStringLiteral("document_summary"),
                                  QJsonObject{{QStringLiteral("status"), QStringLiteral("completed")}, {QStringLiteral("summary"), summary}},
                                  [store, uid, docId, summary] {
                                      // Reads the saved summaries again at completion time, so
                                      // notes saved by other jobs in the meantime are kept.
                                      QJsonObject saved = store->userValue(uid, QStringLiteral("content:summaries")).toObject();
                                      saved.insert(docId, summary);
                                      store->setUserValue(uid, QStringLiteral("content:summaries"), saved);
                                  }));
}

// ---- quizzes ----------------------------------------------------------------------------------------

constexpr int kMaxDailyQuizzes = 5;
// Also the only accepted question_type values for cache status and score saving.
const QStringList kQuestionTypes = {QStringLiteral("multiple_choice"), QStringLiteral("true_false"), QStringLiteral("fill_in_blank")};
// Shared by quizzes, scores, quiz rewards and mnemonics.
const QStringList kDifficulties = {QStringLiteral("easy"), QStringLiteral("medium"), QStringLiteral("hard")};

// The first creation counts one generation as already used today. The day is the local date. The
// day-change reset below is returned to the caller and persists only if the caller writes the
// state back.
QJsonObject quizState(Request& req) {
    QJsonObject s = userState(req, QStringLiteral("content:quiz"), [] {
                        return QJsonValue(QJsonObject{{QStringLiteral("day"), QDate::currentDate().toString(Qt::ISODate)},
                                                      {QStringLiteral("used"), 1},
                                                      {QStringLiteral("cached"), QJsonObject()}});
                    }).toObject();
    // The daily allowance starts afresh each day.
    if (s.value(QStringLiteral("day")).toString() != QDate::currentDate().toString(Qt::ISODate)) {
        s.insert(QStringLiteral("day"), QDate::currentDate().toString(Qt::ISODate));
        s.insert(QStringLiteral("used"), 0);
    }
    return s;
}

// The time left until the next local midnight. At 21:30 that is 9000 s, shown as "2h 30m".
QString cooldownText() {
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 secs = now.secsTo(QDateTime(now.date().addDays(1), QTime(0, 0)));
    return QStringLiteral("%1h %2m").arg(secs / 3600).arg((secs % 3600) / 60);
}

// With used = 5 the quiz shows can_regenerate false and 0 remaining. With used = 7, remaining is
// max(0, -2) = 0, never negative.
void addAllowance(QJsonObject& quiz, const QJsonObject& state) {
    const qint64 used = state.value(QStringLiteral("used")).toInteger();
    quiz.insert(QStringLiteral("can_regenerate"), used < kMaxDailyQuizzes);
    quiz.insert(QStringLiteral("daily_generations_used"), used);
    quiz.insert(QStringLiteral("daily_generations_remaining"), std::max<qint64>(0, kMaxDailyQuizzes - used));
    quiz.insert(QStringLiteral("max_daily_generations"), kMaxDailyQuizzes);
}

// Validates question_type before checking the course, so a bad type answers 422 even for an
// unknown course.
Response quizCacheStatus(Request& req) {
    const QString course = req.param(QStringLiteral("courseId"));
    const QString type = req.query(QStringLiteral("question_type"));
    if (!kQuestionTypes.contains(type)) return unprocessable(QStringLiteral("question_type must be multiple_choice, true_false or fill_in_blank"));
    if (!courseExists(req, course)) return Response::error(404, QStringLiteral("Course not found"));
    const QJsonObject s = quizState(req);
    // The cache key is course and question type joined by '|'. Difficulty is not part of it, so
    // one cached quiz serves every difficulty.
    QJsonObject out{{QStringLiteral("has_cached_quiz"), s.value(QStringLiteral("cached")).toObject().contains(course + u'|' + type)}};
    addAllowance(out, s);
    // The cooldown text is added only once the daily limit is reached.
    if (s.value(QStringLiteral("used")).toInteger() >= kMaxDailyQuizzes)
        out.insert(QStringLiteral("cooldown_remaining_formatted"), cooldownText());
    return Response::json(out);
}

// There are three paths. The trial topics "fail" and "empty" use up a generation and cache
// nothing. A cache hit is answered at once without using one. Otherwise a generation is counted
// and a quiz job is queued, and that job caches the quiz when it completes.
Response generateQuiz(Request& req) {
    const QString course = req.param(QStringLiteral("courseId"));
    const QJsonObject body = req.bodyObject();
    const auto count = integer(body.value(QStringLiteral("num_questions")));
    const QString type = body.value(QStringLiteral("question_type")).toString();
    const QString difficulty = body.value(QStringLiteral("difficulty")).toString();
    // num_questions must be a whole number from 1 to 20, and force_regenerate must be a boolean.
    if (!count || *count < 1 || *count > 20 || !kQuestionTypes.contains(type) || !kDifficulties.contains(difficulty) ||
        !body.value(QStringLiteral("force_regenerate")).isBool())
        return unprocessable(QStringLiteral("num_questions (1–20), question_type, difficulty and force_regenerate are required"));
    if (!courseExists(req, course)) return Response::error(404, QStringLiteral("Course not found"));

    QJsonObject state = quizState(req);
    const QString cacheKey = course + u'|' + type;

    // Two topics try the app's failure paths: "fail" gives a job that fails with an error text,
    // "empty" a quiz without questions. Both use up a generation and neither is cached.
    const QString trialTopic = body.value(QStringLiteral("topic")).toString().trimmed().toLower();
    // The trial topic is matched after trimming and lower-casing, so " FAIL " counts too. These
    // paths skip the cache entirely.
    if (trialTopic == u"fail" || trialTopic == u"empty") {
        if (state.value(QStringLiteral("used")).toInteger() >= kMaxDailyQuizzes)
            return Response::error(429, QStringLiteral("You’ve used all %1 quiz generations for today. They reset in %2.")
                                            .arg(kMaxDailyQuizzes)
                                            .arg(cooldownText()));
        // The generation is counted and stored before the job runs. A failing trial job still uses
        // it up.
        state.insert(QStringLiteral("used"), state.value(QStringLiteral("used")).toInteger() + 1);
        setUserState(req, QStringLiteral("content:quiz"), state);
        QJsonObject quiz{{QStringLiteral("title"), QStringLiteral("Practice quiz")},
                         {QStringLiteral("questions"), QJsonArray()},
                         {QStringLiteral("total_questions"), 0},
                         {QStringLiteral("difficulty"), difficulty}};
        addAllowance(quiz, state);
        // With no onComplete, the empty quiz is never cached, so the next normal request for the
        // same course and type is unaffected.
        if (trialTopic == u"empty") return Response::json(enqueue(req, QStringLiteral("quiz_generation"), quiz, {}, 3000));
        return Response::json(enqueue(req, QStringLiteral("quiz_generation"), QJsonValue(), {}, 3000,
                                      QStringLiteral("The question writer could not find enough material on this topic.")));
    }

    QJsonObject cached = state.value(QStringLiteral("cached")).toObject();
    // A cache hit needs force_regenerate to be false. It does not check the daily limit, so cached
    // quizzes stay available after the allowance is gone.
    if (!body.value(QStringLiteral("force_regenerate")).toBool() && cached.contains(cacheKey)) {
        QJsonObject quiz = cached.value(cacheKey).toObject();
        quiz.insert(QStringLiteral("from_cache"), true);
        // Each hit increments attempt_count in the stored copy. For example, a quiz generated with
        // count 1 reports 2 on its first cache hit.
        quiz.insert(QStringLiteral("attempt_count"), quiz.value(QStringLiteral("attempt_count")).toInteger() + 1);
        cached.insert(cacheKey, quiz);
        state.insert(QStringLiteral("cached"), cached);
        setUserState(req, QStringLiteral("content:quiz"), state);
        // Overwrites any allowance fields stored with the cached copy with today's numbers. This
        // is done after saving, so only the answer gets them.
        addAllowance(quiz, state);
        return Response::json(quiz);
    }
    if (state.value(QStringLiteral("used")).toInteger() >= kMaxDailyQuizzes)
        return Response::error(429, QStringLiteral("You’ve used all %1 quiz generations for today. They reset in %2.")
                                        .arg(kMaxDailyQuizzes)
                                        .arg(cooldownText()));
    // Counted when the job is queued, not when it completes.
    state.insert(QStringLiteral("used"), state.value(QStringLiteral("used")).toInteger() + 1);
    setUserState(req, QStringLiteral("content:quiz"), state);

    const QJsonObject bank = req.store().fixture(QStringLiteral("content_quizzes")).toObject();
    // A course without its own question bank uses the "default" set.
    const QJsonObject set = bank.value(bank.contains(course) ? course : QStringLiteral("default")).toObject();
    QJsonArray pool = set.value(type).toArray();
    const QString topic = body.value(QStringLiteral("topic")).toString();
    QJsonArray questions;
    // Takes the first num_questions entries in bank order. A smaller pool gives fewer questions:
    // asking for 10 from a pool of 6 gives 6, described as "6 multiple-choice questions".
    for (const QJsonValue& q : pool) {
        if (questions.size() >= *count) break;
        questions.append(q);
    }
    static const QHash<QString, QString> typeWords{{QStringLiteral("multiple_choice"), QStringLiteral("multiple-choice")},
                                                   {QStringLiteral("true_false"), QStringLiteral("true/false")},
                                                   {QStringLiteral("fill_in_blank"), QStringLiteral("fill-in-the-blank")}};
    // A topic is appended to the set's title after " · ". The topic does not change which
    // questions are picked.
    QJsonObject quiz{{QStringLiteral("title"), topic.isEmpty() ? set.value(QStringLiteral("title")).toString()
                                                                : set.value(QStringLiteral("title")).toString() + QStringLiteral(" · ") + topic},
                     {QStringLiteral("description"), QStringLiteral("%1 %2 questions").arg(questions.size()).arg(typeWords.value(type))},
                     {QStringLiteral("questions"), questions},
                     // Sent as text, as the backend sometimes does; the client reads it leniently.
                     {QStringLiteral("total_questions"), QString::number(questions.size())},
                     {QStringLiteral("difficulty"), difficulty},
                     {QStringLiteral("from_cache"), false},
                     {QStringLiteral("attempt_count"), 1}};
    addAllowance(quiz, state);
    FixtureStore* store = &req.store();
    const QString uid = req.userId();
    // Re-reads the quiz state at completion and changes only the cache entry. Generation counts
    // written while the job ran are not overwritten.
    return Response::json(enqueue(req, QStringLiteral("quiz_generation"), quiz, [store, uid, cacheKey, quiz] {
        QJsonObject s = store->userValue(uid, QStringLiteral("content:quiz")).toObject();
        QJsonObject c = s.value(QStringLiteral("cached")).toObject();
        c.insert(cacheKey, quiz);
        s.insert(QStringLiteral("cached"), c);
        store->setUserValue(uid, QStringLiteral("content:quiz"), s);
    }, 3000));
}

// Updates the course proficiency as a weighted average: 70% the previous value (0.5 when none) and
// 30% the new percentage. Starting from 0.5, a score of 80% gives 0.35 + 0.24 = 0.59, rounded to
// three decimals. score and total_questions only appear in the message.
Response saveQuizScore(Request& req) {
    const QJsonObject body = req.bodyObject();
    const QString course = body.value(QStringLiteral("course_id")).toString();
    const auto score = integer(body.value(QStringLiteral("score")));
    const auto total = integer(body.value(QStringLiteral("total_questions")));
    if (course.isEmpty() || !score || !total || !body.value(QStringLiteral("percentage")).isDouble() ||
        !kQuestionTypes.contains(body.value(QStringLiteral("question_type")).toString()) ||
        !kDifficulties.contains(body.value(QStringLiteral("difficulty")).toString()))
        return unprocessable(QStringLiteral("course_id, score, total_questions, percentage, question_type and difficulty are required"));
    // Percentages outside 0..100 are clamped before they are used.
    const double pct = std::clamp(body.value(QStringLiteral("percentage")).toDouble(), 0.0, 100.0);
    QJsonObject prof = userState(req, QStringLiteral("content:proficiency"), [] { return QJsonValue(QJsonObject()); }).toObject();
    const double before = prof.value(course).toDouble(0.5);
    const double after = std::round((before * 0.7 + pct / 100.0 * 0.3) * 1000.0) / 1000.0;
    prof.insert(course, after);
    setUserState(req, QStringLiteral("content:proficiency"), prof);
    return Response::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("saved")},
                                      {QStringLiteral("message"), QStringLiteral("Score saved: %1 of %2.").arg(*score).arg(*total)},
                                      {QStringLiteral("score_id"), newId(QStringLiteral("score"))},
                                      {QStringLiteral("updated_proficiency"), after}});
}

// Credits XP and bronze credits to the user's gamification state and records the answer under the
// attempt id. A repeated attempt id gets the first answer back and credits nothing more.
Response completeQuiz(Request& req) {
    const QJsonObject body = req.bodyObject(); // user_id is checked against the token by the router
    const QString difficulty = body.value(QStringLiteral("quiz_difficulty")).toString();
    if (!body.value(QStringLiteral("quiz_score")).isDouble() || !kDifficulties.contains(difficulty))
        return unprocessable(QStringLiteral("quiz_score and quiz_difficulty are required"));
    QJsonObject done = userState(req, QStringLiteral("content:quiz-rewards"), [] { return QJsonValue(QJsonObject()); }).toObject();
    const QString attempt = body.value(QStringLiteral("attempt_id")).toString();
    // Only a non-empty attempt_id is checked. Calls without one are rewarded every time.
    if (!attempt.isEmpty() && done.contains(attempt)) return Response::json(done.value(attempt)); // no double rewards

    const double score = std::clamp(body.value(QStringLiteral("quiz_score")).toDouble(), 0.0, 100.0);
    const double diffMul = difficulty == u"hard" ? 1.5 : difficulty == u"medium" ? 1.25 : 1.0;
    const double streakMul = 1.1;
    // XP is 40 at a perfect score, scaled by the difficulty and the fixed streak factor, plus a
    // base of 10. Score 80 on medium gives 0.8 × 40 × 1.25 × 1.1 = 44, so 54 XP. A perfect hard
    // quiz gives 66 + 10 = 76.
    const qint64 xp = qint64(std::lround(score / 100.0 * 40.0 * diffMul * streakMul)) + 10;
    // 80 or more earns 2 credits, 50 to 79 earns 1, and below 50 earns none.
    const qint64 credits = score >= 80 ? 2 : score >= 50 ? 1 : 0;
    QJsonArray achievements;
    // "First quiz" is awarded while no earlier reward is recorded for the user.
    if (done.isEmpty()) achievements.append(QJsonObject{{QStringLiteral("achievement_id"), QStringLiteral("first_quiz")},
                                                        {QStringLiteral("name"), QStringLiteral("First Quiz")}});
    if (score >= 100.0) achievements.append(QJsonObject{{QStringLiteral("achievement_id"), QStringLiteral("perfect_score")},
                                                        {QStringLiteral("name"), QStringLiteral("Perfect Score")}});
    // The rewards land in the same balance the gamification endpoints report.
    QJsonObject g = userState(req, QStringLiteral("state:gamification"),
                              [&req] { return req.store().fixture(QStringLiteral("account_gamification")); })
                        .toObject();
    QJsonObject summary = g.value(QStringLiteral("summary")).toObject();
    summary.insert(QStringLiteral("total_xp"), summary.value(QStringLiteral("total_xp")).toInteger() + xp);
    g.insert(QStringLiteral("summary"), summary);
    QJsonObject balance = g.value(QStringLiteral("credits")).toObject();
    balance.insert(QStringLiteral("bronze_credits"), balance.value(QStringLiteral("bronze_credits")).toInteger() + credits);
    // Each bronze credit adds 10 points to both total_points and lifetime_earned. This matches the
    // point_value reported in credits_awarded.
    balance.insert(QStringLiteral("total_points"), balance.value(QStringLiteral("total_points")).toInteger() + credits * 10);
    balance.insert(QStringLiteral("lifetime_earned"), balance.value(QStringLiteral("lifetime_earned")).toInteger() + credits * 10);
    g.insert(QStringLiteral("credits"), balance);
    setUserState(req, QStringLiteral("state:gamification"), g);

    QJsonObject answer{{QStringLiteral("xp_awarded"), xp},
                       {QStringLiteral("multipliers"), QJsonObject{{QStringLiteral("difficulty"), diffMul}, {QStringLiteral("streak"), streakMul}}},
                       {QStringLiteral("achievements_earned"), achievements}};
    if (credits > 0)
        answer.insert(QStringLiteral("credits_awarded"), QJsonObject{{QStringLiteral("amount"), credits},
                                                                     {QStringLiteral("tier"), QStringLiteral("bronze")},
                                                                     {QStringLiteral("point_value"), 10}});
    // An empty attempt_id is stored under a fresh id, which no later request can name.
    done.insert(attempt.isEmpty() ? newId(QStringLiteral("attempt")) : attempt, answer);
    setUserState(req, QStringLiteral("content:quiz-rewards"), done);
    return Response::json(answer);
}

// ---- vocabulary -----------------------------------------------------------------------------------

QJsonObject vocabularyState(Request& req) {
    // The user's copy drops the fixture's "synonyms" table. That table stays in the fixture for
    // enrichSynonyms. The copy maps course ids to term arrays.
    return userState(req, QStringLiteral("content:vocabulary"), [&req] {
               QJsonObject all = req.store().fixture(QStringLiteral("content_vocabulary")).toObject();
               all.remove(QStringLiteral("synonyms"));
               return QJsonValue(all);
           })
        .toObject();
}

// An empty term list answers status "empty" with count 0, not an error.
QJsonObject vocabularyAnswer(const QJsonArray& terms) {
    return QJsonObject{{QStringLiteral("status"), terms.isEmpty() ? QStringLiteral("empty") : QStringLiteral("ok")},
                       {QStringLiteral("vocabulary"), terms},
                       {QStringLiteral("count"), terms.size()}};
}

Response getVocabulary(Request& req) {
    const QString course = req.param(QStringLiteral("courseId"));
    if (!courseExists(req, course)) return Response::error(404, QStringLiteral("Course not found"));
    // A course without an entry reads as an empty array, so it answers "empty".
    return Response::json(vocabularyAnswer(vocabularyState(req).value(course).toArray()));
}

// Answers "exists" when the course already has terms. Otherwise it builds the terms now and stores
// them 2.5 s later through a timer. The job id in the answer is not registered in ContentJobs.
Response generateVocabulary(Request& req) {
    const QString course = req.param(QStringLiteral("courseId"));
    if (!courseExists(req, course)) return Response::error(404, QStringLiteral("Course not found"));
    // A course whose terms were emptied, for example by enrichSynonyms writing an empty array, can
    // be generated again.
    if (!vocabularyState(req).value(course).toArray().isEmpty())
        return Response::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("exists")},
                                          {QStringLiteral("message"), QStringLiteral("This course already has a vocabulary.")}});
    // Built from the key terms of the course's documents, a moment later.
    QJsonArray terms;
    const QJsonObject summaries = req.store().fixture(QStringLiteral("content_summaries")).toObject();
    for (const QJsonValue& d : library(req).value(QStringLiteral("documents")).toArray()) {
        const QJsonObject doc = d.toObject();
        // Only documents filed under the course contribute. Each contributes the key terms its
        // fixture summary lists, all marked importance "medium".
        if (doc.value(QStringLiteral("course_id")).toString() != course) continue;
        for (const QJsonValue& t : summaries.value(documentIdOf(doc)).toObject().value(QStringLiteral("key_terms")).toArray())
            terms.append(QJsonObject{{QStringLiteral("term"), t.toObject().value(QStringLiteral("term"))},
                                     {QStringLiteral("definition"), t.toObject().value(QStringLiteral("definition"))},
                                     {QStringLiteral("importance"), QStringLiteral("medium")}});
    }
    // With no fixture terms, three generic terms are used instead. The third has a hint and no
    // importance.
    if (terms.isEmpty())
        terms = QJsonArray{QJsonObject{{QStringLiteral("term"), QStringLiteral("Variable")},
                                       {QStringLiteral("definition"), QStringLiteral("A characteristic that can take different values.")},
                                       {QStringLiteral("importance"), QStringLiteral("high")}},
                           QJsonObject{{QStringLiteral("term"), QStringLiteral("Distribution")},
                                       {QStringLiteral("definition"), QStringLiteral("The pattern of values a variable takes and how often.")},
                                       {QStringLiteral("importance"), QStringLiteral("high")}},
                           QJsonObject{{QStringLiteral("term"), QStringLiteral("Outlier")},
                                       {QStringLiteral("definition"), QStringLiteral("A value far from the rest of the data.")},
                                       {QStringLiteral("hint"), QStringLiteral("Stands outside the crowd")}}};
    QPointer<DevBackend> guard(&req.backend());
    const QString uid = req.userId();
    // A fixed 2500 ms delay: KV_DEV_JOB_MS does not affect it. The QPointer and the timer context
    // both stop the write once the backend is gone.
    QTimer::singleShot(2500, &req.backend(), [guard, uid, course, terms] {
        if (!guard) return;
        QJsonObject v = guard->store().userValue(uid, QStringLiteral("content:vocabulary")).toObject();
        // Re-reads the stored vocabulary and replaces only this course's entry when the timer
        // fires.
        v.insert(course, terms);
        guard->store().setUserValue(uid, QStringLiteral("content:vocabulary"), v);
    });
    return Response::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("queued")},
                                      {QStringLiteral("job_id"), newId(QStringLiteral("job"))},
                                      {QStringLiteral("message"), QStringLiteral("Building the vocabulary for this course. Check back in a moment.")}});
}

// Adds a synonyms array to each term that lacks one, looking the term up by its exact text in the
// fixture. A term without an entry gets an empty array. Terms that already have synonyms keep
// them.
Response enrichSynonyms(Request& req) {
    const QString course = req.param(QStringLiteral("courseId"));
    if (!courseExists(req, course)) return Response::error(404, QStringLiteral("Course not found"));
    const QJsonObject synonyms = req.store().fixture(QStringLiteral("content_vocabulary")).toObject().value(QStringLiteral("synonyms")).toObject();
    QJsonObject state = vocabularyState(req);
    QJsonArray terms = state.value(course).toArray();
    for (qsizetype i = 0; i < terms.size(); ++i) {
        QJsonObject t = terms.at(i).toObject();
        if (!t.value(QStringLiteral("synonyms")).isArray())
            t.insert(QStringLiteral("synonyms"), synonyms.value(t.value(QStringLiteral("term")).toString()).toArray());
        terms.replace(i, t);
    }
    // The course entry is written back even when it has no terms, which stores an empty array for
    // it.
    state.insert(course, terms);
    setUserState(req, QStringLiteral("content:vocabulary"), state);
    return Response::json(vocabularyAnswer(terms));
}

// ---- flashcards -------------------------------------------------------------------------------------

QJsonArray flashcards(Request& req) {
    // Dates in the fixture are resolved once, when the user's copy is seeded. An "@-1d" card stays
    // due from that first read on.
    return userState(req, QStringLiteral("content:flashcards"),
                     [&req] { return resolveRelativeDates(req.store().fixture(QStringLiteral("content_flashcards"))); })
        .toArray();
}
void setFlashcards(Request& req, const QJsonArray& cards) { setUserState(req, QStringLiteral("content:flashcards"), cards); }

// A card with no next_review_at, or with one that does not parse, counts as due.
bool isDue(const QJsonObject& card, const QDateTime& now) {
    const QString next = card.value(QStringLiteral("next_review_at")).toString();
    if (next.isEmpty()) return true;
    const QDateTime at = QDateTime::fromString(next, Qt::ISODate);
    return !at.isValid() || at <= now;
}

Response dueFlashcards(Request& req) {
    // limit defaults to 100 and is clamped to 1..500. Text that is not a number parses as 0 and is
    // clamped up to 1.
    const qint64 limit = req.hasQuery(QStringLiteral("limit")) ? std::clamp<qint64>(req.query(QStringLiteral("limit")).toLongLong(), 1, 500) : 100;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray due;
    for (const QJsonValue& c : flashcards(req))
        if (isDue(c.toObject(), now)) due.append(c);
    QList<QJsonValue> sorted(due.begin(), due.end());
    // Sorted by the date text. Same-format UTC ISO strings order chronologically, cards with an
    // empty date sort first, and the stable sort keeps stored order among ties.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QJsonValue& a, const QJsonValue& b) {
        return a.toObject().value(QStringLiteral("next_review_at")).toString() < b.toObject().value(QStringLiteral("next_review_at")).toString();
    });
    QJsonArray page;
    for (const QJsonValue& c : sorted)
        if (page.size() < limit) page.append(c);
    // count is the size of this page, total the number of due cards before the limit.
    return Response::json(QJsonObject{{QStringLiteral("flashcards"), page},
                                      {QStringLiteral("count"), page.size()},
                                      {QStringLiteral("total"), due.size()}});
}

// A small SM-2 style schedule: Again resets, Hard shortens, Good grows, Easy grows faster.
void applyReview(QJsonObject& c, qint64 quality) {
    // Defaults apply when a card has no schedule yet: ease 2.5, interval 0, repetitions 0.
    double ease = c.value(QStringLiteral("ease_factor")).toDouble(2.5);
    qint64 interval = c.value(QStringLiteral("interval_days")).toInteger(0);
    qint64 reps = c.value(QStringLiteral("repetitions")).toInteger(0);
    QDateTime next = QDateTime::currentDateTimeUtc();
    switch (quality) {
    // Quality 0 (Again) resets repetitions and interval, lowers ease by 0.2 but not below 1.3, and
    // brings the card back in 10 minutes.
    case 0:
        reps = 0;
        interval = 0;
        ease = std::max(1.3, ease - 0.2);
        next = next.addSecs(10 * 60);
        break;
    case 1:
        // Quality 1 (Hard) keeps repetitions, grows the interval by 20% with a floor of 1 day, and
        // lowers ease by 0.15. Interval 5 becomes 6, and interval 0 becomes 1.
        interval = std::max<qint64>(1, qint64(std::lround(interval * 1.2)));
        ease = std::max(1.3, ease - 0.15);
        next = next.addDays(interval);
        break;
    case 2:
        ++reps;
        // Quality 2 (Good) gives 1 day on the first repetition and 3 on the second, then interval
        // × ease. With reps becoming 3, interval 3 and ease 2.5: 7.5, rounded to 8 days.
        interval = reps == 1 ? 1 : reps == 2 ? 3 : qint64(std::lround(std::max<qint64>(interval, 1) * ease));
        next = next.addDays(interval);
        break;
    default:
        ++reps;
        // Quality 3 (Easy) uses interval × ease × 1.3 with a floor of 4 days, then raises ease by
        // 0.15. Interval 3 at ease 2.5 gives 9.75, so 10 days and ease 2.65.
        interval = std::max<qint64>(4, qint64(std::lround(std::max<qint64>(interval, 1) * ease * 1.3)));
        ease += 0.15;
        next = next.addDays(interval);
        break;
    }
    // Ease is stored rounded to two decimals, so repeated steps such as 2.5 - 0.15 keep reading as
    // 2.35.
    c.insert(QStringLiteral("ease_factor"), std::round(ease * 100.0) / 100.0);
    c.insert(QStringLiteral("interval_days"), interval);
    c.insert(QStringLiteral("repetitions"), reps);
    c.insert(QStringLiteral("last_reviewed_at"), nowIso());
    c.insert(QStringLiteral("next_review_at"), iso(next));
}

// Cards whose id starts with "vocab_" are scheduled in a separate per-user map, created on their
// first review. Any other id must be one of the stored flashcards, or the request gets 404.
Response reviewFlashcard(Request& req) {
    const auto quality = integer(req.bodyObject().value(QStringLiteral("quality")));
    // Only whole numbers 0 to 3 are accepted. 2.0 passes, and 2.5 is rejected by integer().
    if (!quality || *quality < 0 || *quality > 3) return unprocessable(QStringLiteral("quality must be 0, 1, 2 or 3"));
    const QString id = req.param(QStringLiteral("cardId"));
    if (id.startsWith(QStringLiteral("vocab_"))) {
        // A card made on the device from a vocabulary term: its schedule is kept per user under
        // its id, with the texts the last review sent.
        QJsonObject schedules = userState(req, QStringLiteral("content:vocab-reviews"), [] { return QJsonValue(QJsonObject()); }).toObject();
        QJsonObject c = schedules.value(id).toObject();
        c.insert(QStringLiteral("id"), id);
        const QJsonObject body = req.bodyObject();
        // Texts sent with this review replace the stored ones. Fields that are absent or not
        // strings leave the previous text in place.
        for (const char* key : {"front", "back", "hint", "hint_source"})
            if (body.value(QLatin1String(key)).isString()) c.insert(QLatin1String(key), body.value(QLatin1String(key)));
        // Without a front text, the id after its six-character "vocab_" prefix is used:
        // "vocab_Outlier" shows "Outlier".
        if (!c.contains(QStringLiteral("front"))) c.insert(QStringLiteral("front"), id.mid(6));
        if (!c.contains(QStringLiteral("back"))) c.insert(QStringLiteral("back"), QString());
        if (!c.contains(QStringLiteral("created_at"))) c.insert(QStringLiteral("created_at"), nowIso());
        applyReview(c, *quality);
        schedules.insert(id, c);
        setUserState(req, QStringLiteral("content:vocab-reviews"), schedules);
        return Response::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("reviewed")}, {QStringLiteral("flashcard"), c}});
    }
    QJsonArray cards = flashcards(req);
    for (qsizetype i = 0; i < cards.size(); ++i) {
        QJsonObject c = cards.at(i).toObject();
        if (c.value(QStringLiteral("id")).toString() != id) continue;
        applyReview(c, *quality);
        cards.replace(i, c);
        // The whole flashcard array is written back with the reviewed card replaced.
        setFlashcards(req, cards);
        return Response::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("reviewed")}, {QStringLiteral("flashcard"), c}});
    }
    return Response::error(404, QStringLiteral("Flashcard not found"));
}

// ---- deck import ------------------------------------------------------------------------------------

constexpr qint64 kMaxDeckBytes = 2 * 1024 * 1024;
// At most 500 cards are taken from one deck. parseDeck marks the deck truncated beyond that.
constexpr int kMaxImportCards = 500;
// Stored cards plus a new deck's cards may not exceed 2000. Preview reports this, and commit
// refuses with 409.
constexpr int kMaxStoredCards = 2000;

struct DeckImport {
    // Compared with the caller in ownImport, so another user's import id answers 404.
    QString userId;
    // The client must send this key back with preview and commit.
    QString s3Key;
    QByteArray text;
    // True as soon as pasted text is given. For a file upload it becomes true only once ownImport
    // finds the upload received.
    bool hasText = false;
    // Empty for pasted decks. For uploads it is the StoredUploads token whose bytes become the
    // deck text.
    QString uploadToken;
    // Set by the first successful commit. Later commits return it instead of adding cards again.
    std::optional<QJsonObject> committed;
};
// Per-backend table of every user's imports, keyed by import id.
struct DeckImports {
    QHash<QString, DeckImport> byId;
};

struct ParsedDeck {
    // The delimiter name actually used, either requested or detected. Preview reports it so the
    // client can show what was chosen.
    QString fieldDelimiter;
    QString cardDelimiter;
    QString encoding = QStringLiteral("utf-8");
    // Flagged cards are kept in this list. Whether they are stored is decided by commit's
    // include_flagged.
    QJsonArray cards; // {term, definition, flagged, flag_reason?}
    // Rows without a usable separator, with their position and the first 60 characters.
    QJsonArray skipped;
    QStringList notes;
    // Flagged cards kept among the first 500. Rows dropped after the limit are not counted.
    qint64 flagged = 0;
    // True when at least one valid row was dropped past the 500-card limit.
    bool truncated = false;
};

// Decodes the bytes, normalises the text, picks delimiters (requested or detected) and splits it
// into term/definition cards. It reports skipped rows and cards flagged as instructions. It is a
// pure function of its inputs, so preview and commit get the same cards for the same choices.
ParsedDeck parseDeck(const QByteArray& bytes, QString field, QString card) {
    ParsedDeck out;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Bytes that are not valid UTF-8 are decoded again from the original bytes as Latin-1, which
    // accepts any byte, and the encoding is reported as "latin-1".
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        text = QString::fromLatin1(bytes);
        out.encoding = QStringLiteral("latin-1");
    }
    // "\r\n" is replaced before lone "\r", so a Windows line break becomes one newline. Otherwise
    // it would become two, and that would look like a blank-line card delimiter.
    if (text.contains(u'\r')) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        out.notes << QStringLiteral("Converted Windows line endings.");
    }
    // Tab and line feed are outside this class, so field and card separators survive. Carriage
    // returns are already gone by this point.
    static const QRegularExpression control(QStringLiteral("[\\x{0000}-\\x{0008}\\x{000B}\\x{000C}\\x{000E}-\\x{001F}\\x{007F}]"));
    if (text.contains(control)) {
        text.remove(control);
        out.notes << QStringLiteral("Removed invisible control characters.");
    }
    // Detection looks at the whole text and prefers tab, then semicolon, then comma, then dash. A
    // deck of "term,definition" lines with one semicolon anywhere is split on semicolons.
    if (field.isEmpty())
        field = text.contains(u'\t') ? QStringLiteral("tab") : text.contains(u';') ? QStringLiteral("semicolon")
              : text.contains(u',') ? QStringLiteral("comma") : QStringLiteral("dash");
    // A single blank line anywhere switches card splitting to blank lines.
    if (card.isEmpty()) card = text.contains(QStringLiteral("\n\n")) ? QStringLiteral("blank_line") : QStringLiteral("newline");
    out.fieldDelimiter = field;
    out.cardDelimiter = card;
    const QString sep = field == u"tab" ? QStringLiteral("\t") : field == u"semicolon" ? QStringLiteral(";")
                      : field == u"comma" ? QStringLiteral(",") : QStringLiteral("-");
    // Lines holding only spaces or tabs also count as blank between cards.
    static const QRegularExpression blank(QStringLiteral("\\n\\s*\\n"));
    const QStringList chunks = card == u"blank_line" ? text.split(blank) : text.split(u'\n');
    static const QRegularExpression injection(
        QStringLiteral("ignore (all )?(previous|prior) instructions|system prompt|you are now|disregard the above"),
        QRegularExpression::CaseInsensitiveOption);
    // The counter advances for empty chunks too. In newline mode line_number is then the line's
    // position in the text.
    int line = 0;
    for (const QString& raw : chunks) {
        ++line;
        const QString chunk = raw.trimmed();
        if (chunk.isEmpty()) continue;
        const qsizetype at = chunk.indexOf(sep);
        // Only the first separator splits a row. A row is skipped when the separator is missing
        // (at is -1), when it is the first character (empty term) or when it is the last (empty
        // definition). "a - b - c" with dash gives term "a" and definition "b - c".
        if (at <= 0 || at == chunk.size() - 1) {
            out.skipped.append(QJsonObject{{QStringLiteral("line_number"), line},
                                           {QStringLiteral("reason"), QStringLiteral("No separator between term and definition")},
                                           {QStringLiteral("preview"), chunk.left(60)}});
            continue;
        }
        // Rows past the limit are dropped but the loop goes on, so later rows without a separator
        // are still reported as skipped.
        if (out.cards.size() >= kMaxImportCards) {
            out.truncated = true;
            continue;
        }
        QJsonObject c{{QStringLiteral("term"), chunk.left(at).trimmed()},
                      {QStringLiteral("definition"), chunk.mid(at + sep.size()).trimmed()},
                      {QStringLiteral("flagged"), false}};
        // The check looks at the whole row, term and definition together, case-insensitively.
        // Flagged cards still count toward the 500 limit.
        if (chunk.contains(injection)) {
            c.insert(QStringLiteral("flagged"), true);
            c.insert(QStringLiteral("flag_reason"), QStringLiteral("Looks like an instruction to the AI rather than study material."));
            ++out.flagged;
        }
        out.cards.append(c);
    }
    return out;
}

// Gives the import a new id and a key built from the user and id, and stores it. The returned
// object is the common answer for both ways of starting an import.
QJsonObject initiatedImport(Request& req, DeckImport import, const QString& uploadUrlText = {}) {
    const QString id = newId(QStringLiteral("imp"));
    import.userId = req.userId();
    import.s3Key = QStringLiteral("imports/%1/%2.txt").arg(req.userId(), id);
    req.backend().state<DeckImports>().byId.insert(id, import);
    QJsonObject out{{QStringLiteral("import_id"), id}, {QStringLiteral("s3_key"), import.s3Key}, {QStringLiteral("expires_in"), 900}};
    // Only file-upload imports carry an upload_url. Pasted decks already hold their text.
    if (!uploadUrlText.isEmpty()) out.insert(QStringLiteral("upload_url"), uploadUrlText);
    return out;
}

// Stores pasted text as an import that is ready at once. Preview and commit need no upload step
// for it.
Response initiatePaste(Request& req) {
    const QJsonValue text = req.bodyObject().value(QStringLiteral("text"));
    if (!text.isString()) return unprocessable(QStringLiteral("text is required"));
    const QByteArray bytes = text.toString().toUtf8();
    // Only a truly empty string is refused. Text of only spaces passes and later parses to no
    // cards.
    if (bytes.isEmpty()) return unprocessable(QStringLiteral("The deck is empty."));
    // The 2 MB limit counts UTF-8 bytes, so text with many non-ASCII characters reaches it sooner
    // than its length suggests.
    if (bytes.size() > kMaxDeckBytes) return Response::error(413, QStringLiteral("Decks are limited to 2 MB."));
    DeckImport import;
    import.text = bytes;
    import.hasText = true;
    return Response::json(initiatedImport(req, import));
}

// Accepts .txt, .csv and .tsv files declared as text/plain and up to 2 MB. It creates the import
// first, then a pending "deck" upload under the token in its upload_url.
Response initiateDeckUpload(Request& req) {
    const QJsonObject body = req.bodyObject();
    const QString filename = body.value(QStringLiteral("filename")).toString();
    const auto size = integer(body.value(QStringLiteral("size_bytes")));
    // content_type must be exactly "text/plain". The later PUT is held to the same type.
    if (filename.isEmpty() || !size || body.value(QStringLiteral("content_type")).toString() != u"text/plain")
        return unprocessable(QStringLiteral("filename, content_type text/plain and size_bytes are required"));
    if (*size > kMaxDeckBytes) return Response::error(413, QStringLiteral("Decks are limited to 2 MB."));
    // The extension check is case-insensitive: "Deck.CSV" is accepted.
    const QString ext = filename.contains(u'.') ? filename.section(u'.', -1).toLower() : QString();
    if (!QStringList{QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("tsv")}.contains(ext))
        return Response::error(415, QStringLiteral("Only .txt, .csv and .tsv decks can be imported."));
    const QString token = randomSecret();
    DeckImport import;
    import.uploadToken = token;
    const QJsonObject answer = initiatedImport(req, import, uploadUrl(req, token));
    PendingUpload up;
    up.userId = req.userId();
    up.kind = QStringLiteral("deck");
    // The import id is read back from the answer so the pending upload and the import share it.
    up.id = answer.value(QStringLiteral("import_id")).toString();
    up.filename = filename;
    up.contentType = QStringLiteral("text/plain");
    // Not entered in tokenById, which serves document completion only. The import finds this
    // upload through its uploadToken.
    req.backend().state<StoredUploads>().byToken.insert(token, up);
    return Response::json(answer);
}

// The user's import with its text, or the error to answer.
std::variant<DeckImport*, Response> ownImport(Request& req) {
    const QString id = req.bodyObject().value(QStringLiteral("import_id")).toString();
    auto& imports = req.backend().state<DeckImports>().byId;
    auto it = imports.find(id);
    // A wrong user or a wrong s3_key answers the same 404 as an unknown id.
    if (it == imports.end() || it->userId != req.userId() ||
        it->s3Key != req.bodyObject().value(QStringLiteral("s3_key")).toString())
        return Response::error(404, QStringLiteral("Import not found"));
    // The uploaded bytes are copied the first time an import is used after its PUT. From then on
    // the import no longer depends on the pending upload.
    if (!it->hasText && !it->uploadToken.isEmpty()) {
        const auto& uploads = req.backend().state<StoredUploads>().byToken;
        const auto up = uploads.constFind(it->uploadToken);
        if (up != uploads.constEnd() && up->received) {
            it->text = up->bytes;
            it->hasText = true;
        }
    }
    if (!it->hasText) return Response::error(409, QStringLiteral("The deck file has not been uploaded yet."));
    return &*it;
}

// An absent delimiter means auto-detect. A present one must be a known name: null or an empty
// string is rejected with 422, not treated as absent.
std::optional<Response> checkDelimiters(const QJsonObject& body) {
    const QJsonValue field = body.value(QStringLiteral("field_delimiter"));
    const QJsonValue card = body.value(QStringLiteral("card_delimiter"));
    if (!field.isUndefined() && !QStringList{QStringLiteral("tab"), QStringLiteral("comma"), QStringLiteral("semicolon"), QStringLiteral("dash")}
                                     .contains(field.toString()))
        return unprocessable(QStringLiteral("Unknown field_delimiter"));
    if (!card.isUndefined() && !QStringList{QStringLiteral("newline"), QStringLiteral("blank_line")}.contains(card.toString()))
        return unprocessable(QStringLiteral("Unknown card_delimiter"));
    return std::nullopt;
}

// Parses the deck again on every call, so the client can try other delimiters freely. Nothing is
// stored.
Response previewImport(Request& req) {
    const QJsonObject body = req.bodyObject();
    if (auto bad = checkDelimiters(body)) return *bad;
    auto found = ownImport(req);
    if (auto* r = std::get_if<Response>(&found)) return *r;
    DeckImport& import = *std::get<DeckImport*>(found);
    const ParsedDeck deck = parseDeck(import.text, body.value(QStringLiteral("field_delimiter")).toString(),
                                      body.value(QStringLiteral("card_delimiter")).toString());
    QJsonArray sample;
    // The sample holds the first 10 parsed cards, flagged ones included.
    for (const QJsonValue& c : deck.cards)
        if (sample.size() < 10) sample.append(c);
    // Counts every parsed card, flagged or not, against the 2000-card store limit.
    const bool fits = flashcards(req).size() + deck.cards.size() <= kMaxStoredCards;
    QJsonObject out{{QStringLiteral("import_id"), body.value(QStringLiteral("import_id"))},
                    {QStringLiteral("field_delimiter"), deck.fieldDelimiter},
                    {QStringLiteral("card_delimiter"), deck.cardDelimiter},
                    {QStringLiteral("encoding"), deck.encoding},
                    {QStringLiteral("total_cards"), deck.cards.size()},
                    {QStringLiteral("flagged_count"), deck.flagged},
                    {QStringLiteral("sample"), sample},
                    {QStringLiteral("skipped"), deck.skipped},
                    {QStringLiteral("truncated"), deck.truncated},
                    {QStringLiteral("sanitized_notes"), QJsonArray::fromStringList(deck.notes)},
                    {QStringLiteral("fits_storage"), fits}};
    if (!fits)
        out.insert(QStringLiteral("storage_message"),
                   QStringLiteral("You can keep up to %1 flashcards. Delete some or import a smaller deck.").arg(kMaxStoredCards));
    return Response::json(out);
}

// Parses the deck with the given delimiters and appends its cards to the user's flashcards.
// Flagged cards are kept only when include_flagged is true. The first result is remembered, so
// repeated commits add nothing.
Response commitImport(Request& req) {
    const QJsonObject body = req.bodyObject();
    if (auto bad = checkDelimiters(body)) return *bad;
    if (!body.value(QStringLiteral("include_flagged")).isBool()) return unprocessable(QStringLiteral("include_flagged is required"));
    auto found = ownImport(req);
    if (auto* r = std::get_if<Response>(&found)) return *r;
    DeckImport& import = *std::get<DeckImport*>(found);
    // A repeat commit returns the first result marked already_imported, whatever delimiters,
    // course or include_flagged it sends.
    if (import.committed) {
        QJsonObject again = *import.committed;
        again.insert(QStringLiteral("already_imported"), true);
        return Response::json(again);
    }
    const QString course = body.value(QStringLiteral("course_id")).toString();
    if (!course.isEmpty() && !courseExists(req, course)) return Response::error(404, QStringLiteral("Course not found"));
    const ParsedDeck deck = parseDeck(import.text, body.value(QStringLiteral("field_delimiter")).toString(),
                                      body.value(QStringLiteral("card_delimiter")).toString());
    const bool includeFlagged = body.value(QStringLiteral("include_flagged")).toBool();
    QJsonArray cards = flashcards(req);
    // The check counts every parsed card, including flagged ones that include_flagged will leave
    // out.
    if (cards.size() + deck.cards.size() > kMaxStoredCards)
        return Response::error(409, QStringLiteral("This deck does not fit: you can keep up to %1 flashcards.").arg(kMaxStoredCards));
    qint64 imported = 0;
    for (const QJsonValue& v : deck.cards) {
        const QJsonObject c = v.toObject();
        if (c.value(QStringLiteral("flagged")).toBool() && !includeFlagged) continue;
        // New cards have no next_review_at, so isDue treats them as due straight away.
        QJsonObject card{{QStringLiteral("id"), newId(QStringLiteral("fc"))},
                         {QStringLiteral("front"), c.value(QStringLiteral("term"))},
                         {QStringLiteral("back"), c.value(QStringLiteral("definition"))},
                         {QStringLiteral("tags"), QJsonArray{QStringLiteral("imported")}},
                         {QStringLiteral("ease_factor"), 2.5},
                         {QStringLiteral("interval_days"), 0},
                         {QStringLiteral("repetitions"), 0},
                         {QStringLiteral("created_at"), nowIso()}};
        if (!course.isEmpty()) card.insert(QStringLiteral("course_id"), course);
        cards.append(card);
        ++imported;
    }
    setFlashcards(req, cards);
    const QJsonObject result{{QStringLiteral("import_id"), body.value(QStringLiteral("import_id"))},
                             {QStringLiteral("imported"), imported},
                             {QStringLiteral("flagged"), deck.flagged},
                             {QStringLiteral("skipped"), deck.skipped.size()},
                             {QStringLiteral("already_imported"), false}};
    import.committed = result;
    return Response::json(result);
}

// ---- For You ----------------------------------------------------------------------------------------

QSet<QString> likedCards(Request& req) {
    // The user's likes are stored as a sorted JSON array of card ids, read here as a set.
    QSet<QString> out;
    for (const QJsonValue& v : userState(req, QStringLiteral("content:likes"), [] { return QJsonValue(QJsonArray()); }).toArray())
        out.insert(v.toString());
    return out;
}

// Fixture like counts never change. A card this user likes shows its fixture count plus one.
QJsonObject withLikes(QJsonObject card, const QSet<QString>& liked) {
    if (liked.contains(card.value(QStringLiteral("card_id")).toString()))
        card.insert(QStringLiteral("likes_count"), card.value(QStringLiteral("likes_count")).toInteger() + 1);
    return card;
}

// The cards this user reported an event for, oldest report first.
QStringList reportedCards(Request& req) {
    // Stored as a list of card ids with the most recent report last. forYouEvent keeps each id at
    // most once.
    QStringList out;
    for (const QJsonValue& v : userState(req, QStringLiteral("content:foryou-events"), [] { return QJsonValue(QJsonArray()); }).toArray())
        out.append(v.toString());
    return out;
}

// Cards never reported come first in fixture order, then reported cards from the oldest report to
// the newest. With fixture A B C D and reports [C, A], the feed is B D C A. limit defaults to 20
// and is clamped to 1..50.
Response forYouFeed(Request& req) {
    const qint64 limit = req.hasQuery(QStringLiteral("limit")) ? std::clamp<qint64>(req.query(QStringLiteral("limit")).toLongLong(), 1, 50) : 20;
    const QSet<QString> liked = likedCards(req);
    const QStringList reported = reportedCards(req);
    // Cards the user has not reported on come first, in the fixture's order; then the others,
    // the longest ago reported first. So a finished session brings a new set.
    QList<QJsonObject> fresh;
    QList<std::pair<qsizetype, QJsonObject>> seen;
    for (const QJsonValue& c : req.store().fixture(QStringLiteral("content_foryou")).toArray()) {
        // The position in the report list is the sort key for cards already seen.
        const qsizetype at = reported.indexOf(c.toObject().value(QStringLiteral("card_id")).toString());
        if (at < 0) fresh.append(c.toObject());
        else seen.append({at, c.toObject()});
    }
    std::stable_sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& s : seen) fresh.append(s.second);
    QJsonArray items;
    for (const QJsonObject& c : fresh)
        if (items.size() < limit) items.append(withLikes(c, liked));
    return Response::json(QJsonObject{{QStringLiteral("user_id"), req.userId()}, {QStringLiteral("items"), items}});
}

// Records that the user reported on a card by moving it to the end of the report list, which the
// feed uses for ordering. The event type only has to be one of three and is echoed back.
Response forYouEvent(Request& req) {
    const QJsonObject body = req.bodyObject();
    const QString type = body.value(QStringLiteral("event_type")).toString();
    const QString cardId = body.value(QStringLiteral("card_id")).toString();
    if (cardId.isEmpty() || body.value(QStringLiteral("concept_id")).toString().isEmpty() ||
        !QStringList{QStringLiteral("engaged"), QStringLiteral("skipped"), QStringLiteral("viewed")}.contains(type))
        return unprocessable(QStringLiteral("card_id, concept_id and event_type (engaged, skipped) are required"));
    // Remembered per user, most recent last.
    QStringList reported = reportedCards(req);
    // Removing before appending keeps each card once, at its latest position.
    reported.removeAll(cardId);
    reported.append(cardId);
    setUserState(req, QStringLiteral("content:foryou-events"), QJsonArray::fromStringList(reported));
    return Response::json(QJsonObject{{QStringLiteral("event_id"), newId(QStringLiteral("evt"))}, {QStringLiteral("event_type"), type}});
}

// Flips the caller's like for a fixture card and answers with the resulting count. A card not in
// the fixture gets 404, and a concept_id in the query that differs from the card's gets 422.
Response toggleLike(Request& req) {
    const QString cardId = req.param(QStringLiteral("cardId"));
    QJsonObject card;
    // There is no break, so with duplicate card ids the last match is used.
    for (const QJsonValue& c : req.store().fixture(QStringLiteral("content_foryou")).toArray())
        if (c.toObject().value(QStringLiteral("card_id")).toString() == cardId) card = c.toObject();
    if (card.isEmpty()) return Response::error(404, QStringLiteral("Card not found"));
    if (req.query(QStringLiteral("concept_id")) != card.value(QStringLiteral("concept_id")).toString())
        return unprocessable(QStringLiteral("concept_id does not match the card"));
    QSet<QString> liked = likedCards(req);
    const bool nowLiked = !liked.contains(cardId);
    if (nowLiked) liked.insert(cardId);
    else liked.remove(cardId);
    // Stored sorted, so the saved array does not depend on set iteration order.
    QStringList list(liked.begin(), liked.end());
    list.sort();
    setUserState(req, QStringLiteral("content:likes"), QJsonArray::fromStringList(list));
    return Response::json(QJsonObject{{QStringLiteral("card_id"), cardId},
                                      {QStringLiteral("liked"), nowLiked},
                                      {QStringLiteral("likes_count"), withLikes(card, liked).value(QStringLiteral("likes_count"))}});
}

// ---- reading guides ---------------------------------------------------------------------------------

const QStringList kGuideStyles = {QStringLiteral("comprehensive"), QStringLiteral("quick_review"), QStringLiteral("deep_dive"),
                                  QStringLiteral("study_guide"), QStringLiteral("discussion_prep")};

// Builds one reading-guide template in the requested style. Its source is the fixture's entry for
// the document, or the "default" entry when there is none, and each style picks its own fields and
// timing from that source.
QJsonObject guideTemplate(Request& req, const QJsonObject& doc, const QString& style) {
    const QJsonObject all = req.store().fixture(QStringLiteral("content_reading_guides")).toObject();
    const QString docId = documentIdOf(doc);
    const bool known = all.contains(docId);
    const QJsonObject src = all.value(known ? docId : QStringLiteral("default")).toObject();
    const QJsonArray concepts = src.value(QStringLiteral("key_concepts")).toArray();
    const QJsonArray questions = src.value(QStringLiteral("questions")).toArray();
    QJsonObject t{{QStringLiteral("template_id"), newId(QStringLiteral("tpl"))},
                  {QStringLiteral("chapter_title"), known ? src.value(QStringLiteral("chapter_title")).toString() : documentTitle(doc)},
                  {QStringLiteral("template_type"), style},
                  {QStringLiteral("created_at"), nowIso()}};
    if (src.contains(QStringLiteral("book_title"))) t.insert(QStringLiteral("book_title"), src.value(QStringLiteral("book_title")));
    // Without an estimated_time in the source, 25 minutes is the base for the timing below.
    const qint64 minutes = src.value(QStringLiteral("estimated_time")).toInteger(25);
    if (style == u"comprehensive") {
        // Copies only the listed fields the source has. Absent ones are left out, not set to null.
        for (const char* k : {"content_summary", "key_concepts", "vocabulary", "learning_objectives", "reading_tips", "week"})
            if (src.contains(QLatin1String(k))) t.insert(QLatin1String(k), src.value(QLatin1String(k)));
        t.insert(QStringLiteral("comprehension_questions"), questions);
        t.insert(QStringLiteral("estimated_time"), minutes);
        // The due date is five local days from when the template is built.
        t.insert(QStringLiteral("due_date"), QDate::currentDate().addDays(5).toString(Qt::ISODate));
    } else if (style == u"quick_review") {
        t.insert(QStringLiteral("content_summary"), src.value(QStringLiteral("content_summary")));
        t.insert(QStringLiteral("key_concepts"), concepts);
        // A third of the base time, with a floor of 10 minutes. The default 25 gives 8, so 10; a
        // base of 45 gives 15.
        t.insert(QStringLiteral("estimated_time"), std::max<qint64>(10, minutes / 3));
    } else if (style == u"deep_dive") {
        t.insert(QStringLiteral("central_concept"), concepts.isEmpty() ? documentTitle(doc) : concepts.first().toString());
        QJsonArray relationships;
        // The first concept is paired with each of the others: concepts [A, B, C] give "A ↔ B" and
        // "A ↔ C".
        for (qsizetype i = 1; i < concepts.size(); ++i)
            relationships.append(concepts.at(0).toString() + QStringLiteral(" ↔ ") + concepts.at(i).toString());
        t.insert(QStringLiteral("key_relationships"), relationships);
        t.insert(QStringLiteral("connections"), QStringLiteral("Relate each idea to last week's lecture and to one example from your own life."));
        QJsonArray explore;
        for (const QJsonValue& c : concepts) explore.append(QStringLiteral("What would change if %1 did not hold?").arg(c.toString().toLower()));
        t.insert(QStringLiteral("questions_for_exploration"), explore);
        t.insert(QStringLiteral("estimated_time"), minutes + 15);
    } else if (style == u"study_guide") {
        QJsonArray left, right;
        // Each question fills the cue column. A question without an expected_answer gets a prompt
        // to write one from the reading.
        for (const QJsonValue& q : questions) {
            left.append(q.toObject().value(QStringLiteral("question")));
            right.append(q.toObject().value(QStringLiteral("expected_answer")).toString(QStringLiteral("Write your answer from the reading.")));
        }
        t.insert(QStringLiteral("cornell_left_column"), left);
        t.insert(QStringLiteral("cornell_right_column"), right);
        t.insert(QStringLiteral("learning_objectives"), src.value(QStringLiteral("learning_objectives")));
        t.insert(QStringLiteral("action_items"), QJsonArray{QStringLiteral("Fill in the notes column while reading"),
                                                            QStringLiteral("Write a three-sentence summary at the bottom"),
                                                            QStringLiteral("Quiz yourself on the cue column tomorrow")});
    } else {
        // The remaining style is discussion_prep, since guidePlan accepts only the five known
        // styles.
        QJsonArray before, after;
        for (const QJsonValue& c : concepts)
            before.append(QJsonObject{{QStringLiteral("question"), QStringLiteral("What do you already know about %1?").arg(c.toString().toLower())},
                                      {QStringLiteral("type"), QStringLiteral("prior_knowledge")}});
        for (const QJsonValue& q : questions) after.append(q);
        t.insert(QStringLiteral("before_reading_questions"), before);
        t.insert(QStringLiteral("after_reading_questions"), after);
        t.insert(QStringLiteral("connections"), QStringLiteral("Bring one point you agree with and one you would challenge."));
        t.insert(QStringLiteral("questions_for_exploration"), QJsonArray{QStringLiteral("Whose perspective is missing from the reading?")});
    }
    return t;
}

// Returns the saved plan for the document and style unless regenerate is set. A syllabus without a
// saved plan gets an empty plan at once, and that plan is not saved. Every other case queues a job
// whose completion saves the new plan under the same key, replacing the old one.
Response guidePlan(Request& req, bool regenerate) {
    const QString style = req.query(QStringLiteral("template_type"));
    if (!kGuideStyles.contains(style)) return unprocessable(QStringLiteral("Unknown template_type"));
    const auto doc = findDocument(req, req.query(QStringLiteral("document_id")));
    if (!doc || !ownerMatches(*doc, req.param(QStringLiteral("owner")))) return Response::error(404, QStringLiteral("Document not found"));
    // Plans are saved per document and style. Two styles for one document are two separate plans.
    const QString key = documentIdOf(*doc) + u'|' + style;
    const QJsonObject plans = userState(req, QStringLiteral("content:plans"), [] { return QJsonValue(QJsonObject()); }).toObject();
    if (!regenerate && plans.contains(key)) return Response::json(plans.value(key));
    const QString course = doc->value(QStringLiteral("course_id")).toString();
    // A syllabus has no guide of its own until the student asks for one: its plan is answered at
    // once, without templates.
    if (!regenerate && doc->value(QStringLiteral("document_type")).toString() == u"syllabus")
        return Response::json(QJsonObject{{QStringLiteral("plan_id"), newId(QStringLiteral("plan"))},
                                          {QStringLiteral("course_id"), course.isEmpty() ? documentIdOf(*doc) : course},
                                          {QStringLiteral("user_id"), req.userId()},
                                          {QStringLiteral("templates"), QJsonArray()},
                                          {QStringLiteral("generated_at"), nowIso()},
                                          {QStringLiteral("last_updated"), nowIso()}});
    // The plan, with a single template, is built now. The job returns it and its completion saves
    // this same object.
    const QJsonObject plan{{QStringLiteral("plan_id"), newId(QStringLiteral("plan"))},
                           {QStringLiteral("course_id"), course.isEmpty() ? documentIdOf(*doc) : course},
                           {QStringLiteral("user_id"), req.userId()},
                           {QStringLiteral("templates"), QJsonArray{guideTemplate(req, *doc, style)}},
                           {QStringLiteral("generated_at"), nowIso()},
                           {QStringLiteral("last_updated"), nowIso()}};
    FixtureStore* store = &req.store();
    const QString uid = req.userId();
    return Response::json(enqueue(req, QStringLiteral("guided_reading"), plan, [store, uid, key, plan] {
        QJsonObject p = store->userValue(uid, QStringLiteral("content:plans")).toObject();
        p.insert(key, plan);
        store->setUserValue(uid, QStringLiteral("content:plans"), p);
    }));
}

// ---- mnemonics ----------------------------------------------------------------------------------------

QStringList keyTermsFor(Request& req, const std::optional<QJsonObject>& doc, const QString& fallback) {
    QStringList terms;
    if (doc) {
        const QJsonObject s = req.store().fixture(QStringLiteral("content_summaries")).toObject().value(documentIdOf(*doc)).toObject();
        // All key terms are taken, then concepts only while fewer than four. The final mid(0, 4)
        // cuts a longer list of key terms.
        for (const QJsonValue& t : s.value(QStringLiteral("key_terms")).toArray()) terms << t.toObject().value(QStringLiteral("term")).toString();
        for (const QJsonValue& c : s.value(QStringLiteral("key_concepts")).toArray())
            if (terms.size() < 4) terms << c.toString();
    }
    // "The cell membrane and ATP" gives "cell" and "membrane". "The", "and" and "ATP" have only
    // three characters.
    if (terms.isEmpty())
        for (const QString& w : fallback.split(QRegularExpression(QStringLiteral("[^\\w]+")), Qt::SkipEmptyParts))
            if (w.size() > 3) terms << w;
    for (QString& t : terms) t = t.trimmed();
    // Empty terms are removed after trimming, so every term passed on has a first character.
    // mnemonicGuide and makeMnemonic call front() on each term and rely on that.
    terms.removeAll(QString());
    if (terms.isEmpty()) terms = {QStringLiteral("Recall"), QStringLiteral("Organise"), QStringLiteral("Practise")};
    return terms.mid(0, 4);
}

// The HTML guide the backend writes for acronyms and memory palaces: a pastel section per idea,
// the initials as a grid, a table of the terms, a tip box and how to use the guide. Every term is
// the student's own text, so it is escaped.
QString mnemonicGuide(const QString& type, const QString& difficulty, const QStringList& terms) {
    // The backgrounds the app gives an accent: orange, green, blue and yellow.
    static const QStringList pastels = {QStringLiteral("#FFF3E0"), QStringLiteral("#E8F5E9"), QStringLiteral("#E3F2FD"),
                                        QStringLiteral("#FFF9C4")};
    // Four rooms match the four-term cap, so rooms.value(i) is always in range.
    static const QStringList rooms = {QStringLiteral("Front door"), QStringLiteral("Hallway"), QStringLiteral("Kitchen"),
                                      QStringLiteral("Bedroom")};
    static const QStringList roomIcons = {QStringLiteral("🚪"), QStringLiteral("🛋️"), QStringLiteral("🍳"),
                                          QStringLiteral("🛏️")};
    // Opens a coloured section. Each caller appends its content and the closing div itself.
    const auto section = [](const QString& colour) {
        return QStringLiteral("<div style=\"background-color: %1; padding: 16px; border-radius: 12px; margin-bottom: 16px;\">\n")
            .arg(colour);
    };
    QString letters;
    // One letter per term, upper-cased. With the terms "osmosis" and "diffusion" the letters are
    // "OD".
    for (const QString& t : terms) letters += t.front().toUpper();
    const QString lettersHtml = letters.toHtmlEscaped();
    const bool palace = type == u"method_of_loci";
    QString html;
    if (palace) {
        html += section(pastels.at(2));
        html += QStringLiteral("  <h3 style=\"margin-top:0;\">🏰 Memory Palace: Your Home</h3>\n");
        html += QStringLiteral("  <p>Walk from the front door to the bedroom and meet one idea in each room.</p>\n");
    } else {
        html += section(pastels.at(0));
        html += QStringLiteral("  <h3 style=\"margin-top:0;\">🧠 Acronym: %1</h3>\n").arg(lettersHtml);
        html += QStringLiteral("  <p>Each letter of <strong>%1</strong> starts one idea, in the order you meet them:</p>\n")
                    .arg(lettersHtml);
    }
    // One grid column per term, so the tiles sit in a single row.
    html += QStringLiteral("  <div style=\"display: grid; grid-template-columns: repeat(%1, 1fr); gap: 8px; text-align: center;\">\n")
                .arg(terms.size());
    for (qsizetype i = 0; i < terms.size(); ++i) {
        // Palace tiles are headed by room and acronym tiles by the term's letter. Every tile shows
        // the term itself below the heading.
        const QString head = palace ? roomIcons.value(i) + u' ' + rooms.value(i) : QString(terms.at(i).front().toUpper());
        html += QStringLiteral("    <div style=\"background:#fff; border-radius:8px; padding:8px;\"><b>%1</b><br>%2</div>\n")
                    .arg(head.toHtmlEscaped(), terms.at(i).toHtmlEscaped());
    }
    html += QStringLiteral("  </div>\n");
    html += QStringLiteral("  <div style=\"background: #FFF9C4; padding: 10px; border-radius: 8px; margin-top: 12px;\">\n");
    html += palace ? QStringLiteral("    💡 <strong>Tip:</strong> Picture each room as vividly as you can — sounds and smells help.\n")
                   : QStringLiteral("    💡 <strong>Tip:</strong> Say &ldquo;%1&rdquo; out loud twice before the exam.\n").arg(lettersHtml);
    html += QStringLiteral("  </div>\n</div>\n");

    for (qsizetype i = 0; i < terms.size(); ++i) {
        const QString term = terms.at(i).toHtmlEscaped();
        // Term sections start at the second colour and wrap: terms 0 to 3 get green, blue, yellow
        // and then orange.
        html += section(pastels.at((i + 1) % pastels.size()));
        if (palace) {
            html += QStringLiteral("  <h3>%1 %2: %3</h3>\n").arg(roomIcons.value(i), rooms.value(i), term);
            html += QStringLiteral("  <p>As you step into the <em>%1</em>, <strong>%2</strong> is waiting for you.</p>\n")
                        .arg(rooms.value(i).toLower(), term);
        } else {
            html += QStringLiteral("  <h3>🔤 %1 is for %2</h3>\n").arg(QString(terms.at(i).front().toUpper()).toHtmlEscaped(), term);
            html += QStringLiteral("  <p>When you reach <strong>%1</strong> in %2, think of <em>%3</em>.</p>\n")
                        .arg(QString(terms.at(i).front().toUpper()).toHtmlEscaped(), lettersHtml, term);
        }
        // Only the hard difficulty adds a self-check line to each term's section.
        if (difficulty == u"hard")
            html += QStringLiteral("  <p>Check yourself: explain <strong>%1</strong> in one sentence without looking.</p>\n").arg(term);
        html += QStringLiteral("</div>\n");
    }

    // The summary table is always green.
    html += section(pastels.at(1));
    html += QStringLiteral("  <h3>📊 The ideas at a glance</h3>\n");
    html += QStringLiteral("  <table style=\"width:100%; border-collapse: collapse;\">\n    <thead>\n");
    html += palace ? QStringLiteral("      <tr><th>Stop</th><th>Room</th><th>Idea</th></tr>\n")
                   : QStringLiteral("      <tr><th>Letter</th><th>Idea</th><th>Order</th></tr>\n");
    html += QStringLiteral("    </thead>\n    <tbody>\n");
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const QString term = terms.at(i).toHtmlEscaped();
        // Palace rows give stop number, room and idea. Acronym rows give letter, idea and order.
        html += palace ? QStringLiteral("      <tr><td>%1</td><td>%2</td><td>%3</td></tr>\n").arg(i + 1).arg(rooms.value(i), term)
                       : QStringLiteral("      <tr><td>%1</td><td>%2</td><td>%3</td></tr>\n")
                             .arg(QString(terms.at(i).front().toUpper()).toHtmlEscaped(), term, QString::number(i + 1));
    }
    html += QStringLiteral("    </tbody>\n  </table>\n</div>\n");

    // The closing usage section has its own colour, outside the pastel list.
    html += section(QStringLiteral("#F3E5F5"));
    html += QStringLiteral("  <h3>How to Use These Mnemonics:</h3>\n");
    html += palace ? QStringLiteral("  <p>Walk the route once a day, then try it backwards: the ideas should follow the rooms.</p>\n")
                   : QStringLiteral("  <p>Write %1 at the top of your page first, then fill in one idea per letter before you check the table.</p>\n")
                         .arg(lettersHtml);
    html += QStringLiteral("</div>\n");
    return html;
}

// Writes a Markdown-style text and an explanation for the chosen kind. For "any", "acronym" and
// "method_of_loci" the text is then replaced by the HTML guide, while the explanation from its
// branch is kept.
QJsonObject makeMnemonic(QString type, const QString& difficulty, const QStringList& terms) {
    // Maps an upper-case first letter to a word for the acrostic sentence. Letters missing from
    // the table use a fallback in each of the two places.
    static const QHash<QChar, QString> words{
        {u'A', QStringLiteral("Always")}, {u'B', QStringLiteral("Bring")},   {u'C', QStringLiteral("Cool")},
        {u'D', QStringLiteral("Dogs")},   {u'E', QStringLiteral("Every")},   {u'F', QStringLiteral("Friday")},
        {u'G', QStringLiteral("Green")},  {u'H', QStringLiteral("Happy")},   {u'I', QStringLiteral("In")},
        {u'L', QStringLiteral("Lions")},  {u'M', QStringLiteral("My")},      {u'N', QStringLiteral("Never")},
        {u'O', QStringLiteral("On")},     {u'P', QStringLiteral("Penguins")}, {u'R', QStringLiteral("Run")},
        {u'S', QStringLiteral("Sing")},   {u'T', QStringLiteral("To")},      {u'W', QStringLiteral("Whales")}};
    const bool guide = type == u"any" || type == u"acronym" || type == u"method_of_loci";
    // "any" is answered as an acronym and reported with type "acronym".
    if (type == u"any") type = QStringLiteral("acronym");
    QString letters;
    for (const QString& t : terms) letters += t.front().toUpper();
    QString text;
    QString why;
    if (type == u"acronym") {
        text = QStringLiteral("**%1**\n\n").arg(letters);
        for (const QString& t : terms) text += QStringLiteral("- **%1** — %2\n").arg(t.front().toUpper(), t);
        why = QStringLiteral("Each letter of %1 starts one of the ideas, in the order you will meet them.").arg(letters);
    } else if (type == u"acrostic") {
        QStringList sentence;
        // A letter missing from the table shows as the letter and an ellipsis in the sentence. In
        // the key list below it falls back to the term's first character, not upper-cased.
        for (const QString& t : terms) sentence << words.value(t.front().toUpper(), t.front().toUpper() + QStringLiteral("…"));
        text = QStringLiteral("*%1.*\n\n").arg(sentence.join(u' '));
        for (const QString& t : terms) text += QStringLiteral("- %1 → %2\n").arg(words.value(t.front().toUpper(), t.left(1)), t);
        why = QStringLiteral("A silly sentence is easier to keep than a list; each word's first letter points to a term.");
    } else if (type == u"rhyme") {
        text = QStringLiteral("When **%1** comes into view,\nthink of **%2** — it follows through;\n")
                   .arg(terms.value(0), terms.value(1, terms.value(0)));
        // The closing line appears only with more than two terms. With exactly three, the last
        // slot repeats the third term.
        if (terms.size() > 2) text += QStringLiteral("then **%1** and **%2** complete the crew.\n").arg(terms.value(2), terms.value(3, terms.value(2)));
        why = QStringLiteral("Rhythm and rhyme give the sequence a shape your memory can replay.");
    } else if (type == u"story") {
        // Missing later terms fall back to the first, so a one-term story names the same term in
        // every role.
        text = QStringLiteral("A student named Sam opens a door marked **%1**. Behind it sits **%2**, arguing with **%3**. ")
                   .arg(terms.value(0), terms.value(1, terms.value(0)), terms.value(2, terms.value(0)));
        text += QStringLiteral("Sam settles the argument only when **%1** walks in.").arg(terms.value(3, terms.value(0)));
        why = QStringLiteral("Characters and conflict turn abstract terms into events you can picture.");
    } else {
        // The remaining type here is method_of_loci, whose text the HTML guide then replaces.
        static const QStringList rooms = {QStringLiteral("front door"), QStringLiteral("hallway"), QStringLiteral("kitchen"),
                                          QStringLiteral("bedroom")};
        text = QStringLiteral("Walk through your home:\n\n");
        for (qsizetype i = 0; i < terms.size(); ++i)
            text += QStringLiteral("%1. At the **%2** you find **%3**.\n").arg(i + 1).arg(rooms.value(i), terms.at(i));
        why = QStringLiteral("Pinning each idea to a familiar place lets you recall them in order by walking the route in your mind.");
    }
    // Acronyms and memory palaces come as an HTML guide; the other kinds stay plain text.
    if (guide) text = mnemonicGuide(type, difficulty, terms);
    // Mnemonics are not stored. Each call makes a new id and timestamp.
    return QJsonObject{{QStringLiteral("success"), true},
                       {QStringLiteral("mnemonic"), text.trimmed()},
                       {QStringLiteral("explanation"), why},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("difficulty"), difficulty},
                       {QStringLiteral("created_at"), nowIso()},
                       {QStringLiteral("mnemonic_id"), newId(QStringLiteral("mn"))}};
}

// Validates the request, picks the terms and queues a job whose result is the finished mnemonic.
// The job has no completion step, so nothing is saved.
Response generateMnemonic(Request& req) {
    const QJsonObject body = req.bodyObject();
    const QString type = body.value(QStringLiteral("mnemonic_type")).toString();
    const QString difficulty = body.value(QStringLiteral("difficulty")).toString();
    static const QStringList types = {QStringLiteral("any"), QStringLiteral("acronym"), QStringLiteral("acrostic"),
                                      QStringLiteral("rhyme"), QStringLiteral("story"), QStringLiteral("method_of_loci")};
    if (!types.contains(type) || !kDifficulties.contains(difficulty) || !body.value(QStringLiteral("store")).isBool())
        return unprocessable(QStringLiteral("mnemonic_type, difficulty and store are required"));
    const QString docId = body.value(QStringLiteral("document_id")).toString();
    const QString content = body.value(QStringLiteral("content")).toString();
    // Either a document id or non-blank content must be given. A document id alone is enough.
    if (docId.isEmpty() && content.trimmed().isEmpty()) return unprocessable(QStringLiteral("content or document_id is required"));
    std::optional<QJsonObject> doc;
    if (!docId.isEmpty()) {
        doc = findDocument(req, docId);
        // The document must exist in the caller's library. No owner segment is checked here.
        if (!doc) return Response::error(404, QStringLiteral("Document not found"));
    }
    // The fallback text is key_ideas if given, else content, else topic. It is used only when the
    // document gives no terms.
    QString steer = body.value(QStringLiteral("key_ideas")).toString();
    if (steer.isEmpty()) steer = content.isEmpty() ? body.value(QStringLiteral("topic")).toString() : content;
    QStringList terms = keyTermsFor(req, doc, steer);
    // key_ideas, when given, replaces the document's terms entirely with the words taken from it.
    if (!body.value(QStringLiteral("key_ideas")).toString().isEmpty())
        terms = keyTermsFor(req, std::nullopt, body.value(QStringLiteral("key_ideas")).toString());
    return Response::json(enqueue(req, QStringLiteral("mnemonic_generation"), makeMnemonic(type, difficulty, terms)));
}

// ---- speech and narration ------------------------------------------------------------------------------

Response speak(Request& req) {
    // Answers at once, with no job, describing the tone file for the text. Its name comes from a
    // hash of voice and text, so the same request always names the same file.
    const QJsonObject body = req.bodyObject();
    const QString text = body.value(QStringLiteral("text")).toString();
    if (text.trimmed().isEmpty()) return unprocessable(QStringLiteral("text is required"));
    // The limit counts QString characters (UTF-16 units), not bytes.
    if (text.size() > 5000) return Response::error(413, QStringLiteral("Texts are limited to 5,000 characters."));
    const QString voice = body.value(QStringLiteral("voice")).toString(QStringLiteral("alloy"));
    const QString file = QStringLiteral("speech/%1.wav").arg(shortHash(voice + u'|' + text));
    // `cached` is read before audioUrl is called for this file, so it tells whether an earlier
    // request already named it.
    const bool cached = req.backend().state<AudioFiles>().durationMsByFile.contains(file);
    const qint64 words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size();
    // 330 ms per word, kept between 800 and 20000 ms. Ten words give 3300 ms, one word 800 ms, and
    // 100 words 20000 ms.
    const qint64 duration = std::clamp<qint64>(words * 330, 800, 20000);
    // size_bytes grows with the duration: 3300 ms gives 44 + 26400 = 26444.
    return Response::json(QJsonObject{{QStringLiteral("url"), audioUrl(req, file, duration)},
                                      {QStringLiteral("cached"), cached},
                                      {QStringLiteral("size_bytes"), 44 + 8 * duration},
                                      {QStringLiteral("duration_ms"), duration}});
}

// Builds a four-segment playlist for a document and voice, returns it as a job result and saves it
// on completion. Later requests for the same document and voice get the saved playlist at once.
Response narrateDocument(Request& req) {
    const QString docId = req.param(QStringLiteral("documentId"));
    const auto doc = findDocument(req, docId);
    if (!doc) return Response::error(404, QStringLiteral("Document not found"));
    // Only "processing" blocks narration. Failed or completed documents are narrated.
    if (doc->value(QStringLiteral("status")).toString() == u"processing")
        return Response::error(409, QStringLiteral("This document is still being processed. Try again in a minute."));
    const QJsonObject body = req.bodyObject();
    const QString voice = body.value(QStringLiteral("voice")).toString(QStringLiteral("alloy"));
    const QString provider = body.value(QStringLiteral("provider")).toString(QStringLiteral("dev-tone"));
    const QJsonObject narrations = userState(req, QStringLiteral("content:narrations"), [] { return QJsonValue(QJsonObject()); }).toObject();
    const QString key = docId + u'|' + voice;
    // The key is document and voice, so a later request with another provider returns the playlist
    // saved with the first one.
    if (narrations.contains(key)) return Response::json(narrations.value(key));

    // Segments come back in the order the synthesiser finished them; the player sorts by index.
    const QList<int> order = {1, 0, 3, 2};
    const QList<qint64> lengths = {7000, 6500, 8000, 5500};
    QJsonArray segments;
    qint64 chars = 0;
    for (int i : order) {
        // Segment file names hash the document and voice to 10 characters and add the index, so
        // each pair has its own files.
        const QString file = QStringLiteral("narration/%1-%2.wav").arg(shortHash(key, 10)).arg(i);
        // One character per 50 ms of audio. The four segments give 140, 130, 160 and 110, so
        // total_chars is 540.
        const qint64 c = lengths.at(i) / 50;
        chars += c;
        segments.append(QJsonObject{{QStringLiteral("index"), i},
                                    {QStringLiteral("url"), audioUrl(req, file, lengths.at(i))},
                                    {QStringLiteral("duration_ms"), lengths.at(i)},
                                    {QStringLiteral("char_count"), c}});
    }
    const QJsonObject playlist{{QStringLiteral("document_id"), docId},
                               {QStringLiteral("segments"), segments},
                               {QStringLiteral("voice"), voice},
                               {QStringLiteral("provider"), provider},
                               {QStringLiteral("total_chars"), chars}};
    FixtureStore* store = &req.store();
    const QString uid = req.userId();
    return Response::json(enqueue(req, QStringLiteral("document_narration"), playlist, [store, uid, key, playlist] {
        QJsonObject n = store->userValue(uid, QStringLiteral("content:narrations")).toObject();
        n.insert(key, playlist);
        store->setUserValue(uid, QStringLiteral("content:narrations"), n);
    }, 3000));
}

// ---- syllabus processing ------------------------------------------------------------------------------

Response processDocument(Request& req) {
    // Multipart requests are syllabus file uploads and become a course through a job, or through a
    // delayed timer for "busy" names. Any other body is read as a form with scanned text, which
    // becomes a course when its job completes.
    const QByteArray type = req.header("content-type");
    DevBackend* backend = &req.backend();
    const QString uid = req.userId();
    if (type.startsWith("multipart/form-data")) {
        // Searched only in the first 4096 bytes of the body, so the file part's disposition header
        // must appear within them.
        static const QRegularExpression fileName(QStringLiteral("name=\"file\"; filename=\"([^\"]*)\""));
        const QString body = QString::fromUtf8(req.body().left(4096));
        const auto m = fileName.match(body);
        if (!m.hasMatch()) return unprocessable(QStringLiteral("A file part named \"file\" is required"));
        const QString filename = m.captured(1);
        // "Busy_Chem_Syllabus.pdf" becomes "Busy Chem Syllabus". Both words are then removed,
        // leaving "Chem".
        QString title = titleFromFilename(filename)
                            .remove(QStringLiteral("syllabus"), Qt::CaseInsensitive)
                            .remove(QStringLiteral("busy"), Qt::CaseInsensitive)
                            .simplified();
        if (title.isEmpty()) title = QStringLiteral("New course");
        const QJsonObject result{{QStringLiteral("status"), QStringLiteral("success")},
                                 {QStringLiteral("message"), QStringLiteral("Syllabus processed. %1 was added to your courses.").arg(title)},
                                 {QStringLiteral("extracted_data"),
                                  QJsonObject{{QStringLiteral("class_title"), title},
                                              {QStringLiteral("class_description"), QStringLiteral("Lectures, weekly readings and two exams.")},
                                              {QStringLiteral("class_instructor"), QStringLiteral("Dr. A. Rivera")},
                                              {QStringLiteral("class_date"), QStringLiteral("Mon, Wed")},
                                              {QStringLiteral("class_time"), QStringLiteral("10:00–11:15")},
                                              {QStringLiteral("class_location"), QStringLiteral("Science Hall 204")}}}};
        // The ids are made when the course is added, not when the request arrives. The job's
        // result therefore does not contain them.
        const auto addCourse = [backend, uid, filename, title] {
            const QString docId = newId(QStringLiteral("doc"));
            const QString courseId = newId(QStringLiteral("course"));
            addDocument(backend->store(), uid,
                        QJsonObject{{QStringLiteral("document_id"), docId}, {QStringLiteral("filename"), filename},
                                    {QStringLiteral("title"), title + QStringLiteral(" Syllabus")},
                                    {QStringLiteral("document_type"), QStringLiteral("syllabus")}, {QStringLiteral("file_type"), QStringLiteral("pdf")},
                                    {QStringLiteral("course_id"), courseId}, {QStringLiteral("chunk_count"), 8},
                                    {QStringLiteral("uploaded_at"), nowIso()}, {QStringLiteral("status"), QStringLiteral("completed")}},
                        QJsonObject{{QStringLiteral("course_id"), courseId}, {QStringLiteral("document_id"), docId},
                                    {QStringLiteral("course_name"), title}});
        };
        // A file named "…busy…" finds the service overloaded: the answer is 503, yet the course is
        // built anyway and shows up in the listing some 20 s later (KV_DEV_BUSY_MS to change).
        if (filename.contains(QStringLiteral("busy"), Qt::CaseInsensitive)) {
            static const int busyMs = qEnvironmentVariableIntValue("KV_DEV_BUSY_MS");
            // The timer's context is the backend, so the course is not added if the backend is
            // gone. The 503 answer does not stop the course from appearing later.
            QTimer::singleShot(std::chrono::milliseconds(busyMs > 0 ? busyMs : 20000), backend, addCourse);
            return Response::error(503, QStringLiteral("The syllabus service is busy. Your file was queued."));
        }
        // The course appears only when this 4-second job completes. The result message is answered
        // either way.
        return Response::json(enqueue(req, QStringLiteral("syllabus_processing"), result, addCourse, 4000));
    }
    const QUrlQuery form = req.form();
    const QString text = form.queryItemValue(QStringLiteral("documentContent"), QUrl::FullyDecoded);
    const QString source = form.queryItemValue(QStringLiteral("source"), QUrl::FullyDecoded);
    if (!form.hasQueryItem(QStringLiteral("documentContent"))) return unprocessable(QStringLiteral("documentContent is required"));
    // Under 20 non-blank characters answers 200 with status "failed". No job is queued and nothing
    // is stored.
    if (text.trimmed().size() < 20)
        return Response::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("failed")},
                                          {QStringLiteral("message"), QStringLiteral("No readable syllabus text was found in the scan.")}});
    QString title;
    // The title is the first non-blank line, trimmed and cut to 60 characters. Later lines never
    // replace it.
    for (const QString& line : text.split(u'\n'))
        if (title.isEmpty() && !line.trimmed().isEmpty()) title = line.trimmed().left(60);
    const QString docId = newId(QStringLiteral("doc"));
    // One chunk per 800 characters, at least one: 2000 characters give 2, 500 give 1.
    const qint64 chunks = std::max<qint64>(1, text.size() / 800);
    const QJsonObject result{{QStringLiteral("document_id"), docId}, {QStringLiteral("chunk_count"), chunks}, {QStringLiteral("source"), source}};
    // The document id is fixed now and returned in the result. The library entry and its new
    // course exist only after the job completes.
    return Response::json(enqueue(req, QStringLiteral("syllabus_text"), result, [backend, uid, docId, title, chunks] {
        const QString courseId = newId(QStringLiteral("course"));
        addDocument(backend->store(), uid,
                    QJsonObject{{QStringLiteral("document_id"), docId}, {QStringLiteral("title"), title},
                                {QStringLiteral("filename"), QStringLiteral("Scanned syllabus.txt")},
                                {QStringLiteral("document_type"), QStringLiteral("syllabus")}, {QStringLiteral("file_type"), QStringLiteral("txt")},
                                {QStringLiteral("course_id"), courseId}, {QStringLiteral("chunk_count"), chunks},
                                {QStringLiteral("uploaded_at"), nowIso()}, {QStringLiteral("status"), QStringLiteral("completed")}},
                    QJsonObject{{QStringLiteral("course_id"), courseId}, {QStringLiteral("document_id"), docId},
                                {QStringLiteral("course_name"), title}});
    }, 3000));
}

// ---- registration ---------------------------------------------------------------------------------------

void registerContentRoutes(Router& r) {
    // Every generation job in this file is followed through this one route.
    r.get(QStringLiteral("/api/jobs/{jobId}"), jobStatus);

    r.post(QStringLiteral("/api/v2/uploads/document/initiate"), initiateDocumentUpload);
    r.post(QStringLiteral("/api/v2/uploads/document/complete"), completeDocumentUpload);
    // Public route: no session is needed. The random token in the path is the only credential, and
    // receiveUpload refuses requests that also send Authorization.
    r.publicRoute("PUT", QStringLiteral("/dev-storage/{token}"), receiveUpload);
    r.del(QStringLiteral("/api/documents/{documentId}"), deleteDocument);

    r.get(QStringLiteral("/api/bookshelf/summaries/{owner}/{documentId}"), loadSummary);
    r.post(QStringLiteral("/api/bookshelf/generate-summary"), generateSummary);

    r.get(QStringLiteral("/api/courses/{courseId}/quiz/cache-status"), quizCacheStatus);
    r.post(QStringLiteral("/api/courses/{courseId}/quiz/generate"), generateQuiz);
    r.post(QStringLiteral("/api/quiz-scores"), saveQuizScore);
    r.post(QStringLiteral("/api/gamification/quiz/complete"), completeQuiz);

    r.get(QStringLiteral("/api/courses/{courseId}/vocabulary"), getVocabulary);
    r.post(QStringLiteral("/api/courses/{courseId}/vocabulary/generate"), generateVocabulary);
    r.post(QStringLiteral("/api/courses/{courseId}/vocabulary/enrich-synonyms"), enrichSynonyms);

    // Lists every stored flashcard, seeding the user's copy on first use, with the count equal to
    // the array size.
    r.get(QStringLiteral("/api/study-content/flashcards"), [](Request& req) {
        const QJsonArray cards = flashcards(req);
        return Response::json(QJsonObject{{QStringLiteral("flashcards"), cards}, {QStringLiteral("count"), cards.size()}});
    });
    r.get(QStringLiteral("/api/study-content/flashcards/due"), dueFlashcards);
    r.post(QStringLiteral("/api/study-content/flashcards/{cardId}/review"), reviewFlashcard);

    r.post(QStringLiteral("/api/study-content/import/initiate/paste"), initiatePaste);
    r.post(QStringLiteral("/api/study-content/import/initiate/upload"), initiateDeckUpload);
    r.post(QStringLiteral("/api/study-content/import/preview"), previewImport);
    r.post(QStringLiteral("/api/study-content/import/commit"), commitImport);

    r.get(QStringLiteral("/api/courses/foryou/feed"), forYouFeed);
    r.post(QStringLiteral("/api/courses/foryou/events"), forYouEvent);
    r.post(QStringLiteral("/api/courses/foryou/cards/{cardId}/like"), toggleLike);

    // GET and POST share guidePlan. Only POST regenerates and replaces a saved plan.
    r.get(QStringLiteral("/api/guided-reading/{owner}/plan"), [](Request& req) { return guidePlan(req, false); });
    r.post(QStringLiteral("/api/guided-reading/{owner}/regenerate"), [](Request& req) { return guidePlan(req, true); });

    r.post(QStringLiteral("/api/v1/learning-content/mnemonic"), generateMnemonic);

    r.post(QStringLiteral("/api/tts/speak"), speak);
    r.post(QStringLiteral("/api/tts/document/{documentId}"), narrateDocument);
    // Public so that audio players can fetch files without the app's authorization header.
    r.publicRoute("GET", QStringLiteral("/dev-audio/{file...}"), serveAudio);

    r.post(QStringLiteral("/api/process-document"), processDocument);
}

} // namespace

// Hands registerContentRoutes to DEV_BACKEND_ROUTES, the same way BootstrapRoutes.cpp registers
// its route.
DEV_BACKEND_ROUTES(registerContentRoutes)
