#pragma once
// Reads colours back from what a widget actually paints, so a colour test sees the screen and not
// a palette entry the widget may never use.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace kvtest {

// `widget` (and its children) painted over an opaque `background`, at device pixel ratio 1.
inline QImage paintedImage(QWidget* widget, const QColor& background = Qt::white) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_RGB32);
}

// `colour` (with its opacity) laid over `background`.
inline QColor over(const QColor& colour, const QColor& background) {
    const double a = colour.alphaF();
    auto mix = [a](int c, int b) { return int(c * a + b * (1 - a) + 0.5); };
    return QColor(mix(colour.red(), background.red()), mix(colour.green(), background.green()),
                  mix(colour.blue(), background.blue()));
}

// How many pixels of `widget`'s painting over `background` lie within `tolerance` of `colour` (laid
// over the same background) in every channel. Glyph cores carry the text colour; their
// antialiased edges do not.
inline int paintedPixelsNear(QWidget* widget, const QColor& colour, const QColor& background = Qt::white,
                             int tolerance = 24) {
    const QImage image = paintedImage(widget, background);
    const QColor want = over(colour, background);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (std::abs(qRed(p) - want.red()) <= tolerance && std::abs(qGreen(p) - want.green()) <= tolerance &&
                std::abs(qBlue(p) - want.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

} // namespace kvtest
