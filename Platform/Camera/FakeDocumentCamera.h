#pragma once
// A camera for tests: capture() hands out the pages the test queued (or the test feeds pages
// directly), and it fails when the test says so.
#include "Platform/Camera/DocumentCamera.h"

#include <QLabel>
#include <QList>

namespace kv {

class FakeDocumentCamera : public DocumentCamera {
    Q_OBJECT
public:
    using DocumentCamera::DocumentCamera;

    QList<QImage> queued; // handed out by capture(), first first
    int captures = 0;
    bool started = false;
    bool ready = true;

    QWidget* createViewfinder(QWidget* parent) override {
        auto* label = new QLabel(QStringLiteral("Camera preview"), parent);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("background: #202124; color: #e8eaed;"));
        return label;
    }
    void start() override { started = true; }
    void stop() override { started = false; }
    bool isReadyForCapture() const override { return ready; }
    void capture() override {
        ++captures;
        if (!queued.isEmpty())
            Q_EMIT pageCaptured(queued.takeFirst());
    }

    void feed(const QImage& page) { Q_EMIT pageCaptured(page); }
    void fail(const QString& description) { Q_EMIT failed(description); }
    void setReady(bool isReady) {
        ready = isReady;
        Q_EMIT readyForCaptureChanged(isReady);
    }
};

} // namespace kv
