/*
 * Runs the flashcard deck import against the backend. An initiate call yields an ImportHandle:
 * either pasted text, or file bytes followed by a PUT to the upload address in the answer. preview
 * and commit then send that handle back with the chosen delimiters. Emptiness, size and file-type
 * checks run before any request and throw ImportError, whose errorDescription is text for the
 * user; readDeckFile reads a file from disk under the same size cap. Each public method hands its
 * arguments by value to a free coroutine, so they live in the coroutine frame once the call
 * returns. Delimiters maps the delimiter enums to their wire text and titles.
 */
#include "NetworkKit/FlashcardImportAPI.h"

#include "NetworkKit/RemoteURL.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cmath>

namespace NetworkKit {

namespace Delimiters {
// These lists fix the order in which callers receive the delimiters.
QList<FieldDelimiter> allFieldDelimiters() {
    return {FieldDelimiter::tab, FieldDelimiter::comma, FieldDelimiter::semicolon, FieldDelimiter::dash};
}
QList<CardDelimiter> allCardDelimiters() { return {CardDelimiter::newline, CardDelimiter::blankLine}; }
// The raw values come from the codec's enum mapping, which is the same text preview and commit
// send.
QString rawValue(FieldDelimiter d) { return wire::enumRawValue(d); }
QString rawValue(CardDelimiter d) { return wire::enumRawValue(d); }
std::optional<FieldDelimiter> fieldDelimiter(const QString& raw) { return wire::enumFromRawValue<FieldDelimiter>(raw); }
std::optional<CardDelimiter> cardDelimiter(const QString& raw) { return wire::enumFromRawValue<CardDelimiter>(raw); }
QString title(FieldDelimiter d) {
    switch (d) {
    case FieldDelimiter::tab: return QStringLiteral("Tab");
    case FieldDelimiter::comma: return QStringLiteral("Comma");
    case FieldDelimiter::semicolon: return QStringLiteral("Semicolon");
    case FieldDelimiter::dash: return QStringLiteral("Dash");
    }
    // This is reached only for a value outside the enum, which gets an empty title.
    return {};
}
QString title(CardDelimiter d) {
    return d == CardDelimiter::newline ? QStringLiteral("New line") : QStringLiteral("Blank line");
}
} // namespace Delimiters

namespace {

struct InitiatePasteRequest {
    QString text;
};
BOOST_DESCRIBE_STRUCT(InitiatePasteRequest, (), (text))

struct InitiateUploadRequest {
    QString filename;
    QString contentType;
    qint64 sizeBytes = 0;
};
BOOST_DESCRIBE_STRUCT(InitiateUploadRequest, (), (filename, contentType, sizeBytes))

struct InitiateResponse {
    QString importId;
    QString s3Key;
    // Only uploadImpl reads uploadUrl, and it refuses the upload when there is no acceptable
    // address.
    std::optional<QString> uploadUrl;
    std::optional<qint64> expiresIn;
};
BOOST_DESCRIBE_STRUCT(InitiateResponse, (), (importId, s3Key, uploadUrl, expiresIn))

struct PreviewRequest {
    QString importId;
    QString s3Key;
    std::optional<QString> fieldDelimiter;
    std::optional<QString> cardDelimiter;
};
BOOST_DESCRIBE_STRUCT(PreviewRequest, (), (importId, s3Key, fieldDelimiter, cardDelimiter))

struct CommitRequest {
    QString importId;
    QString s3Key;
    std::optional<QString> courseId;
    std::optional<QString> fieldDelimiter;
    std::optional<QString> cardDelimiter;
    bool includeFlagged = false;
};
BOOST_DESCRIBE_STRUCT(CommitRequest, (), (importId, s3Key, courseId, fieldDelimiter, cardDelimiter, includeFlagged))

template <typename E>
std::optional<QString> raw(const std::optional<E>& e) {
    // A delimiter that was not chosen stays empty rather than getting a default text.
    if (!e) return std::nullopt;
    return Delimiters::rawValue(*e);
}

void checkUpload(const QByteArray& data, const QString& filename) {
    // The checks run in this order, so an empty file reports emptyDeck before its size or type is
    // looked at.
    if (data.isEmpty()) throw FlashcardImportAPI::ImportError::emptyDeck();
    if (data.size() > FlashcardImportAPI::maxDeckSizeBytes)
        throw FlashcardImportAPI::ImportError::deckTooLarge(data.size(), FlashcardImportAPI::maxDeckSizeBytes);
    // The extension is the text after the last dot, lower-cased: "Deck.CSV" gives "csv",
    // "a.tar.gz" gives "gz", and a name with no dot gives an empty extension.
    const qsizetype dot = filename.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : filename.mid(dot + 1).toLower();
    if (!FlashcardImportAPI::allowedFileExtensions().contains(extension))
        throw FlashcardImportAPI::ImportError::unsupportedFileType(extension);
}

// The deck's bytes go only to a web address: a file: or other local URL from the answer must
// never make the app write to disk, and plain http is for this machine only.
std::optional<QUrl> uploadTarget(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return acceptableRemoteURL(*text);
}

QCoro::Task<ImportHandle> pasteImpl(APIClient client, QString text, std::stop_token st) {
    // The limit counts UTF-8 bytes, not characters: "é" is one character but two bytes. Only truly
    // empty text is refused here, so text of blanks is still sent.
    const qint64 bytes = text.toUtf8().size();
    if (bytes == 0) throw FlashcardImportAPI::ImportError::emptyDeck();
    if (bytes > FlashcardImportAPI::maxDeckSizeBytes)
        throw FlashcardImportAPI::ImportError::deckTooLarge(bytes, FlashcardImportAPI::maxDeckSizeBytes);
    // Bodies and paths are locals throughout: g++ 12 destroys braced temporaries inside a
    // co_await expression twice.
    InitiatePasteRequest body{std::move(text)};
    const QString path = QStringLiteral("/api/study-content/import/initiate/paste");
    const auto answer = co_await client.post<InitiateResponse>(path, std::move(body), st);
    // Only the id and the key are kept, because a pasted deck has nothing more to upload.
    co_return ImportHandle{answer.importId, answer.s3Key};
}

QCoro::Task<ImportHandle> uploadImpl(APIClient client, QByteArray data, QString filename, std::stop_token st) {
    // This runs before the initiate request, so a refused deck never reaches the backend.
    checkUpload(data, filename);
    InitiateUploadRequest body{filename, FlashcardImportAPI::uploadContentType(), data.size()};
    const QString path = QStringLiteral("/api/study-content/import/initiate/upload");
    const auto answer = co_await client.post<InitiateResponse>(path, std::move(body), st);
    // An absent or unacceptable address fails here, after the backend has answered the initiate
    // call but before any deck bytes are sent.
    const std::optional<QUrl> target = uploadTarget(answer.uploadUrl);
    if (!target) throw FlashcardImportAPI::ImportError::missingUploadURL();
    // The same content type is declared in the initiate body and sent with the PUT.
    const QString contentType = FlashcardImportAPI::uploadContentType();
    co_await client.uploadPresigned(*target, std::move(data), contentType, st);
    co_return ImportHandle{answer.importId, answer.s3Key};
}

QCoro::Task<ImportPreview> previewImpl(APIClient client, PreviewRequest body, std::stop_token st) {
    const QString path = QStringLiteral("/api/study-content/import/preview");
    co_return co_await client.post<ImportPreview>(path, std::move(body), st);
}

QCoro::Task<ImportResult> commitImpl(APIClient client, CommitRequest body, std::stop_token st) {
    const QString path = QStringLiteral("/api/study-content/import/commit");
    co_return co_await client.post<ImportResult>(path, std::move(body), st);
}

} // namespace

// what() returns a pointer into m_what, so the text is built at construction and must be rebuilt
// whenever a field it reads changes.
FlashcardImportAPI::ImportError::ImportError(Kind kind) : m_kind(kind) {
    m_what = errorDescription().toUtf8();
}

FlashcardImportAPI::ImportError FlashcardImportAPI::ImportError::deckTooLarge(qint64 bytes, qint64 limit) {
    ImportError e(Kind::deckTooLarge);
    e.m_bytes = bytes;
    e.m_limit = limit;
    // The text is rebuilt here because the constructor formatted it while both sizes were still
    // zero.
    e.m_what = e.errorDescription().toUtf8();
    return e;
}

FlashcardImportAPI::ImportError FlashcardImportAPI::ImportError::unsupportedFileType(QString extension) {
    ImportError e(Kind::unsupportedFileType);
    // No rebuild is needed, because the text for this kind does not mention the extension.
    e.m_extension = std::move(extension);
    return e;
}

QString FlashcardImportAPI::ImportError::errorDescription() const {
    switch (m_kind) {
    case Kind::deckTooLarge:
        return QStringLiteral("That deck is ") + formatFileSize(m_bytes) + QStringLiteral(". Imports are limited to ") +
               maxDeckSizeLabel() + QStringLiteral(" — try splitting it.");
    case Kind::unsupportedFileType:
        return QStringLiteral("Choose a .txt, .csv or .tsv file. In Quizlet, open your set and choose Export.");
    case Kind::emptyDeck: return QStringLiteral("That deck is empty.");
    case Kind::missingUploadURL: return QStringLiteral("Couldn't start the upload. Please try again.");
    case Kind::unreadableFile: return QStringLiteral("Couldn't read that file. Choose a .txt, .csv or .tsv file.");
    }
    return {};
}

QString FlashcardImportAPI::formatFileSize(qint64 bytes) {
    // Below 1000 the count is exact: 0 gives "0 bytes", 1 gives "1 byte" and 999 gives "999
    // bytes". Larger sizes use decimal units of 1000, not 1024.
    if (bytes < 1000) return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB"};
    static const int decimals[] = {0, 1, 2, 2, 2};
    double value = double(bytes);
    for (int i = 0; i < 5; ++i) {
        value /= 1000.0;
        const double scale = std::pow(10.0, decimals[i]);
        // Rounding happens before the unit test, so a value that rounds up to 1000 moves on to the
        // next unit. Example: 999500 bytes is 999.5 KB, which rounds to 1000, so the loop goes on
        // to 0.9995 MB, which rounds to 1.0 at one decimal.
        const double rounded = std::round(value * scale) / scale;
        // PB is the last unit, so anything larger is still shown in PB, past 1000 if need be.
        if (rounded < 1000.0 || i == 4) {
            QString number = QString::number(rounded, 'f', decimals[i]);
            // Trailing zeros and a bare dot are dropped, so "1.0" becomes "1" and "2.50" becomes
            // "2.5". KB has no decimals and no dot, so it keeps its zeros, as in "20 KB".
            if (number.contains(u'.')) {
                while (number.endsWith(u'0')) number.chop(1);
                if (number.endsWith(u'.')) number.chop(1);
            }
            return number + u' ' + QLatin1String(units[i]);
        }
    }
    return {};
}

QByteArray FlashcardImportAPI::readDeckFile(const QString& filePath) {
    const QFileInfo info(filePath);
    // Directories, devices, pipes and sockets are refused: they have no honest size and may never end.
    if (!info.exists() || !info.isFile()) throw ImportError::unreadableFile();
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) throw ImportError::unreadableFile();
    QByteArray data;
    // Reading stops one byte past the limit, which is enough to prove a file too large without
    // reading the whole of a huge one.
    const qint64 cap = maxDeckSizeBytes + 1;
    while (data.size() < cap) {
        // read may return fewer bytes than asked, so the loop goes on until the cap is reached or
        // a read comes back empty at end of file or on error.
        const QByteArray chunk = file.read(cap - data.size());
        if (chunk.isEmpty()) break;
        data += chunk;
    }
    // This tells an empty read caused by an error apart from the end of the file.
    if (file.error() != QFileDevice::NoError) throw ImportError::unreadableFile();
    // data stops at the cap, so the file's reported size is used when it is larger, to show the
    // true size; if the file reports less, the count of bytes read is used.
    if (data.size() > maxDeckSizeBytes) throw ImportError::deckTooLarge(std::max<qint64>(info.size(), data.size()), maxDeckSizeBytes);
    // An empty file is returned as it is; checkUpload later refuses it as emptyDeck.
    return data;
}

