#pragma once
// The computer's default camera on QtMultimedia: a capture session with an image capture, its
// picture shown in a QVideoWidget. Without a camera, start() reports failed() with a clear text.
#include "Platform/Camera/DocumentCamera.h"

#include <QPointer>

#include <memory>

class QCamera;
class QImageCapture;
class QMediaCaptureSession;
class QVideoWidget;

namespace kv {

class QtDocumentCamera : public DocumentCamera {
    Q_OBJECT
public:
    explicit QtDocumentCamera(QObject* parent = nullptr);
    ~QtDocumentCamera() override;

    QWidget* createViewfinder(QWidget* parent) override;
    void start() override;
    void stop() override;
    bool isReadyForCapture() const override;
    void capture() override;

    static QString noCameraText();

private:
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QImageCapture> m_capture;
    QPointer<QVideoWidget> m_viewfinder;
    bool m_failed = false;
};

} // namespace kv
