#pragma once
// Renders widgets offscreen, in the light and the dark palette, into PNGs under $KV_TEST_OUTPUT
// so a person can look at them.
#include "DesignKit/Appearance.h"
#include "DesignKit/Color.h"
#include "DesignKit/NavigationBar.h"
#include "DesignKit/Scrim.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleOptionSlider>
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

// The scroll bars under `root` a stock style draws (arrow buttons at the ends of a track) instead
// of the kit's, each named by the class and object name of the scroll area that holds it.
inline QStringList stockScrollBars(const QWidget* root) {
    QStringList found;
    for (const QScrollBar* bar : root->findChildren<QScrollBar*>()) {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = 0;
        option.maximum = 100;
        option.pageStep = 10;
        option.subControls = QStyle::SC_All;
        option.rect = bar->orientation() == Qt::Vertical ? QRect(0, 0, 16, 200) : QRect(0, 0, 200, 16);
        const QRect arrow = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                         QStyle::SC_ScrollBarAddLine, bar);
        if (arrow.isEmpty())
            continue;
        // A scroll area keeps its bars in a container of its own.
        const QWidget* area = bar->parentWidget() ? bar->parentWidget()->parentWidget() : nullptr;
        found << (area ? QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(area->metaObject()->className()),
                                                           area->objectName())
                       : QStringLiteral("a loose scroll bar"));
    }
    return found;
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
    // Each picture is built under the appearance it shows, as the app builds its screens under
    // the palette installed on the application.
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&before] {
        DesignKit::Appearance::instance().setOverrideForTesting(std::nullopt);
        QApplication::setPalette(before);
    });
    for (bool dark : {false, true}) {
        DesignKit::Appearance::instance().setOverrideForTesting(dark);
        QApplication::setPalette(DesignKit::appPalette(dark));
        QWidget* content = make();
        Frame frame(content, dark, width);
        frame.show();
        frame.adjustSize();
        QCoreApplication::processEvents();
        if (settle)
            settle(content);
        QCoreApplication::processEvents();
        // Every screen drawn here scrolls with the kit's bars, never a stock one.
        if (const QStringList stock = stockScrollBars(&frame); !stock.isEmpty())
            QTest::qFail(qPrintable(name + QStringLiteral(": stock scroll bars in ") + stock.join(u", ")),
                         __FILE__, __LINE__);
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

// A stand-in for the app's window: a sidebar strip and a section pane (with its bar titled
// `section`) that sheets opened from `pane` centre over.
class ShellHost : public QWidget {
public:
    ShellHost(const QString& section, bool dark, QSize size = {1000, 700}) {
        setPalette(DesignKit::appPalette(dark));
        setAutoFillBackground(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* sidebar = new QWidget(this);
        sidebar->setFixedWidth(230);
        QPalette p = sidebar->palette();
        p.setColor(QPalette::Window, DesignKit::Color::surfaceTertiary(palette()));
        sidebar->setPalette(p);
        sidebar->setAutoFillBackground(true);
        row->addWidget(sidebar);
        pane = new QWidget(this);
        DesignKit::Scrim::markSection(pane);
        auto* column = new QVBoxLayout(pane);
        column->setContentsMargins(0, 0, 0, 0);
        auto* bar = new DesignKit::NavigationBar(pane);
        bar->setBackVisible(false);
        bar->setTitle(section);
        column->addWidget(bar);
        column->addStretch(1);
        row->addWidget(pane, 1);
        resize(size);
        show();
    }
    QWidget* pane = nullptr;
};

// What the student sees while a panel (a sheet, the Share panel) is up: `window` with its dimmed
// backdrop and the panel drawn where it sits over it.
inline QImage withPanel(QWidget* window, QWidget* panel) {
    QCoreApplication::processEvents();
    QImage image = window->grab().toImage();
    QPainter painter(&image);
    const QPoint at = window->mapFromGlobal(panel->geometry().topLeft());
    painter.drawImage(at, panel->grab().toImage());
    return image;
}

} // namespace gallery
