#pragma once
// Turns requests from outside the sidebar into a section change of the shell:
//
// - each time the shell comes on screen: a pending notification deep link ("quiz" or
//   "quiz-auto-start", left pending for the quiz section to take) selects Quiz;
// - the owner's library flag turning true (the end of onboarding) selects Library and turns the
//   flag back off;
// - an opened in-app notification ("kestrovaDidSelectNotification") selects Quiz, Library or
//   Study by its destination;
// - an opened desktop notification (PushKit::didTapStudyReminder) whose deep link is "quiz" or
//   "quiz-auto-start" selects Quiz.
//
// Anything else is ignored. The handler lives exactly as long as the shell widget it watches, so
// nothing is acted on while nobody is signed in.
#include "App/Core/NotificationRouting.h"
#include "App/Shell/RootTab.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class RootDeepLinkHandler : public QObject {
    Q_OBJECT
public:
    // The shell's state the handler writes (it keeps none of its own).
    struct Bindings {
        std::function<void(RootTab)> setSelectedTab;
        std::function<void(bool)> setPendingLibraryDeepLink;
    };
    // Where the pending notification deep link is read (default: the shared NotificationManager).
    using PendingDeepLinkSource = std::function<std::optional<QString>()>;

    RootDeepLinkHandler(QWidget* content, Bindings bindings, PendingDeepLinkSource pendingDeepLink = {});

    // The owner's library flag changed to `value` (not called for its initial value).
    void pendingLibraryDeepLinkChanged(bool value);

    // "quiz" and "quiz-auto-start", exactly.
    static bool isQuizDeepLink(const QString& deepLink);
    static RootTab section(const NotificationRouting::Destination& destination);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appeared();

    QPointer<QWidget> m_content;
    Bindings m_bindings;
    PendingDeepLinkSource m_pendingDeepLink;
};
