/*
 * Keeps one Pending entry per identifier, holding the request, when it was added and when it fires
 * next. Every change to the requests or the authorization status is written, with the rest of that
 * state, to a JSON file. A single-shot timer, re-armed after each change, wakes checkDue at the
 * earliest fire time or after a minute at most. checkDue delivers what is due, moves repeating
 * requests on and drops one-shot ones. Delivery asks the delegate how to present, then hands the
 * content to the presenter, which reports activation and closing back by a numeric key.
 */
#include "Platform/Notifications/LocalNotificationScheduler.h"

#include "Platform/AppInfo.h"
#include "Platform/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWindow>

#include <cmath>

Q_LOGGING_CATEGORY(lcLocalNotifications, "com.kestrovanthel.app.Notifications")

namespace kv {
namespace {

// Re-check at least this often, so a changed wall clock or a suspended machine is caught up.
constexpr qint64 kMaxTimerMs = 60'000;

// Any other status, NotDetermined among them, means a due request fires without being shown.
bool allowsDelivery(AuthorizationStatus s) {
    return s == AuthorizationStatus::Authorized || s == AuthorizationStatus::Provisional ||
           s == AuthorizationStatus::Ephemeral;
}

// Trigger kinds other than calendar and time interval are treated as one-shot.
bool repeats(const NotificationTrigger& t) {
    if (const auto* c = std::get_if<CalendarTrigger>(&t)) return c->repeats;
    if (const auto* i = std::get_if<TimeIntervalTrigger>(&t)) return i->repeats;
    return false;
}

// Runs before anything is stored, so a rejected request leaves the pending list and file
// untouched. Calendar triggers are not checked here.
void validate(const NotificationRequest& request) {
    if (request.identifier.isEmpty())
        throw NotificationError(QStringLiteral("A notification needs an identifier."));
    if (const auto* i = std::get_if<TimeIntervalTrigger>(&request.trigger)) {
        // The negated form also rejects NaN and infinity, which would pass a plain "> 0" test in a
        // different way.
        if (!std::isfinite(i->seconds) || i->seconds <= 0)
            throw NotificationError(QStringLiteral("The notification's time interval must be greater than zero."));
        if (i->repeats && i->seconds < 60)
            throw NotificationError(QStringLiteral("A repeating notification's time interval must be at least 60 seconds."));
    }
}

} // namespace

LocalNotificationScheduler::LocalNotificationScheduler(QString storageFile, NotificationPresenter* presenter,
                                                       QObject* parent)
    : NotificationScheduler(parent), m_storageFile(std::move(storageFile)),
      m_presenter(presenter ? presenter : new NullNotificationPresenter) {
    // Parenting makes the scheduler own the presenter and delete it along with itself.
    m_presenter->setParent(this);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &LocalNotificationScheduler::checkDue);
    connect(m_presenter, &NotificationPresenter::activated, this, &LocalNotificationScheduler::onActivated);
    // A closed notification can no longer be activated, so its key is forgotten.
    connect(m_presenter, &NotificationPresenter::closed, this,
            [this](quint64 key) { m_delivered.remove(key); });
    // Loading comes before rearm() so that the first timer already covers requests stored by an
    // earlier run, including overdue ones.
    load();
    rearm();
}

LocalNotificationScheduler::~LocalNotificationScheduler() = default;

QString LocalNotificationScheduler::defaultStorageFile() {
    // Without an application name the app data location is the shared data folder itself.
    const QString dir = QCoreApplication::applicationName().isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' +
                                  AppInfo::bundleIdentifier()
                            : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Example: with an empty application name the file is the generic data folder, then the bundle
    // identifier, then notifications.json.
    return dir + QStringLiteral("/notifications.json");
}

QCoro::Task<AuthorizationStatus> LocalNotificationScheduler::authorizationStatus() { co_return m_status; }

QCoro::Task<bool> LocalNotificationScheduler::requestAuthorization(AuthorizationOptions) {
    // Once decided, the answer stands until the user changes it in settings.
    if (m_status != AuthorizationStatus::NotDetermined) co_return allowsDelivery(m_status);
    // The desktop has no permission prompt of its own: its notification settings decide what is
    // shown. Without a notification service there is nothing to grant.
    if (!m_presenter->isAvailable())
        throw NotificationError(QStringLiteral("This desktop has no notification service running, so "
                                               "notifications can't be shown."));
    setAuthorizationStatus(AuthorizationStatus::Authorized);
    co_return true;
}

