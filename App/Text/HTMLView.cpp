/*
 * Shows a generated HTML fragment in a locked-down web engine view whose owner sizes it to fit the
 * content. HTMLView wraps the fragment in a fixed template and loads it through a Coordinator that
 * skips an identical page; its Page subclass allows only the view's own data-URL load, sends
 * clicked web links to the system browser and refuses every other navigation. After each
 * successful load it measures the document height three times and reports it through
 * contentHeightChanged, and it keeps a dark-mode style in step with the palette. An event filter
 * turns back keys into navigation-stack pops and passes wheel turns up to the enclosing widgets.
 */
#include "App/Text/HTMLView.h"

#include "App/Text/LockedDownWeb.h"
#include "DesignKit/Color.h"
#include "DesignKit/ExternalLinks.h"
#include "DesignKit/NavigationStack.h"

#include <QAction>
#include <QChildEvent>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonValue>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace {

// Needs both an http or https scheme and a non-empty host, so mailto, file and host-less URLs are
// not treated as web links.
bool isWebLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// Opens the http(s) link that a target="_blank" click would have opened in a new window, then
// goes away; it never loads anything itself.
class LinkCatcherPage : public QWebEnginePage {
public:
    LinkCatcherPage(QWebEngineProfile* profile, std::function<void(const QUrl&)> open, QObject* parent)
        : QWebEnginePage(profile, parent), m_open(std::move(open)) {
        // Scripts are off on this throwaway page; it only has to see its first navigation request.
        settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        // Only a main-frame web link is opened, and only once per catcher page.
        if (isMainFrame && !m_used && isWebLink(url)) {
            m_used = true;
            m_open(url);
        }
        // Every request, web link or not, schedules the page's deletion and is refused, so the
        // catcher never loads anything.
        deleteLater();
        return false;
    }

private:
    std::function<void(const QUrl&)> m_open;
    bool m_used = false;
};

} // namespace

// Applies decideNavigation to every navigation request, with ownLoadPending telling HTMLView's own
// setHtml load apart from anything the page content starts.
class HTMLView::Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, HTMLView* owner) : QWebEnginePage(profile, owner), m_owner(owner) {}

    // Set by HTMLView::load just before setHtml, cleared when that navigation is allowed or when a
    // load finishes successfully.
    bool ownLoadPending = false;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        switch (HTMLView::decideNavigation(url, type, isMainFrame, ownLoadPending)) {
        case NavigationDecision::allow:
            // Clearing it on allow means a second data-URL navigation that follows without a new
            // load is refused.
            ownLoadPending = false;
            return true;
        case NavigationDecision::openExternally:
            openExternally(url);
            return false;
        case NavigationDecision::refuse:
            return false;
        }
        // Reached by no value of the enum; refusing is the fallback.
        return false;
    }

    // A request for a new window, such as a target="_blank" click, gets a LinkCatcherPage parented
    // to this page, which hands the target to openExternally instead of showing a window.
    QWebEnginePage* createWindow(WebWindowType) override {
        QPointer<Page> self(this);
        return new LinkCatcherPage(
            profile(),
            [self](const QUrl& url) {
                // The QPointer covers a Page destroyed before the catcher's navigation request
                // arrives.
                if (self)
                    self->openExternally(url);
            },
            this);
    }

private:
    void openExternally(const QUrl& url) {
        DesignKit::ExternalLinks::open(url);
        // m_owner is a QPointer, so the signal is skipped once the view is gone while the page
        // still lives.
        if (m_owner)
            Q_EMIT m_owner->linkOpened(url);
    }

    QPointer<HTMLView> m_owner;
};

// ---- the page template ----

const QString& HTMLView::pageHead() {
    // darkRules finds its text here by the exact line that opens the dark media block and by the
    // newline, two spaces and brace that close it; a change to this block must keep both markers
    // intact.
    static const QString head = QStringLiteral(
        "<!DOCTYPE html>\n"
        "<html>\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
        "<style>\n"
        "body { margin: 0; padding: 0; background: transparent; font-family: -apple-system, "
        "BlinkMacSystemFont, \"Apple Color Emoji\", sans-serif; color: #111; -webkit-text-size-adjust: 100%; "
        "}\n"
        "  @media (prefers-color-scheme: dark) {\n"
        "    body { color: #f5f5f5; }\n"
        "    div[style*=\"background\"] { background-color: #1c1c1e !important; }\n"
        "  }\n"
        "  img, svg { max-width: 100%; height: auto; }\n"
        "table { width: 100%; font-size: 14px; border-collapse: collapse; table-layout: fixed; }\n"
        "td, th { word-break: break-word; overflow-wrap: anywhere; }\n"
        "  pre, code { overflow-x: auto; max-width: 100%; white-space: pre-wrap; word-break: break-word; }\n"
        "</style>\n"
        "</head>\n"
        "<body>\n");
    return head;
}

