/*
 * Builds and updates one notification card. The constructor lays out the dot, the text column and
 * the chevron inside the Card's content widget. render() copies the read state, title, message and
 * relative time into those parts and sets the accessible name. refreshColours() retints the
 * labels, the chevron and the border, and runs again on palette, focus and hover changes.
 * relativeTime picks the largest whole unit, from seconds up to years, and formats it with a
 * shared ICU formatter. A left-button release inside the card, or Space, Return or Enter, ends in
 * click(), which emits clicked().
 */
#include "App/Rewards/NotificationRow.h"

#include "DesignKit/Accessibility.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/Color.h"
#include "DesignKit/HeldKeys.h"
#include "DesignKit/LineLimitedLabel.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "NetworkKit/InternetDate.h"
#include "Platform/Clock.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kTitleLines = 2;
constexpr int kMessageLines = 4;

// The filled circle before the text column; transparent (but keeping its place) once read.
class UnreadDot : public QWidget {
public:
    explicit UnreadDot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }
    // Set by render and read by showsUnreadDot; the dot paints only while it is true.
    bool unread = false;

protected:
    void paintEvent(QPaintEvent*) override {
        // Skipping the paint keeps the 8×8 space, so the text column does not shift when the
        // notification is read.
        if (!unread)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(DesignKit::Color::brandPrimary(this)); // the app's accent
        p.drawEllipse(QRectF(rect()));
    }
};

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

// One shared formatter for the default locale (made again when the locale changes).
const icu::RelativeDateTimeFormatter* formatter() {
    static QString localeName;
    static std::unique_ptr<icu::RelativeDateTimeFormatter> shared;
    const QLocale locale;
    // A C locale is formatted as en_US; any other locale uses QLocale's name.
    const QString name = locale.language() == QLocale::C ? QStringLiteral("en_US") : locale.name();
    if (shared && name == localeName)
        return shared.get();
    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<icu::RelativeDateTimeFormatter>(icu::Locale(name.toLatin1().constData()),
                                                                 nullptr, UDAT_STYLE_SHORT,
                                                                 UDISPCTX_CAPITALIZATION_NONE, status);
    // On failure the earlier cache is left as it was and nothing is returned, so relativeTime
    // shows no time and the next call tries again.
    if (U_FAILURE(status))
        return nullptr;
    shared = std::move(made);
    localeName = name;
    return shared.get();
}

// Whole calendar months from `a` to `b` (a ≤ b), counting a month only once its day and time
// have come round again.
qint64 wholeMonths(const QDateTime& a, const QDateTime& b) {
    // For example, a = 15 Jan 10:00 and b = 14 Mar 09:00 gives 2 here, but a plus 2 months is 15
    // Mar 10:00, which is later than b, so the result is 1.
    qint64 months = qint64(b.date().year() - a.date().year()) * 12 + (b.date().month() - a.date().month());
    if (months > 0 && a.addMonths(int(months)) > b)
        --months;
    return months;
}

} // namespace

NotificationRow::NotificationRow(NetworkKit::AppNotification notification, QWidget* parent)
    : DesignKit::Card(new QWidget, 14, 14, false, parent), m_notification(std::move(notification)) {
    setObjectName(QStringLiteral("notificationRow"));
    // Strong focus lets the keyboard reach the card, so keyPressEvent can activate it.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    QWidget* body = content();
    // The content ignores the mouse, so presses and releases over the labels reach this card's
    // handlers.
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto* dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, 6, 0, 0);
    m_dot = new UnreadDot(body);
    m_dot->setObjectName(QStringLiteral("unreadDot"));
    dotColumn->addWidget(m_dot);
    dotColumn->addStretch(1);
    row->addLayout(dotColumn);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(4);
    // Plain text keeps markup inside a notification from being interpreted. The helper returns the
    // same pointer with its own type.
    const auto label = [](auto* l, DesignKit::TextStyle style, const char* name) {
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setFont(DesignKit::AppFont::textStyle(style));
        l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return l;
    };
    // Title and message end with "…" after a few lines, so a long text cannot spill out of its row.
    m_title = label(new DesignKit::LineLimitedLabel(QString(), kTitleLines, body),
                    DesignKit::TextStyle::headline, "notificationTitle");
    m_message = label(new DesignKit::LineLimitedLabel(QString(), kMessageLines, body),
                      DesignKit::TextStyle::subheadline, "notificationMessage");
    m_time = label(new QLabel(body), DesignKit::TextStyle::caption1, "notificationTime");
    text->addWidget(m_title);
    text->addWidget(m_message);
    text->addWidget(m_time);
    row->addLayout(text, 1);

    auto* chevronColumn = new QVBoxLayout;
    chevronColumn->setContentsMargins(0, 4, 0, 0);
    m_chevron = new QLabel(body);
    m_chevron->setObjectName(QStringLiteral("chevron"));
    m_chevron->setFixedSize(12, 12);
    chevronColumn->addWidget(m_chevron);
    chevronColumn->addStretch(1);
    row->addLayout(chevronColumn);

    DesignKit::Accessibility::hide(m_dot);
    DesignKit::Accessibility::hide(m_chevron);
    DesignKit::Accessibility::combine(this, QAccessible::Button);

    refreshColours();
    render();
}

void NotificationRow::setNotification(NetworkKit::AppNotification notification) {
    m_notification = std::move(notification);
    render();
}

bool NotificationRow::showsUnreadDot() const {
    // The cast holds because the constructor always makes m_dot an UnreadDot.
    return static_cast<UnreadDot*>(m_dot)->unread;
}

