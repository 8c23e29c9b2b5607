#pragma once
// Hands a URL to the desktop and reports whether the desktop accepted it.
//
// On Linux QDesktopServices::openUrl answers true as soon as xdg-open starts, even when nothing
// handles the scheme. The desktop opener therefore first asks `xdg-mime query default
// x-scheme-handler/<scheme>` (without blocking) for schemes other than http(s) and file, and
// counts the URL as accepted only when an application is named and openUrl succeeds.
#include <QObject>
#include <QUrl>

#include <functional>

namespace kv {

class UrlOpener {
public:
    using Completion = std::function<void(bool accepted)>;
    virtual ~UrlOpener() = default;
    // Opens `url`; `done` runs later on the GUI thread with the desktop's answer.
    virtual void open(const QUrl& url, Completion done) = 0;

    // The opener the app uses (the desktop's unless a test put its own in place).
    static UrlOpener& shared();
    // Not owned; null restores the desktop opener.
    static void setSharedForTesting(UrlOpener* opener);
};

class DesktopUrlOpener : public UrlOpener {
public:
    void open(const QUrl& url, Completion done) override;
};

} // namespace kv
