/*
 * Hands every caller one shared recogniser: one a test installed, read under a mutex because
 * recognition runs on worker threads, or else a platform one built once on first use, which is
 * Tesseract on Linux and one that reads no lines elsewhere.
 */
#include "Platform/TextRecognition/TextRecognizer.h"

#ifdef Q_OS_LINUX
#include "Platform/TextRecognition/linux/TesseractTextRecognizer.h"
#endif

#include <QMutex>

namespace kv {

namespace {

// Reads nothing: the stand-in where the platform offers no recogniser.
class NoTextRecognizer : public TextRecognizer {
public:
    QStringList recognizeLines(const QImage&) const override { return {}; }
};

QMutex installedMutex;
std::shared_ptr<const TextRecognizer> installed;

} // namespace

std::shared_ptr<const TextRecognizer> TextRecognizer::shared() {
    {
        const QMutexLocker lock(&installedMutex);
        if (installed)
            return installed;
    }
#ifdef Q_OS_LINUX
    // A function-local static, so it is built exactly once even when two threads ask for it first.
    static const auto platform = std::make_shared<const TesseractTextRecognizer>();
#else
    static const auto platform = std::make_shared<const NoTextRecognizer>();
#endif
    return platform;
}

void TextRecognizer::setForTesting(std::shared_ptr<const TextRecognizer> recognizer) {
    const QMutexLocker lock(&installedMutex);
    installed = std::move(recognizer);
}

} // namespace kv
