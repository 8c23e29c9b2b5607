#pragma once
// Shows fired notifications on the desktop and reports what the user does with them.
#include "Platform/Notifications/NotificationRequest.h"

#include <QObject>

namespace kv {

class NotificationPresenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the desktop can show notifications at all (a notification service is there).
    virtual bool isAvailable() const = 0;
    // Shows `content`; `key` names it in activated()/closed().
    virtual void show(quint64 key, const NotificationContent& content, PresentationOptions options) = 0;

Q_SIGNALS:
    // The user clicked the notification or one of its actions ("default" for the notification itself).
    void activated(quint64 key, const QString& actionIdentifier);
    // The notification went away (expired, dismissed or closed after an action).
    void closed(quint64 key);
};

// For systems without a notification service: shows nothing.
class NullNotificationPresenter : public NotificationPresenter {
    Q_OBJECT
public:
    using NotificationPresenter::NotificationPresenter;
    bool isAvailable() const override { return false; }
    void show(quint64, const NotificationContent&, PresentationOptions) override {}
};

} // namespace kv
