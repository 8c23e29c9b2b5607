// The start-up baseline: a bare window that links the same Qt modules and libraries as the app
// (WebEngine, Multimedia, TextToSpeech, Pdf, keychain, OCR, ICU) and touches each so the linker
// keeps them, but runs none of our code. It shows one small form, like the sign-in screen.
#include <QApplication>
#include <QAudioOutput>
#include <QDBusConnection>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QOAuth2AuthorizationCodeFlow>
#include <QPdfDocument>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTextToSpeech>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QWebEngineView>
#include <QWidget>

#include <qt6keychain/keychain.h>
#include <tesseract/baseapi.h>
#include <unicode/uchar.h>

#include <cstdio>

namespace {
// Referenced from main so that every library stays linked and is loaded at start, as in the app.
const void* const linkedModules[] = {
    &QWebEngineView::staticMetaObject,
    &QMediaPlayer::staticMetaObject,
    &QAudioOutput::staticMetaObject,
    &QVideoWidget::staticMetaObject,
    &QTextToSpeech::staticMetaObject,
    &QPdfDocument::staticMetaObject,
    &QSvgRenderer::staticMetaObject,
    &QOAuth2AuthorizationCodeFlow::staticMetaObject,
    &QKeychain::ReadPasswordJob::staticMetaObject,
    reinterpret_cast<const void*>(&QDBusConnection::sessionBus),
    reinterpret_cast<const void*>(&tesseract::TessBaseAPI::Version),
    reinterpret_cast<const void*>(&u_charType),
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    volatile quintptr keep = 0;
    for (const void* module : linkedModules)
        keep = keep ^ quintptr(module);
    if (qEnvironmentVariableIsSet("KV_BARE_WINDOW_LIST"))
        std::printf("%zu modules (%llx)\n", sizeof(linkedModules) / sizeof(*linkedModules),
                    static_cast<unsigned long long>(keep));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Sign in")));
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QPushButton(QStringLiteral("Continue")));
    window.resize(900, 640);
    window.show();
    return app.exec();
}
