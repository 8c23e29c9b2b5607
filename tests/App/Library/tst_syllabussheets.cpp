// The two capture sheets of the syllabus import, offscreen: the photo sheet with real image files
// (some unreadable, more than ten), its locked state while reading, Cancel; the camera sheet with a
// fake camera (a page without a picture still counts, a failing camera, Cancel) and the real
// camera class on a machine without a camera. Recognition is a recording fake here; the real one
// is exercised by the text extraction tests.
#include "App/Library/DocumentScannerSheet.h"
#include "App/Library/SyllabusImagePickerSheet.h"
#include "Platform/Camera/FakeDocumentCamera.h"
#include "Platform/Camera/QtDocumentCamera.h"
#include "Platform/TextRecognition/TextRecognizer.h"

#include <QFileDialog>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads every picture as one line naming its width, and counts the pictures it was given. Once
// closed, it reads nothing until opened again, so a test can look at a sheet while it reads (small
// pictures are otherwise read before the test gets to look).
class CountingRecognizer : public kv::TextRecognizer {
public:
    QStringList recognizeLines(const QImage& image) const override {
        gate.acquire();
        gate.release();
        const QMutexLocker lock(&mutex);
        ++calls;
        return {QStringLiteral("page %1").arg(image.width())};
    }
    // Takes the gate's single permit. It must be paired with open(), because a second close()
    // without an open() would block the calling thread itself.
    void close() { gate.acquire(); }
    void open() { gate.release(); }
    mutable QMutex mutex;
    mutable QSemaphore gate{1};
    mutable int calls = 0;
};

// The width varies from page to page, so each recognised line, "page <width>", shows which picture
// it came from. The one black pixel keeps the page from counting as blank.
QImage pageOfWidth(int width) {
    QImage image(width, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixelColor(5, 5, Qt::black); // not blank: blank pictures never reach the recogniser
    return image;
}

// Collects every outcome a sheet reports through its callback. The lambda holds a raw pointer to
// this Recorder, so the Recorder must stay alive for as long as a sheet may call it.
template <typename Outcome> struct Recorder {
    QList<Outcome> outcomes;
    auto callback() {
        return [this](Outcome o) { outcomes.append(std::move(o)); };
    }
};

} // namespace

