#pragma once
// The locked-down web setup shared by everything that shows generated HTML (the on-screen HTML
// view and the snapshot renderer). The HTML is built from the student's documents, so it is
// treated as untrusted: page JavaScript is off, nothing may open windows or reach files, and every
// request that HTMLView::allowsResource refuses (anything but inline data) is blocked in the
// profile itself, so no page made on it can phone home.
class QWebEnginePage;
class QWebEngineProfile;

class LockedDownWeb {
public:
    // One private, in-memory profile for all generated HTML: no cookies, no disk cache, nothing
    // shared with any other web content of the app. Created on first use.
    static QWebEngineProfile* profile();
    // Applies the page settings: page scripts off (scripts we run in the application world still
    // run), no windows, plugins, file or remote access, drops, error pages or scroll bars.
    static void lockDown(QWebEnginePage* page);

    LockedDownWeb() = delete;
};
