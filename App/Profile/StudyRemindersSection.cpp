/*
 * Shows the Daily reminders switch, one time picker per stored reminder time, an add control, a
 * denied-permission note and a failure line, all driven by the preferences loaded once in the
 * constructor. Every edit changes m_prefs, calls render() to rebuild what is shown from m_prefs,
 * m_authStatus and m_errorMessage, and then persists. Saving is synchronous, while scheduling,
 * cancelling and permission requests run as coroutines that take a QPointer and check it after
 * each await, because the section can be destroyed meanwhile. Time rows are created on demand and
 * then only hidden, never removed, so row i always shows reminderTimes[i].
 */
#include "App/Profile/StudyRemindersSection.h"

#include "DesignKit/BusyFocus.h"
#include "DesignKit/Color.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "Platform/Notifications/AppSettingsPage.h"
#include "PushKit/NotificationManager.h"
#include "PushKit/StudyReminderPreferencesStore.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using PushKit::NotificationManager;
using PushKit::StudyReminderPreferencesStore;

namespace {

// The system's red, for the remove controls and the failure line.
constexpr DesignKit::DynamicColor kSystemRed{1.0, 0.271, 0.227, 1, 1.0, 0.231, 0.188, 1};

// Builds the display format for the time pickers from the current locale's short time format.
QString timeFormat() {
    // The locale decides between the 12- and the 24-hour clock; only hours and minutes are shown.
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // Strips any seconds field, e.g. "HH:mm:ss" becomes "HH:mm" and "h:mm:ss AP" becomes "h:mm
    // AP"; a format without seconds passes through unchanged.
    format.remove(QStringLiteral(":ss")).remove(QStringLiteral(".ss"));
    return format;
}

} // namespace

// The widgets of one time row; render() allocates these records on the heap, and the destructor
// frees them.
struct StudyRemindersSection::TimeRow {
    QWidget* row = nullptr;
    QLabel* label = nullptr;
    QTimeEdit* edit = nullptr;
    QToolButton* remove = nullptr;
};

QString StudyRemindersSection::openSettingsTitle() {
#ifdef Q_OS_MACOS
    return QStringLiteral("Open iOS Settings");
#else
    return tr("Open notification settings");
#endif
}

