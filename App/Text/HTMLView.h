#pragma once
// Shows a generated HTML fragment inside a fixed page template and reports its rendered height.
//
// The page's own scripts never run: JavaScript is off for the page, and only our height script
// runs, in the application's isolated world. The view refuses every navigation but loading its
// own page, opens clicked http(s) links in the browser, and blocks every remote sub-resource
// (images, styles, frames), so a fragment can neither phone home nor read local files. An
// unchanged fragment is never reloaded. The page template is shared with the mnemonic snapshot
// renderer, so it is defined here only.
//
// The web engine gives no control over the page's colour scheme, so the template's dark media
// query never matches by itself. When the view's palette is dark, the template's own dark rules
// are added to the page from the application's script world instead (the template text stays as
// it is), and a palette change re-applies them to the page on screen.
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <functional>
#include <optional>

class HTMLView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY contentHeightChanged)
public:
    // Avoids reloading an unchanged page: remembers the complete page last handed over.
    class Coordinator {
    public:
        using Loader = std::function<void(const QString& page)>;
        explicit Coordinator(Loader loader) : m_loader(std::move(loader)) {}

        // Hands `page` to the loader unless it equals the page loaded last; true when it did.
        bool loadIfChanged(const QString& page);
        const std::optional<QString>& loadedDocumentHTML() const { return m_loadedDocumentHTML; }

    private:
        Loader m_loader;
        std::optional<QString> m_loadedDocumentHTML;
    };

    enum class NavigationDecision { allow, openExternally, refuse };

    static constexpr qreal kMinimumHeight = 44;
    // When a load has finished the height is measured at once, then after these delays (ms).
    static constexpr int kFirstRemeasureMs = 50;
    static constexpr int kSecondRemeasureMs = 500;

    // Creates the web view and loads `html` (body content only).
    explicit HTMLView(const QString& html = QString(), QWidget* parent = nullptr);
    ~HTMLView() override;

    // Shows a new fragment; reloads only when the composed page changed.
    void setHtml(const QString& html);
    QString html() const { return m_html; }

    // The last measured content height in pixels (at least 44); 0 before the first measurement.
    qreal contentHeight() const { return m_contentHeight; }

    QWebEngineView* webView() const { return m_webView; }

    // Whether the page scrolls itself (its owner shows it shorter than its content) and so takes
    // the wheel; otherwise (the default) wheel turns scroll whatever holds the view.
    void setScrollsItself(bool scrolls) { m_scrollsItself = scrolls; }
    bool scrollsItself() const { return m_scrollsItself; }
    const Coordinator& coordinator() const { return m_coordinator; }

    // The page template up to and including "<body>\n", and the part after the fragment.
    static const QString& pageHead();
    static const QString& pageTail();
    // The measuring script: the largest of the body's and the document's scroll and offset heights.
    static const QString& heightScript();
    // The rules inside the template's dark media query.
    static const QString& darkRules();
    // The script that adds (dark) or removes (light) those rules on a loaded page.
    static QString appearanceScript(bool dark);
    // pageHead() + fragment + pageTail(); the fragment is inserted unchanged.
    static QString composePage(const QString& html);

    // The height a script result stands for (at least 44), or nothing for a non-number.
    static std::optional<qreal> heightFromResult(const QVariant& result);
    // What to do with a navigation: only our own pending page load is allowed; a clicked
    // http(s) link goes to the browser; everything else is refused.
    static NavigationDecision decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type,
                                               bool isMainFrame, bool ownLoadPending);
    // Whether the page may fetch `url`: only inline data, never the network or local files.
    static bool allowsResource(const QUrl& url);

    // Whether the dark rules are in force (follows the view's palette).
    bool showsDarkAppearance() const { return m_dark; }

Q_SIGNALS:
    // Emitted on every measurement, even when the height did not change.
    void contentHeightChanged(qreal height);
    // A clicked http(s) link that was handed to the browser.
    void linkOpened(const QUrl& url);
    // The page on screen now shows `dark` (after a load or a palette change).
    void appearanceApplied(bool dark);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Page;

    void load(const QString& page);
    void onLoadFinished(bool ok);
    void measureHeight();
    void watchForWheel(QObject* child);
    void applyAppearance(bool force = false);

    QString m_html;
    qreal m_contentHeight = 0;
    QWebEngineView* m_webView = nullptr; // owned; deleted before the page
    Page* m_page = nullptr;
    Coordinator m_coordinator;
    bool m_dark = false;
    bool m_appearanceSet = false;
    bool m_pageLoaded = false;
    bool m_scrollsItself = false;
};
