/*
 * Turns files, PDFs and photos into text, one way through each and a background version of each.
 * readRegularFile() returns either the bytes or a message for folders, devices, pipes and read
 * errors. For PDFs, pdfTextCharacterCount() measures the text layer of the first pages, while
 * recognizePDFPages() draws each page on white and sends it to the shared text recogniser.
 * recognizeText() skips null and single-colour pictures and joins each remaining page's lines into
 * blocks separated by a blank line. Each *InBackground function copies its arguments into a lambda
 * run on the worker pool and awaits its future.
 */
#include "App/Library/TextExtraction.h"

#include "DesignKit/BidiText.h"
#include "Platform/TextRecognition/TextRecognizer.h"
#include "Platform/WorkerPool.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTextBoundaryFinder>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace {

// Opens `bytes` as a PDF in `document`; the buffer must outlive it.
bool openPdf(QPdfDocument& document, QBuffer& buffer) {
    // Empty bytes are refused before loading; an empty PDF is never handed to QPdfDocument.
    if (buffer.data().isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return false;
    document.load(&buffer);
    // Any status other than Ready, including a load error, makes the caller treat the bytes as
    // having no PDF content.
    return document.status() == QPdfDocument::Status::Ready;
}

} // namespace

// Counts user-perceived characters rather than UTF-16 units: "e" plus a combining accent, then
// "a", yields boundaries at 2 and 3, so a count of 2.
qsizetype graphemeCount(const QString& text) {
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString recognizeText(const QList<QImage>& bitmaps) {
    // Holds the shared recogniser for the whole call so it stays alive while the bitmaps are read.
    const std::shared_ptr<const kv::TextRecognizer> recognizer = kv::TextRecognizer::shared();
    return recognizeText(bitmaps, *recognizer);
}

namespace {

// A picture of one colour holds no text: blank pages need no recogniser.
bool isBlank(const QImage& image) {
    // Judged as the recogniser sees it, on white: dropping the alpha would make black text on a
    // transparent background one colour.
    QImage seen = image;
    // Only images with alpha are composited; opaque ones are compared as they are.
    if (image.hasAlphaChannel()) {
        seen = QImage(image.size(), QImage::Format_RGB32);
        seen.fill(Qt::white);
        QPainter painter(&seen);
        painter.drawImage(0, 0, image);
    }
    // Pixels are compared after conversion to 8-bit grey, starting from the top-left value; the
    // scan stops at the first pixel that differs.
    const QImage grey = seen.convertToFormat(QImage::Format_Grayscale8);
    const uchar first = grey.constScanLine(0)[0];
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (line[x] != first)
                return false;
    }
    return true;
}

} // namespace

QString recognizeText(const QList<QImage>& bitmaps, const kv::TextRecognizer& recognizer) {
    QStringList blocks;
    for (const QImage& bitmap : bitmaps) {
        // Null and single-colour pictures are skipped without calling the recogniser.
        if (bitmap.isNull() || isBlank(bitmap))
            continue;
        const QStringList lines = recognizer.recognizeLines(bitmap);
        // A page with no recognised lines adds no block, so it leaves no empty paragraph.
        if (!lines.isEmpty())
            blocks.append(lines.join(u'\n'));
    }
    // Blocks are separated by one blank line, and the result is trimmed, so no recognised text
    // gives an empty string.
    return blocks.join(QStringLiteral("\n\n")).trimmed();
}

int pdfTextCharacterCount(const QByteArray& bytes, int limit) {
    QBuffer buffer;
    buffer.setData(bytes);
    QPdfDocument document;
    if (!openPdf(document, buffer))
        return 0;
    // At most `limit` pages are read; a negative limit counts no pages and gives 0.
    const int pages = std::min(document.pageCount(), std::max(limit, 0));
    qsizetype total = 0;
    for (int page = 0; page < pages; ++page)
        total += graphemeCount(document.getAllText(page).text().trimmed());
    // Graphemes are summed in qsizetype and clamped to the int range on return.
    return int(std::min<qsizetype>(total, std::numeric_limits<int>::max()));
}

QSize pdfPageCanvasSize(QSizeF pointSize) {
    // Written as negations so a NaN size, which fails every comparison, also returns an empty
    // size.
    if (!(pointSize.width() > 0) || !(pointSize.height() > 0))
        return {};
    // Two pixels per point, then both sides shrink by the same factor so the longer side is at
    // most maxPageCanvasSide: a 612×792 page becomes 1224×1584 before any cap.
    QSizeF canvas = pointSize * 2.0;
    const qreal longSide = std::max(canvas.width(), canvas.height());
    if (longSide > maxPageCanvasSide)
        canvas *= maxPageCanvasSide / longSide;
    // Rounded, and at least 1 pixel on each side, so a very thin page still yields a drawable
    // canvas.
    return QSize(std::max(1, int(std::lround(canvas.width()))),
                 std::max(1, int(std::lround(canvas.height()))));
}

