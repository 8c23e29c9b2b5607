#include "App/Shell/KestrovanthelApp.h"

#include "DesignKit/Appearance.h"
#include "DesignKit/DesktopHabits.h"
#include "Platform/AppInfo.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrovanthel"));
    QApplication::setOrganizationName(QStringLiteral("Kestrovanthel"));
    QApplication::setOrganizationDomain(QStringLiteral("kestrovanthel.app"));
    // The desktop finds the app's name and icon by its desktop entry, named by the app id.
    // The window icon follows once the window is up (KestrovanthelApp).
    QGuiApplication::setDesktopFileName(kv::AppInfo::bundleIdentifier());
    // Return presses a focused button; one focus ring everywhere (the style before the palette).
    DesignKit::installDesktopHabits();
    // The app's own palette, light or dark as the desktop prefers, from the first frame on.
    DesignKit::Appearance::instance().install();
    KestrovanthelApp kestrovanthel;
    kestrovanthel.showMainWindow();
    return app.exec();
}
