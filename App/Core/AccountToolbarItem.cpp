#include "App/Core/AccountToolbarItem.h"

#include "App/Core/NotificationsBadge.h"
#include "App/Core/SectionBus.h"
#include "AuthKit/AuthKit.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/AvatarView.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/Color.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/Symbols.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QStyleOptionToolButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

constexpr int kAvatarSize = 28;
constexpr int kBadgeShift = 8; // the badge sits this far right of and above the avatar's corner
constexpr int kPad = 4;

std::optional<QString> trimmedOrAbsent(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    QString t = text->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// The first user-perceived character, upper-cased with the full mapping ("ß" → "SS").
QString firstCharacterUpper(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return text.left(end > 0 ? end : 1).toUpper();
}

QColor systemRed() {
    return QColor(255, 59, 48);
}

} // namespace

AccountIdentity accountIdentity(const std::optional<kv::auth::User>& user) {
    const auto first = user ? trimmedOrAbsent(user->firstName) : std::nullopt;
    const auto last = user ? trimmedOrAbsent(user->lastName) : std::nullopt;
    const auto email = user ? trimmedOrAbsent(user->primaryEmailAddress) : std::nullopt;

    AccountIdentity id;
    id.email = email;
    if (first && last) {
        id.displayName = *first + u' ' + *last;
        id.initials = firstCharacterUpper(*first) + firstCharacterUpper(*last);
    } else if (first) {
        id.displayName = *first;
        id.initials = firstCharacterUpper(*first);
    } else if (email) {
        id.displayName = *email;
        id.initials = firstCharacterUpper(*email);
    } else {
        id.displayName = QCoreApplication::translate("AccountToolbarItem", "Signed in");
    }
    return id;
}

std::optional<QUrl> accountAvatarURL(const std::optional<kv::auth::User>& user) {
    // The sign-in service gives a picture address only for users who have a picture.
    if (!user || !user->imageUrl || user->imageUrl->isEmpty())
        return std::nullopt;
    const QUrl url(*user->imageUrl, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

// --- AccountToolbarItem ---

AccountToolbarItem::AccountToolbarItem(bool showsOnMac, NotificationsBadge* badge, QWidget* parent)
    : AccountToolbarItem(showsOnMac, AuthKit::client(), badge, parent) {}

AccountToolbarItem::AccountToolbarItem(bool showsOnMac, kv::auth::AuthClient* auth, NotificationsBadge* badge,
                                       QWidget* parent)
    : QToolButton(parent), m_showsOnMac(showsOnMac), m_auth(auth), m_badge(badge),
      m_signOut(&AuthKit::signOut) {
    setObjectName(QStringLiteral("accountToolbarItem"));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(tr("Account"));
    setAccessibleDescription(tr("Notifications, rewards, settings, and sign out."));

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("accountMenu"));
    m_header = new QLabel(m_menu);
    m_header->setTextFormat(Qt::PlainText);
    m_header->setContentsMargins(14, 8, 14, 4);
    QFont hf = m_header->font();
    hf.setBold(true);
    m_header->setFont(hf);
    auto* headerAction = new QWidgetAction(m_menu);
    headerAction->setDefaultWidget(m_header);
    headerAction->setEnabled(false);
    m_menu->addAction(headerAction);

    m_notifications = m_menu->addAction(QString());
    m_rewards = m_menu->addAction(tr("Rewards"));
    m_settings = m_menu->addAction(tr("Settings"));
    m_menu->addSeparator();
    m_signOutAction = m_menu->addAction(tr("Sign out"));
    setMenu(m_menu);

    connect(m_notifications, &QAction::triggered, this, [] {
        DesignKit::Haptics::impact(DesignKit::HapticImpactStyle::light);
        SectionBus::postOpenNotifications();
    });
    connect(m_rewards, &QAction::triggered, this, [] {
        DesignKit::Haptics::impact(DesignKit::HapticImpactStyle::light);
        SectionBus::postOpenRewards();
    });
    connect(m_settings, &QAction::triggered, this, [] {
        DesignKit::Haptics::impact(DesignKit::HapticImpactStyle::light);
        SectionBus::postOpenSettings();
    });
    connect(m_signOutAction, &QAction::triggered, this, &AccountToolbarItem::startSignOut);

    m_badgeLabel = new QLabel(this);
    m_badgeLabel->setObjectName(QStringLiteral("accountBadge"));
    m_badgeLabel->setTextFormat(Qt::PlainText);
    m_badgeLabel->setAlignment(Qt::AlignCenter);
    m_badgeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont bf = font();
    bf.setPixelSize(11);
    bf.setBold(true);
    m_badgeLabel->setFont(bf);
    m_badgeLabel->setContentsMargins(4, 0, 4, 0);
    m_badgeLabel->setMinimumSize(16, 16);
    DesignKit::Accessibility::hide(m_badgeLabel); // the count is read out with the button's label

    if (m_auth)
        connect(m_auth, &kv::auth::AuthClient::userChanged, this, &AccountToolbarItem::render);
    if (m_badge)
        connect(m_badge, &NotificationsBadge::unreadCountChanged, this, &AccountToolbarItem::render);

    setVisible(m_showsOnMac);
    setFixedSize(sizeHint());
    render();
}

QWidget* AccountToolbarItem::apply(QWidget* content, bool showsOnMac, NotificationsBadge* badge) {
    if (!showsOnMac)
        return content;
    auto* wrapper = new QWidget;
    auto* column = new QVBoxLayout(wrapper);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 16, 0);
    bar->addStretch(1);
    bar->addWidget(new AccountToolbarItem(true, badge, wrapper));
    column->addLayout(bar);
    column->addWidget(content, 1);
    return wrapper;
}

