#pragma once
// Small PDFs and page pictures made on the spot for tests of the syllabus import: pages with real
// (embedded) text, pages that are only a picture of text, and blank pages.
#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

namespace kvtest {

// A white picture with `lines` in DejaVu Sans at `pixelSize`, one below the other.
inline QImage textImage(const QStringList& lines, int pixelSize = 40, QSize size = {}) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    const int lineHeight = pixelSize * 3 / 2;
    if (size.isEmpty())
        size = QSize(pixelSize * 18, lineHeight * int(std::max<qsizetype>(lines.size(), 1)) + pixelSize * 2);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPoint(pixelSize, pixelSize + lineHeight * (i + 1) - pixelSize / 3), lines.at(i));
    return image;
}

// One page of a test PDF: embedded text, a picture, both, or nothing.
struct PdfPage {
    QString text;   // drawn as text (selectable, counted)
    QImage picture; // drawn as a picture filling the page's upper part
};

// A PDF with `pages`, each `pointSize` large.
inline QByteArray makePdf(const QList<PdfPage>& pages, QSizeF pointSize = QSizeF(300, 200)) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72); // one unit is one point
    writer.setPageSize(QPageSize(pointSize, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    painter.setFont(font);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        const PdfPage& page = pages.at(i);
        if (!page.picture.isNull()) {
            const QSizeF room(pointSize.width() - 20, pointSize.height() - 40);
            const QSizeF drawn = QSizeF(page.picture.size()).scaled(room, Qt::KeepAspectRatio);
            painter.drawImage(QRectF(QPointF(10, 30), drawn), page.picture);
        }
        if (!page.text.isEmpty())
            painter.drawText(QRectF(10, 5, pointSize.width() - 20, 20), Qt::AlignLeft | Qt::AlignTop,
                             page.text);
    }
    painter.end();
    return bytes;
}

} // namespace kvtest
