#include "App/Mnemonics/WebSnapshotRenderer.h"

#include "App/Text/HTMLView.h"
#include "App/Text/LockedDownWeb.h"
#include "Platform/AppInfo.h"
#include "Platform/Async.h"
#include "Platform/WorkerPool.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <utility>

#include <unistd.h>

namespace {

// How long a released page with an unanswered print is kept (see PrintWatch).
constexpr std::chrono::seconds kPrintAnswerGrace{5};

// CSS pixels (our points) per PDF point.
constexpr qreal kPointsPerPixel = 0.75;
// The printed page is this much taller than the measured content, so sub-pixel rounding in the
// print layout never pushes the last line onto a second page.
constexpr qreal kPageSlackPoints = 1;

} // namespace

// QtWebEngine answers a print through a task that holds the page by plain pointer, and when the web
// process dies mid-print that task (with no data) is queued for later, so the page must outlive it.
// A released page whose print is unanswered is therefore destroyed only once answered, or after a
// grace period (the queued task runs long before; an answer that is never queued needs no wait).
// (Losing the process mid-print can also stop QtWebEngine 6.4 itself in its print manager; nothing
// on our side can prevent that.)
struct WebSnapshotRenderer::PrintWatch {
    bool pending = false;
    bool released = false;
    QPointer<QWebEngineView> view;

    // Destroys the released view, once.
    void dispose() {
        if (QWebEngineView* v = view.data()) {
            view.clear();
            v->deleteLater();
        }
    }
};

// Loads only our own page: every other navigation (a meta refresh, a form) is refused, and no
// window is ever opened.
class WebSnapshotRenderer::Page : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    bool ownLoadPending = false;
    // Shared with the print's callback, which may outlive this page.
    const std::shared_ptr<PrintWatch> print = std::make_shared<PrintWatch>();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (HTMLView::decideNavigation(url, type, isMainFrame, ownLoadPending) !=
            HTMLView::NavigationDecision::allow)
            return false;
        ownLoadPending = false;
        return true;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

WebSnapshotRenderer::WebSnapshotRenderer(qreal width, QObject* parent) : QObject(parent), m_width(width) {
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { finish(std::nullopt); });
}

WebSnapshotRenderer::~WebSnapshotRenderer() {
    // A render still running gives none: its caller wakes up when this object is destroyed.
    releaseView(true);
}

QWebEngineView* WebSnapshotRenderer::webView() const {
    return m_view.data();
}

void WebSnapshotRenderer::setPixelRatio(qreal ratio) {
    m_pixelRatio = ratio;
}

qreal WebSnapshotRenderer::pixelRatio() const {
    qreal ratio = 1;
    if (m_pixelRatio)
        ratio = *m_pixelRatio;
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        ratio = screen->devicePixelRatio();
    if (!std::isfinite(ratio))
        ratio = 1;
    return std::clamp<qreal>(ratio, 1, kMaximumPixelRatio);
}

QString WebSnapshotRenderer::composePage(const QString& fragment) {
    return HTMLView::pageHead() + QStringLiteral("<div style=\"padding:20px;\">") + fragment +
           QStringLiteral("</div>") + HTMLView::pageTail();
}

qreal WebSnapshotRenderer::snapshotHeight(const QVariant& scriptResult) {
    const qreal height = HTMLView::heightFromResult(scriptResult).value_or(kFallbackHeight);
    return std::clamp(std::ceil(height), kMinimumHeight, kMaximumHeight);
}

QCoro::Task<std::optional<QImage>> WebSnapshotRenderer::render(QString fragment) {
    QPointer<WebSnapshotRenderer> self(this);
    // One render at a time: wait until the running one has ended.
    while (self && self->m_current)
        co_await kv::nextSignal(self.data(), &WebSnapshotRenderer::renderEnded);
    if (!self)
        co_return std::nullopt;

    auto outcome = std::make_shared<Outcome>();
    self->begin(fragment, outcome);
    while (self && !outcome->done)
        co_await kv::nextSignal(self.data(), &WebSnapshotRenderer::renderEnded);
    co_return std::move(outcome->image);
}

