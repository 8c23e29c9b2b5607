/*
 * Drives the default video input through a QMediaCaptureSession that links a QCamera, a
 * QImageCapture and, once createViewfinder runs, a QVideoWidget. With no device the constructor
 * leaves the camera and capture null, so start() reports failure later and capture() does nothing.
 * m_failed keeps failed() to a single emission, whether it comes from a camera error or from the
 * missing device.
 */
#include "Platform/Camera/QtDocumentCamera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoWidget>

namespace kv {

QtDocumentCamera::QtDocumentCamera(QObject* parent)
    : DocumentCamera(parent), m_session(std::make_unique<QMediaCaptureSession>()) {
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    // No device: the session stays empty and every other method checks for the null camera or
    // capture.
    if (device.isNull())
        return;
    m_camera = std::make_unique<QCamera>(device);
    m_capture = std::make_unique<QImageCapture>();
    m_session->setCamera(m_camera.get());
    m_session->setImageCapture(m_capture.get());
    connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString& text) {
        // A camera that already failed stays silent, so listeners hear about at most one failure.
        if (error == QCamera::NoError || m_failed)
            return;
        m_failed = true;
        Q_EMIT failed(text.isEmpty() ? tr("The camera stopped working.") : text);
    });
    connect(m_capture.get(), &QImageCapture::readyForCaptureChanged, this,
            &DocumentCamera::readyForCaptureChanged);
    // The capture id is dropped; pages come out in the order Qt reports them.
    connect(m_capture.get(), &QImageCapture::imageCaptured, this,
            [this](int, const QImage& image) { Q_EMIT pageCaptured(image); });
    connect(m_capture.get(), &QImageCapture::errorOccurred, this,
            [this](int, QImageCapture::Error, const QString& text) { Q_EMIT captureFailed(text); });
}

QtDocumentCamera::~QtDocumentCamera() {
    // Stop first, then detach the viewfinder, capture and camera from the session before the
    // unique_ptr members are destroyed.
    if (m_camera)
        m_camera->stop();
    // The session lets go of its parts before they go.
    m_session->setVideoOutput(nullptr);
    m_session->setImageCapture(nullptr);
    m_session->setCamera(nullptr);
}

QString QtDocumentCamera::noCameraText() {
    return tr("No camera was found on this computer.");
}

QWidget* QtDocumentCamera::createViewfinder(QWidget* parent) {
    auto* viewfinder = new QVideoWidget(parent);
    viewfinder->setAspectRatioMode(Qt::KeepAspectRatio);
    m_viewfinder = viewfinder;
    // Calling this a second time would point the session at the new widget; the header allows only
    // one call.
    m_session->setVideoOutput(viewfinder);
    return viewfinder;
}

void QtDocumentCamera::start() {
    if (!m_camera) {
        // Said from the event loop, after the caller has finished setting up.
        QTimer::singleShot(0, this, [this] {
            if (!m_failed) {
                m_failed = true;
                Q_EMIT failed(noCameraText());
            }
        });
        return;
    }
    m_camera->start();
}

void QtDocumentCamera::stop() {
    if (m_camera)
        m_camera->stop();
}

bool QtDocumentCamera::isReadyForCapture() const {
    // False whenever there is no device, because m_capture is then null.
    return m_capture && m_capture->isReadyForCapture();
}

void QtDocumentCamera::capture() {
    if (!m_capture)
        return;
    // capture() returns a negative id when it refuses; a refusal with an empty error string emits
    // nothing here.
    if (m_capture->capture() < 0 && !m_capture->errorString().isEmpty())
        Q_EMIT captureFailed(m_capture->errorString());
}

} // namespace kv
