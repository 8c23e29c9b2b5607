// A row's selectable text against a plain selectable word-wrapped QLabel showing the same text in the
// same font at the same width: the same height, the same picture with and without a part selected,
// the same word under a double-click in the middle of each painted word, and the same text copied
// after the same drag. Input goes through the window, as a person gives it.
//
// The fonts: the application's, and two made here from the DejaVu Sans the machine installs (see
// scripts/packages.txt) with their line gap changed, one positive and one negative, and renamed.
#include "App/Reading/WrappedText.h"
#include "DesignKit/VirtualRowsText.h"
#include "support/WindowInput.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtEndian>
#include <QtTest>

Q_DECLARE_METATYPE(QFont)

namespace {

// DejaVu Sans with its line gap set to `lineGap` font units in every table a font engine may read it
// from, under the family name "<name> Sans" (`name` as long as "DejaVu").
QString fontWithLineGap(const QByteArray& name, qint16 lineGap) {
    QFile file(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray font = file.readAll();
    const auto read16 = [&](qsizetype at) { return qFromBigEndian<quint16>(font.constData() + at); };
    const auto read32 = [&](qsizetype at) { return qFromBigEndian<quint32>(font.constData() + at); };
    const auto write16 = [&](qsizetype at, quint16 value) { qToBigEndian<quint16>(value, font.data() + at); };
    const QByteArray family("DejaVu");
    Q_ASSERT(name.size() == family.size());
    for (int i = 0; i < read16(4); ++i) {
        const qsizetype record = 12 + 16 * i;
        const QByteArray tag = font.mid(record, 4);
        const qsizetype offset = read32(record + 8);
        const qsizetype length = read32(record + 12);
        if (tag == "hhea") {
            write16(offset + 8, quint16(lineGap));
        } else if (tag == "OS/2") {
            write16(offset + 62, read16(offset + 62) | 0x80); // USE_TYPO_METRICS
            write16(offset + 72, quint16(lineGap));
        } else if (tag == "name") {
            QByteArray table = font.mid(offset, length);
            QByteArray from16, to16;
            for (qsizetype c = 0; c < family.size(); ++c) {
                from16 += '\0' + family.mid(c, 1);
                to16 += '\0' + name.mid(c, 1);
            }
            table.replace(from16, to16).replace(family, name);
            font.replace(offset, length, table);
        }
    }
    return QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFontFromData(font)).value(0);
}

QFont fontOf(const QString& family, qreal points) {
    QFont font(family);
    font.setPointSizeF(points);
    return font;
}

// The painting of `widget` over white at `ratio` device pixels to the pixel.
QImage picture(QWidget* widget, qreal ratio) {
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    widget->render(&image);
    return image.convertToFormat(QImage::Format_RGB32);
}

// Two pictures are the same when no channel of any pixel differs by more than a glyph edge's
// antialiasing can make it differ between two paintings of the same glyph at the same place.
constexpr int kAntialiasingTolerance = 2;

QString pictureDifference(const QImage& ours, const QImage& label) {
    if (ours.size() != label.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(ours.width()).arg(ours.height()).arg(label.width()).arg(label.height());
    int worst = 0;
    int differing = 0;
    QPoint first;
    for (int y = 0; y < ours.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(ours.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(label.constScanLine(y));
        for (int x = 0; x < ours.width(); ++x) {
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x]))});
            if (d > kAntialiasingTolerance && differing++ == 0)
                first = QPoint(x, y);
            worst = std::max(worst, d);
        }
    }
    if (differing == 0)
        return {};
    return QStringLiteral("%1 pixels differ (by up to %2), the first at %3,%4")
        .arg(differing).arg(worst).arg(first.x()).arg(first.y());
}