class TestSyllabusSheets : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Replaced in init() for each test, so its calls count starts at zero every time.
    std::shared_ptr<CountingRecognizer> recognizer;
    // Parent of every sheet. It is shown once in initTestCase() so that the sheets can become
    // visible offscreen.
    QWidget host;

    // Saves a readable picture under the given name, with the file format taken from its
    // extension. If the file cannot be written, qFatal stops the whole run instead of letting a
    // test go on without its input.
    QUrl writeImage(const QString& name, int width) {
        const QString path = dir.filePath(name);
        if (!pageOfWidth(width).save(path))
            qFatal("cannot write %s", qPrintable(path));
        return QUrl::fromLocalFile(path);
    }
    // Writes bytes that are not a valid picture under an image name. The URL is taken from the
    // open file, and the file is closed when it goes out of scope.
    QUrl writeBytes(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write");
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        host.resize(900, 700);
        host.show();
    }
    // Installs a fresh recogniser, so any sheet created in the test reads through it.
    void init() {
        recognizer = std::make_shared<CountingRecognizer>();
        kv::TextRecognizer::setForTesting(recognizer);
    }
    // Clears both testing hooks, so that no fake recogniser or camera factory leaks into the next
    // test.
    void cleanup() {
        kv::TextRecognizer::setForTesting(nullptr);
        kv::DocumentCamera::setFactoryForTesting({});
    }

    // ---- photos ---------------------------------------------------------------------------------

    void photosThatCannotBeReadAreLeftOut_data() {
        QTest::addColumn<QStringList>("files"); // "png:<width>" or "junk"
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pageCount");
        // The broken file is dropped. The other two pictures are joined with a blank line between
        // them, and pageCount counts only these two.
        QTest::newRow("one of three corrupt")
            << QStringList{"png:101", "junk", "png:103"} << "page 101\n\npage 103" << 2;
        // Widths run from 200 to 211. Only the first ten are read, so the text stops at "page 209"
        // and pageCount is 10.
        QStringList twelve;
        for (int i = 0; i < 12; ++i)
            twelve << QStringLiteral("png:%1").arg(200 + i);
        QTest::newRow("twelve: the first ten")
            << twelve
            << "page 200\n\npage 201\n\npage 202\n\npage 203\n\npage 204\n\npage "
               "205\n\npage 206\n\npage 207\n\npage 208\n\npage 209"
            << 10;
    }
    void photosThatCannotBeReadAreLeftOut() {
        QFETCH(QStringList, files);
        QFETCH(QString, text);
        QFETCH(int, pageCount);
        QList<QUrl> urls;
        for (int i = 0; i < files.size(); ++i) {
            const QString& f = files.at(i);
            // A "junk" entry becomes a file that starts like a PNG but cannot be decoded.
            urls << (f.startsWith(u"png:") ? writeImage(QStringLiteral("p%1.png").arg(i), f.mid(4).toInt())
                                           : writeBytes(QStringLiteral("p%1.png").arg(i), "\x89PNG broken"));
        }
        Recorder<SyllabusImagePickerSheet::Outcome> rec;
        // The QPointer turns null once the sheet deletes itself, which is what the last check
        // waits for.
        QPointer<SyllabusImagePickerSheet> sheet = new SyllabusImagePickerSheet(&host, rec.callback());
        sheet->present();
        // The gate is closed before the selection is set, so reading blocks and the sheet's locked
        // state can be seen.
        recognizer->close();
        sheet->setSelection(urls);
        // These states are only recorded here and checked after open(). A failing QVERIFY returns
        // at once, and without this order it would leave the gate closed and the reading blocked
        // for good.
        const bool recognizing = sheet->isRecognizing();
        const bool dismissDisabled = sheet->isDismissDisabled();
        const bool cancelEnabled = sheet->cancelButton()->isEnabled();
        // Rejecting while reading must be ignored, so the sheet has to stay visible.
        sheet->reject(); // Escape / the close button while reading
        const bool visible = sheet->isVisible();
        recognizer->open();
        QVERIFY(recognizing);
        QVERIFY(dismissDisabled);
        QVERIFY(!cancelEnabled);
        QVERIFY(visible);
        QTRY_COMPARE_WITH_TIMEOUT(rec.outcomes.size(), 1, 20000);
        const auto* recognized = std::get_if<SyllabusImagePickerSheet::Recognized>(&rec.outcomes.first());
        QVERIFY(recognized);
        QCOMPARE(recognized->text, text);
        QCOMPARE(recognized->pageCount, pageCount);
        // Calls equal pageCount, so neither unreadable pictures nor those past the tenth ever
        // reached the recogniser.
        QCOMPARE(recognizer->calls, pageCount);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 20000); // closed itself
    }

    // None of the three can be opened: undecodable bytes, 64 zero bytes and a remote URL. The
    // result is a Failed outcome and no recognition at all.
    void noReadablePhotoFailsAndCloses() {
        Recorder<SyllabusImagePickerSheet::Outcome> rec;
        QPointer<SyllabusImagePickerSheet> sheet = new SyllabusImagePickerSheet(&host, rec.callback());
        sheet->present();
        sheet->setSelection({writeBytes("a.jpg", "nope"), writeBytes("b.png", QByteArray(64, '\0')),
                             QUrl(QStringLiteral("https://example.com/c.png"))});
        QTRY_COMPARE_WITH_TIMEOUT(rec.outcomes.size(), 1, 20000);
        const auto* failed = std::get_if<SyllabusImagePickerSheet::Failed>(&rec.outcomes.first());
        QVERIFY(failed);
        QCOMPARE(failed->message, QStringLiteral("We couldn't open those photos. Try picking them again."));
        QCOMPARE(recognizer->calls, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 20000);
    }

    // An empty selection, a cancelled file dialog and the Cancel button: only the button reports
    // anything, and it reports Cancelled exactly once.
    void cancelBeforePickingAndAnEmptySelection() {
        Recorder<SyllabusImagePickerSheet::Outcome> rec;
        QPointer<SyllabusImagePickerSheet> sheet = new SyllabusImagePickerSheet(&host, rec.callback());
        sheet->present();
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Import syllabus"));
        sheet->setSelection({}); // starts nothing
        QVERIFY(!sheet->isRecognizing());
        sheet->chooseButton()->click();
        QFileDialog* dialog = sheet->photoDialog();
        QVERIFY(dialog);
        // ExistingFiles lets the user pick several files at once.
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        QVERIFY(dialog->nameFilters().first().contains(QStringLiteral("*.png")));
        QVERIFY(dialog->nameFilters().first().contains(QStringLiteral("*.jpg")));
        dialog->reject();
        QVERIFY(rec.outcomes.isEmpty());
        sheet->cancelButton()->click();
        QCOMPARE(rec.outcomes.size(), 1);
        QVERIFY(std::holds_alternative<SyllabusImagePickerSheet::Cancelled>(rec.outcomes.first()));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 20000);
        QCOMPARE(rec.outcomes.size(), 1); // closing reports nothing more
    }

    // ---- camera ---------------------------------------------------------------------------------

    void scannedPagesCountEvenWithoutAPicture() {
        QPointer<kv::FakeDocumentCamera> camera;
        // The factory records the camera it makes, and this camera is already set once present()
        // returns. In aFailingCameraAndCancel the same factory serves both sheets, so the pointer
        // ends up at the newest camera.
        kv::DocumentCamera::setFactoryForTesting([&] {
            auto fake = std::make_unique<kv::FakeDocumentCamera>();
            camera = fake.get();
            return fake;
        });
        Recorder<DocumentScannerSheet::Outcome> rec;
        QPointer<DocumentScannerSheet> sheet = new DocumentScannerSheet(&host, rec.callback());
        sheet->present();
        QVERIFY(camera && camera->started);
        QCOMPARE(sheet->pageCountText(), QStringLiteral("No pages yet"));
        QVERIFY(!sheet->doneButton()->isEnabled());
        // Four frames are queued, and the third is a null picture. Each click takes one frame, so
        // four pages are counted while the text holds only three lines.
        camera->queued = {pageOfWidth(301), pageOfWidth(302), QImage(), pageOfWidth(304)};
        for (int i = 0; i < 4; ++i)
            sheet->captureButton()->click();
        QCOMPARE(camera->captures, 4);
        QCOMPARE(sheet->pageCountText(), QStringLiteral("4 pages"));
        sheet->doneButton()->click();
        // Reading may already be over when the click returns (a fast recogniser on a worker).
        QVERIFY(sheet->isRecognizing() || rec.outcomes.size() == 1);
        // After Done, capturing is switched off and the camera is stopped, while reading goes on.
        QVERIFY(!sheet->captureButton()->isEnabled());
        QVERIFY(!camera->started);
        QTRY_COMPARE_WITH_TIMEOUT(rec.outcomes.size(), 1, 20000);
        const auto* scanned = std::get_if<DocumentScannerSheet::Scanned>(&rec.outcomes.first());
        QVERIFY(scanned);
        QCOMPARE(scanned->pageCount, 4);
        QCOMPARE(scanned->text, QStringLiteral("page 301\n\npage 302\n\npage 304"));
        // A Scanned outcome does not close the sheet; dismiss() does, and it reports nothing more.
        QVERIFY(sheet); // its owner closes it
        sheet->dismiss();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 20000);
        QCOMPARE(rec.outcomes.size(), 1);
    }

    void aFailingCameraAndCancel() {
        QPointer<kv::FakeDocumentCamera> camera;
        kv::DocumentCamera::setFactoryForTesting([&] {
            auto fake = std::make_unique<kv::FakeDocumentCamera>();
            camera = fake.get();
            return fake;
        });
        Recorder<DocumentScannerSheet::Outcome> rec;
        auto* first = new DocumentScannerSheet(&host, rec.callback());
        first->present();
        // The failure reaches the callback synchronously, so the outcome count is checked without
        // waiting.
        camera->fail(QStringLiteral("The camera is in use by another application."));
        QCOMPARE(rec.outcomes.size(), 1);
        const auto* failed = std::get_if<DocumentScannerSheet::Failed>(&rec.outcomes.first());
        QVERIFY(failed);
        QCOMPARE(failed->description, QStringLiteral("The camera is in use by another application."));
        first->dismiss();

        Recorder<DocumentScannerSheet::Outcome> second;
        QPointer<DocumentScannerSheet> sheet = new DocumentScannerSheet(&host, second.callback());
        sheet->present();
        // A frame that arrives before Escape still leaves a Cancelled outcome.
        camera->feed(pageOfWidth(120));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(second.outcomes.size(), 1, 20000);
        QVERIFY(std::holds_alternative<DocumentScannerSheet::Cancelled>(second.outcomes.first()));
    }

    void withoutACameraTheRealCameraSaysSo() {
        // Runs only where no camera is found. The real camera then reports failure through its
        // signal and never becomes ready to capture.
        if (kv::DocumentCamera::isSupported())
            QSKIP("this machine has a camera");
        kv::QtDocumentCamera camera;
        QSignalSpy failed(&camera, &kv::DocumentCamera::failed);
        camera.start();
        QVERIFY(failed.wait(20000));
        QCOMPARE(failed.first().first().toString(), QStringLiteral("No camera was found on this computer."));
        QVERIFY(!camera.isReadyForCapture());
    }
};

QTEST_MAIN(TestSyllabusSheets)
#include "tst_syllabussheets.moc"