void LocalNotificationScheduler::setAuthorizationStatus(AuthorizationStatus status) {
    // An unchanged status is not written to the file again.
    if (m_status == status) return;
    m_status = status;
    save();
}

QCoro::Task<> LocalNotificationScheduler::add(NotificationRequest request) {
    addRequest(request);
    co_return;
}

void LocalNotificationScheduler::addRequest(const NotificationRequest& request) {
    // Throws NotificationError before any change is made.
    validate(request);
    // A request with an identifier already pending replaces it rather than adding a second one.
    m_pending.removeIf([&](const Pending& p) { return p.request.identifier == request.identifier; });
    const QDateTime now = Clock::now();
    // The fire time is worked out from the moment of adding, which is also stored as addedAt.
    m_pending.append({request, now, kv::nextFireDate(request.trigger, now, now)});
    save();
    rearm();
}

QCoro::Task<QList<NotificationRequest>> LocalNotificationScheduler::pendingRequests() { co_return pending(); }

// Copies the requests in the order they were added, the earliest addition first.
QList<NotificationRequest> LocalNotificationScheduler::pending() const {
    QList<NotificationRequest> out;
    out.reserve(m_pending.size());
    for (const auto& p : m_pending) out.append(p.request);
    return out;
}

// Gives nullopt both for an unknown identifier and for a pending request that will never fire.
std::optional<QDateTime> LocalNotificationScheduler::nextFireDate(const QString& identifier) const {
    for (const auto& p : m_pending)
        if (p.request.identifier == identifier) return p.nextFire;
    return std::nullopt;
}

void LocalNotificationScheduler::removePendingRequests(const QStringList& identifiers) {
    const auto removed =
        m_pending.removeIf([&](const Pending& p) { return identifiers.contains(p.request.identifier); });
    // Nothing matched: no save and no timer change.
    if (removed == 0) return;
    save();
    rearm();
}

void LocalNotificationScheduler::checkDue() {
    const QDateTime now = Clock::now();
    QList<NotificationRequest> due;
    bool changed = false;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // Entries whose nextFire is nullopt are kept but never come due.
        if (!it->nextFire || *it->nextFire > now) {
            ++it;
            continue;
        }
        due.append(it->request);
        if (repeats(it->request.trigger)) {
            // Strictly after both the due time and now, so a repeating request fires once per check.
            it->nextFire = kv::nextFireDate(it->request.trigger, it->addedAt, std::max(now, *it->nextFire));
            ++it;
        } else {
            it = m_pending.erase(it);
            changed = true;
        }
    }
    // The file is written only when a one-shot request was dropped.
    if (changed) save();
    rearm();
    // Delivery comes after the list, file and timer are settled, so the delegate and fired()
    // handlers see a consistent scheduler and may add or remove requests.
    for (const auto& request : due) deliver(request);
}

void LocalNotificationScheduler::rearm() {
    std::optional<QDateTime> earliest;
    for (const auto& p : m_pending)
        if (p.nextFire && (!earliest || *p.nextFire < *earliest)) earliest = p.nextFire;
    if (!earliest) {
        m_timer.stop();
        return;
    }
    // Example: a fire time five minutes away gives 300'000 ms, clamped to 60'000, so checkDue runs
    // early, finds nothing due and re-arms. A past fire time gives a negative wait, clamped to 0,
    // so it fires on the next event-loop turn.
    const qint64 wait = std::clamp<qint64>(Clock::now().msecsTo(*earliest), 0, kMaxTimerMs);
    m_timer.start(static_cast<int>(wait));
}