StudyRemindersSection::StudyRemindersSection(QSettings* defaults, QWidget* parent)
    : FormSection(tr(kHeader), tr(kFooter), parent) {
    setObjectName(QStringLiteral("studyRemindersSection"));
    // Without a caller's store the section owns a default QSettings, kept alive by m_ownSettings
    // for as long as m_settings points at it.
    if (defaults) {
        m_settings = defaults;
    } else {
        m_ownSettings = std::make_unique<QSettings>();
        m_settings = m_ownSettings.get();
    }
    // The preferences are read only here; from then on m_prefs is the source of truth and is
    // written back on every change.
    m_prefs = StudyReminderPreferencesStore(*m_settings).load();

    m_switch = new FormSwitch(tr("Daily reminders"));
    m_switch->setObjectName(QStringLiteral("dailyReminders"));
    auto* switchRow = new QWidget;
    auto* switchLine = new QHBoxLayout(switchRow);
    switchLine->setContentsMargins(16, 6, 16, 6);
    switchLine->addWidget(m_switch);
    addRow(switchRow);
    // A click by the user goes through setEnabled(), which saves and schedules or cancels;
    // render() sets the switch programmatically without reaching this handler.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { setEnabled(on); });

    // Row order in the form is: switch at index 0, time rows from index 1, then the add row, the
    // denied note and the error row; render() relies on this when it inserts time rows.
    m_addRow = new QWidget;
    auto* addLine = new QHBoxLayout(m_addRow);
    addLine->setContentsMargins(10, 4, 16, 4);
    m_add = new QPushButton(tr("Add another time"), m_addRow);
    m_add->setObjectName(QStringLiteral("addTime"));
    m_add->setFlat(true);
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setIcon(DesignKit::Symbols::icon(QStringLiteral("plus.circle"), DesignKit::Color::brandPrimary()));
    QPalette addPal = m_add->palette();
    addPal.setColor(QPalette::ButtonText, DesignKit::Color::brandPrimary());
    m_add->setPalette(addPal);
    addLine->addWidget(m_add);
    addLine->addStretch(1);
    addRow(m_addRow);
    connect(m_add, &QPushButton::clicked, this, &StudyRemindersSection::addTime);

    m_denied = new QWidget;
    m_denied->setObjectName(QStringLiteral("deniedNote"));
    auto* deniedColumn = new QVBoxLayout(m_denied);
    deniedColumn->setContentsMargins(16, 8 + 4, 16, 8 + 4);
    deniedColumn->setSpacing(6);
    auto* note = new QLabel(tr(kDeniedNote), m_denied);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::callout));
    deniedColumn->addWidget(note);
    m_openSettings = new QPushButton(openSettingsTitle(), m_denied);
    m_openSettings->setObjectName(QStringLiteral("openSettings"));
    m_openSettings->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::callout));
    m_openSettings->setFlat(true);
    m_openSettings->setCursor(Qt::PointingHandCursor);
    QPalette openPal = m_openSettings->palette();
    openPal.setColor(QPalette::ButtonText, DesignKit::Color::brandPrimary());
    m_openSettings->setPalette(openPal);
    deniedColumn->addWidget(m_openSettings, 0, Qt::AlignLeft);
    addRow(m_denied);
    connect(m_openSettings, &QPushButton::clicked, this, &StudyRemindersSection::openSystemSettings);

    m_errorRow = new QWidget;
    auto* errorLine = new QHBoxLayout(m_errorRow);
    errorLine->setContentsMargins(16, 8, 16, 8);
    m_error = new QLabel(m_errorRow);
    m_error->setObjectName(QStringLiteral("reminderError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::callout));
    QPalette errorPal = m_error->palette();
    errorPal.setColor(QPalette::WindowText, kSystemRed());
    m_error->setPalette(errorPal);
    errorLine->addWidget(m_error);
    addRow(m_errorRow);

    // Permission can change in the system settings while the app is in the background, so the
    // status is read again on every return to the active state.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshStatus();
    });
    if (kv::AppSettingsPage* page = kv::AppSettingsPage::current())
        connect(page, &kv::AppSettingsPage::returned, this, &StudyRemindersSection::refreshStatus);

    render();
}

StudyRemindersSection::~StudyRemindersSection() {
    // Frees the TimeRow records allocated in render().
    qDeleteAll(m_rows);
}

void StudyRemindersSection::showEvent(QShowEvent* event) {
    FormSection::showEvent(event);
    refreshStatus();
}

// Only rows currently shown are listed, because surplus rows stay in the form hidden.
QList<QTimeEdit*> StudyRemindersSection::timeEdits() const {
    QList<QTimeEdit*> out;
    for (const TimeRow* r : m_rows)
        if (!r->row->isHidden())
            out << r->edit;
    return out;
}

QList<QToolButton*> StudyRemindersSection::removeButtons() const {
    QList<QToolButton*> out;
    for (const TimeRow* r : m_rows)
        if (!r->row->isHidden())
            out << (r->remove->isHidden() ? nullptr : r->remove);
    return out;
}

void StudyRemindersSection::refreshStatus() {
    runRefresh(QPointer<StudyRemindersSection>(this));
}

QCoro::Task<> StudyRemindersSection::runRefresh(QPointer<StudyRemindersSection> self) {
    // The section may be destroyed while the status is awaited, hence the QPointer check before
    // touching it.
    const kv::AuthorizationStatus status = co_await NotificationManager::shared().authorizationStatus();
    if (!self)
        co_return;
    self->m_authStatus = status;
    self->render();
}

void StudyRemindersSection::save() {
    StudyReminderPreferencesStore(*m_settings).save(m_prefs);
}

void StudyRemindersSection::setEnabled(bool enabled) {
    // m_prefs is updated and rendered before any await so the switch and time rows change at once;
    // runSetEnabled saves the new value.
    m_prefs.isEnabled = enabled;
    render();
    runSetEnabled(QPointer<StudyRemindersSection>(this), enabled);
}

