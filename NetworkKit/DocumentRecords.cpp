#include "NetworkKit/DocumentRecords.h"

#include "NetworkKit/PathEncoding.h"
#include "NetworkKit/RemoteURL.h"

namespace NetworkKit {

namespace {

// `field` is a literal (QStringLiteral): looking it up allocates nothing, and the wire name
// becomes a string only for the error of a value that is not text.
std::optional<QString> optionalText(const QHash<QString, QJsonValue>& keys, const QString& field, const char* wireKey) {
    const auto it = keys.constFind(field);
    if (it == keys.constEnd() || it->isNull() || it->isUndefined()) return std::nullopt;
    if (it->isString()) return it->toString();
    return wire::decode<QString>(*it, QLatin1String(wireKey)); // throws the codec's own error
}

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
    const QHash<QString, QJsonValue> keys = wire::convertedKeys(json.toObject());

    const std::optional<QString> documentId = optionalText(keys, QStringLiteral("documentId"), "document_id");
    const std::optional<QString> plainId = optionalText(keys, QStringLiteral("id"), "id");
    DocumentItem out;
    if (documentId) {
        out.id = *documentId;
    } else if (plainId) {
        out.id = *plainId;
    } else {
        wire::fail(QStringLiteral("id"), QStringLiteral("Document missing both id and document_id"));
    }
    out.filename = optionalText(keys, QStringLiteral("filename"), "filename");
    out.title = optionalText(keys, QStringLiteral("title"), "title");
    out.documentType = optionalText(keys, QStringLiteral("documentType"), "document_type");
    out.fileType = optionalText(keys, QStringLiteral("fileType"), "file_type");
    out.courseId = optionalText(keys, QStringLiteral("courseId"), "course_id");
    if (const auto it = keys.constFind(QStringLiteral("chunkCount"));
        it != keys.constEnd() && !it->isNull() && !it->isUndefined())
        out.chunkCount = wire::decode<qint64>(*it, QStringLiteral("chunk_count"));
    const std::optional<QString> uploadedAt = optionalText(keys, QStringLiteral("uploadedAt"), "uploaded_at");
    const std::optional<QString> timestamp = optionalText(keys, QStringLiteral("timestamp"), "timestamp");
    out.uploadedAt = uploadedAt ? uploadedAt : timestamp;
    out.status = optionalText(keys, QStringLiteral("status"), "status");
    return out;
}

QString DocumentItem::displayName() const {
    if (title && !trimmedHorizontal(*title).isEmpty()) return *title;
    if (filename && !filename->isEmpty()) return *filename;
    return id;
}

std::optional<QString> DocumentItem::typeLabel() const {
    const std::optional<QString>& source = documentType ? documentType : fileType;
    if (!source) return std::nullopt;
    const QString trimmed = trimmedHorizontal(*source);
    if (trimmed.isEmpty()) return std::nullopt;
    const QString lower = trimmed.toLower();
    static const QStringList known = {QStringLiteral("pdf"), QStringLiteral("docx"), QStringLiteral("doc"),
                                      QStringLiteral("txt"), QStringLiteral("md"),   QStringLiteral("ppt"),
                                      QStringLiteral("pptx"), QStringLiteral("csv"), QStringLiteral("rtf")};
    if (known.contains(lower)) return lower.toUpper();

    QStringList words;
    QString piece;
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
    const QByteArray body = co_await client.send(path, method, std::nullopt, contentType, st);
    // The backend has done the delete once it answers 2xx; what the body says is only a courtesy.
    if (body.trimmed().isEmpty()) co_return std::nullopt;
    try {
        co_return decodeJson<DocumentDeleteResponse>(body);
    } catch (const DecodingError&) {
        co_return std::nullopt;
    }
}

} // namespace NetworkKit
