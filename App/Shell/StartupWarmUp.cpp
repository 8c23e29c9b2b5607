/*
 * Runs costly first-use work ahead of time on the shared worker pool: the upload chooser's name
 * filters and the media backend plugins after a delay, and the image-format plugins at once. Each
 * entry point latches a function-local flag, so only its first call made while an application
 * object exists does anything.
 */
#include "App/Shell/StartupWarmUp.h"

#include "App/Core/DocumentPickerSheet.h"
#include "App/Library/DocumentsView.h"
#include "Platform/Audio/MediaBackendWarmUp.h"
#include "Platform/WorkerPool.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

void warmUp() {
    // The upload types are read on the calling thread and copied into the worker lambda; only the
    // filter building and the plugin loading run on the worker.
    const QList<QMimeType> uploadTypes = DocumentsView::supportedUploadTypes();
    (void)QtConcurrent::run(kv::workerPool(), [uploadTypes] {
        (void)DocumentPickerSheet::nameFilters(uploadTypes);
        kv::loadMediaBackendPlugins();
    });
}

} // namespace

void warmUpAfterStart(std::chrono::milliseconds after) {
    // The flag is a plain bool, so these functions rely on being called from the GUI thread; a
    // call before the application object exists returns without setting it, and a later call can
    // still start the work.
    static bool started = false;
    if (started || !QCoreApplication::instance())
        return;
    started = true;
    if (after > std::chrono::milliseconds::zero()) {
        // The application object is the timer's context, so the warm-up is dropped if it goes away
        // first; a zero or negative delay runs the warm-up at once.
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
    (void)QtConcurrent::run(kv::workerPool(), [] {
        // Data of no known type: the reader asks every plugin, loading each.
        QBuffer nothing;
        nothing.open(QIODevice::ReadOnly);
        (void)QImageReader(&nothing).format();
    });
}
