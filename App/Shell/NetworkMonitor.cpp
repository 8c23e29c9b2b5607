#include "App/Shell/NetworkMonitor.h"

#include <QPointer>

NetworkMonitor::NetworkMonitor(QObject* parent, Source source) : QObject(parent) {
    if (source == Source::system)
        listenToSystem();
}

void NetworkMonitor::listenToSystem() {
    if (m_listening)
        return;
    m_listening = true;
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return;
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return;
    connect(info, &QNetworkInformation::reachabilityChanged, this, &NetworkMonitor::report);
    // The backend already knows the current path: report it like any later change.
    report(info->reachability());
}

std::optional<bool> NetworkMonitor::onlineFor(QNetworkInformation::Reachability reachability) {
    using R = QNetworkInformation::Reachability;
    switch (reachability) {
    case R::Online:
    case R::Site:
        return true;
    case R::Disconnected:
    case R::Local:
        return false;
    case R::Unknown:
        return std::nullopt;
    }
    return std::nullopt;
}

void NetworkMonitor::report(QNetworkInformation::Reachability reachability) {
    const std::optional<bool> online = onlineFor(reachability);
    if (!online)
        return;
    // Queued on this object: a report that arrives after the monitor is gone is dropped by Qt.
    QMetaObject::invokeMethod(
        this, [this, value = *online] { apply(value); }, Qt::QueuedConnection);
}

void NetworkMonitor::apply(bool online) {
    if (m_isOnline == online)
        return;
    m_isOnline = online;
    Q_EMIT isOnlineChanged(online);
}
