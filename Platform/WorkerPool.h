#pragma once
// The app's own threads for long or blocking work: reading files, reading and drawing PDF pages,
// text recognition, decoding photos, encoding pictures, decoding large answers, writing settings.
//
// Never Qt's global pool: the raster painter splits large fills over that pool's threads and waits
// for them, so a recognition holding its only thread (one CPU) would freeze every large paint until
// it ends. Work here waits only for other work here.
#include <QThreadPool>

namespace kv {

// The pool, made on first use and owned by the application object (it waits for its work when the
// application goes). At least two threads, so a long recognition never holds up a quick file read.
QThreadPool* workerPool();

} // namespace kv
