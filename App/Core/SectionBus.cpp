#include "App/Core/SectionBus.h"

#include "Platform/NotificationCenter.h"

#include <cmath>
#include <limits>

namespace SectionBus {

void postOpenSettings() {
    kv::NotificationCenter::instance().post(QString::fromLatin1(openSettings));
}
void postOpenRewards() {
    kv::NotificationCenter::instance().post(QString::fromLatin1(openRewards));
}
void postOpenNotifications() {
    kv::NotificationCenter::instance().post(QString::fromLatin1(openNotifications));
}

void postSelectSection(int number) {
    kv::NotificationCenter::instance().post(QString::fromLatin1(selectSection),
                                            {{QString::fromLatin1(kObjectKey), QVariant(number)}});
}

std::optional<qint64> integerObject(const QVariantMap& userInfo) {
    const auto it = userInfo.constFind(QString::fromLatin1(kObjectKey));
    if (it == userInfo.constEnd())
        return std::nullopt;
    const QVariant& v = *it;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        return v.toLongLong();
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: {
        const qulonglong u = v.toULongLong();
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    default:
        return std::nullopt;
    }
}

} // namespace SectionBus
