#pragma once
// One card of the notification list: an unread dot, the title (semibold while unread, at most two
// lines), the message (at most four lines; a longer one ends with "…") and, when the creation time
// reads as an internet date-time, how long ago that was ("45 min. ago"), with a chevron at the
// trailing end. Every text is shown as plain text.
//
// The card is one button for the keyboard, the mouse and assistive technologies: Space, Return
// or a click emits clicked(); it is read as "Unread. " (unread only), the title, ". ", the message.
#include "DesignKit/Card.h"
#include "NetworkKit/NotificationsAPI.h"

#include <QDateTime>

#include <optional>

class QLabel;
namespace DesignKit {
class LineLimitedLabel;
}

class NotificationRow : public DesignKit::Card {
    Q_OBJECT
public:
    explicit NotificationRow(NetworkKit::AppNotification notification, QWidget* parent = nullptr);

    const NetworkKit::AppNotification& notification() const { return m_notification; }
    // Shows `notification` in place of the current one (the time line is worked out again).
    void setNotification(NetworkKit::AppNotification notification);

    // "45 min. ago", "3 hr. ago", "2 days ago" (abbreviated units, the default locale) for an
    // RFC 3339 `createdAt` relative to `now`; nothing when it is absent or not a full date-time
    // with an offset.
    static std::optional<QString> relativeTime(const std::optional<QString>& createdAt, const QDateTime& now);
    static QString accessibilityLabel(const NetworkKit::AppNotification& notification);

    // The parts the row shows (for tests).
    DesignKit::LineLimitedLabel* titleLabel() const { return m_title; }
    DesignKit::LineLimitedLabel* messageLabel() const { return m_message; }
    QLabel* timeLabel() const { return m_time; }
    QWidget* unreadDot() const { return m_dot; }
    bool showsUnreadDot() const;

public Q_SLOTS:
    void click();

Q_SIGNALS:
    void clicked();

protected:
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void render();
    void refreshColours();

    NetworkKit::AppNotification m_notification;
    QWidget* m_dot = nullptr;
    DesignKit::LineLimitedLabel* m_title = nullptr;
    DesignKit::LineLimitedLabel* m_message = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_chevron = nullptr;
    bool m_pressed = false;
    bool m_hovered = false;
};
