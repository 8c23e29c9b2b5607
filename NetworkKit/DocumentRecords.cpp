/*
 * Decodes library documents by hand, derives their display text, and issues the document delete.
 * fromJson reads every key once through the document field table. It picks the id and upload time
 * by precedence and shares repeated type and status texts through per-thread caches. displayName
 * and typeLabel judge blankness with trimmedHorizontal, which strips tabs and Unicode space
 * separators but keeps line breaks. deleteDocument sends a DELETE with no body and decodes the
 * answer only when it can.
 */
#include "NetworkKit/DocumentRecords.h"

#include "NetworkKit/PathEncoding.h"
#include "NetworkKit/RemoteURL.h"

namespace NetworkKit {

namespace {

// The keys a document is read from, in the order of the table below.
namespace DocumentKey {
// Each value indexes documentKeys(), so the enum and the table must list the keys in the same
// order.
enum : qsizetype { documentId, plainId, filename, title, documentType, fileType, courseId, chunkCount, uploadedAt,
                   timestamp, status };
} // namespace DocumentKey
const wire::FieldTable& documentKeys() {
    static const wire::FieldTable table{"documentId", "id",        "filename",   "title",     "documentType", "fileType",
                                        "courseId",   "chunkCount", "uploadedAt", "timestamp", "status"};
    return table;
}

// An optional text: absent or null gives nothing, another type the codec's own error.
std::optional<QString> optionalText(const wire::FieldTable::Values& values, qsizetype key) {
    // The table supplies the wire name, so an error names the key as the backend sends it.
    return values.optionalText(key, documentKeys().wireName(key));
}

// Category Zs covers the plain space, the no-break space and the other Unicode space separators;
// line breaks and other control characters stay outside it.
bool isHorizontalSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

} // namespace

QString trimmedHorizontal(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text.at(begin))) ++begin;
    while (end > begin && isHorizontalSpace(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}

DocumentItem DocumentItem::fromJson(const QJsonValue& json) {
    if (!json.isObject())
        wire::fail(QString(), QStringLiteral("expected a document object but found %1").arg(wire::typeName(json)));
    const QJsonObject object = json.toObject();
    const wire::FieldTable::Values keys(documentKeys(), object);

    const std::optional<QString> documentId = optionalText(keys, DocumentKey::documentId);
    const std::optional<QString> plainId = optionalText(keys, DocumentKey::plainId);
    DocumentItem out;
    // Presence decides, so a document_id of "" wins over a non-empty id.
    if (documentId) {
        out.id = *documentId;
    } else if (plainId) {
        out.id = *plainId;
    } else {
        wire::fail(QStringLiteral("id"), QStringLiteral("Document missing both id and document_id"));
    }
    out.filename = optionalText(keys, DocumentKey::filename);
    out.title = optionalText(keys, DocumentKey::title);
    // A library holds a few types and states among many documents: each is kept once.
    thread_local wire::RecentTexts documentTypes, fileTypes, states;
    out.documentType = documentTypes.shared(optionalText(keys, DocumentKey::documentType));
    out.fileType = fileTypes.shared(optionalText(keys, DocumentKey::fileType));
    out.courseId = optionalText(keys, DocumentKey::courseId);
    // Only a present key is decoded, and its errors carry the table's wire name.
    if (keys.present(DocumentKey::chunkCount))
        out.chunkCount = wire::decode<qint64>(keys.value(DocumentKey::chunkCount), documentKeys().wireName(DocumentKey::chunkCount));
    std::optional<QString> uploadedAt = optionalText(keys, DocumentKey::uploadedAt);
    std::optional<QString> timestamp = optionalText(keys, DocumentKey::timestamp);
    // uploaded_at wins whenever it is present; timestamp is used only without it.
    out.uploadedAt = uploadedAt ? std::move(uploadedAt) : std::move(timestamp);
    out.status = states.shared(optionalText(keys, DocumentKey::status));
    return out;
}

QString DocumentItem::displayName() const {
    // A title of only spaces and tabs falls back to the filename; a title with text is shown with
    // its blanks, such as "  Notes ".
    if (title && !trimmedHorizontal(*title).isEmpty()) return *title;
    if (filename && !filename->isEmpty()) return *filename;
    return id;
}

std::optional<QString> DocumentItem::typeLabel() const {
    // Presence picks the source, so a blank documentType gives no label even when fileType is
    // "pdf".
    const std::optional<QString>& source = documentType ? documentType : fileType;
    if (!source) return std::nullopt;
    const QString trimmed = trimmedHorizontal(*source);
    if (trimmed.isEmpty()) return std::nullopt;
    const QString lower = trimmed.toLower();
    static const QStringList known = {QStringLiteral("pdf"), QStringLiteral("docx"), QStringLiteral("doc"),
                                      QStringLiteral("txt"), QStringLiteral("md"),   QStringLiteral("ppt"),
                                      QStringLiteral("pptx"), QStringLiteral("csv"), QStringLiteral("rtf")};
    // Example: " pdf" trims to "pdf", matches the list and gives "PDF".
    if (known.contains(lower)) return lower.toUpper();

    QStringList words;
    QString piece;
    // A letter that follows a letter is lowered and any other letter is raised, so a digit or
    // symbol starts a new capital: "book2go" gives "Book2Go". An empty piece adds no word.
    const auto flush = [&] {
        if (piece.isEmpty()) return;
        QString word;
        bool afterLetter = false;
        for (const QChar c : std::as_const(piece)) {
            if (c.isLetter()) {
                word += afterLetter ? c.toLower() : c.toUpper();
                afterLetter = true;
            } else {
                word += c;
                afterLetter = false;
            }
        }
        words.append(word);
        piece.clear();
    };
    // Underscores and dashes end a word and are dropped: "lecture__notes" gives "Lecture Notes",
    // because the empty piece between the two underscores is skipped.
    for (const QChar c : lower) {
        if (c == u'_' || c == u'-')
            flush();
        else
            piece += c;
    }
    flush();
    return words.join(u' ');
}

DocumentItem::ProcessingState DocumentItem::processingState() const {
    // The match ignores case, and an absent, empty or unknown status counts as ready. Example:
    // "In_Progress" is processing, "ERROR" is failed and "done" is ready.
    const QString s = status.value_or(QString()).toLower();
    if (s == u"processing" || s == u"queued" || s == u"pending" || s == u"in_progress") return ProcessingState::processing;
    if (s == u"failed" || s == u"error") return ProcessingState::failed;
    return ProcessingState::ready;
}

std::optional<QUrl> DocumentUploadInitiateResponse::uploadURL() const { return acceptableRemoteURL(presignedUrl); }

namespace LibraryPaths {
QString document(const QString& documentId) { return QStringLiteral("/api/documents/") + pathSegment(documentId); }
} // namespace LibraryPaths

QCoro::Task<std::optional<DocumentDeleteResponse>> deleteDocument(APIClient client, QString documentId,
                                                                  std::stop_token st) {
    const QString path = LibraryPaths::document(documentId);
    const QString method = QStringLiteral("DELETE");
    const QString contentType = APIClient::jsonType();
    // No body is sent, though the JSON content type is passed all the same.
    const QByteArray body = co_await client.send(path, method, std::nullopt, contentType, st);
    // The backend has done the delete once it answers 2xx; what the body says is only a courtesy.
    if (body.trimmed().isEmpty()) co_return std::nullopt;
    // A body that is not a delete answer, such as non-JSON text, gives nothing instead of failing
    // a delete the backend has already done.
    try {
        co_return decodeJson<DocumentDeleteResponse>(body);
    } catch (const DecodingError&) {
        co_return std::nullopt;
    }
}

} // namespace NetworkKit
