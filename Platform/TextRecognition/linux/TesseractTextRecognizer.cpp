#include "Platform/TextRecognition/linux/TesseractTextRecognizer.h"

#include <QLoggingCategory>
#include <QPainter>

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <memory>

namespace kv {

namespace {

Q_LOGGING_CATEGORY(lcRecognition, "com.kestrovanthel.app.textrecognition")

// The resolution Tesseract is told about: the image's own where it is plausible, so that it does
// not guess (and say so on stderr).
int resolutionOf(const QImage& image) {
    const int dpi = int(std::lround(image.dotsPerMeterX() * 0.0254));
    return std::clamp(dpi, 70, 1200);
}

} // namespace

QImage TesseractTextRecognizer::prepared(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    // Transparent pixels would read as black: lay the image on white first.
    QImage canvas(image.size(), QImage::Format_RGB32);
    if (canvas.isNull())
        return {};
    canvas.setDotsPerMeterX(image.dotsPerMeterX());
    canvas.setDotsPerMeterY(image.dotsPerMeterY());
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.drawImage(0, 0, image);
    }
    return canvas.convertToFormat(QImage::Format_Grayscale8);
}

QStringList TesseractTextRecognizer::recognizeLines(const QImage& image) const {
    if (image.isNull() || image.width() < 3 || image.height() < 3)
        return {};
    const QImage grey = prepared(image);
    if (grey.isNull())
        return {};

    // Tesseract's OpenMP loops ask for up to ten threads each (their own thread count, which
    // omp_set_num_threads does not limit), and those threads spin while they wait: on a busy
    // computer recognition then takes ten to twenty times as long, and gains little even on an idle
    // one. With no parallel level active, every loop runs on the calling thread alone.
    omp_set_max_active_levels(0);
    tesseract::TessBaseAPI api;
    // The language data of the system's tesseract-ocr-eng package; LSTM only. The dictionary
    // (language correction) is on by default and stays on.
    if (api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        qCWarning(lcRecognition) << "Tesseract could not load its English language data";
        return {};
    }
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    api.SetSourceResolution(resolutionOf(image));
    if (api.Recognize(nullptr) != 0) {
        api.End();
        return {};
    }

    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text)
                continue;
            QString line = QString::fromUtf8(text.get());
            // Tesseract ends every line with a line break; the line itself keeps its spacing.
            if (line.endsWith(u'\n'))
                line.chop(1);
            if (!line.isEmpty())
                lines.append(line);
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.End();
    return lines;
}

} // namespace kv
