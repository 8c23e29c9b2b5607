/*
 * Turns notification-bus posts, the content widget's Show events and the owner's library flag into
 * tab changes, which it makes only through the Bindings callbacks and never stores. The
 * constructor parents the handler to the content widget, installs it as that widget's event filter
 * and subscribes to two bus names. A non-spontaneous Show runs appeared(), which reads the pending
 * deep link from the injected source. In RootShell, pendingLibraryDeepLinkChanged is called from
 * setPendingLibraryDeepLink, and turning the flag off from here calls it again with false.
 */
#include "App/Shell/RootDeepLinkHandler.h"

#include "Platform/NotificationCenter.h"
#include "PushKit/NotificationManager.h"
#include "PushKit/PushKit.h"

#include <QEvent>

// Parenting to `content` ties the handler's lifetime to that widget. An empty source is replaced
// by a lambda that asks the shared NotificationManager on every call, so each appearance reads the
// link as it stands then.
RootDeepLinkHandler::RootDeepLinkHandler(QWidget* content, Bindings bindings,
                                         PendingDeepLinkSource pendingDeepLink)
    : QObject(content), m_content(content), m_bindings(std::move(bindings)),
      m_pendingDeepLink(pendingDeepLink ? std::move(pendingDeepLink) : PendingDeepLinkSource([] {
          return PushKit::NotificationManager::shared().pendingDeepLink();
      })) {
    // Without this filter, eventFilter would never see the content's Show events, and appeared()
    // would never run.
    content->installEventFilter(this);

    auto& bus = kv::NotificationCenter::instance();
    bus.observe(QString::fromLatin1(NotificationRouting::didSelectNotification), this,
                [this](const QVariantMap& info) {
                    // A notification whose info gives no destination changes nothing.
                    if (const auto destination = NotificationRouting::destination(info))
                        m_bindings.setSelectedTab(section(*destination));
                });
    bus.observe(QString::fromLatin1(PushKit::didTapStudyReminder), this, [this](const QVariantMap& info) {
        const QVariant object = info.value(QString::fromLatin1(PushKit::kObjectKey));
        // A missing key gives an invalid QVariant, whose type is not QString, so it is ignored the
        // same way as a non-string object.
        if (object.metaType() != QMetaType::fromType<QString>())
            return;
        if (isQuizDeepLink(object.toString()))
            m_bindings.setSelectedTab(RootTab::quiz);
    });
}

bool RootDeepLinkHandler::isQuizDeepLink(const QString& deepLink) {
    return deepLink == QLatin1String("quiz") ||
           deepLink == PushKit::NotificationManager::quizAutoStartDeepLink;
}

RootTab RootDeepLinkHandler::section(const NotificationRouting::Destination& destination) {
    switch (destination.kind) {
    case NotificationRouting::Destination::Kind::quizSetup:
        return RootTab::quiz;
    case NotificationRouting::Destination::Kind::library:
        return RootTab::library;
    case NotificationRouting::Destination::Kind::study:
        return RootTab::study;
    }
    // Reached only by a kind value outside the three cases above; such a value falls back to
    // Study.
    return RootTab::study;
}

void RootDeepLinkHandler::pendingLibraryDeepLinkChanged(bool value) {
    // Turning the flag off below calls back here with false, and this return stops that second
    // call from doing anything.
    if (!value)
        return;
    m_bindings.setSelectedTab(RootTab::library);
    m_bindings.setPendingLibraryDeepLink(false);
}

void RootDeepLinkHandler::appeared() {
    // The pending link stays where it is: the quiz section takes (and clears) it.
    const std::optional<QString> pending = m_pendingDeepLink();
    // An empty optional or any other link leaves the current tab as it is.
    if (pending && isQuizDeepLink(*pending))
        m_bindings.setSelectedTab(RootTab::quiz);
}

bool RootDeepLinkHandler::eventFilter(QObject* watched, QEvent* event) {
    // Coming back from a minimised window is not a new appearance; being shown again is.
    if (watched == m_content && event->type() == QEvent::Show && !event->spontaneous())
        appeared();
    return QObject::eventFilter(watched, event);
}
