#pragma once
// This application's page in the system settings, where the user allows or refuses its
// notifications. On macOS the page belongs to the system; on Linux the only place the app's
// notification permission lives is our own scheduler, so the stand-in is a small window of ours
// ("Notifications — <app>") with an "Allow notifications" switch.
//
// Screens open the page through current(); when the user is done with it (the window closes),
// returned() is emitted, which callers treat as the app becoming active again. Tests install a
// RecordingAppSettingsPage.
#include <QObject>

namespace kv {

class AppSettingsPage : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The process-wide page (the notification settings window over NotificationScheduler::current()).
    static AppSettingsPage* current();
    // Makes current() answer `page` (nullptr restores the real one). For tests.
    static void setCurrentForTesting(AppSettingsPage* page);

    // Opens the page; false when there is none to open (nothing happens then).
    virtual bool open() = 0;

Q_SIGNALS:
    // The user left the page; anything shown from the notification permission should be
    // refreshed.
    void returned();
};

// Records every open(); the test decides whether the page opens and when the user returns.
class RecordingAppSettingsPage : public AppSettingsPage {
    Q_OBJECT
public:
    using AppSettingsPage::AppSettingsPage;

    int opens = 0;
    bool opensPage = true;

    bool open() override {
        ++opens;
        return opensPage;
    }
    void returnFromPage() { Q_EMIT returned(); }
};

} // namespace kv
