/*
 * Runs the full-window scanning sheet. The camera feeds pages into addPage, which keeps every page
 * and shows thumbnails for the first eight. Done (finish) stops the camera and passes the pages to
 * recognize, a coroutine that reads their text in the background. Every outcome (scanned text, a
 * camera failure or a cancel) goes through report, which lets out only the first one and stops the
 * camera. render works out the page count, the hint or capture problem, the page on show and the
 * enabled buttons from the pages, the two flags and the camera's readiness, and it runs after each
 * change.
 */
#include "App/Library/DocumentScannerSheet.h"

#include "App/Library/TextExtraction.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Color.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "Platform/Camera/DocumentCamera.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>

using DesignKit::LabelWrap;
using DesignKit::plainLabel;

using namespace DesignKit;

namespace {

void setSecondary(QWidget* widget) {
    DesignKit::setTextColour(widget, Color::secondaryForeground(widget->palette()));
}

constexpr int kThumbnailHeight = 56;
// Only this many thumbnails are made. Later pages still go into m_pages and into the page count.
constexpr int kThumbnailsShown = 8;

} // namespace

DocumentScannerSheet::DocumentScannerSheet(QWidget* over, OnComplete onComplete)
    : Sheet(over, Style::fullWindowCover), m_onComplete(std::move(onComplete)),
      m_camera(kv::DocumentCamera::create()) {
    setObjectName(QStringLiteral("documentScanner"));
    setTitle(tr("Scan syllabus"));
    QPushButton* cancel = addCancelButton();
    // Whatever was connected to Cancel is dropped. Here Cancel only reports Cancelled, and does
    // nothing while the pages are being read.
    disconnect(cancel, &QPushButton::clicked, nullptr, nullptr);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (!m_isRecognizing)
            report(Cancelled{});
    });
    QPushButton* done = setPrimaryButton(tr("Done"));
    connect(done, &QPushButton::clicked, this, &DocumentScannerSheet::finish);
    // Escape or the window closing: nothing scanned, unless an outcome went out already.
    connect(this, &Sheet::dismissed, this, [this] { report(Cancelled{}); });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(int(Spacing::lg), 0, int(Spacing::lg), int(Spacing::lg));
    column->setSpacing(int(Spacing::md));

    m_stage = new QStackedWidget(content);
    // The camera supplies its own viewfinder widget. render flips the stage between it and the
    // reading page.
    m_viewfinder = m_camera->createViewfinder(m_stage);
    m_viewfinder->setObjectName(QStringLiteral("viewfinder"));
    m_viewfinder->setAccessibleName(tr("Camera picture"));
    m_viewfinder->setMinimumSize(320, 240);
    m_stage->addWidget(m_viewfinder);
    m_reading = new QWidget(m_stage);
    {
        auto* box = new QVBoxLayout(m_reading);
        box->addStretch(1);
        box->addWidget(new ActivitySpinner(m_reading), 0, Qt::AlignHCenter);
        auto* reading = plainLabel(tr("Reading your pages…"), AppFont::textStyle(TextStyle::subheadline),
                                   m_reading, LabelWrap::yes);
        reading->setAlignment(Qt::AlignCenter);
        setSecondary(reading);
        box->addWidget(reading);
        box->addStretch(1);
    }
    m_stage->addWidget(m_reading);
    column->addWidget(m_stage, 1);

    auto* strip = new QHBoxLayout;
    strip->setSpacing(int(Spacing::sm));
    m_thumbnails = new QHBoxLayout;
    m_thumbnails->setSpacing(int(Spacing::xs));
    strip->addLayout(m_thumbnails);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_count = plainLabel({}, AppFont::headline(), content, LabelWrap::yes);
    m_count->setObjectName(QStringLiteral("pageCount"));
    texts->addWidget(m_count);
    m_problem = plainLabel({}, AppFont::caption(), content, LabelWrap::yes);
    m_problem->setObjectName(QStringLiteral("captureProblem"));
    setSecondary(m_problem);
    texts->addWidget(m_problem);
    strip->addLayout(texts, 1);
    m_capture = makePrimaryButton(tr("Capture page"), false, content);
    m_capture->setObjectName(QStringLiteral("captureButton"));
    m_capture->setIcon(Symbols::icon(QStringLiteral("text.viewfinder"), Qt::white));
    m_capture->setAutoDefault(false);
    m_capture->setToolTip(tr("Capture the page in view (Space)"));
    // A capture clears the last problem first. The page itself arrives later, through pageCaptured
    // or captureFailed.
    connect(m_capture, &QPushButton::clicked, this, [this] {
        Haptics::impact(HapticImpactStyle::light);
        m_captureProblem.clear();
        m_camera->capture();
        // Rendered at once, so the hint replaces any old problem and the buttons follow the
        // camera's readiness.
        render();
    });
    strip->addWidget(m_capture, 0, Qt::AlignVCenter);
    column->addLayout(strip);
    setContent(content);

    connect(m_camera.get(), &kv::DocumentCamera::pageCaptured, this, &DocumentScannerSheet::addPage);
    connect(m_camera.get(), &kv::DocumentCamera::captureFailed, this, [this](const QString& description) {
        m_captureProblem = tr("That page didn't come through: %1").arg(description);
        render();
    });
    // A camera that fails ends the sheet with Failed. report drops this if an outcome has already
    // gone out.
    connect(m_camera.get(), &kv::DocumentCamera::failed, this,
            [this](const QString& description) { report(Failed{description}); });
    connect(m_camera.get(), &kv::DocumentCamera::readyForCaptureChanged, this, [this] { render(); });
    render();
}

