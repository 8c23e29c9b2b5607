// Reading text on this computer with the real recogniser (Tesseract) and real PDFs made with
// QPdfWriter: how much embedded text a PDF carries, the page limits, reading an image-only PDF,
// and that recognition keeps to the thread that asked for it. How the lines of several pictures
// join is shown with a recogniser that reads labels. Also the bound on a huge page's picture.
// Each case reads one picture at most: recognition is the slow part on a busy computer.
#include "App/Library/TextExtraction.h"
#include "Platform/TextRecognition/TextRecognizer.h"
#include "support/FakeBackend.h"
#include "support/PdfSamples.h"

#include <QDir>
#include <QPdfDocument>
#include <QtTest>

#include <pthread.h>

#include <thread>

using kvtest::makePdf;
using kvtest::PdfPage;
using kvtest::textImage;

namespace {

// Reads the lines a picture names in its "lines" text; a picture without them reads as none.
class LabelReader : public kv::TextRecognizer {
public:
    QStringList recognizeLines(const QImage& image) const override {
        const QString lines = image.text(QStringLiteral("lines"));
        return lines.isEmpty() ? QStringList{} : lines.split(u'\n');
    }
};

QImage labelled(const QStringList& lines) {
    QImage image = textImage(lines, 12);
    image.setText(QStringLiteral("lines"), lines.join(u'\n'));
    return image;
}

// The threads of this process named `name` (a thread passes its name on to the threads it starts).
int threadsNamed(const QByteArray& name) {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
}

} // namespace

