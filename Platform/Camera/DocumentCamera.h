#pragma once
// The camera that captures syllabus pages, one picture per page. The app uses the computer's
// camera through QtMultimedia (QtDocumentCamera); tests install FakeDocumentCamera.
//
//     if (kv::DocumentCamera::isSupported()) {
//         std::unique_ptr<kv::DocumentCamera> camera = kv::DocumentCamera::create();
//         layout->addWidget(camera->createViewfinder(this));
//         connect(camera.get(), &kv::DocumentCamera::pageCaptured, this, &Sheet::addPage);
//         camera->start();
//         …
//         camera->capture();
//     }
#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kv {

class DocumentCamera : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<DocumentCamera>()>;

    using QObject::QObject;

    // Whether this computer has a camera to scan with (or what a test said).
    static bool isSupported();
    static void setSupportedForTesting(std::optional<bool> supported);
    // A camera: the computer's, or what a test installed.
    static std::unique_ptr<DocumentCamera> create();
    static void setFactoryForTesting(Factory factory);

    // The live picture, owned by `parent`. Call at most once, before start().
    virtual QWidget* createViewfinder(QWidget* parent) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Whether capture() would take a picture now.
    virtual bool isReadyForCapture() const = 0;
    // Takes one page: pageCaptured or captureFailed follows.
    virtual void capture() = 0;

Q_SIGNALS:
    // One captured page; a null image is a page whose picture could not be had.
    void pageCaptured(const QImage& page);
    // One capture did not work; the camera goes on.
    void captureFailed(const QString& description);
    // The camera itself failed (none found, taken away, refused); nothing more will come.
    void failed(const QString& description);
    void readyForCaptureChanged(bool ready);
};

} // namespace kv
