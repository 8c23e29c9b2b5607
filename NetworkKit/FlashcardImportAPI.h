#pragma once
// Importing a flashcard deck made elsewhere (pasted text or a small .txt/.csv/.tsv file): initiate,
// preview as often as the user likes, then commit. The backend parses the deck; the client checks
// size and file type before anything is sent.
#include "NetworkKit/APIClient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace NetworkKit {

enum class FieldDelimiter { tab, comma, semicolon, dash };
BOOST_DESCRIBE_ENUM(FieldDelimiter, tab, comma, semicolon, dash)

enum class CardDelimiter { newline, blankLine };
BOOST_DESCRIBE_ENUM(CardDelimiter, newline, blankLine)

namespace Delimiters {
QList<FieldDelimiter> allFieldDelimiters();
QList<CardDelimiter> allCardDelimiters();
QString rawValue(FieldDelimiter d); // "tab", "comma", "semicolon", "dash"
QString rawValue(CardDelimiter d);  // "newline", "blank_line"
std::optional<FieldDelimiter> fieldDelimiter(const QString& raw); // exact match only
std::optional<CardDelimiter> cardDelimiter(const QString& raw);
QString title(FieldDelimiter d); // "Tab", "Comma", "Semicolon", "Dash"
QString title(CardDelimiter d);  // "New line", "Blank line"
} // namespace Delimiters

struct ImportHandle {
    QString importId;
    QString s3Key;
    friend bool operator==(const ImportHandle&, const ImportHandle&) = default;
};

struct ImportPreviewCard {
    QString term;
    QString definition;
    bool flagged = false; // looks like an instruction to the backend's AI rather than study material
    std::optional<QString> flagReason;

    // Identity in lists: term, U+001F, definition.
    QString identity() const { return term + QChar(0x1F) + definition; }
    friend bool operator==(const ImportPreviewCard&, const ImportPreviewCard&) = default;
};
BOOST_DESCRIBE_STRUCT(ImportPreviewCard, (), (term, definition, flagged, flagReason))

struct ImportSkippedRow {
    qint64 lineNumber = 0; // identity in lists
    QString reason;
    QString preview;
    friend bool operator==(const ImportSkippedRow&, const ImportSkippedRow&) = default;
};
BOOST_DESCRIBE_STRUCT(ImportSkippedRow, (), (lineNumber, reason, preview))

struct ImportPreview {
    QString importId;
    FieldDelimiter fieldDelimiter = FieldDelimiter::tab;
    CardDelimiter cardDelimiter = CardDelimiter::newline;
    QString encoding;
    qint64 totalCards = 0; // flagged cards included
    qint64 flaggedCount = 0;
    QList<ImportPreviewCard> sample;
    QList<ImportSkippedRow> skipped;
    bool truncated = false;
    QStringList sanitizedNotes;
    bool fitsStorage = true;
    std::optional<QString> storageMessage;

    // The number of cards a commit adds.
    qint64 importCount(bool includeFlagged) const { return includeFlagged ? totalCards : totalCards - flaggedCount; }
    friend bool operator==(const ImportPreview&, const ImportPreview&) = default;
};
BOOST_DESCRIBE_STRUCT(ImportPreview, (),
                      (importId, fieldDelimiter, cardDelimiter, encoding, totalCards, flaggedCount, sample, skipped,
                       truncated, sanitizedNotes, fitsStorage, storageMessage))

struct ImportResult {
    QString importId;
    qint64 imported = 0;
    qint64 flagged = 0;
    qint64 skipped = 0;
    bool alreadyImported = false;
    friend bool operator==(const ImportResult&, const ImportResult&) = default;
};
BOOST_DESCRIBE_STRUCT(ImportResult, (), (importId, imported, flagged, skipped, alreadyImported))

class FlashcardImportAPI {
public:
    static constexpr qint64 maxDeckSizeBytes = 2 * 1024 * 1024;
    static QString maxDeckSizeLabel() { return QStringLiteral("2 MB"); }
    static QStringList allowedFileExtensions() {
        return {QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("tsv")};
    }
    static QString uploadContentType() { return QStringLiteral("text/plain"); }

    // What the group refuses itself, before or between its requests. errorDescription() is the
    // text users see.
    class ImportError : public std::exception {
    public:
        enum class Kind { deckTooLarge, unsupportedFileType, emptyDeck, missingUploadURL, unreadableFile };

        static ImportError deckTooLarge(qint64 bytes, qint64 limit);
        static ImportError unsupportedFileType(QString extension);
        static ImportError emptyDeck() { return ImportError(Kind::emptyDeck); }
        static ImportError missingUploadURL() { return ImportError(Kind::missingUploadURL); }
        // A picked path that is not a regular file, or that cannot be opened.
        static ImportError unreadableFile() { return ImportError(Kind::unreadableFile); }

        Kind kind() const { return m_kind; }
        qint64 bytes() const { return m_bytes; }
        qint64 limit() const { return m_limit; }
        QString extension() const { return m_extension; }
        QString errorDescription() const;
        const char* what() const noexcept override { return m_what.constData(); }

        friend bool operator==(const ImportError& a, const ImportError& b) {
            return a.m_kind == b.m_kind && a.m_bytes == b.m_bytes && a.m_limit == b.m_limit &&
                   a.m_extension == b.m_extension;
        }

    private:
        explicit ImportError(Kind kind);
        Kind m_kind;
        qint64 m_bytes = 0;
        qint64 m_limit = 0;
        QString m_extension;
        QByteArray m_what;
    };

    explicit FlashcardImportAPI(APIClient client) : client(std::move(client)) {}

    // Pasted text, measured in UTF-8 bytes: empty → emptyDeck, over the limit → deckTooLarge.
    QCoro::Task<ImportHandle> initiatePaste(QString text, std::stop_token st = {}) const;
    // File bytes: empty → too large → extension (txt/csv/tsv, any case), all before any request;
    // then the initiate POST and the presigned PUT as "text/plain".
    QCoro::Task<ImportHandle> initiateUpload(QByteArray data, QString filename, std::stop_token st = {}) const;
    // A picked file: refuses what is not a regular file and reads at most the limit + 1 bytes
    // before handing the bytes to initiateUpload.
    QCoro::Task<ImportHandle> initiateUploadFile(QString filePath, std::stop_token st = {}) const;
    QCoro::Task<ImportPreview> preview(ImportHandle handle, std::optional<FieldDelimiter> fieldDelimiter = std::nullopt,
                                       std::optional<CardDelimiter> cardDelimiter = std::nullopt,
                                       std::stop_token st = {}) const;
    QCoro::Task<ImportResult> commit(ImportHandle handle, std::optional<QString> courseId,
                                     std::optional<FieldDelimiter> fieldDelimiter,
                                     std::optional<CardDelimiter> cardDelimiter, bool includeFlagged,
                                     std::stop_token st = {}) const;

    // Reads a deck file for upload (see initiateUploadFile); throws ImportError.
    static QByteArray readDeckFile(const QString& filePath);
    // A byte count in decimal file-size style: "512 bytes", "12 KB", "2.1 MB", "2 MB", "1.25 GB".
    static QString formatFileSize(qint64 bytes);

    APIClient client;
};

} // namespace NetworkKit