#define COMPARE_PICTURES(ours, label, what)                                                          \
    do {                                                                                             \
        const QImage a = (ours), b = (label);                                                        \
        const QString difference = pictureDifference(a, b);                                          \
        if (!difference.isEmpty()) {                                                                 \
            a.save(QStringLiteral("%1-ours.png").arg(what));                                         \
            b.save(QStringLiteral("%1-label.png").arg(what));                                        \
            QFAIL(qPrintable(QStringLiteral("%1: %2").arg(what, difference)));                       \
        }                                                                                            \
    } while (false)

// Where the middle of each word the label paints lies, in the label's own document: a document set
// up as a selectable word-wrapped label sets up its own.
struct PaintedWord {
    QString text;
    QPoint at;
};
QList<PaintedWord> paintedWords(const QString& text, const QFont& font, int width, int height) {
    QTextDocument document;
    document.setDefaultFont(font);
    document.setPlainText(text);
    QTextOption option = document.defaultTextOption();
    option.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    document.setDocumentMargin(0);
    document.setTextWidth(width);
    document.documentLayout()->documentSize(); // lays the document out
    const auto isBreak = [](QChar c) { return c.isSpace() || c == QChar::Nbsp; };
    QList<PaintedWord> words;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QString blockText = block.text();
        for (int l = 0; l < layout->lineCount(); ++l) {
            const QTextLine line = layout->lineAt(l);
            const int end = line.textStart() + line.textLength();
            for (int i = line.textStart(); i < end;) {
                if (isBreak(blockText.at(i))) {
                    ++i;
                    continue;
                }
                int j = i;
                while (j < end && !isBreak(blockText.at(j)))
                    ++j;
                // The middle of the part of the word that shows.
                const qreal a = line.cursorToX(i), b = line.cursorToX(j);
                const qreal left = std::max<qreal>(std::min(a, b), 0), right = std::min<qreal>(std::max(a, b), width);
                const QPointF at = layout->position() + QPointF((left + right) / 2, line.y() + line.height() / 2);
                if (right - left >= 2 && at.y() < height)
                    words.append({blockText.mid(i, j - i), at.toPoint()});
                i = j;
            }
        }
    }
    return words;
}

// The row text and a plain selectable word-wrapped label showing the same text in the same font,
// side by side in one window, each as wide as `width` and as tall as the label asks.
struct SideBySide {
    QWidget window;
    WrappedText* ours;
    QLabel* label;
    int height;