void NotificationRow::render() {
    const bool unread = !m_notification.isRead;
    static_cast<UnreadDot*>(m_dot)->unread = unread;
    m_dot->update();

    // The weight is set on each render because the read state can change through setNotification.
    QFont titleFont = DesignKit::AppFont::textStyle(DesignKit::TextStyle::headline,
                                                    unread ? QFont::DemiBold : QFont::Normal);
    m_title->setFont(titleFont);
    m_title->setFullText(m_notification.title);
    m_message->setFullText(m_notification.message);

    const std::optional<QString> time = relativeTime(m_notification.createdAt, kv::Clock::now());
    m_time->setText(time.value_or(QString()));
    // Hiding the label when there is no time keeps an empty line from taking up space.
    m_time->setVisible(time.has_value());

    setAccessibleName(accessibilityLabel(m_notification));
}

void NotificationRow::refreshColours() {
    const QPalette pal = palette();
    const QColor primary = pal.color(QPalette::WindowText);
    const auto tint = [](QLabel* label, const QColor& colour) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    };
    tint(m_title, primary);
    tint(m_message, DesignKit::Color::secondaryForeground(pal));
    // The time and the chevron share this colour: the primary text colour at 30% opacity.
    const QColor tertiary = withAlpha(primary, 0.3);
    tint(m_time, tertiary);
    m_chevron->setPixmap(DesignKit::Symbols::pixmap(QStringLiteral("chevron.right"), m_chevron->size(),
                                                    tertiary, devicePixelRatioF()));
    // Focus wins over hover; a card with neither shows a transparent border.
    setBorderColor(hasFocus()  ? DesignKit::Color::brandPrimary(this)
                   : m_hovered ? withAlpha(primary, 0.12)
                               : QColor(Qt::transparent));
}

std::optional<QString> NotificationRow::relativeTime(const std::optional<QString>& createdAt,
                                                     const QDateTime& now) {
    if (!createdAt)
        return std::nullopt;
    const std::optional<QDateTime> created = NetworkKit::parseInternetDateTime(*createdAt);
    if (!created)
        return std::nullopt;
    const icu::RelativeDateTimeFormatter* format = formatter();
    if (!format)
        return std::nullopt;

    // The largest whole unit that fits, signed: negative is in the past ("ago").
    // Whole seconds, rounded: "08:15:00.123" is 45 minutes before 09:00, not 44.
    const qint64 seconds = std::llround(double(now.msecsTo(*created)) / 1000.0);
    const qint64 magnitude = std::abs(seconds);
    // The unit is chosen from the magnitude, and the sign is put back when formatting: negative
    // reads as past, positive as future.
    const double sign = seconds < 0 ? -1 : 1;
    double amount = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    // The earlier date goes first, as wholeMonths requires.
    const qint64 months = seconds < 0 ? wholeMonths(*created, now) : wholeMonths(now, *created);
    if (magnitude < 60) {
        amount = double(magnitude);
    } else if (magnitude < 3600) {
        amount = double(magnitude / 60);
        unit = UDAT_REL_UNIT_MINUTE;
    } else if (magnitude < 86400) {
        amount = double(magnitude / 3600);
        unit = UDAT_REL_UNIT_HOUR;
    } else if (magnitude < 7 * 86400) {
        amount = double(magnitude / 86400);
        unit = UDAT_REL_UNIT_DAY;
    } else if (months < 1) {
        amount = double(magnitude / (7 * 86400));
        unit = UDAT_REL_UNIT_WEEK;
    } else if (months < 12) {
        amount = double(months);
        unit = UDAT_REL_UNIT_MONTH;
    } else {
        // For example, 26 whole months shows 2 years.
        amount = double(months / 12);
        unit = UDAT_REL_UNIT_YEAR;
    }

    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    format->formatNumeric(sign * amount, unit, out, status);
    if (U_FAILURE(status))
        return std::nullopt;
    // The ICU string's UTF-16 buffer is copied into the QString.
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

QString NotificationRow::accessibilityLabel(const NetworkKit::AppNotification& notification) {
    QString label = notification.isRead ? QString() : tr("Unread. ");
    return label + DesignKit::isolated(notification.title) + QStringLiteral(". ") + notification.message;
}

void NotificationRow::click() {
    Q_EMIT clicked();
}

void NotificationRow::changeEvent(QEvent* event) {
    // The base class handles the event first, then the colours follow a palette change such as a
    // theme switch.
    Card::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}

void NotificationRow::focusInEvent(QFocusEvent* event) {
    Card::focusInEvent(event);
    refreshColours();
}

void NotificationRow::focusOutEvent(QFocusEvent* event) {
    Card::focusOutEvent(event);
    refreshColours();
}

void NotificationRow::enterEvent(QEnterEvent* event) {
    Card::enterEvent(event);
    m_hovered = true;
    refreshColours();
}

void NotificationRow::leaveEvent(QEvent* event) {
    Card::leaveEvent(event);
    m_hovered = false;
    refreshColours();
}

void NotificationRow::mousePressEvent(QMouseEvent* event) {
    // Other buttons keep the Card's behaviour and do not arm a click.
    if (event->button() != Qt::LeftButton) {
        Card::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    event->accept();
}

void NotificationRow::mouseReleaseEvent(QMouseEvent* event) {
    // A release with no earlier left press on this card is passed on untouched.
    if (event->button() != Qt::LeftButton || !m_pressed) {
        Card::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    event->accept();
    // Releasing outside the card cancels the click, as with a button.
    if (rect().contains(event->position().toPoint()))
        click();
}

void NotificationRow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Once per press: a held key's repeats are taken and do nothing.
        event->accept();
        if (!DesignKit::isHeldKeyRepeat(event))
            click();
        return;
    default:
        break;
    }
    // Every other key keeps the Card's behaviour.
    Card::keyPressEvent(event);
}
