#pragma once
// Reading syllabus text on this computer: the lines of captured pages or photos, how much
// embedded text a PDF carries, and the text of a PDF's pages read as pictures.
//
// The plain functions block their thread (recognition takes about a second for a full page) and
// keep no state, so several may run at once on any threads. The GUI thread never calls them
// directly: it awaits the *InBackground forms, which run them on the global thread pool.
//
//     const int count = co_await pdfTextCharacterCountInBackground(bytes, 20);
//     const QString text = co_await recognizePDFPagesInBackground(bytes, 15);
#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class QPdfDocument;
namespace kv {
class TextRecognizer;
}

// The text of `bitmaps`: each picture's lines joined by line feeds, pictures separated by a blank
// line (a picture without lines adds nothing), the whole trimmed at both ends. Uses the platform's
// recogniser unless one is given.
QString recognizeText(const QList<QImage>& bitmaps);
QString recognizeText(const QList<QImage>& bitmaps, const kv::TextRecognizer& recognizer);

// The sum, over the first `limit` pages at most, of each page's embedded text length (in
// user-perceived characters, after trimming); 0 for bytes that are no PDF.
int pdfTextCharacterCount(const QByteArray& bytes, int limit);

// The first `limit` pages at most drawn on white and read with recognizeText(); empty for bytes
// that are no PDF. Pages whose size is empty, or whose picture cannot be made, are skipped.
QString recognizePDFPages(const QByteArray& bytes, int limit);

// The picture of a page `pointSize` large: twice its size, shrunk so that the long side is at most
// maxPageCanvasSide pixels (an A4 page is 1190 × 1684). Empty for an empty page.
inline constexpr int maxPageCanvasSide = 4096;
QSize pdfPageCanvasSize(QSizeF pointSize);

// Page `page` of `document` drawn to fill `canvas` on an opaque white ground. QtPdf draws onto a
// transparent picture; without the white the page reads as black. Null when the picture cannot be
// made.
QImage drawPDFPageOnWhite(QPdfDocument& document, int page, QSize canvas);

// User-perceived characters (extended grapheme clusters) in `text`.
qsizetype graphemeCount(const QString& text);

// A picked file read whole, off the GUI thread: the bytes, or the reason it could not be read.
// Only regular files are read (a folder, pipe or device is refused with a reason).
struct FileReading {
    std::optional<QByteArray> bytes;
    QString error;
};
FileReading readRegularFile(const QString& path);

QCoro::Task<FileReading> readRegularFileInBackground(QString path);
QCoro::Task<int> pdfTextCharacterCountInBackground(QByteArray bytes, int limit);
QCoro::Task<QString> recognizePDFPagesInBackground(QByteArray bytes, int limit);
QCoro::Task<QString> recognizeTextInBackground(QList<QImage> bitmaps);
