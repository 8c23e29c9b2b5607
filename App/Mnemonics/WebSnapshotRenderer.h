#pragma once
// Turns a generated HTML fragment into a picture the student can save and share.
//
// WebSnapshotRenderer lays the fragment out in a web view that is never shown, inside the same
// page template as the on-screen HTML view (so fonts, colours and tables match), measures its
// height with our script, prints the page to a one-page PDF of exactly that size and draws the PDF
// onto white. Printing is used rather than grabbing the view: offscreen grabs of tall pages came
// back blank, while the PDF route is complete at any height.
//
// The fragment is untrusted: the page runs on the locked-down profile (page scripts off, only
// inline data may load, no navigation but our own load). A render always ends: on success, a
// failed load, a crashed web process or the time-out, whichever comes first; anything later is
// ignored.
//
// writeSnapshotPNG stores an image as "<name>.png" in a private per-user directory, and
// SharePayload carries the written file's URL to the share dialog (ActivityView).
#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <chrono>
#include <memory>
#include <optional>

class QWebEngineView;

class WebSnapshotRenderer : public QObject {
    Q_OBJECT
public:
    // A page whose height cannot be measured is drawn this high.
    static constexpr qreal kFallbackHeight = 320;
    static constexpr qreal kMinimumHeight = 80;
    // Taller pages are cut here, so no fragment can ask for an enormous bitmap.
    static constexpr qreal kMaximumHeight = 16384;
    // Pixels per logical point at most (a denser screen still gets a 2× image).
    static constexpr qreal kMaximumPixelRatio = 2;
    // The longest page the web engine can be handed in one load (its data-URL limit).
    static constexpr qsizetype kMaximumPageBytes = 2 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kDefaultTimeout{15000};

    // `width` is the layout width in points.
    explicit WebSnapshotRenderer(qreal width, QObject* parent = nullptr);
    ~WebSnapshotRenderer() override;

    qreal width() const { return m_width; }

    // How long a render may take before it gives none.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    // The image's pixel ratio; by default the primary screen's, at most 2.
    void setPixelRatio(qreal ratio);
    qreal pixelRatio() const;

    bool isRendering() const { return m_current != nullptr; }
    // The web view of the running render (never shown); null while idle.
    QWebEngineView* webView() const;

    // The fragment as an image `width` points wide on white, or none when it could not be drawn.
    // Never throws. Renders run one at a time: a call made while another runs waits its turn.
    // When the renderer goes away first, a waiting call gives none.
    QCoro::Task<std::optional<QImage>> render(QString fragment);

    // The page that is loaded: the HTML view's page head, the fragment unchanged inside a div
    // padded by 20 points, and the page tail.
    static QString composePage(const QString& fragment);
    // The height to draw for the height script's result: 320 for a non-number, at least 80, at
    // most 16,384.
    static qreal snapshotHeight(const QVariant& scriptResult);
    // Page 0 of `pdf`, drawn on white into an image of `logicalSize` at `pixelRatio`. The page may
    // be up to a point taller than the image (rounding slack); the image keeps its top. None when
    // the data is no readable PDF or its first page is not `logicalSize` wide.
    static std::optional<QImage> imageFromPdf(const QByteArray& pdf, QSizeF logicalSize, qreal pixelRatio);

Q_SIGNALS:
    // A render ended (emitted from the event loop, after its result was stored).
    void renderEnded();

private:
    class Page;
    struct PrintWatch;
    struct Outcome {
        bool done = false;
        std::optional<QImage> image;
    };

    void begin(const QString& fragment, std::shared_ptr<Outcome> outcome);
    void onLoadFinished(quint64 generation, bool ok);
    void onMeasured(quint64 generation, const QVariant& result);
    void onPrinted(quint64 generation, const QByteArray& pdf);
    void finish(std::optional<QImage> image);
    // Lets go of the running render's web view: destroyed `now` or from the event loop, or
    // later, once its unanswered print has been answered.
    void releaseView(bool now = false);

    const qreal m_width;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
    std::optional<qreal> m_pixelRatio;

    // The running render: its result slot, its web view (while loaded) and its stage.
    std::shared_ptr<Outcome> m_current;
    QPointer<QWebEngineView> m_view;
    Page* m_page = nullptr;
    enum class Stage { idle, loading, measuring, printing, drawing } m_stage = Stage::idle;
    qreal m_height = 0;
    // Identifies the running render, so callbacks of an ended one change nothing.
    quint64 m_generation = 0;
    QTimer m_deadline;
};

// Writes `image` as "<name>.png" into the app's private snapshot directory, atomically replacing
// an earlier file of that name, and gives the file's URL. The directory is
// $XDG_RUNTIME_DIR/<app id>/snapshots (else "snapshots" in the app's cache directory), mode 0700.
// None for a null image, a name that is not a plain file name, or a failed write.
std::optional<QUrl> writeSnapshotPNG(const QImage& image, const QString& name);

// The private directory writeSnapshotPNG writes into, created (mode 0700) when missing; none when
// it cannot be made private to this user.
std::optional<QString> snapshotDirectory();

// One thing to share: a fresh identity for every payload, so each one opens the share dialog again.
struct SharePayload {
    QUuid id;
    QUrl url;

    explicit SharePayload(QUrl fileUrl) : id(QUuid::createUuid()), url(std::move(fileUrl)) {}
    bool operator==(const SharePayload&) const = default;
};
