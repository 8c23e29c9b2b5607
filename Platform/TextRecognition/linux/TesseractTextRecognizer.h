#pragma once
// Text recognition with libtesseract: English, the LSTM engine with its dictionary (language
// correction), one line per text line Tesseract finds. Each call makes its own engine, so calls on
// different threads never share one.
#include "Platform/TextRecognition/TextRecognizer.h"

namespace kv {

class TesseractTextRecognizer : public TextRecognizer {
public:
    QStringList recognizeLines(const QImage& image) const override;

    // The image as Tesseract reads it: 8-bit grey, transparent parts on white.
    static QImage prepared(const QImage& image);
};

} // namespace kv