class TestTextExtraction : public QObject {
    Q_OBJECT

private slots:
    void recognizeText_data() {
        QTest::addColumn<QList<QImage>>("bitmaps");
        QTest::addColumn<QString>("expected");
        const QImage first = labelled({"Biology syllabus", "Weekly quizzes"});
        const QImage second = labelled({"Final exam"});
        QImage blank(600, 200, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QTest::newRow("two pictures")
            << QList<QImage>{first, second} << "Biology syllabus\nWeekly quizzes\n\nFinal exam";
        QTest::newRow("a blank one between adds nothing")
            << QList<QImage>{first, blank, second} << "Biology syllabus\nWeekly quizzes\n\nFinal exam";
        QTest::newRow("one without lines adds nothing")
            << QList<QImage>{first, textImage({"unlabelled"}, 12), second}
            << "Biology syllabus\nWeekly quizzes\n\nFinal exam";
        QTest::newRow("none") << QList<QImage>{} << "";
        QTest::newRow("only blank and null") << QList<QImage>{blank, QImage()} << "";
    }
    void recognizeText() {
        QFETCH(QList<QImage>, bitmaps);
        QFETCH(QString, expected);
        QCOMPARE(::recognizeText(bitmaps, LabelReader()), expected);
    }

    void recognitionKeepsToTheCallingThread() {
        // Helper threads would spin while they wait and make recognition on a busy computer many
        // times slower. A thread's helpers stay until it ends, and carry its name.
        const QImage picture = textImage({"Office hours"});
        QStringList lines;
        int named = 0;
        std::thread reader([&] {
            pthread_setname_np(pthread_self(), "kv-text-reader");
            lines = kv::TextRecognizer::shared()->recognizeLines(picture);
            named = threadsNamed("kv-text-reader");
        });
        reader.join();
        QCOMPARE(lines, QStringList{"Office hours"});
        QCOMPARE(named, 1);
    }

    void transparentPicturesReadOnWhite() {
        // Text on a transparent ground: read as it would be seen on paper.
        QImage clear(700, 120, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        {
            QPainter p(&clear);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(40);
            p.setFont(font);
            p.drawText(QPoint(30, 75), QStringLiteral("Office hours"));
        }
        QCOMPARE(::recognizeText({clear}), QStringLiteral("Office hours"));
    }

    void pdfTextCharacterCount_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("expected");
        const QByteArray three = makePdf({{"  Hello world  ", {}}, {"   ", {}}, {"Cells", {}}});
        QTest::newRow("trimmed pages summed") << three << 20 << 16;
        QTest::newRow("limit above the count") << three << 99 << 16;
        QTest::newRow("first page only") << three << 1 << 11;
        QTest::newRow("limit 0") << three << 0 << 0;
        QTest::newRow("no PDF") << QByteArray("%PDF-1.4 this is not really one") << 20 << 0;
        QTest::newRow("empty") << QByteArray() << 20 << 0;
        QTest::newRow("image-only") << makePdf({{{}, textImage({"Syllabus"})}}) << 20 << 0;
        QList<PdfPage> many(21);
        many[20].text = QStringLiteral("Beyond the measured pages");
        QTest::newRow("page 21 is not measured") << makePdf(many) << 20 << 0;
    }
    void pdfTextCharacterCount() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, limit);
        QFETCH(int, expected);
        QCOMPARE(::pdfTextCharacterCount(bytes, limit), expected);
    }

    void graphemesAreWhatTheUserSees() {
        QCOMPARE(graphemeCount(QStringLiteral("Cafe\u0301")), 4);
        QCOMPARE(graphemeCount(QStringLiteral("🇨🇦 ok")), 4);
        QCOMPARE(graphemeCount(QString()), 0);
    }

    void imageOnlyPagesAreReadWithinTheLimit() {
        // Sixteen pages: the first holds a picture of text, the sixteenth another word.
        QList<PdfPage> pages(16);
        pages[0].picture = textImage({"Organic chemistry"});
        pages[15].picture = textImage({"Zebrafish"});
        const QByteArray bytes = makePdf(pages, QSizeF(300, 100)); // small pages: quick to draw
        const QString firstFifteen = ::recognizePDFPages(bytes, 15);
        QCOMPARE(firstFifteen, QStringLiteral("Organic chemistry"));
        QCOMPARE(::recognizePDFPages(bytes, 0), QString());
        QCOMPARE(::recognizePDFPages(QByteArray("not a pdf"), 15), QString());
    }

    void pageCanvas_data() {
        QTest::addColumn<QSizeF>("points");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("A4 at twice its size") << QSizeF(595, 842) << QSize(1190, 1684);
        QTest::newRow("largest page PDF allows") << QSizeF(14400, 14400) << QSize(4096, 4096);
        QTest::newRow("long banner") << QSizeF(14400, 720) << QSize(4096, 205);
        QTest::newRow("empty") << QSizeF(0, 842) << QSize();
    }
    void pageCanvas() {
        QFETCH(QSizeF, points);
        QFETCH(QSize, expected);
        QCOMPARE(pdfPageCanvasSize(points), expected);
    }

    void aHugePageIsDrawnWithinBoundsOnWhite() {
        const QByteArray bytes = makePdf({{QStringLiteral("Huge"), {}}}, QSizeF(14400, 14400));
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        QCOMPARE(document.status(), QPdfDocument::Status::Ready);
        const QImage page = drawPDFPageOnWhite(document, 0, pdfPageCanvasSize(document.pagePointSize(0)));
        QCOMPARE(page.size(), QSize(4096, 4096));
        QVERIFY(!page.hasAlphaChannel());
        QCOMPARE(page.pixelColor(4000, 4000), QColor(Qt::white));
    }

    void backgroundFormsGiveTheSameAnswers() {
        const QByteArray bytes = makePdf({{"Embedded syllabus text", {}}});
        QCOMPARE(kvtest::runTask([&] { return pdfTextCharacterCountInBackground(bytes, 20); }), 22);
        // The real recogniser reads a picture line by line.
        const QString text = kvtest::runTask(
            [&] { return recognizeTextInBackground({textImage({"Biology syllabus", "Weekly quizzes"})}); });
        QCOMPARE(text, QStringLiteral("Biology syllabus\nWeekly quizzes"));
    }
};

QTEST_MAIN(TestTextExtraction)
#include "tst_textextraction.moc"
