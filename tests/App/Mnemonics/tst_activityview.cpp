// The "Share" dialog offscreen: Copy, Save As… and Open for a file, Copy for text, the keyboard,
// and gallery images of the dialog.
#include "App/Mnemonics/ActivityView.h"
#include "App/Mnemonics/WebSnapshotRenderer.h"
#include "DesignKit/Color.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads the output root from the KV_TEST_OUTPUT environment variable and falls back to a
// kv-test-output folder under the system temp directory when it is unset or empty. The gallery
// subfolder is created on every call; mkpath does nothing if it already exists, and its result is
// not checked here.
QString galleryDir() {
    QString base = qEnvironmentVariable("KV_TEST_OUTPUT");
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/kv-test-output");
    const QString dir = base + QStringLiteral("/gallery");
    QDir().mkpath(dir);
    return dir;
}

// Returns an empty byte array when the file cannot be opened, so a missing file reads as empty
// content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// QtTest runs initTestCase once, then each remaining private slot in declaration order, all on
// this one object. Every test shares the image written into m_dir.
class TestActivityView : public QObject {
    Q_OBJECT
private:
    // The temporary folder lasts as long as the test object and is removed with it, taking the
    // shared image along.
    QTemporaryDir m_dir;
    // Path of a 120×80 image in one solid colour, written by initTestCase and read by every file
    // test.
    QString m_image;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_image = m_dir.filePath(QStringLiteral("mnemonic.png"));
        QImage image(120, 80, QImage::Format_RGB32);
        // The copy test reads pixel (10, 10) back from the clipboard and expects this same colour,
        // so the two values must change together.
        image.fill(QColor(0x7e, 0x56, 0xc2));
        QVERIFY(image.save(m_image));
    }

    void fileRowOffersSaveCopyAndOpen() {
        // The dialog gets a list of items, and the first argument of button() is an index into it:
        // 0 here is the only item, the image file.
        ActivityView view({QUrl::fromLocalFile(m_image)});
        QCOMPARE(view.windowTitle(), QStringLiteral("Share"));
        QVERIFY(view.button(0, QStringLiteral("Save As…")));
        QVERIFY(view.button(0, QStringLiteral("Copy")));
        QVERIFY(view.button(0, QStringLiteral("Open")));
        auto* preview = view.findChild<QLabel*>(QStringLiteral("preview"));
        QVERIFY(preview && !preview->pixmap().isNull());
        // The file name is wrapped in the Unicode directional isolate marks U+2068 and U+2069, so
        // it keeps its own direction inside the surrounding sentence.
        QCOMPARE(preview->accessibleName(), QStringLiteral("Preview of \u2068mnemonic.png\u2069"));
    }

    void copyPutsTheImageAndItsUrlOnTheClipboard() {
        // Clearing first means clipboard data left by an earlier slot cannot satisfy the checks
        // below.
        QGuiApplication::clipboard()->clear();
        ActivityView view({QUrl::fromLocalFile(m_image)});
        // The spy must exist before the click, because it only counts signals emitted after it is
        // connected.
        QSignalSpy copied(&view, &ActivityView::itemCopied);
        view.show();
        QTest::mouseClick(view.button(0, QStringLiteral("Copy")), Qt::LeftButton);
        QCOMPARE(copied.size(), 1);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasImage());
        const QImage image = qvariant_cast<QImage>(data->imageData());
        QCOMPARE(image.size(), QSize(120, 80));
        QCOMPARE(image.pixelColor(10, 10), QColor(0x7e, 0x56, 0xc2));
        // A single copy puts two formats on the clipboard: the decoded image and the file's URL.
        QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(m_image)});
        QCOMPARE(view.statusText(), QStringLiteral("Copied to the clipboard."));
    }

    void saveAsCopiesTheFileWhereChosen() {
        ActivityView view({QUrl::fromLocalFile(m_image)});
        QTemporaryDir target;
        QString suggested;
        QString answer = target.filePath(QStringLiteral("cells.png"));
        // The injected chooser replaces the save dialog. It records the suggested path and returns
        // whatever answer currently holds; the cancel case below sets answer to empty.
        view.setFileChooser([&](QWidget* parent, const QString& path) {
            Q_UNUSED(parent);
            suggested = path;
            return answer;
        });
        QSignalSpy saved(&view, &ActivityView::itemSaved);
        view.show();

        QTest::mouseClick(view.button(0, QStringLiteral("Save As…")), Qt::LeftButton);
        QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("mnemonic.png"));
        QCOMPARE(readAll(answer), readAll(m_image));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(view.statusText(), QStringLiteral("Saved “\u2068cells.png\u2069”."));

        // Saving over an existing file replaces it.
        QVERIFY(QFile(answer).open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(view.saveItemAs(0));
        QCOMPARE(readAll(answer), readAll(m_image));

        // Cancelled: nothing happens.
        answer.clear();
        QVERIFY(!view.saveItemAs(0));
        // The count is still 2: one from the click and one from the direct saveItemAs call. A
        // cancelled save emits nothing.
        QCOMPARE(saved.size(), 2);

        // A place that cannot be written says so.
        answer = target.filePath(QStringLiteral("no/such/folder/cells.png"));
        QVERIFY(!view.saveItemAs(0));
        QCOMPARE(view.statusText(), QStringLiteral("Couldn’t save “\u2068cells.png\u2069”."));
        // A failed save leaves the source image in place and readable.
        QCOMPARE(readAll(m_image).isEmpty(), false);
    }

    void openHandsTheFileToTheOpener() {
        ActivityView view({QUrl::fromLocalFile(m_image)});
        QList<QUrl> opened;
        bool succeed = true;
        // The injected opener records every URL it receives and reports success or failure through
        // succeed, so both outcomes can be driven without a real application.
        view.setOpener([&](const QUrl& url) {
            opened.append(url);
            return succeed;
        });
        view.show();
        QTest::mouseClick(view.button(0, QStringLiteral("Open")), Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(m_image)});
        // A successful open leaves the status line empty.
        QCOMPARE(view.statusText(), QString());

        succeed = false;
        QVERIFY(!view.openItem(0));
        QCOMPARE(view.statusText(), QStringLiteral("Couldn’t open the file."));
    }

    void textItemsCopyTheirText() {
        // Items come as variants: a string and a web URL. Each gets its own row, with index 0 for
        // the text and 1 for the URL.
        ActivityView view({QStringLiteral("Study with me on Kestrovanthel!"),
                           QUrl(QStringLiteral("https://example.com/r/ab12"))});
        view.show();
        QVERIFY(view.button(0, QStringLiteral("Copy")));
        QVERIFY(!view.button(0, QStringLiteral("Save As…")));
        QVERIFY(!view.button(0, QStringLiteral("Open")));
        // Only local files get Save As… and Open; a web URL, like plain text, offers Copy alone.
        QVERIFY(!view.button(1, QStringLiteral("Open")));

        QTest::mouseClick(view.button(0, QStringLiteral("Copy")), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Study with me on Kestrovanthel!"));
        QTest::mouseClick(view.button(1, QStringLiteral("Copy")), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.com/r/ab12"));
        // Copying a URL item also fills the clipboard's URL list, not just its text.
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->urls(),
                 QList<QUrl>{QUrl(QStringLiteral("https://example.com/r/ab12"))});

        // Text is shown as text, never as markup.
        ActivityView markup({QStringLiteral("<b>bold</b>")});
        bool plain = false;
        // Every label is checked because the label that holds the item is not named. Plain-text
        // format is required, so the tags appear literally instead of making the text bold.
        for (QLabel* label : markup.findChildren<QLabel*>())
            plain = plain ||
                    (label->text() == QStringLiteral("<b>bold</b>") && label->textFormat() == Qt::PlainText);
        QVERIFY(plain);
    }

    void keyboardClosesTheDialog() {
        ActivityView escape({QUrl::fromLocalFile(m_image)});
        escape.show();
        // Waiting for exposure makes sure the window is shown and mapped before the key event is
        // sent to it.
        QVERIFY(QTest::qWaitForWindowExposed(&escape));
        QTest::keyClick(&escape, Qt::Key_Escape);
        QCOMPARE(escape.result(), int(QDialog::Rejected));
        QVERIFY(!escape.isVisible());

        // Return is "Done", even with an action button focused.
        ActivityView done({QUrl::fromLocalFile(m_image)});
        done.show();
        QVERIFY(QTest::qWaitForWindowExposed(&done));
        done.button(0, QStringLiteral("Copy"))->setFocus();
        // The key goes to the focused Copy button itself. An Accepted result shows that Return
        // closed the dialog rather than only triggering that button.
        QTest::keyClick(done.button(0, QStringLiteral("Copy")), Qt::Key_Return);
        QCOMPARE(done.result(), int(QDialog::Accepted));
    }

    // Gallery: the dialog as the mnemonic export shows it (a real snapshot of a guide), and with
    // text and a link, in both appearances.
    void gallery() {
        // QFINDTESTDATA locates the fixture relative to the test's source or build folder.
        QFile fixture(QFINDTESTDATA("fixtures/snapshot_guide.html"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        WebSnapshotRenderer renderer(480);
        // The web engine's first start in a sanitizer build on a loaded machine can outlast the
        // deadline meant for a student's machine.
        renderer.setTimeout(std::chrono::minutes(3));
        // QCoro::waitFor runs an event loop until the render task finishes. An empty optional
        // means no snapshot was produced.
        const std::optional<QImage> snapshot =
            QCoro::waitFor(renderer.render(QString::fromUtf8(fixture.readAll())));
        QVERIFY(snapshot);
        // A subfolder keeps the shared file name mnemonic.png without overwriting the image the
        // other tests use.
        const QString file = m_dir.filePath(QStringLiteral("guide/mnemonic.png"));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(snapshot->save(file));

        // Each case pairs a gallery file prefix with the items the dialog is built from.
        const QList<std::pair<QString, QVariantList>> cases = {
            {QStringLiteral("share-image"), {QUrl::fromLocalFile(file)}},
            {QStringLiteral("share-text"),
             {QStringLiteral("I’m studying with Kestrovanthel. Join me with my invite link!"),
              QUrl(QStringLiteral("https://example.com/r/ab12"))}},
        };
        for (const auto& [name, items] : cases) {
            // Every case is drawn once with the light palette and once with the dark one, giving
            // four files, such as share-text-dark.png.
            for (bool dark : {false, true}) {
                ActivityView view(items);
                view.setPalette(DesignKit::appPalette(dark));
                view.show();
                QVERIFY(QTest::qWaitForWindowExposed(&view));
                // adjustSize shrinks the dialog to fit its contents, and processEvents lets the
                // resulting layout and repaint finish before grab() captures the pixels.
                view.adjustSize();
                QCoreApplication::processEvents();
                const QImage image = view.grab().toImage();
                QVERIFY(image.save(galleryDir() +
                                   QStringLiteral("/%1-%2.png").arg(name, dark ? "dark" : "light")));
            }
        }
    }
};

// QTEST_MAIN creates the application object and runs the slots. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestActivityView)
#include "tst_activityview.moc"
