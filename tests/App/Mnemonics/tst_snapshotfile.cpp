// Writing a snapshot to its private directory: the file, the directory's mode, atomic
// replacement, and everything that gives none.
#include "App/Mnemonics/WebSnapshotRenderer.h"
#include "Platform/AppInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QImage filled(const QColor& colour) {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                QFileDevice::WriteUser | QFileDevice::ExeUser;

} // namespace

class TestSnapshotFile : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    QString snapshots() const {
        return m_runtime->filePath(kv::AppInfo::bundleIdentifier() + QStringLiteral("/snapshots"));
    }

private slots:
    void init() {
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    }
    void cleanup() {
        m_runtime.reset();
        qunsetenv("XDG_RUNTIME_DIR");
    }

    void writesIntoAPrivateDirectoryAndReplaces() {
        const std::optional<QUrl> url = writeSnapshotPNG(filled(Qt::red), QStringLiteral("mnemonic"));
        QVERIFY(url);
        const QString path = QDir(snapshots()).filePath(QStringLiteral("mnemonic.png"));
        QCOMPARE(*url, QUrl::fromLocalFile(path));
        QCOMPARE(QFileInfo(snapshots()).permissions(), kOwnerOnly);
        QCOMPARE(QFileInfo(QFileInfo(snapshots()).path()).permissions(), kOwnerOnly);
        QImage read(path);
        QVERIFY(!read.isNull());
        QCOMPARE(read.pixelColor(0, 0), QColor(Qt::red));

        // A second export replaces the file and leaves nothing else behind.
        QCOMPARE(writeSnapshotPNG(filled(Qt::blue), QStringLiteral("mnemonic")), url);
        QCOMPARE(QImage(path).pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(QDir(snapshots()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("mnemonic.png")});

        // Each payload is new, even for the same file.
        const SharePayload one(*url), two(*url);
        QCOMPARE(one.url, two.url);
        QVERIFY(one.id != two.id && !one.id.isNull());
    }

    void anOpenDirectoryIsMadePrivate() {
        QVERIFY(QDir().mkpath(snapshots()));
        QVERIFY(QFile::setPermissions(snapshots(), QFileDevice::Permissions(0x7777)));
        QVERIFY(writeSnapshotPNG(filled(Qt::green), QStringLiteral("mnemonic")));
        QCOMPARE(QFileInfo(snapshots()).permissions(), kOwnerOnly);
    }

    void withoutARuntimeDirectoryTheCacheIsUsed() {
        QTemporaryDir cache;
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        const std::optional<QUrl> url = writeSnapshotPNG(filled(Qt::red), QStringLiteral("mnemonic"));
        qunsetenv("XDG_CACHE_HOME");
        QVERIFY(url);
        QVERIFY2(url->toLocalFile().startsWith(cache.path() + u'/'), qPrintable(url->toLocalFile()));
        QVERIFY(url->toLocalFile().endsWith(QStringLiteral("/snapshots/mnemonic.png")));
        QCOMPARE(QFileInfo(QFileInfo(url->toLocalFile()).path()).permissions(), kOwnerOnly);
    }

    void givesNone_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("nullImage");
        QTest::newRow("null image") << QString() << QStringLiteral("mnemonic") << true;
        QTest::newRow("empty name") << QString() << QString() << false;
        QTest::newRow("a path, not a name") << QString() << QStringLiteral("../mnemonic") << false;
        QTest::newRow("parent name") << QString() << QStringLiteral("..") << false;
        // A file where the app's directory belongs (root ignores modes, so block it this way).
        QTest::newRow("directory cannot be made")
            << QStringLiteral("app") << QStringLiteral("mnemonic") << false;
        QTest::newRow("target is a directory")
            << QStringLiteral("target") << QStringLiteral("mnemonic") << false;
        QTest::newRow("snapshots is a link") << QStringLiteral("link") << QStringLiteral("mnemonic") << false;
    }
    void givesNone() {
        QFETCH(QString, obstacle);
        QFETCH(QString, name);
        QFETCH(bool, nullImage);
        const QString appDir = m_runtime->filePath(kv::AppInfo::bundleIdentifier());
        QTemporaryDir elsewhere;
        if (obstacle == u"app") {
            QFile blocker(appDir);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else if (obstacle == u"target") {
            QVERIFY(QDir().mkpath(snapshots() + QStringLiteral("/mnemonic.png/inside")));
        } else if (obstacle == u"link") {
            QVERIFY(QDir().mkpath(appDir));
            QVERIFY(QFile::link(elsewhere.path(), snapshots()));
        }
        QVERIFY(!writeSnapshotPNG(nullImage ? QImage() : filled(Qt::red), name));
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        QVERIFY(!QFileInfo::exists(m_runtime->filePath(QStringLiteral("mnemonic.png"))));
    }
};

QTEST_MAIN(TestSnapshotFile)
#include "tst_snapshotfile.moc"
