#pragma once
// Speaks a short text through assistive technologies (an Alert event on an invisible label) and
// reports it through a signal, so screens and tests can follow what was announced:
//
//     DesignKit::announceForAccessibility(tr("Saved"));
//     QSignalSpy spy(&DesignKit::AccessibilityAnnouncer::instance(), &AccessibilityAnnouncer::announced);
#include <QObject>
#include <QString>

namespace DesignKit {

class AccessibilityAnnouncer : public QObject {
    Q_OBJECT
public:
    static AccessibilityAnnouncer& instance();
    void announce(const QString& text);

Q_SIGNALS:
    void announced(const QString& text);

private:
    AccessibilityAnnouncer() = default;
};

// Announces a non-empty text; an empty one is ignored.
void announceForAccessibility(const QString& text);

} // namespace DesignKit