QCoro::Task<ImportHandle> FlashcardImportAPI::initiatePaste(QString text, std::stop_token st) const {
    return pasteImpl(client, std::move(text), st);
}

QCoro::Task<ImportHandle> FlashcardImportAPI::initiateUpload(QByteArray data, QString filename, std::stop_token st) const {
    return uploadImpl(client, std::move(data), std::move(filename), st);
}

QCoro::Task<ImportHandle> FlashcardImportAPI::initiateUploadFile(QString filePath, std::stop_token st) const {
    // Read failures are thrown from inside the task, like every other refusal of the group.
    return [](APIClient client, QString filePath, std::stop_token st) -> QCoro::Task<ImportHandle> {
        // The client, path and token arrive as parameters, not captures, so they are copied into
        // the coroutine frame and outlive the temporary lambda object.
        QByteArray data = readDeckFile(filePath);
        // Only the file name, without its directory, is sent and checked for its extension.
        const QString name = QFileInfo(filePath).fileName();
        co_return co_await uploadImpl(client, std::move(data), name, st);
    }(client, std::move(filePath), st);
}

QCoro::Task<ImportPreview> FlashcardImportAPI::preview(ImportHandle handle, std::optional<FieldDelimiter> fieldDelimiter,
                                                       std::optional<CardDelimiter> cardDelimiter,
                                                       std::stop_token st) const {
    // The handle is sent back as it was received, and each chosen delimiter travels as its raw
    // wire text.
    return previewImpl(client, PreviewRequest{handle.importId, handle.s3Key, raw(fieldDelimiter), raw(cardDelimiter)}, st);
}

QCoro::Task<ImportResult> FlashcardImportAPI::commit(ImportHandle handle, std::optional<QString> courseId,
                                                     std::optional<FieldDelimiter> fieldDelimiter,
                                                     std::optional<CardDelimiter> cardDelimiter, bool includeFlagged,
                                                     std::stop_token st) const {
    return commitImpl(client,
                      CommitRequest{handle.importId, handle.s3Key, std::move(courseId), raw(fieldDelimiter),
                                    raw(cardDelimiter), includeFlagged},
                      st);
}

} // namespace NetworkKit