    SideBySide(const QString& text, const QFont& font, int width)
        : ours(new WrappedText(text, font, &window)), label(new QLabel(&window)) {
        label->setTextFormat(Qt::PlainText);
        label->setFont(font);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setText(ours->text());
        height = label->heightForWidth(width);
        ours->setGeometry(0, 0, width, height);
        label->setGeometry(width + 10, 0, width, height);
        window.resize(2 * width + 10, height);
    }
    bool show() {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

// A name for the pictures of a failed comparison.
QString fileStem(const QString& name) {
    return QString(name).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"));
}

QString copiedFrom(QWidget* widget) {
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(widget->window()->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
}

// The texts every table below shows.
const QString kArabic = QStringLiteral(
    "\u0627\u0644\u062a\u0646\u0627\u0636\u062d \u0647\u0648 \u0627\u0646\u062a\u0642\u0627\u0644 "
    "\u0627\u0644\u0645\u0627\u0621 \u0639\u0628\u0631 \u063a\u0634\u0627\u0621 \u0634\u0628\u0647 "
    "\u0645\u0646\u0641\u0630 \u0645\u0646 \u0645\u062d\u0644\u0648\u0644 \u0623\u0642\u0644 (osmosis) "
    "\u062a\u0631\u0643\u064a\u0632\u0627\u064b \u0625\u0644\u0649 \u0645\u062d\u0644\u0648\u0644 "
    "\u0623\u0643\u062b\u0631 \u062a\u0631\u0643\u064a\u0632\u0627\u064b.");
const QString kHebrew = QStringLiteral(
    "\u05d0\u05d5\u05e1\u05de\u05d5\u05d6\u05d4 \u05d4\u05d9\u05d0 \u05de\u05e2\u05d1\u05e8 \u05de\u05d9\u05dd "
    "\u05d3\u05e8\u05da \u05e7\u05e8\u05d5\u05dd \u05d7\u05d3\u05d9\u05e8 \u05dc\u05de\u05d7\u05e6\u05d4.");

QString emojiText() {
    static const char32_t faces[] = {0x1F600, 0x1F680, 0x1F9EA, 0x1F4A7, 0x1F33F, 0x1F52C, 0x1F9EC, 0x1F4DA};
    QString text = QStringLiteral("Term \U0001F9EA: ");
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("osmosis ") + QString::fromUcs4(&faces[i % 8], 1) + u' ';
    return text;
}

QList<QPair<QString, QString>> texts() {
    return {
        {QStringLiteral("words"),
         QStringLiteral("The membrane lets water through by osmosis, while its proteins carry the rest of the load.")},
        {QStringLiteral("right to left"), QStringLiteral("Osmosis\n") + kArabic + u'\n' + kHebrew},
        {QStringLiteral("\\r\\n"), QStringLiteral("First line of the answer\r\nsecond line\r\n\r\nafter a blank one, "
                                                  "the MARK here END of it")},
        {QStringLiteral("lone \\r"), QStringLiteral("Old Mac line ends\rsplit this\rinto three paragraphs MARK here")},
        {QStringLiteral("U+2029"), QStringLiteral("One paragraph\u2029another paragraph\u2029and a third MARK here")},
        {QStringLiteral("tabs"), QStringLiteral("tab\there and\ttwo\t\ttabs, then  double  spaces   ")},
        {QStringLiteral("emoji"), emojiText()},
        {QStringLiteral("one 20,000-character word"), QString(20'000, u'w') + QStringLiteral(" tail")},
        {QStringLiteral("combining marks"),
         QStringLiteral("Cafe\u0301 na\u0308ive re\u0301sume\u0301 a\u0323\u0302 Z\u0351\u0352\u0353\u0354algo "
                        "ti\u1ebfng Vi\u1ec7t \u0915\u094d\u0937\u093f \u0e01\u0e33\u0e25\u0e31\u0e07")},
    };
}

} // namespace

class TestWrappedText : public QObject {
    Q_OBJECT

    QString m_spaced;
    QString m_packed;

private slots:
    void initTestCase() {
        m_spaced = fontWithLineGap("Spaced", 600);
        m_packed = fontWithLineGap("Packed", -300);
        QVERIFY2(!m_spaced.isEmpty() && !m_packed.isEmpty(), "DejaVu Sans is not installed");
        QVERIFY(QFontMetricsF(fontOf(m_spaced, 13.5)).leading() > 1);
        QVERIFY(QFontMetricsF(fontOf(m_packed, 13.5)).leading() < -1);
    }

    // Every text in the application's font and in the two with a line gap, at three widths, painted
    // at one and two device pixels to the pixel: the whole product. (The double-clicks on every word
    // run at one only: the pointer is judged in logical pixels whatever the ratio.)
    void takesASelectableLabelsPlace_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QFont>("font");
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("ratio");
        const QList<QPair<QString, QFont>> fonts{{QStringLiteral("app font"), QApplication::font()},
                                                 {QStringLiteral("line gap"), fontOf(m_spaced, 13.5)},
                                                 {QStringLiteral("negative line gap"), fontOf(m_packed, 13.5)}};
        for (const auto& [textName, text] : texts())
            for (const auto& [fontName, font] : fonts)
                for (const int width : {90, 233, 517})
                    for (const qreal ratio : {1.0, 2.0})
                        QTest::addRow("%s, %s, %d px, ratio %g", qPrintable(textName), qPrintable(fontName), width,
                                      ratio)
                            << text << font << width << ratio;
    }
    void takesASelectableLabelsPlace() {
        QFETCH(QString, text);
        QFETCH(QFont, font);
        QFETCH(int, width);
        QFETCH(qreal, ratio);
        SideBySide pair(text, font, width);
        WrappedText* ours = pair.ours;
        QLabel* label = pair.label;
        const int height = pair.height;
        QCOMPARE(ours->heightForWidth(width), height);
        QVERIFY(pair.show());
        const QString row = fileStem(QString::fromLatin1(QTest::currentDataTag()));
        COMPARE_PICTURES(picture(ours, ratio), picture(label, ratio), row + QStringLiteral("-plain"));

        // A drag from a third of the way along the first line to two thirds along the last: what
        // shows selected and what is copied.
        const QPoint from(width / 3, std::min(height / 4, 8));
        const QPoint to(width * 2 / 3, height - std::min(height / 4, 8));
        kvtest::dragThroughWindow(ours, from, to);
        const QImage oursSelected = picture(ours, ratio);
        const QString oursCopied = copiedFrom(ours);
        kvtest::dragThroughWindow(label, from, to);
        QVERIFY(label->hasSelectedText());
        COMPARE_PICTURES(oursSelected, picture(label, ratio), row + QStringLiteral("-selected"));
        QCOMPARE(oursCopied, copiedFrom(label));
        if (ratio != 1.0)
            return;

        // A double-click in the middle of each word the label paints selects the same word in both.
        // (Every other word first, then the rest: a double-click near the one before would be the
        // third press of a triple-click for the label, which times that on the wall clock.)
        const QList<PaintedWord> painted = paintedWords(label->text(), font, width, height);
        QVERIFY(!painted.isEmpty());
        QList<PaintedWord> words;
        for (const int parity : {0, 1})
            for (qsizetype i = parity; i < painted.size(); i += 2)
                words.append(painted.at(i));
        QPoint last(-100, -100);
        for (const PaintedWord& word : words) {
            QVERIFY((word.at - last).manhattanLength() >= QApplication::startDragDistance());
            last = word.at;
            kvtest::doubleClickThroughWindow(ours, word.at);
            // Read before the label takes the focus, which ends the row text's selection.
            const QString oursWord = ours->selectedText();
            kvtest::doubleClickThroughWindow(label, word.at);
            QVERIFY2(!label->selectedText().isEmpty() && word.text.contains(label->selectedText()),
                     qPrintable(word.text + QStringLiteral(" / ") + label->selectedText()));
            QCOMPARE(oursWord, label->selectedText());
        }
    }

    // The pointer's gestures and the keys, given to the row text and to the label alike: what ends
    // up selected, shown and copied is the same. The row text lays its text out once for all of it
    // and never makes the label's own document.
    void selectsAsASelectableLabel_data() {
        QTest::addColumn<QString>("gesture");
        for (const char* gesture :
             {"drag", "double-click, drag", "double-click, shift-click", "triple-click", "triple-click, drag",
              "click, shift-click", "drag, click on the selection", "drag, right-drag", "click, select all"})
            QTest::newRow(gesture) << QString::fromLatin1(gesture);
    }
    void selectsAsASelectableLabel() {
        QFETCH(QString, gesture);
        const QString text = QStringLiteral("First line of the answer, with a few words\r\n") + kArabic +
                             QStringLiteral("\r\nthe third and last paragraph");
        const int width = 233;
        SideBySide pair(text, QApplication::font(), width);
        WrappedText* ours = pair.ours;
        QLabel* label = pair.label;
        const int height = pair.height;
        QVERIFY(pair.show());
        const qint64 laidOut = DesignKit::WrappedTextLayouts::layoutsMade();

        QWindow* handle = pair.window.windowHandle();
        const QPoint first(width / 4, 7);                 // in the first paragraph
        const QPoint middle(width / 2, height / 2);        // in the right-to-left one
        const QPoint last(width * 3 / 4, height - 7);     // in the last
        const auto give = [&](QWidget* to) {
            const auto at = [&](QPoint p) { return kvtest::windowPoint(to, p); };
            const auto doubleClickHeld = [&](QPoint p) {
                QTest::mouseClick(handle, Qt::LeftButton, {}, at(p));
                QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
                QTest::mousePress(handle, Qt::LeftButton, {}, at(p), 50);
            };
            if (gesture == u"drag") {
                kvtest::dragThroughWindow(to, first, last);
            } else if (gesture == u"double-click, drag") {
                doubleClickHeld(middle);
                QTest::mouseMove(handle, at(first));
                QTest::mouseRelease(handle, Qt::LeftButton, {}, at(first));
            } else if (gesture == u"double-click, shift-click") {
                kvtest::doubleClickThroughWindow(to, middle);
                QTest::mouseClick(handle, Qt::LeftButton, Qt::ShiftModifier, at(first));
            } else if (gesture.startsWith(u"triple-click")) {
                doubleClickHeld(middle);
                QTest::mouseRelease(handle, Qt::LeftButton, {}, at(middle));
                QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
                QTest::mousePress(handle, Qt::LeftButton, {}, at(middle), 50);
                if (gesture.endsWith(u"drag"))
                    QTest::mouseMove(handle, at(first));
                QTest::mouseRelease(handle, Qt::LeftButton, {}, at(gesture.endsWith(u"drag") ? first : middle));
            } else if (gesture == u"click, shift-click") {
                QTest::mouseClick(handle, Qt::LeftButton, {}, at(first));
                QTest::mouseClick(handle, Qt::LeftButton, Qt::ShiftModifier, at(middle));
            } else if (gesture == u"drag, click on the selection") {
                kvtest::dragThroughWindow(to, first, last);
                QTest::mouseClick(handle, Qt::LeftButton, {}, at(middle));
            } else if (gesture == u"drag, right-drag") {
                kvtest::dragThroughWindow(to, first, middle);
                QTest::mousePress(handle, Qt::RightButton, {}, at(last));
                QTest::mouseMove(handle, at(first));
                QTest::mouseRelease(handle, Qt::RightButton, {}, at(first));
            } else if (gesture == u"click, select all") {
                QTest::mouseClick(handle, Qt::LeftButton, {}, at(middle));
                QTest::keyClick(handle, Qt::Key_A, Qt::ControlModifier);
            }
        };
        give(ours);
        const QImage oursPicture = picture(ours, 1);
        const QString oursCopied = copiedFrom(ours);
        // Read before the label takes the focus, which ends the row text's selection.
        const QString oursSelected = ours->selectedText();
        give(label);
        QCOMPARE(oursSelected, label->selectedText());
        COMPARE_PICTURES(oursPicture, picture(label, 1),
                         QStringLiteral("gesture-") + fileStem(gesture));
        QCOMPARE(oursCopied, copiedFrom(label));
        QCOMPARE(DesignKit::WrappedTextLayouts::layoutsMade(), laidOut);
        QVERIFY(!ours->findChild<QTextDocument*>());
    }

    // Like the label, the text has no context menu of its own: a right-click reaches the row's.
    void leavesTheContextMenuToTheRow() {
        struct Row : QWidget {
            int menus = 0;
            void contextMenuEvent(QContextMenuEvent* event) override {
                ++menus;
                event->accept();
            }
        };
        Row row;
        auto* ours = new WrappedText(QStringLiteral("Osmosis moves water across a membrane."), QApplication::font(), &row);
        auto* label = new QLabel(ours->text(), &row);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        ours->setGeometry(0, 0, 300, 30);
        label->setGeometry(0, 40, 300, 30);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        for (QWidget* text : std::initializer_list<QWidget*>{label, ours}) {
            kvtest::dragThroughWindow(text, QPoint(5, 15), QPoint(60, 15));
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 15), text->mapToGlobal(QPoint(20, 15)));
            QApplication::sendEvent(text, &event);
            QVERIFY(!QApplication::activePopupWidget());
        }
        QCOMPARE(row.menus, 2);
    }
};

QTEST_MAIN(TestWrappedText)
#include "tst_wrappedtext.moc"
