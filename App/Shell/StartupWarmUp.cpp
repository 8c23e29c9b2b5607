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

// One thread of its own for every warm-up: Qt's raster engine paints large areas on the global
// pool's threads, and a paint must never wait behind this work. The pool goes (waiting for the
// work) with the application object.
QThreadPool* warmUpPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(1);
        return made;
    }();
    return pool;
}

void warmUp() {
    const QList<QMimeType> uploadTypes = DocumentsView::supportedUploadTypes();
    (void)QtConcurrent::run(warmUpPool(), [uploadTypes] {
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
    (void)QtConcurrent::run(warmUpPool(), [] {
        // Data of no known type: the reader asks every plugin, loading each.
        QBuffer nothing;
        nothing.open(QIODevice::ReadOnly);
        (void)QImageReader(&nothing).format();
    });
}
