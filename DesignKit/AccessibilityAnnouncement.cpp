/*
 * Announcements go to one parentless status label that is created on first use and never shown.
 * Each message sets that label's text and description, then raises an Alert accessibility event on
 * it. The label is made only under a QApplication, so elsewhere only the announced signal fires;
 * it fires for every non-empty text.
 */
#include "DesignKit/AccessibilityAnnouncement.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QApplication>
#include <QLabel>
#include <QPointer>

namespace DesignKit {

AccessibilityAnnouncer& AccessibilityAnnouncer::instance() {
    static AccessibilityAnnouncer announcer;
    return announcer;
}

void AccessibilityAnnouncer::announce(const QString& text) {
    if (text.isEmpty())
        return;
    // One hidden status label carries the announcement to the accessibility bridge.
    static QPointer<QLabel> status;
    if (!status && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        status = new QLabel;
        status->setObjectName(QStringLiteral("accessibilityAnnouncement"));
        status->setAccessibleName(QStringLiteral("Announcement"));
    }
    if (status) {
        status->setText(text);
        status->setAccessibleDescription(text);
        QAccessibleEvent event(status.data(), QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
    Q_EMIT announced(text);
}

void announceForAccessibility(const QString& text) {
    AccessibilityAnnouncer::instance().announce(text);
}

} // namespace DesignKit
