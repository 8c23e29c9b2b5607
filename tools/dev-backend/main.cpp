#include <QCoreApplication>
#include <QHostAddress>
#include <QHttpServer>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    quint16 port = 8765;
    const QStringList args = app.arguments();
    if (int i = args.indexOf(QStringLiteral("--port")); i >= 0 && i + 1 < args.size()) port = args[i + 1].toUShort();
    QHttpServer server;
    if (server.listen(QHostAddress::LocalHost, port) == 0) {
        QTextStream(stderr) << "dev-backend: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    QTextStream(stdout) << "dev-backend listening on http://127.0.0.1:" << port << Qt::endl;
    return app.exec();
}