DocumentScannerSheet::~DocumentScannerSheet() {
    // The camera is stopped before the unique_ptr member destroys it.
    if (m_camera)
        m_camera->stop();
}

void DocumentScannerSheet::showEvent(QShowEvent* event) {
    Sheet::showEvent(event);
    // Started on the first show only. Showing the sheet again doesn't restart a camera that finish
    // or report has stopped.
    if (!m_started) {
        m_started = true;
        m_camera->start();
        // Focus starts on Capture, so Space captures a page straight away.
        m_capture->setFocus(Qt::OtherFocusReason);
    }
}

QString DocumentScannerSheet::pageCountText() const {
    if (m_pages.isEmpty())
        return tr("No pages yet");
    return m_pages.size() == 1 ? tr("1 page") : tr("%1 pages").arg(m_pages.size());
}

void DocumentScannerSheet::addPage(const QImage& page) {
    // A page the camera delivers late, while the text is being read or after an outcome, is
    // dropped.
    if (m_isRecognizing || m_reported)
        return;
    m_pages.append(page);
    m_captureProblem.clear();
    if (m_thumbnails->count() < kThumbnailsShown) {
        // Parented to the widget that holds the strip, since the thumbnail layout has no widget of
        // its own.
        auto* thumb = new QLabel(m_count->parentWidget());
        thumb->setFixedHeight(kThumbnailHeight);
        if (!page.isNull())
            thumb->setPixmap(
                QPixmap::fromImage(page.scaledToHeight(kThumbnailHeight, Qt::SmoothTransformation)));
        else
            thumb->setFixedWidth(kThumbnailHeight * 3 / 4);
        thumb->setFrameShape(QFrame::Box);
        thumb->setAccessibleName(tr("Page %1").arg(m_pages.size()));
        m_thumbnails->addWidget(thumb);
    }
    render();
}

void DocumentScannerSheet::render() {
    m_count->setText(pageCountText());
    // While the text is being read the problem line is blank. Otherwise a capture problem replaces
    // the hint until the next capture or page.
    m_problem->setText(
        m_isRecognizing ? QString()
        : !m_captureProblem.isEmpty()
            ? m_captureProblem
            : tr("Hold each page flat and well lit, then capture it. Choose Done after the last page."));
    m_stage->setCurrentWidget(m_isRecognizing ? m_reading : m_viewfinder);
    // "Capture" waits for the camera after each page and "Done" for the reading: each keeps the
    // focus meanwhile (Qt would hand it to the next button, and Return or Space would press it).
    DesignKit::setEnabledKeepingFocus(m_capture, !m_isRecognizing && !m_reported && m_camera->isReadyForCapture());
    if (QPushButton* done = primaryButton())
        DesignKit::setEnabledKeepingFocus(done, !m_isRecognizing && !m_reported && !m_pages.isEmpty());
    if (QPushButton* cancel = cancelButton())
        DesignKit::setEnabledKeepingFocus(cancel, !m_isRecognizing);
    // The sheet can't be dismissed while the pages are being read, so the reading isn't cut off.
    setDismissDisabled(m_isRecognizing);
}

void DocumentScannerSheet::finish() {
    // Done with no pages, or pressed again, does nothing; render also keeps Done disabled in both
    // cases.
    if (m_isRecognizing || m_reported || m_pages.isEmpty())
        return;
    m_isRecognizing = true;
    // The camera stops before the reading starts, so no more pages come in.
    m_camera->stop();
    render();
    recognize(this, m_pages); // guarded: ends quietly if the sheet goes
}

// Static, with the sheet held by QPointer, because the sheet may be closed and deleted while the
// text is being read.
QCoro::Task<> DocumentScannerSheet::recognize(QPointer<DocumentScannerSheet> sheet, QList<QImage> pages) {
    // pageCount counts every captured page, but only pages with a picture are read. For example,
    // with three pages of which one is null, two images are read and pageCount is 3.
    const int pageCount = int(pages.size());
    QList<QImage> bitmaps;
    for (const QImage& page : std::as_const(pages))
        if (!page.isNull())
            bitmaps.append(page);
    const QString text = co_await recognizeTextInBackground(bitmaps);
    if (!sheet)
        co_return;
    // Cleared before report, so that the render inside report enables Cancel and dismissal again.
    sheet->m_isRecognizing = false;
    sheet->report(Scanned{text, pageCount});
}

void DocumentScannerSheet::report(Outcome outcome) {
    // Only the first outcome counts. A cancel after a scan, or a camera failure after a cancel, is
    // dropped.
    if (m_reported)
        return;
    m_reported = true;
    if (m_camera)
        m_camera->stop();
    if (m_onComplete)
        m_onComplete(std::move(outcome));
    // The owner usually closes the sheet from the callback.
    if (!isDismissed())
        render();
}
