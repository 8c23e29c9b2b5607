/*
 * Starts the development backend. It answers --help or -h with usage text and exit code 0, then
 * builds Settings from the arguments and exits with 2 on a settings error. It opens the listener
 * and exits with 1 if no port was bound. Finally it prints the addresses, the demo credentials and
 * how sessions are kept, then runs the Qt event loop.
 */
#include "DevBackend.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dev-backend"));
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        QTextStream(stdout)
            << "Usage: dev-backend [--port N] [--settings FILE] [--token-ttl SECONDS] [--keep-sessions FILE]"
               " [--quiet]\n"
               "Serves the backend and the sign-in service on 127.0.0.1 (default port 8765).\n"
               "Demo passwords come from KV_DEV_DEMO_PASSWORD / KV_DEV_MFA_PASSWORD or the settings file\n"
               "([demo] password=…, [mfa] password=…, backupCode=…); missing ones are generated per run.\n";
        return 0;
    }
    QStringList generated;
    QString error;
    // A non-empty error means the arguments could not be turned into settings, and generated
    // collects the names of credential sets made up for this run.
    const devbackend::Settings settings = devbackend::Settings::fromArguments(args, &generated, &error);
    if (!error.isEmpty()) {
        QTextStream(stderr) << "dev-backend: " << error << "\n";
        return 2;
    }
    devbackend::DevBackend backend(settings);
    // A returned port of 0 means listening failed; otherwise the bound port, not settings.port, is
    // what gets printed below.
    const quint16 port = backend.listen(settings.port);
    if (port == 0) {
        QTextStream(stderr) << "dev-backend: cannot listen on 127.0.0.1:" << settings.port << "\n";
        return 1;
    }
    auto& out = devbackend::console();
    out << "dev-backend listening on http://127.0.0.1:" << port << Qt::endl;
    out << "  sign-in service: http://127.0.0.1:" << port << "/auth" << Qt::endl;
    // Looks up "demo" or "mfa" in generated to tell the reader whether that password came from the
    // settings or was made for this run.
    auto source = [&](const char* which) {
        return generated.contains(QLatin1String(which)) ? "generated for this run" : "from settings";
    };
    out << "  demo account:        " << settings.demoEmail << "  password: " << settings.demoPassword << "  ("
        << source("demo") << ")" << Qt::endl;
    out << "  two-step account:    " << settings.mfaEmail << "  password: " << settings.mfaPassword << "  ("
        << source("mfa") << "), backup code: " << settings.mfaBackupCode << Qt::endl;
    out << "  access tokens live " << settings.tokenTtlSeconds << " s; codes are printed here." << Qt::endl;
    // An empty sessionsFile means nothing outlives a restart.
    if (settings.sessionsFile.isEmpty())
        out << "  state is kept in memory: restarting signs everyone out." << Qt::endl;
    else
        out << "  state is kept in memory; the built-in accounts' sessions outlive a restart ("
            << settings.sessionsFile << ")." << Qt::endl;
    // Blocks in the event loop while requests are served; its return value becomes the process
    // exit code.
    return app.exec();
}