std::optional<kv::auth::User> AccountToolbarItem::currentUser() const {
    if (m_testUser)
        return *m_testUser;
    return m_auth ? m_auth->user() : std::nullopt;
}

AccountIdentity AccountToolbarItem::identity() const {
    return accountIdentity(currentUser());
}

qint64 AccountToolbarItem::unreadCount() const {
    return m_badge ? m_badge->unreadCount() : 0;
}

std::optional<QString> AccountToolbarItem::badgeText() const {
    return badgeText(unreadCount());
}

std::optional<QString> AccountToolbarItem::badgeText(qint64 unreadCount) {
    if (unreadCount <= 0)
        return std::nullopt;
    return unreadCount < 10 ? QString::number(unreadCount) : QStringLiteral("9+");
}

QString AccountToolbarItem::notificationsTitle(qint64 unreadCount) {
    if (unreadCount <= 0)
        return tr("Notifications");
    return tr("Notifications (%1)").arg(unreadCount);
}

QString AccountToolbarItem::accessibilityLabel(const QString& displayName, qint64 unreadCount) {
    if (unreadCount < 1)
        return tr("Account: %1").arg(DesignKit::isolated(displayName));
    return tr("Account: %1. %2 unread notifications").arg(DesignKit::isolated(displayName)).arg(unreadCount);
}

void AccountToolbarItem::setUserForTesting(std::optional<kv::auth::User> user) {
    m_testUser = std::move(user);
    render();
}

QSize AccountToolbarItem::sizeHint() const {
    // Room for the avatar plus the badge that overhangs its top-right corner.
    return {kPad + kAvatarSize + kBadgeShift + kPad + 4, kPad + kBadgeShift + kAvatarSize + kPad};
}

void AccountToolbarItem::render() {
    const std::optional<kv::auth::User> user = currentUser();
    const AccountIdentity id = accountIdentity(user);
    const qint64 unread = unreadCount();

    const std::optional<QUrl> url = accountAvatarURL(user);
    if (!m_avatar || m_avatarInitials != id.initials || m_avatarURL != url) {
        delete m_avatar;
        m_avatar = new DesignKit::AvatarView(id.initials, url, kAvatarSize, this);
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_avatar->setGeometry(kPad, kPad + kBadgeShift, kAvatarSize, kAvatarSize);
        m_avatar->show();
        m_avatar->stackUnder(m_badgeLabel);
        m_avatarInitials = id.initials;
        m_avatarURL = url;
    }

    if (const auto text = badgeText(unread)) {
        m_badgeLabel->setText(*text);
        m_badgeLabel->adjustSize();
        const int w = std::max(16, m_badgeLabel->sizeHint().width());
        const int avatarRight = kPad + kAvatarSize;
        m_badgeLabel->setGeometry(avatarRight + kBadgeShift - w, kPad + kBadgeShift - kBadgeShift, w, 16);
        m_badgeLabel->show();
        m_badgeLabel->raise();
    } else {
        m_badgeLabel->hide();
    }
    m_badgeLabel->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 8px; }")
                                    .arg(systemRed().name()));

    setAccessibleName(accessibilityLabel(id.displayName, unread));
    renderMenu();
    DesignKit::setEnabledKeepingFocus(this, !m_signingOut);
}