QCoro::Task<> StudyRemindersSection::runSetEnabled(QPointer<StudyRemindersSection> self, bool value) {
    NotificationManager& manager = NotificationManager::shared();
    self->save();
    // Switching off only needs the stored flag saved and pending reminders cancelled; no
    // permission is asked for.
    if (!value) {
        co_await manager.cancelStudyReminders();
        co_return;
    }
    bool granted = false;
    std::optional<QString> failure;
    try {
        granted = co_await manager.requestAuthorization();
    } catch (const kv::NotificationError& e) {
        // A request that fails counts as refused. Nobody said no here (on Linux it means there is
        // no notification service), so the switch says why it went back off.
        granted = false;
        failure = e.description();
    }
    if (!self)
        co_return;
    // Reads the status again, so a refusal made in the permission prompt shows the denied note.
    self->refreshStatus();
    if (!granted) {
        // A refusal turns the switch back off and stores the off state, so the saved preference
        // matches what the switch shows.
        self->m_prefs.isEnabled = false;
        if (failure)
            self->m_errorMessage = tr("Could not schedule reminders: ") + *failure;
        self->save();
        self->render();
        co_return;
    }
    // The student may have switched reminders off while permission was being asked for: the
    // cancellation that switch started has run already, so scheduling now would leave reminders
    // pending behind an "off" switch.
    if (!self->m_prefs.isEnabled)
        co_return;
    co_await scheduleReminders(self);
    if (!self)
        co_return;
    co_await manager.registerForRemoteNotificationsIfAuthorized();
}

