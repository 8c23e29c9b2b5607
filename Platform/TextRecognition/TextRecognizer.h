#pragma once
// On-device text recognition: the lines of text in one image, in reading order, each the best
// reading of its line. Recognition never fails to its caller: an image it cannot read gives no
// lines.
//
// Implementations are stateless and may be used from several threads at once (the syllabus import
// runs recognition on worker threads). On Linux the recogniser is Tesseract
// (TesseractTextRecognizer); where none is built in, every image reads as no lines. Tests install
// their own through setForTesting().
#include <QImage>
#include <QStringList>

#include <memory>

namespace kv {

class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    // The lines of `image` from top to bottom; empty when it holds no readable text.
    virtual QStringList recognizeLines(const QImage& image) const = 0;

    // The recogniser of this platform, or what a test installed.
    static std::shared_ptr<const TextRecognizer> shared();
    // Replaces what shared() returns (null restores the platform's).
    static void setForTesting(std::shared_ptr<const TextRecognizer> recognizer);
};

} // namespace kv
