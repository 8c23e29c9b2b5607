#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrovanthel"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestrovanthel"));
    window.setMinimumSize(1000, 700);
    window.show();
    return app.exec();
}
