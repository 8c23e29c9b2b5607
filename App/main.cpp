#include "App/Shell/KestrovanthelApp.h"

#include "DesignKit/Color.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrovanthel"));
    QApplication::setOrganizationName(QStringLiteral("Kestrovanthel"));
    QApplication::setOrganizationDomain(QStringLiteral("kestrovanthel.app"));
    KestrovanthelApp kestrovanthel;
    kestrovanthel.showMainWindow();
    return app.exec();
}