const QString& HTMLView::pageTail() {
    static const QString tail = QStringLiteral("\n</body>\n</html>");
    return tail;
}

const QString& HTMLView::heightScript() {
    // Takes the largest of the body's and the document element's scroll and offset heights, the
    // height the view needs to show everything.
    static const QString script = QStringLiteral("Math.max(\n"
                                                 "    document.body.scrollHeight,\n"
                                                 "    document.documentElement.scrollHeight,\n"
                                                 "    document.body.offsetHeight,\n"
                                                 "    document.documentElement.offsetHeight\n"
                                                 ")");
    return script;
}

const QString& HTMLView::darkRules() {
    // Taken from the template itself, so the two never drift apart.
    static const QString rules = [] {
        const QString& head = pageHead();
        const QString open = QStringLiteral("@media (prefers-color-scheme: dark) {\n");
        // start is the first character after the opening line and end is the newline before the
        // closing brace, so the result is the two rule lines without the media wrapper.
        const qsizetype start = head.indexOf(open) + open.size();
        const qsizetype end = head.indexOf(QStringLiteral("\n  }\n"), start);
        return head.mid(start, end - start);
    }();
    return rules;
}

QString HTMLView::appearanceScript(bool dark) {
    // In light mode the list is empty and the script only removes an earlier appearance style.
    const QString rules =
        dark ? QString::fromUtf8(
                   QJsonDocument::fromVariant(QVariantList{darkRules()}).toJson(QJsonDocument::Compact))
             : QStringLiteral("[]");
    // The rules travel as a JSON array literal, so nothing in them can end the script early.
    return QStringLiteral("(function () {\n"
                          "  var rules = %1;\n"
                          "  var old = document.getElementById('kv-appearance');\n"
                          "  if (old) old.parentNode.removeChild(old);\n"
                          "  if (!rules.length) return true;\n"
                          "  var style = document.createElement('style');\n"
                          "  style.id = 'kv-appearance';\n"
                          "  style.textContent = rules[0];\n"
                          "  (document.head || document.documentElement).appendChild(style);\n"
                          "  return true;\n"
                          "})()")
        .arg(rules);
}

QString HTMLView::composePage(const QString& html) {
    return pageHead() + html + pageTail();
}

// ---- rules ----

bool HTMLView::Coordinator::loadIfChanged(const QString& page) {
    // Compares the whole composed page: setting the same HTML again neither reloads nor
    // remeasures.
    if (m_loadedDocumentHTML && *m_loadedDocumentHTML == page)
        return false;
    // The page is recorded before the loader runs, so a load that later fails still counts as
    // loaded for this comparison.
    m_loadedDocumentHTML = page;
    if (m_loader)
        m_loader(page);
    return true;
}

std::optional<qreal> HTMLView::heightFromResult(const QVariant& result) {
    double value = 0;
    // Only numeric variants are accepted; a string, an invalid variant or a null result yields no
    // height, and the caller keeps the previous one.
    switch (result.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        value = result.toDouble();
        break;
    default:
        return std::nullopt;
    }
    if (!std::isfinite(value))
        return std::nullopt;
    // Values below kMinimumHeight are raised to it; NaN and infinities were rejected just above.
    return std::max<qreal>(value, kMinimumHeight);
}

HTMLView::NavigationDecision HTMLView::decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type,
                                                        bool isMainFrame, bool ownLoadPending) {
    // Allows only the view's own pending load: main frame, not a link click, data scheme. A data
    // link the user clicks is not allowed by this rule.
    if (ownLoadPending && isMainFrame && type != QWebEnginePage::NavigationTypeLinkClicked &&
        url.scheme().compare(u"data", Qt::CaseInsensitive) == 0)
        return NavigationDecision::allow;
    // Clicked web links in any frame go to the system browser; every other request, clicked
    // non-web links included, is refused.
    if (type == QWebEnginePage::NavigationTypeLinkClicked && isWebLink(url))
        return NavigationDecision::openExternally;
    return NavigationDecision::refuse;
}

