#pragma once
// The locked-down web setup shared by everything that shows generated HTML (the on-screen HTML
// view and the snapshot renderer). The HTML is built from the student's documents, so it is
// treated as untrusted: page JavaScript is off, nothing may open windows or reach files, and every
// request that HTMLView::allowsResource refuses (anything but inline data) is blocked in the
// profile itself, so no page made on it can phone home.
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

class LockedDownWeb {
public:
    // One private, in-memory profile for all generated HTML: no cookies, no disk cache, nothing
    // shared with any other web content of the app. Created on first use.
    static QWebEngineProfile* profile();
    // Applies the page settings: page scripts off (scripts we run in the application world still
    // run), no windows, plugins, file or remote access, drops, error pages or scroll bars.
    static void lockDown(QWebEnginePage* page);
    // Every web view of the app is made here. The pages are small and static, so the views draw
    // in software: a GPU-drawn view would switch its whole window to GPU composition the first
    // time one appears, which re-creates the native window (black until its first composited
    // frame) and loads the GL stack for a card of text. QT_QUICK_BACKEND, when set, still decides.
    static QWebEngineView* createView(QWidget* parent = nullptr);

    LockedDownWeb() = delete;
};