QCoro::Task<> StudyRemindersSection::scheduleReminders(QPointer<StudyRemindersSection> self) {
    // The times are copied before the await, so edits made while scheduling runs do not change the
    // list being scheduled.
    const QList<Time> times = self->m_prefs.reminderTimes;
    std::optional<QString> failure;
    try {
        co_await NotificationManager::shared().scheduleStudyReminders(times);
    } catch (const kv::NotificationError& e) {
        failure = e.description();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // Success clears an earlier failure line; a failure replaces it with the reason prefixed by
    // "Could not schedule reminders: ".
    if (failure)
        self->m_errorMessage = tr("Could not schedule reminders: ") + *failure;
    else
        self->m_errorMessage.reset();
    self->render();
}

QCoro::Task<> StudyRemindersSection::runSchedule(QPointer<StudyRemindersSection> self) {
    // Same reason as in runSetEnabled: schedule only while reminders are still on.
    if (!self || !self->m_prefs.isEnabled)
        co_return;
    co_await scheduleReminders(self);
}

// Saves every edit, but reschedules only while reminders are on; edits made while off are stored
// and used when the switch is turned on.
void StudyRemindersSection::persist() {
    save();
    if (m_prefs.isEnabled)
        runSchedule(QPointer<StudyRemindersSection>(this));
}

void StudyRemindersSection::addTime() {
    // New times start at 18:00. The add row is hidden once kMaxTimes times exist, so the cap is
    // kept by render() rather than checked here.
    m_prefs.reminderTimes.append(Time(18, 0));
    render();
    persist();
}

void StudyRemindersSection::removeTime(int position) {
    // Positions outside the list are ignored, e.g. a click from a row whose time was removed
    // already.
    if (position < 0 || position >= m_prefs.reminderTimes.size())
        return;
    m_prefs.reminderTimes.removeAt(position);
    render();
    persist();
}

QTime StudyRemindersSection::timeDate(int position) const {
    if (position < 0 || position >= m_prefs.reminderTimes.size())
        return QTime(9, 0);
    const Time& t = m_prefs.reminderTimes.at(position);
    const QTime time(t.hour, t.minute);
    // A stored time that QTime rejects, such as hour 25, shows the current time instead.
    return time.isValid() ? time : QTime::currentTime();
}

void StudyRemindersSection::setTime(int position, QTime time) {
    if (position < 0 || position >= m_prefs.reminderTimes.size())
        return;
    // An invalid picker value is stored as 09:00, and valid values are clamped to 0–23 and 0–59;
    // e.g. picking 07:30 in the second row stores Time(7, 30) at position 1.
    const int hour = time.isValid() ? std::clamp(time.hour(), 0, 23) : 9;
    const int minute = time.isValid() ? std::clamp(time.minute(), 0, 59) : 0;
    const Time picked(hour, minute);
    // Unchanged values return early, so a time equal to the stored one causes no save and no
    // rescheduling.
    if (m_prefs.reminderTimes.at(position) == picked)
        return;
    m_prefs.reminderTimes[position] = picked;
    render();
    persist();
}

void StudyRemindersSection::openSystemSettings() {
    if (kv::AppSettingsPage* page = kv::AppSettingsPage::current())
        page->open();
}

void StudyRemindersSection::render() {
    const bool denied = m_authStatus == kv::AuthorizationStatus::Denied;
    {
        const QSignalBlocker block(m_switch);
        m_switch->setChecked(m_prefs.isEnabled);
    }
    // Turned on and refused by the system: the switch keeps the focus (on the section, which acts
    // on no key) rather than handing it to the next row.
    DesignKit::setEnabledKeepingFocus(m_switch, !denied);
    m_switch->setToolTip(denied ? tr(kDeniedNote) : QString());

    // While reminders are off no time rows are shown, whatever times are stored. Example: on with
    // times [08:00, 20:00] gives count 2, two rows labelled Time 1 and Time 2, both with remove
    // controls, and the add row shown because 2 < 3.
    const int count = m_prefs.isEnabled ? int(m_prefs.reminderTimes.size()) : 0;
    // Rows are only ever added here, never destroyed, so after the first build this loop only runs
    // when the list grows beyond the rows that exist.
    while (m_rows.size() < count) {
        const int position = int(m_rows.size());
        auto* r = new TimeRow;
        r->row = new QWidget;
        r->row->setObjectName(QStringLiteral("timeRow"));
        auto* line = new QHBoxLayout(r->row);
        line->setContentsMargins(16, 4, 12, 4);
        r->label = new QLabel(r->row);
        r->label->setTextFormat(Qt::PlainText);
        r->edit = new QTimeEdit(r->row);
        r->edit->setDisplayFormat(timeFormat());
        r->edit->setObjectName(QStringLiteral("reminderTime"));
        r->label->setBuddy(r->edit);
        r->remove = new QToolButton(r->row);
        r->remove->setObjectName(QStringLiteral("removeTime"));
        r->remove->setAutoRaise(true);
        r->remove->setCursor(Qt::PointingHandCursor);
        r->remove->setIcon(DesignKit::Symbols::icon(QStringLiteral("minus.circle.fill"), kSystemRed()));
        r->remove->setIconSize(QSize(20, 20));
        r->remove->setToolTip(tr("Remove this reminder time"));
        r->remove->setAccessibleDescription(tr("Deletes this reminder from your daily schedule."));
        line->addWidget(r->label);
        line->addStretch(1);
        line->addWidget(r->edit);
        line->addWidget(r->remove);
        // Each handler captures its row's fixed position, which stays correct because row i always
        // displays reminderTimes[i].
        connect(r->edit, &QTimeEdit::timeChanged, this, [this, position](QTime t) { setTime(position, t); });
        connect(r->remove, &QToolButton::clicked, this, [this, position] { removeTime(position); });
        // Rows sit between the switch and the add control.
        insertRow(1 + position, r->row);
        m_rows << r;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        TimeRow* r = m_rows.at(i);
        const bool shown = i < count;
        r->row->setVisible(shown);
        if (!shown)
            continue;
        r->label->setText(tr("Time %1").arg(i + 1));
        r->edit->setAccessibleName(r->label->text());
        {
            // The picker is set with its signals blocked and only when it differs, so filling it
            // from m_prefs does not call setTime() back.
            const QSignalBlocker block(r->edit);
            if (r->edit->time() != timeDate(i))
                r->edit->setTime(timeDate(i));
        }
        // Remove controls appear only with at least two times, so the last time can never be
        // removed while reminders are on.
        r->remove->setVisible(count >= 2);
        r->remove->setAccessibleName(tr("Remove time %1").arg(i + 1));
    }
    // The add row is hidden while off and once three times exist.
    m_addRow->setVisible(m_prefs.isEnabled && m_prefs.reminderTimes.size() < kMaxTimes);
    m_denied->setVisible(denied);
    m_errorRow->setVisible(m_errorMessage.has_value());
    m_error->setText(m_errorMessage.value_or(QString()));
    group()->update();
    Q_EMIT changed();
}