void LocalNotificationScheduler::deliver(const NotificationRequest& request) {
    // Requests that are due while delivery is off are still used up: fired() reports them with
    // shown false.
    if (!allowsDelivery(m_status)) {
        qCDebug(lcLocalNotifications) << "notification" << request.identifier << "not shown: notifications are off";
        Q_EMIT fired(request, false);
        return;
    }
    const PresentationOptions options = m_delegate ? m_delegate->willPresent(request) : PresentationOptions{};
    // The request is shown only when the options contain Banner, Alert or List. A hidden one gets
    // no key and cannot be activated later.
    const bool visible = options & (PresentationOption::Banner | PresentationOption::Alert | PresentationOption::List);
    if (visible) {
        // Keys start at 1 and only grow, so each shown notification gets its own key.
        const quint64 key = ++m_lastKey;
        m_delivered.insert(key, request);
        m_presenter->show(key, request.content, options);
    }
    Q_EMIT fired(request, visible);
}

void LocalNotificationScheduler::onActivated(quint64 key, const QString& action) {
    const auto it = m_delivered.constFind(key);
    // Unknown keys, for example one already closed, are ignored.
    if (it == m_delivered.cend()) return;
    const NotificationResponse response{*it, action};
    // Opening a notification brings the app forward, as it does on other desktops.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            // Only the first visible top-level window that is not transient for another is
            // restored from minimized, raised and activated.
            if (!window->isVisible() || window->transientParent()) continue;
            if (window->windowState() & Qt::WindowMinimized)
                window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
            window->raise();
            window->requestActivate();
            break;
        }
    }
    if (m_delegate) m_delegate->didReceive(response);
}

void LocalNotificationScheduler::load() {
    QFile file(m_storageFile);
    // No file yet: the defaults stay, meaning the status is NotDetermined and nothing is pending.
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcLocalNotifications) << "cannot read" << m_storageFile << file.errorString();
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // A file that cannot be parsed, or whose top level is not an object, is logged and leaves the
    // defaults in place.
    if (!doc.isObject()) {
        qCWarning(lcLocalNotifications) << "ignoring unreadable" << m_storageFile << error.errorString();
        return;
    }
    const QJsonObject root = doc.object();
    const int status = root.value(QStringLiteral("authorization")).toInt(0);
    // Values outside 0–4 leave m_status at its NotDetermined default.
    if (status >= 0 && status <= 4) m_status = static_cast<AuthorizationStatus>(status);
    const QDateTime now = Clock::now();
    for (const QJsonValue& v : root.value(QStringLiteral("pending")).toArray()) {
        const QJsonObject o = v.toObject();
        try {
            Pending p{requestFromJson(o.value(QStringLiteral("request")).toObject()),
                      QDateTime::fromString(o.value(QStringLiteral("addedAt")).toString(), Qt::ISODateWithMs),
                      std::nullopt};
            // An entry with a missing or unparsable addedAt is treated as added at load time.
            if (!p.addedAt.isValid()) p.addedAt = now;
            // One-shot requests keep their time (late ones fire at once); repeating ones go on
            // from now.
            p.nextFire = repeats(p.request.trigger) ? kv::nextFireDate(p.request.trigger, p.addedAt, now)
                                                    : kv::nextFireDate(p.request.trigger, p.addedAt, p.addedAt);
            // When the file holds the same identifier twice, the later entry wins.
            m_pending.removeIf([&](const Pending& q) { return q.request.identifier == p.request.identifier; });
            m_pending.append(std::move(p));
        } catch (const NotificationError& e) {
            // An entry that requestFromJson rejects is skipped, and the rest still load.
            qCWarning(lcLocalNotifications) << "skipping a stored notification:" << e.description();
        }
    }
}

void LocalNotificationScheduler::save() const {
    QJsonArray pending;
    for (const auto& p : m_pending)
        pending.append(QJsonObject{{QStringLiteral("request"), requestToJson(p.request)},
                                   {QStringLiteral("addedAt"), p.addedAt.toUTC().toString(Qt::ISODateWithMs)}});
    const QJsonObject root{{QStringLiteral("authorization"), static_cast<int>(m_status)},
                           {QStringLiteral("pending"), pending}};
    // Creates the folder on first save; the header describes the file as created when first
    // needed.
    QDir().mkpath(QFileInfo(m_storageFile).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves the previous file as it was.
    QSaveFile file(m_storageFile);
    // A failure is only logged; the in-memory state is kept and written again on the next change.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0 ||
        !file.commit())
        qCWarning(lcLocalNotifications) << "cannot save" << m_storageFile << file.errorString();
}

} // namespace kv
