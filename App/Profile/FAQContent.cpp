#include "App/Profile/FAQContent.h"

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
    static const bool registered = (initFaqResource(), true);
    Q_UNUSED(registered);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decode(file.readAll());
}

} // namespace FAQResource
