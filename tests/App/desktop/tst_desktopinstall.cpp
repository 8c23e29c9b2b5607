// `cmake --install` into a temporary prefix: the binary (without its debug information), the
// desktop entry, the icons (the app's own rounded mark) and the AppStream metadata land where the
// desktop looks for them, pass the desktop's own validators, and name the app by the same id the
// app reports to the desktop.
#include "DesignKit/BrandMark.h"
#include "Platform/AppInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using kv::AppInfo;

namespace {
// Installs the built project into a temporary prefix with cmake and inspects the result with
// external tools and Qt readers. The run helper launches each tool and returns its exit code and
// merged output, and desktopEntry reads the desktop file's main group into a map. initTestCase
// performs the install once and reads the app id, which every later test uses to build the
// installed file names. Tools that are missing make the validator and debug-information tests
// fail, while a missing ldd only skips its test.
struct Run {
    int exitCode = -1;
    QString output;
};

// Runs a program to completion and returns its exit code and its merged output.
Run run(const QString& program, const QStringList& args) {
    QProcess p;
    // stderr is merged into stdout so failure messages show everything the tool printed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // A tool that cannot start or runs past three minutes reports -1 with Qt's error text instead
    // of its output.
    if (!p.waitForStarted() || !p.waitForFinished(180000))
        return {-1, p.errorString()};
    // A crash also gives -1, so only a normal exit can match the expected code 0.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

// The [Desktop Entry] group of a desktop file as key → value.
QHash<QString, QString> desktopEntry(const QString& path) {
    QHash<QString, QString> values;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    bool inGroup = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Every group header switches the flag, so keys in any other group, such as desktop
            // actions, are ignored.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines without '=', or starting with it, are skipped. A repeated key keeps its last
        // value, and localised keys such as Name[xx] stay separate because the bracket is part of
        // the key.
        if (inGroup && eq > 0)
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}
} // namespace

class TestDesktopInstall : public QObject {
    Q_OBJECT

    QTemporaryDir prefix;
    // Set in initTestCase, which runs before the other tests and their _data functions, so the
    // file-name helpers depend on it having run.
    QString id;

    QString installed(const QString& relative) const { return prefix.filePath(relative); }
    QString desktopFile() const { return installed(QStringLiteral("share/applications/%1.desktop").arg(id)); }
    QString metainfoFile() const {
        return installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(id));
    }

private Q_SLOTS:
    // If install fails here, QtTest skips every later test, since they all inspect this one
    // install.
    void initTestCase() {
        QVERIFY(prefix.isValid());
        id = AppInfo::bundleIdentifier();
        const Run install =
            run(QStringLiteral(KV_CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(KV_BUILD_DIR),
                                                   QStringLiteral("--prefix"), prefix.path()});
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    }