void AccountToolbarItem::renderMenu() {
    const AccountIdentity id = identity();
    const qint64 unread = unreadCount();
    const QColor ink = palette().color(QPalette::Text);

    m_header->setText(id.displayName);
    // The heading's action is inert (not a command); its text still reads as normal text.
    QPalette hp = m_header->palette();
    hp.setColor(QPalette::Disabled, QPalette::WindowText,
                palette().color(QPalette::Active, QPalette::WindowText));
    m_header->setPalette(hp);
    const QColor brand = DesignKit::Color::brandPrimary(palette());
    m_menu->setStyleSheet(
        QStringLiteral("QMenu { padding: 6px 4px; }"
                       "QMenu::item { padding: 6px 22px 6px 10px; margin: 1px 4px; border-radius: 6px; }"
                       "QMenu::item:selected { background: %1; color: white; }"
                       "QMenu::icon { padding-left: 10px; }"
                       "QMenu::separator { height: 1px; margin: 5px 10px; background: %2; }")
            .arg(brand.name(), DesignKit::Color::separator(palette()).name(QColor::HexArgb)));
    m_notifications->setText(notificationsTitle(unread));
    m_notifications->setIcon(
        DesignKit::Symbols::icon(unread > 0 ? QStringLiteral("bell.badge") : QStringLiteral("bell"), ink));
    m_rewards->setIcon(DesignKit::Symbols::icon(QStringLiteral("gift.fill"), ink));
    m_settings->setIcon(DesignKit::Symbols::icon(QStringLiteral("gearshape"), ink));
    m_signOutAction->setIcon(DesignKit::Symbols::icon(QStringLiteral("rectangle.portrait.and.arrow.right"),
                                                      DesignKit::Color::danger(palette())));
    for (QAction* a : {m_notifications, m_rewards, m_settings, m_signOutAction})
        a->setIconVisibleInMenu(true);
}

void AccountToolbarItem::startSignOut() {
    if (m_signingOut)
        return;
    setSigningOut(true);
    // Not kept: the sign-out finishes even if this item goes away with the signed-in shell.
    [](QPointer<AccountToolbarItem> self, SignOut signOut) -> QCoro::Task<> {
        try {
            co_await signOut();
        } catch (...) {
            // The sign-in wrapper handles its own failures; nothing is left to report here.
        }
        if (self)
            self->setSigningOut(false);
    }(QPointer<AccountToolbarItem>(this), m_signOut);
}

void AccountToolbarItem::setSigningOut(bool signingOut) {
    if (m_signingOut == signingOut)
        return;
    m_signingOut = signingOut;
    // The item keeps the focus while the sign-out runs (parked on the bar, which acts on no key).
    DesignKit::setEnabledKeepingFocus(this, !m_signingOut);
    // Dimmed while the sign-out runs (the avatar and badge are children, so fade the whole item).
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (m_signingOut && !fade) {
        fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.45);
        setGraphicsEffect(fade);
    } else if (!m_signingOut && fade) {
        setGraphicsEffect(nullptr);
    }
    Q_EMIT signingOutChanged(m_signingOut);
}

void AccountToolbarItem::showEvent(QShowEvent* event) {
    QToolButton::showEvent(event);
    if (m_showsOnMac && !event->spontaneous() && m_badge)
        m_badge->startRefresh(false);
}

void AccountToolbarItem::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        renderMenu();
}

void AccountToolbarItem::paintEvent(QPaintEvent*) {
    // Only a soft rounded highlight behind the avatar; the avatar and badge are child widgets.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hot = underMouse() || isDown() || (m_menu && m_menu->isVisible());
    if (hot && isEnabled()) {
        QColor fill = palette().color(QPalette::Text);
        fill.setAlphaF(isDown() ? 0.14 : 0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(1, kBadgeShift - 1, kAvatarSize + 2 * kPad - 2, kAvatarSize + 2 * kPad - 2),
                          8, 8);
    }
    if (hasFocus()) {
        QPen pen(DesignKit::Color::brandPrimary(palette()), 2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(kPad - 1, kPad + kBadgeShift - 1, kAvatarSize + 2, kAvatarSize + 2));
    }
}
