/*
 * Loads the bundled FAQ JSON: read opens the file, decode parses its bytes, and each answer is
 * then rewritten by desktopWords. Open and parse failures both give an empty list.
 */
#include "App/Profile/FAQContent.h"

#include "DesignKit/DesktopWords.h"
#include "NetworkKit/WireCodec.h"

#include <QFile>

static void initFaqResource() {
    Q_INIT_RESOURCE(faq);
}

namespace FAQResource {

QList<FAQCategory> decode(const QByteArray& json) {
    try {
        return NetworkKit::decodeJson<FAQContent>(json).categories;
    } catch (const std::exception&) {
        return {};
    }
}

QList<FAQCategory> read(const QString& path) {
    // Runs the resource registration once, on the first call, before the file is opened.
    static const bool registered = (initFaqResource(), true);
    Q_UNUSED(registered);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<FAQCategory> categories = decode(file.readAll());
    // Answers that describe a touch gesture say what the desktop does.
    for (FAQCategory& category : categories)
        for (FAQItem& item : category.items)
            item.a = DesignKit::desktopWords(item.a);
    return categories;
}

} // namespace FAQResource