    void installsFiles_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("iconSize"); // 0: not a PNG icon
        QTest::newRow("binary") << QStringLiteral("bin/" KV_APP_EXECUTABLE) << 0;
        // Paths that need the app id keep a %1 placeholder, which installsFiles fills in.
        QTest::newRow("desktop entry") << QStringLiteral("share/applications/%1.desktop") << 0;
        QTest::newRow("metadata") << QStringLiteral("share/metainfo/%1.metainfo.xml") << 0;
        QTest::newRow("scalable icon") << QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg") << 0;
        for (const int size : {16, 24, 32, 48, 64, 128, 256, 512})
            QTest::addRow("%dpx icon", size)
                << QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + QStringLiteral("%1.png")
                << size;
    }
    void installsFiles() {
        QFETCH(QString, path);
        QFETCH(int, iconSize);
        // Only paths with a placeholder get the id, so the binary path is used as it is.
        const QString file = installed(path.contains(QLatin1String("%1")) ? path.arg(id) : path);
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        if (path.startsWith(QLatin1String("bin/")))
            QVERIFY(QFileInfo(file).isExecutable());
        if (iconSize) {
            const QImage icon(file);
            QCOMPARE(icon.size(), QSize(iconSize, iconSize));
        }
    }

    // The installed binary finds every library it was linked with.
    void binaryFindsItsLibraries() {
        const QString ldd = QStandardPaths::findExecutable(QStringLiteral("ldd"));
        if (ldd.isEmpty())
            QSKIP("ldd is not available");
        const Run r = run(ldd, {installed(QStringLiteral("bin/" KV_APP_EXECUTABLE))});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(!r.output.contains(QLatin1String("not found")), qPrintable(r.output));
    }

    // Installed stripped: the build's debug information stays in the build tree.
    void binaryIsInstalledWithoutDebugInformation() {
        const QString readelf = QStandardPaths::findExecutable(QStringLiteral("readelf"));
        QVERIFY2(!readelf.isEmpty(), "readelf is not installed (binutils)");
        const Run r = run(readelf, {QStringLiteral("-S"), QStringLiteral("-W"),
                                    installed(QStringLiteral("bin/" KV_APP_EXECUTABLE))});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.output.contains(QLatin1String(".text")));
        QVERIFY2(!r.output.contains(QLatin1String(".debug_")), qPrintable(r.output));
    }

    // The desktop shows the mark the app draws: the artwork on a tile with rounded corners, the
    // corners left clear.
    void iconIsTheAppsMark_data() {
        QTest::addColumn<int>("size");
        for (const int size : {128, 256})
            QTest::addRow("%dpx", size) << size;
    }
    void iconIsTheAppsMark() {
        QFETCH(int, size);
        const QImage icon =
            QImage(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(id)))
                .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(icon.size(), QSize(size, size));
        const DesignKit::BrandMark mark(size);
        QImage drawn(size, size, QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        {
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath tile;
            // The reference clips the logo to a tile with rounded corners, using the mark's own
            // radius.
            tile.addRoundedRect(QRectF(0, 0, size, size), mark.cornerRadius(), mark.cornerRadius());
            p.setClipPath(tile);
            p.drawImage(QRectF(0, 0, size, size), DesignKit::BrandMark::logoImage(size));
        }
        // Two renderers smooth edges their own way: a pixel counts as different only when its
        // opacity or a colour is far off, and fewer of them may be than a square's corners make.
        int different = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QColor a = icon.pixelColor(x, y), b = drawn.pixelColor(x, y);
                // Pixels nearly transparent in both images are skipped, so colour noise under zero
                // opacity is not counted.
                const bool clear = a.alpha() < 8 && b.alpha() < 8;
                if (!clear && (std::abs(a.alpha() - b.alpha()) > 48 || std::abs(a.red() - b.red()) > 48 ||
                               std::abs(a.green() - b.green()) > 48 || std::abs(a.blue() - b.blue()) > 48))
                    ++different;
            }
        // Up to 2% of pixels may differ: 327 at 128 px and 1310 at 256 px.
        QVERIFY2(different <= size * size / 50,
                 qPrintable(QStringLiteral("%1 pixels differ").arg(different)));
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)})
            QCOMPARE(icon.pixelColor(corner).alpha(), 0);
    }

    void passesValidators_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file");
        QTest::newRow("desktop entry")
            << QStringLiteral("desktop-file-validate") << QStringList{} << desktopFile();
        QTest::newRow("metadata") << QStringLiteral("appstreamcli")
                                  << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net")}
                                  << metainfoFile();
    }
    void passesValidators() {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        const QString exe = QStandardPaths::findExecutable(tool);
        // Unlike ldd, a missing validator fails the test rather than skipping it.
        QVERIFY2(!exe.isEmpty(),
                 qPrintable(tool + QStringLiteral(" is not installed (scripts/packages.txt)")));
        // The installed file is appended to the tool's own arguments.
        const Run r = run(exe, args << file);
        QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    }

    // The desktop matches notifications, MPRIS and windows to this entry by the app id.
    void desktopEntryNamesTheApp() {
        const auto entry = desktopEntry(desktopFile());
        QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
        QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("Kestrovanthel"));
        // The icon name must equal the app id, which is the name the icons were installed under.
        QCOMPARE(entry.value(QStringLiteral("Icon")), id);
        // Exec is the bare executable name, with no path, so it is looked up on PATH.
        QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral(KV_APP_EXECUTABLE));
        // Categories is a ';'-separated list, and Education must be one of its entries.
        QVERIFY(entry.value(QStringLiteral("Categories")).split(u';').contains(QStringLiteral("Education")));
        QVERIFY(!entry.value(QStringLiteral("GenericName")).isEmpty());
        QVERIFY(!entry.value(QStringLiteral("Comment")).isEmpty());
    }

    void metadataNamesTheAppAndItsVersion() {
        QFile f(metainfoFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        QString componentId, launchable;
        QStringList releases;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto name = xml.name();
            // Any element with these names is read, wherever it sits in the document, and a later
            // match overwrites an earlier one.
            if (name == QLatin1String("id"))
                componentId = xml.readElementText();
            else if (name == QLatin1String("launchable"))
                launchable = xml.readElementText();
            else if (name == QLatin1String("release"))
                releases << xml.attributes().value(QLatin1String("version")).toString();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(componentId, id);
        QCOMPARE(launchable, id + QStringLiteral(".desktop"));
        // A non-empty version rules out a pass where both sides are empty because no release was
        // listed.
        QVERIFY(!AppInfo::shortVersion().isEmpty());
        // Only the first listed release is compared, so the current version must come first.
        QCOMPARE(releases.value(0), AppInfo::shortVersion());
    }
};

QTEST_MAIN(TestDesktopInstall)
#include "tst_desktopinstall.moc"
