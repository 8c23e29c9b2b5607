#include "App/Shell/KestrovanthelApp.h"

#include "DesignKit/Appearance.h"
#include "Platform/AppInfo.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrovanthel"));
    QApplication::setOrganizationName(QStringLiteral("Kestrovanthel"));
    QApplication::setOrganizationDomain(QStringLiteral("kestrovanthel.app"));
    // The desktop finds the app's name and icon by its desktop entry, named by the app id.
    QGuiApplication::setDesktopFileName(kv::AppInfo::bundleIdentifier());
    QApplication::setWindowIcon(QIcon::fromTheme(kv::AppInfo::bundleIdentifier(),
                                                 QIcon(QStringLiteral(":/DesignKit/SplashLogo.svg"))));
    // The app's own palette, light or dark as the desktop prefers, from the first frame on.
    DesignKit::Appearance::instance().install();
    KestrovanthelApp kestrovanthel;
    kestrovanthel.showMainWindow();
    return app.exec();
}