bool HTMLView::allowsResource(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // Only inline data URLs and about:blank pass; any other scheme, http included, is refused.
    return scheme == u"data" || (scheme == u"about" && url.path() == u"blank");
}

// ---- the view ----

HTMLView::HTMLView(const QString& html, QWidget* parent)
    : QWidget(parent), m_coordinator([this](const QString& page) { load(page); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The page is created apart from the view, on the shared locked-down profile, and parented to
    // this widget, which is why the destructor deletes it after the view.
    m_webView = LockedDownWeb::createView(this);
    m_page = new Page(LockedDownWeb::profile(), this);
    LockedDownWeb::lockDown(m_page);
    m_page->setBackgroundColor(Qt::transparent);
    m_webView->setPage(m_page);
    m_webView->setAttribute(Qt::WA_TranslucentBackground);
    m_webView->setStyleSheet(QStringLiteral("background: transparent"));
    // Watching the view and its current children catches back keys and wheel turns; children added
    // later are picked up in eventFilter through ChildAdded.
    m_webView->installEventFilter(this);
    for (QObject* child : m_webView->children())
        watchForWheel(child);

    // Only copying makes sense for a generated fragment: no back, reload or "view source".
    m_webView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_webView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        QAction* copy = m_page->action(QWebEnginePage::Copy);
        // Copy is enabled only while text is selected; Select All is always offered.
        copy->setEnabled(m_page->hasSelection());
        menu.addAction(copy);
        menu.addAction(m_page->action(QWebEnginePage::SelectAll));
        menu.exec(m_webView->mapToGlobal(pos));
    });

    connect(m_page, &QWebEnginePage::loadFinished, this, &HTMLView::onLoadFinished);
    layout->addWidget(m_webView);
    // At this point no page has loaded, so the forced call only installs the injected script, and
    // the first load starts with the right rules.
    applyAppearance(true);

    m_html = html;
    // m_html keeps the raw fragment, while the coordinator compares and loads the composed page.
    m_coordinator.loadIfChanged(composePage(html));
}

HTMLView::~HTMLView() {
    // The view goes first, then the page it showed (the page is not owned by the view).
    QWebEngineView* view = std::exchange(m_webView, nullptr);
    delete view;
    delete m_page;
    m_page = nullptr;
}

void HTMLView::setHtml(const QString& html) {
    m_html = html;
    m_coordinator.loadIfChanged(composePage(html));
}

void HTMLView::load(const QString& page) {
    if (!m_page)
        return;
    // Set before setHtml so decideNavigation allows the data-URL navigation this call starts.
    m_page->ownLoadPending = true;
    m_page->setHtml(page, QUrl());
}

void HTMLView::onLoadFinished(bool ok) {
    // A refused link click also ends as a failed load; it must not cancel a load of ours.
    if (!ok)
        return; // a failed load keeps the last height
    if (m_page)
        m_page->ownLoadPending = false;
    // From now on applyAppearance also runs its script in the live page, not only as an injected
    // script.
    m_pageLoaded = true;
    // The injected script normally did this already; doing it again is harmless and covers a
    // palette change during the load.
    applyAppearance(true);
    measureHeight();
    // Two later remeasures, after kFirstRemeasureMs and kSecondRemeasureMs, pick up layout that
    // changes after loadFinished.
    QTimer::singleShot(kFirstRemeasureMs, this, &HTMLView::measureHeight);
    QTimer::singleShot(kSecondRemeasureMs, this, &HTMLView::measureHeight);
}

void HTMLView::measureHeight() {
    if (!m_webView || !m_page)
        return;
    QPointer<HTMLView> self(this);
    // The result is applied through a queued call, so contentHeightChanged listeners run from the
    // event loop, not inside the engine's callback; both steps recheck the QPointer because the
    // view can be destroyed in between.
    m_page->runJavaScript(heightScript(), QWebEngineScript::ApplicationWorld, [self](const QVariant& result) {
        if (!self)
            return;
        const std::optional<qreal> height = heightFromResult(result);
        if (!height)
            return;
        QMetaObject::invokeMethod(
            self,
            [self, h = *height] {
                if (!self)
                    return;
                self->m_contentHeight = h;
                Q_EMIT self->contentHeightChanged(h);
            },
            Qt::QueuedConnection);
    });
}