QImage drawPDFPageOnWhite(QPdfDocument& document, int page, QSize canvas) {
    // An empty canvas, as pdfPageCanvasSize() returns for a bad page size, gives a null image,
    // which recognizePDFPages() skips.
    if (canvas.isEmpty())
        return {};
    const QImage drawn = document.render(page, canvas);
    if (drawn.isNull())
        return {};
    // The rendered page is painted onto an opaque white canvas, so transparent page backgrounds
    // read as white paper.
    QImage white(canvas, QImage::Format_RGB32);
    if (white.isNull())
        return {};
    white.fill(Qt::white);
    QPainter painter(&white);
    painter.drawImage(QRect(QPoint(0, 0), canvas), drawn);
    // Ends the painter before the image is returned.
    painter.end();
    return white;
}

QString recognizePDFPages(const QByteArray& bytes, int limit) {
    QBuffer buffer;
    buffer.setData(bytes);
    QPdfDocument document;
    if (!openPdf(document, buffer))
        return {};
    // At most `limit` pages are drawn, and a negative limit draws none.
    const int pages = std::min(document.pageCount(), std::max(limit, 0));
    const std::shared_ptr<const kv::TextRecognizer> recognizer = kv::TextRecognizer::shared();
    // One page at a time: a page's picture is read and let go before the next one is drawn.
    QStringList blocks;
    for (int page = 0; page < pages; ++page) {
        const QImage image =
            drawPDFPageOnWhite(document, page, pdfPageCanvasSize(document.pagePointSize(page)));
        if (image.isNull())
            continue;
        // Each page is recognised on its own, so its blank-page skip and line joining apply page
        // by page.
        const QString text = recognizeText({image}, *recognizer);
        if (!text.isEmpty())
            blocks.append(text);
    }
    return blocks.join(QStringLiteral("\n\n")).trimmed();
}

FileReading readRegularFile(const QString& path) {
    const QFileInfo info(path);
    // A folder or any other non-file path gets its own message, with the name isolated for
    // bidirectional text.
    if (info.exists() && info.isDir())
        return {std::nullopt, QObject::tr("%1 is a folder.").arg(DesignKit::isolated(info.fileName()))};
    if (info.exists() && !info.isFile())
        return {std::nullopt,
                QObject::tr("%1 is not a regular file.").arg(DesignKit::isolated(info.fileName()))};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    // Sequential devices such as pipes are refused after opening, since a QFileInfo check alone
    // does not exclude them.
    if (file.isSequential())
        return {std::nullopt,
                QObject::tr("%1 is not a regular file.").arg(DesignKit::isolated(info.fileName()))};
    QByteArray bytes = file.readAll();
    // readAll() can stop short on an error, so the error state is checked before the bytes are
    // trusted.
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    return {std::move(bytes), {}};
}

QCoro::Task<FileReading> readRegularFileInBackground(QString path) {
    // The future is a local: g++ 12 destroys temporaries inside a co_await expression twice.
    QFuture<FileReading> future =
        QtConcurrent::run(kv::workerPool(), [path] { return readRegularFile(path); });
    co_return co_await future;
}

QCoro::Task<int> pdfTextCharacterCountInBackground(QByteArray bytes, int limit) {
    // The bytes and limit are captured by value for the worker thread.
    QFuture<int> future =
        QtConcurrent::run(kv::workerPool(), [bytes, limit] { return pdfTextCharacterCount(bytes, limit); });
    co_return co_await future;
}

QCoro::Task<QString> recognizePDFPagesInBackground(QByteArray bytes, int limit) {
    QFuture<QString> future =
        QtConcurrent::run(kv::workerPool(), [bytes, limit] { return recognizePDFPages(bytes, limit); });
    co_return co_await future;
}

QCoro::Task<QString> recognizeTextInBackground(QList<QImage> bitmaps) {
    // The images are copied into the lambda; recognizeText() then uses the shared recogniser
    // there.
    QFuture<QString> future =
        QtConcurrent::run(kv::workerPool(), [bitmaps] { return recognizeText(bitmaps); });
    co_return co_await future;
}
