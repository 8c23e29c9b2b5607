#pragma once
// Renders widgets offscreen, in the light and the dark palette, into PNGs under $KV_TEST_OUTPUT
// so a person can look at them.
#include "DesignKit/Color.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <functional>

namespace gallery {

inline QString outputDir() {
    QString base = qEnvironmentVariable("KV_TEST_OUTPUT");
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/kv-test-output");
    const QString dir = base + QStringLiteral("/gallery");
    QDir().mkpath(dir);
    return dir;
}

// A window in the app's palette holding one widget with a margin around it.
class Frame : public QWidget {
public:
    Frame(QWidget* content, bool dark, int width) {
        setPalette(DesignKit::appPalette(dark));
        setAutoFillBackground(true);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(24, 24, 24, 24);
        l->addWidget(content);
        l->addStretch(0);
        setFixedWidth(width);
    }
};

// Builds the widget once per appearance (via `make`), shows it, lets `settle` run, and saves the
// image as <name>-light.png / <name>-dark.png. Returns the two images.
inline QList<QImage> render(const QString& name, const std::function<QWidget*()>& make, int width = 480,
                            const std::function<void(QWidget*)>& settle = {}) {
    QList<QImage> images;
    for (bool dark : {false, true}) {
        QWidget* content = make();
        Frame frame(content, dark, width);
        frame.show();
        frame.adjustSize();
        QCoreApplication::processEvents();
        if (settle)
            settle(content);
        QCoreApplication::processEvents();
        QImage image = frame.grab().toImage();
        const QString path =
            outputDir() +
            QStringLiteral("/%1-%2.png").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        if (!image.save(path))
            qWarning() << "could not write" << path;
        images.append(image);
    }
    return images;
}

} // namespace gallery