void WebSnapshotRenderer::begin(const QString& fragment, std::shared_ptr<Outcome> outcome) {
    m_current = std::move(outcome);
    const quint64 generation = ++m_generation;
    m_height = 0;
    m_deadline.start(m_timeout);

    const QString page = composePage(fragment);
    // The engine loads the page as a percent-encoded data URL; one over its limit fails anyway,
    // so do not even start (UTF-8 is a lower bound of the encoded length).
    if (page.size() > kMaximumPageBytes || page.toUtf8().size() > kMaximumPageBytes) {
        finish(std::nullopt);
        return;
    }

    auto* view = LockedDownWeb::createView();
    m_view = view;
    m_page = new Page(LockedDownWeb::profile(), view);
    LockedDownWeb::lockDown(m_page);
    m_page->setBackgroundColor(Qt::white);
    view->setPage(m_page);
    m_page->print->view = view;
    // Never shown: the page lays out at this width, one point high, until it is measured.
    view->resize(qCeil(m_width), 1);

    connect(m_page, &QWebEnginePage::loadFinished, this,
            [this, generation](bool ok) { onLoadFinished(generation, ok); });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this, generation] {
        if (generation == m_generation)
            finish(std::nullopt);
    });

    m_stage = Stage::loading;
    m_page->ownLoadPending = true;
    m_page->setHtml(page, QUrl());
}

void WebSnapshotRenderer::onLoadFinished(quint64 generation, bool ok) {
    // Only the end of our own load counts; a refused navigation later on is no failure.
    if (generation != m_generation || m_stage != Stage::loading || !m_page)
        return;
    if (!ok) {
        finish(std::nullopt);
        return;
    }
    m_stage = Stage::measuring;
    QPointer<WebSnapshotRenderer> self(this);
    m_page->runJavaScript(HTMLView::heightScript(), QWebEngineScript::ApplicationWorld,
                          [self, generation](const QVariant& result) {
                              if (self)
                                  self->onMeasured(generation, result);
                          });
}

void WebSnapshotRenderer::onMeasured(quint64 generation, const QVariant& result) {
    if (generation != m_generation || m_stage != Stage::measuring || !m_page || !m_view)
        return;
    m_height = snapshotHeight(result);
    m_view->resize(qCeil(m_width), qCeil(m_height));
    m_stage = Stage::printing;

    const QPageSize size(QSizeF(m_width * kPointsPerPixel, m_height * kPointsPerPixel + kPageSlackPoints),
                         QPageSize::Point, QString(), QPageSize::ExactMatch);
    const QPageLayout layout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    QPointer<WebSnapshotRenderer> self(this);
    const std::shared_ptr<PrintWatch> watch = m_page->print;
    watch->pending = true;
    // The callback may also come while the page is being destroyed, with no data.
    m_page->printToPdf(
        [self, watch, generation](const QByteArray& pdf) {
            watch->pending = false;
            if (watch->released)
                watch->dispose();
            if (self)
                self->onPrinted(generation, pdf);
        },
        layout);
}

void WebSnapshotRenderer::onPrinted(quint64 generation, const QByteArray& pdf) {
    if (generation != m_generation || m_stage != Stage::printing)
        return;
    if (pdf.isEmpty()) {
        finish(std::nullopt);
        return;
    }
    m_stage = Stage::drawing;
    // Drawing a tall page takes a while: off the GUI thread.
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    connect(watcher, &QFutureWatcher<std::optional<QImage>>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation == m_generation && m_stage == Stage::drawing)
            finish(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(kv::workerPool(), &WebSnapshotRenderer::imageFromPdf, pdf,
                                         QSizeF(m_width, m_height), pixelRatio()));
}