void HTMLView::applyAppearance(bool force) {
    if (!m_page)
        return;
    const bool dark = DesignKit::isDark(this);
    // An unforced call with an unchanged scheme does nothing; a forced call always reruns the
    // script in a loaded page but reinstalls the injected script only on the first call or when
    // the scheme changed.
    if (!force && m_appearanceSet && dark == m_dark)
        return;
    const bool changedValue = !m_appearanceSet || dark != m_dark;
    m_dark = dark;
    m_appearanceSet = true;
    if (changedValue) {
        // Every later load gets the right rules as soon as its document is ready.
        QWebEngineScriptCollection& scripts = m_page->scripts();
        // Earlier copies are removed by name first, so only one appearance script is injected into
        // later loads.
        for (const QWebEngineScript& old : scripts.find(QStringLiteral("kv-appearance")))
            scripts.remove(old);
        QWebEngineScript script;
        script.setName(QStringLiteral("kv-appearance"));
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        script.setInjectionPoint(QWebEngineScript::DocumentReady);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(appearanceScript(dark));
        scripts.insert(script);
    }
    if (!m_pageLoaded)
        return;
    QPointer<HTMLView> self(this);
    // appearanceApplied fires only if the scheme is still the one requested, so a quick dark,
    // light, dark switch does not report a stale result.
    m_page->runJavaScript(appearanceScript(dark), QWebEngineScript::ApplicationWorld,
                          [self, dark](const QVariant&) {
                              if (self && self->m_dark == dark)
                                  Q_EMIT self->appearanceApplied(dark);
                          });
}

void HTMLView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Any palette change may be a light/dark switch; applyAppearance decides whether anything
    // changed.
    if (event->type() == QEvent::PaletteChange)
        applyAppearance();
}

void HTMLView::watchForWheel(QObject* child) {
    // Only widgets get the filter; other child objects are ignored.
    if (child && child->isWidgetType())
        child->installEventFilter(this);
}

bool HTMLView::eventFilter(QObject* watched, QEvent* event) {
    if (!m_webView)
        return QWidget::eventFilter(watched, event);
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        DesignKit::NavigationStack::isBackKey(static_cast<QKeyEvent*>(event))) {
        // The generated page has no use for the back keys: they go back, as on any other page.
        if (event->type() == QEvent::ShortcutOverride) {
            event->ignore(); // the window's back shortcut takes it
            // Filtering the event keeps the page from claiming the key, and the ignored override
            // lets the shortcut fire.
            return true;
        }
        // On the key press itself, pop only when there is a screen to go back to; at depth 1 the
        // key goes on to the page.
        if (auto* stack = DesignKit::NavigationStack::of(this); stack && stack->depth() > 1) {
            stack->pop();
            return true;
        }
        return false;
    }
    if (watched == m_webView && event->type() == QEvent::ChildAdded) {
        // Children the web view adds after construction are watched as soon as they appear.
        watchForWheel(static_cast<QChildEvent*>(event)->child());
    } else if (event->type() == QEvent::Wheel && watched != m_webView && parentWidget() && !m_scrollsItself) {
        // The owner sizes this view to its whole content, so the page itself never scrolls:
        // wheel turns scroll whatever holds the view instead.
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Synthesized wheel events do not travel up by themselves: offer it to each holder in
        // turn until one takes it (a scroll area's viewport does).
        for (QWidget* target = parentWidget(); target; target = target->parentWidget()) {
            // Each holder gets the position in its own coordinates; the global position, deltas,
            // buttons and phase are copied unchanged.
            const QPointF pos = target->mapFromGlobal(wheel->globalPosition());
            QWheelEvent forwarded(pos, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                                  wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                                  wheel->source(), wheel->pointingDevice());
            // Starting unaccepted lets the acceptance afterwards tell whether this holder used the
            // wheel.
            forwarded.setAccepted(false);
            QCoreApplication::sendEvent(target, &forwarded);
            // Stops at the first holder that takes it or at the window; the original event is
            // consumed either way, so the page never scrolls itself.
            if (forwarded.isAccepted() || target->isWindow())
                break;
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
