#pragma once
// A URL opener that records what it was asked to open and answers `accept` on the next turn of
// the event loop, as the desktop's opener does.
#include "Platform/UrlOpener.h"

#include <QList>
#include <QTimer>
#include <QUrl>

namespace kvtest {

class RecordingUrlOpener : public kv::UrlOpener {
public:
    QList<QUrl> opened;
    bool accept = true;
    void open(const QUrl& url, Completion done) override {
        opened.append(url);
        const bool answer = accept;
        QTimer::singleShot(0, [done, answer] { done(answer); });
    }
};

} // namespace kvtest