void WebSnapshotRenderer::finish(std::optional<QImage> image) {
    if (!m_current)
        return;
    const std::shared_ptr<Outcome> outcome = std::exchange(m_current, nullptr);
    outcome->image = std::move(image);
    outcome->done = true;
    ++m_generation;
    m_stage = Stage::idle;
    m_deadline.stop();
    releaseView();
    // Wake the waiting caller from the event loop, with none of this object's frames on the stack.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT renderEnded(); }, Qt::QueuedConnection);
}

void WebSnapshotRenderer::releaseView(bool now) {
    Page* page = std::exchange(m_page, nullptr);
    QWebEngineView* view = m_view.data();
    m_view.clear();
    if (!view)
        return;
    if (page)
        page->disconnect(this);
    const std::shared_ptr<PrintWatch> watch = page ? page->print : nullptr;
    if (watch && watch->pending) {
        // Destroyed by the print's callback, or at the latest after the grace period.
        watch->released = true;
        QTimer::singleShot(kPrintAnswerGrace, view, [watch] { watch->dispose(); });
        return;
    }
    if (now)
        delete view;
    else
        view->deleteLater(); // possibly inside one of the page's own signals: let it unwind first
}

std::optional<QImage> WebSnapshotRenderer::imageFromPdf(const QByteArray& pdf, QSizeF logicalSize,
                                                        qreal pixelRatio) {
    if (pdf.isEmpty() || logicalSize.isEmpty() || !(pixelRatio > 0))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(pdf);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return std::nullopt;

    const QSizeF pagePoints = document.pagePointSize(0);
    const QSizeF wantedPoints = logicalSize * kPointsPerPixel;
    if (std::abs(pagePoints.width() - wantedPoints.width()) > kPageSlackPoints ||
        pagePoints.height() + kPageSlackPoints < wantedPoints.height())
        return std::nullopt;

    const QSize pixels(qCeil(logicalSize.width() * pixelRatio), qCeil(logicalSize.height() * pixelRatio));
    const qreal scale = pixels.width() / pagePoints.width();
    const QSize pagePixels(pixels.width(), qCeil(pagePoints.height() * scale));
    const QImage page = document.render(0, pagePixels);
    if (page.isNull())
        return std::nullopt;

    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.drawImage(QPoint(0, 0), page);
    }
    image.setDevicePixelRatio(pixelRatio);
    return image;
}

// ---- the snapshot file ----

namespace {

bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

// Creates `path` when missing and makes it a directory only this user can enter.
bool makePrivateDirectory(const QString& path) {
    if (!QDir().mkpath(path))
        return false;
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid())
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser | QFileDevice::ExeUser);
}

} // namespace

std::optional<QString> snapshotDirectory() {
    // The per-user runtime directory is private and cleared at log-out; where there is none the
    // app's own cache directory stands in. Never the shared temporary directory.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString appDir;
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
        QString id = kv::AppInfo::bundleIdentifier();
        if (!isPlainFileName(id))
            id = QStringLiteral("com.kestrovanthel.app");
        appDir = QDir(runtime).filePath(id);
    } else {
        appDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (appDir.isEmpty())
            return std::nullopt;
    }
    if (!makePrivateDirectory(appDir))
        return std::nullopt;
    const QString dir = QDir(appDir).filePath(QStringLiteral("snapshots"));
    if (!makePrivateDirectory(dir))
        return std::nullopt;
    return dir;
}

std::optional<QUrl> writeSnapshotPNG(const QImage& image, const QString& name) {
    if (image.isNull() || !isPlainFileName(name))
        return std::nullopt;
    const std::optional<QString> dir = snapshotDirectory();
    if (!dir)
        return std::nullopt;
    const QString path = QDir(*dir).filePath(name + QStringLiteral(".png"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        return std::nullopt;
    }
    if (!file.commit())
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}
