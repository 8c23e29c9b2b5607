#include "App/Shell/StartupWarmUp.h"

#include "App/Core/DocumentPickerSheet.h"
#include "App/Library/DocumentsView.h"
#include "Platform/Audio/MediaBackendWarmUp.h"

#include <QCoreApplication>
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
