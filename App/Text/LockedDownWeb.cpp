/*
 * Builds the shared locked-down web setup. profile() creates one off-the-record profile on first
 * use, and its request interceptor blocks every URL that HTMLView::allowsResource refuses.
 * createView() chooses software rendering once, before the first view is made. lockDown() switches
 * off the page features. Callers make their pages on profile() and then pass each page to
 * lockDown().
 */
#include "App/Text/LockedDownWeb.h"

#include "App/Text/HTMLView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

class ResourceInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    // Runs for each request from any page on the profile. A refused URL is blocked; every other
    // request goes through unchanged.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (!HTMLView::allowsResource(info.requestUrl()))
            info.block(true);
    }
};

} // namespace

QWebEngineProfile* LockedDownWeb::profile() {
    // QPointer becomes null if the profile is destroyed, so the next call would build a fresh
    // profile.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        // No storage name: off the record, kept in memory only.
        profile = new QWebEngineProfile(QCoreApplication::instance());
        // The interceptor is parented to the profile, so it is deleted along with it.
        profile->setUrlRequestInterceptor(new ResourceInterceptor(profile));
    }
    return profile;
}

QWebEngineView* LockedDownWeb::createView(QWidget* parent) {
    // Only before the first view: the choice is fixed once a scene graph exists.
    static const bool chosen = [] {
        // A set QT_QUICK_BACKEND takes precedence. Software is forced only when that variable is
        // absent.
        if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(chosen);
    return new QWebEngineView(parent);
}

void LockedDownWeb::lockDown(QWebEnginePage* page) {
    QWebEngineSettings* s = page->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false); // our own script still runs
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
}
