#include "App/Shell/StartupWarmUp.h"

#include "App/Core/DocumentPickerSheet.h"
#include "App/Library/DocumentsView.h"
#include "Platform/Audio/MediaBackendWarmUp.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

void warmUp() {
    // A thread of its own: Qt's raster engine paints large areas on the global pool's threads,
    // and a paint must never wait behind this work. The pool goes (waiting for the work) with the
    // application object.
    auto* pool = new QThreadPool(QCoreApplication::instance());
    pool->setMaxThreadCount(1);
    const QList<QMimeType> uploadTypes = DocumentsView::supportedUploadTypes();
    (void)QtConcurrent::run(pool, [uploadTypes] {
        (void)DocumentPickerSheet::nameFilters(uploadTypes);
        kv::loadMediaBackendPlugins();
    });
}

} // namespace

void warmUpAfterStart(std::chrono::milliseconds after) {
    static bool started = false;
    if (started || !QCoreApplication::instance())
        return;
    started = true;
    if (after > std::chrono::milliseconds::zero()) {
        QTimer::singleShot(after, QCoreApplication::instance(), [] { warmUp(); });
        return;
    }
    warmUp();
}

void warmUpImageFormats() {
    static bool started = false;
    if (started || !QCoreApplication::instance())
        return;
    started = true;
    // The pool goes (waiting for the work) with the application object.
    auto* pool = new QThreadPool(QCoreApplication::instance());
    pool->setMaxThreadCount(1);
    (void)QtConcurrent::run(pool, [] {
        // Data of no known type: the reader asks every plugin, loading each.
        QBuffer nothing;
        nothing.open(QIODevice::ReadOnly);
        (void)QImageReader(&nothing).format();
    });
}
