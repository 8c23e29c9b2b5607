/*
 * Builds the notification settings window and the page object that opens it. The page's reader and
 * writer reach the scheduler's status through LocalNotificationScheduler. The window loads that
 * status into its switch when shown and writes Authorized or Denied when the user flips the
 * switch. Because the window deletes itself on close, the page's QPointer then empties and the
 * next open() builds a fresh window.
 */
#include "Platform/Notifications/NotificationSettingsWindow.h"

#include "Platform/Notifications/LocalNotificationScheduler.h"
#include "Platform/Notifications/NotificationScheduler.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

namespace {

QMutex settingsOverrideMutex;
QPointer<AppSettingsPage> overridePage;

QString appName() {
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Kestrovanthel") : name;
}

// Only Denied shows as off; NotDetermined, Provisional and Ephemeral all leave the switch on.
bool allows(AuthorizationStatus status) {
    return status != AuthorizationStatus::Denied;
}

} // namespace

AppSettingsPage* AppSettingsPage::current() {
    {
        QMutexLocker lock(&settingsOverrideMutex);
        if (overridePage)
            return overridePage.data();
    }
    // The page is parented to qApp, so it lives as long as the application. When current() is not
    // a LocalNotificationScheduler, for example a test override, the reader answers NotDetermined,
    // which shows as on, and the writer does nothing.
    static AppSettingsPage* const page = new WindowAppSettingsPage(
        [] {
            auto* local = qobject_cast<LocalNotificationScheduler*>(NotificationScheduler::current());
            return local ? local->status() : AuthorizationStatus::NotDetermined;
        },
        [](AuthorizationStatus status) {
            if (auto* local = qobject_cast<LocalNotificationScheduler*>(NotificationScheduler::current()))
                local->setAuthorizationStatus(status);
        },
        qApp);
    return page;
}

void AppSettingsPage::setCurrentForTesting(AppSettingsPage* page) {
    QMutexLocker lock(&settingsOverrideMutex);
    overridePage = page;
}

NotificationSettingsWindow::NotificationSettingsWindow(StatusReader read, StatusWriter write, QWidget* parent)
    : QWidget(parent, Qt::Window), m_read(std::move(read)), m_write(std::move(write)) {
    setWindowTitle(tr("Notifications — %1").arg(appName()));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto* title = new QLabel(appName(), this);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    title->setTextFormat(Qt::PlainText);
    column->addWidget(title);

    m_allow = new QCheckBox(tr("Allow notifications"), this);
    m_allow->setObjectName(QStringLiteral("allowNotifications"));
    keepSwitchVisible();
    column->addWidget(m_allow);

    auto* note =
        new QLabel(tr("Reminders and alerts from %1 are shown only while this is on.").arg(appName()), this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    column->addWidget(note);

    auto* done = new QPushButton(tr("Done"), this);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QWidget::close);
    column->addWidget(done, 0, Qt::AlignRight);

    connect(m_allow, &QCheckBox::toggled, this, [this](bool on) {
        if (m_write)
            m_write(on ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied);
    });
    resize(360, sizeHint().height());
    reload();
}

void NotificationSettingsWindow::reload() {
    // Without the blocker, setting the switch would fire toggled and write the status back,
    // turning NotDetermined into Authorized just by opening the window. With no reader, the switch
    // shows off.
    const QSignalBlocker block(m_allow);
    m_allow->setChecked(m_read && allows(m_read()));
}

void NotificationSettingsWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        keepSwitchVisible();
}

void NotificationSettingsWindow::keepSwitchVisible() {
    // The stock check box outlines its box in a darker shade of the window colour, which on a dark
    // window is black on near-black: the box disappears. Outline it from the text colour there.
    const QPalette own = palette();
    QPalette box = own;
    // Lightness runs from 0 to 255, so anything below 128 counts as a dark window. For example, a
    // window of lightness 40 gets its box outlined in the text colour.
    if (own.color(QPalette::Window).lightness() < 128)
        box.setColor(QPalette::Window, own.color(QPalette::WindowText));
    // The palette is set only when it differs, so repeated palette changes do not reapply the same
    // one.
    if (m_allow->palette() != box)
        m_allow->setPalette(box);
}

void NotificationSettingsWindow::showEvent(QShowEvent* event) {
    reload();
    QWidget::showEvent(event);
}

void NotificationSettingsWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The signal is emitted only when the close actually went through.
    if (event->isAccepted())
        Q_EMIT closedByUser();
}

WindowAppSettingsPage::WindowAppSettingsPage(NotificationSettingsWindow::StatusReader read,
                                             NotificationSettingsWindow::StatusWriter write, QObject* parent)
    : AppSettingsPage(parent), m_read(std::move(read)), m_write(std::move(write)) {}

WindowAppSettingsPage::~WindowAppSettingsPage() {
    // The window has no parent, so the page must delete a window that is still open. A window that
    // was closed has already deleted itself, and this pointer is then null.
    delete m_window.data();
}

bool WindowAppSettingsPage::open() {
    if (!m_window) {
        m_window = new NotificationSettingsWindow(m_read, m_write);
        // The connection is made when each window is built, so that window's close reaches
        // returned().
        connect(m_window, &NotificationSettingsWindow::closedByUser, this, &AppSettingsPage::returned);
    }
    // An open window is shown, raised and focused again rather than built a second time.
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return true;
}

} // namespace kv
