#include "App/Rewards/NotificationRouting.h"

#include "Platform/NotificationCenter.h"

#include <QVariant>

namespace NotificationRouting {

void postDidSelect(const Destination& destination) {
    kv::NotificationCenter::instance().post(
        QString::fromLatin1(didSelectNotification),
        {{QString::fromLatin1(kObjectKey), QVariant::fromValue(destination)}});
}

std::optional<Destination> destination(const QVariantMap& userInfo) {
    const QVariant v = userInfo.value(QString::fromLatin1(kObjectKey));
    if (v.metaType() != QMetaType::fromType<Destination>())
        return std::nullopt;
    return v.value<Destination>();
}

} // namespace NotificationRouting
