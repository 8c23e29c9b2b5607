// The pieces long lists are made of, offscreen: the card's hairlines as painted, rows kept by key
// (a sync on show lays the list out once, shows what it made, keeps focus), and the line-limited
// label's lines as its width, text and font change; a virtual column of thousands of rows that
// builds only what shows, measures each row once per width, keeps the view on its row across
// widths (below another long list too) and keeps a focused row in its place.
#include "DesignKit/Color.h"
#include "DesignKit/KeyedRows.h"
#include "DesignKit/LineLimitedLabel.h"
#include "DesignKit/RowsCard.h"
#include "DesignKit/VirtualRows.h"
#include "DesignKit/VirtualRowsText.h"
#include "support/PaintedPixels.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>

using namespace DesignKit;

namespace {

// A plain row of a fixed height that counts how often the layout moves it.
class CountingRow : public QWidget {
public:
    explicit CountingRow(QString key, QWidget* parent = nullptr) : QWidget(parent), key(std::move(key)) {
        setFixedHeight(30);
        setFocusPolicy(Qt::StrongFocus);
    }
    QString key;
    int moves = 0;

protected:
    void moveEvent(QMoveEvent*) override { ++moves; }
};

QStringList keysOf(const QList<QWidget*>& rows) {
    QStringList out;
    for (QWidget* row : rows)
        out << static_cast<CountingRow*>(row)->key;
    return out;
}

// The layout passes a sync leads to, each posting the next.
void settle() {
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents();
}

bool channelsBetween(QRgb p, QRgb a, QRgb b) {
    const auto between = [](int v, int x, int y) { return v > std::min(x, y) && v < std::max(x, y); };
    return between(qRed(p), qRed(a), qRed(b)) || between(qGreen(p), qGreen(a), qGreen(b)) ||
           between(qBlue(p), qBlue(a), qBlue(b));
}

// A row as tall as wrapped text would be at its width (and by its index), plus what it was told
// to add; counts the rows made.
class WidthRow : public QWidget {
public:
    WidthRow(qsizetype index, int* made) : index(index) { ++*made; }
    static int heightAt(qsizetype index, int width) {
        return 20 + int(index % 5) * 10 + 6000 / std::max(width, 1);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightAt(index, width) + extra; }
    QSize sizeHint() const override { return QSize(100, heightForWidth(300)); }
    qsizetype index;
    int extra = 0;
};

constexpr int kRowSpacing = 4;

// Virtual columns, each below a 200-pixel header, in a scroll area of `width` × 600.
struct VirtualColumn {
    QScrollArea area;
    QList<DesignKit::VirtualRows*> lists;
    DesignKit::VirtualRows* rows = nullptr; // the first
    int made = 0;

    VirtualColumn(qsizetype count, int width, int listCount = 1) {
        auto* column = new QWidget;
        auto* lines = new QVBoxLayout(column);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);
        for (int l = 0; l < listCount; ++l) {
            auto* header = new QWidget;
            header->setFixedHeight(200);
            lines->addWidget(header);
            lists << new VirtualRows(
                count, [this](qsizetype i) { return new WidthRow(i, &made); }, kRowSpacing);
            lines->addWidget(lists.last());
        }
        rows = lists.first();
        area.setWidgetResizable(true);
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.setWidget(column);
        area.resize(width, 600);
        area.show();
    }
    bool isMeasured() const {
        return std::all_of(lists.cbegin(), lists.cend(),
                           [](const VirtualRows* l) { return l->isMeasured(); });
    }
    // Where row `index` of `list` belongs at the list's width.
    static int topOf(const VirtualRows* list, qsizetype index) {
        int top = 0;
        for (qsizetype i = 0; i < index; ++i) {
            auto* built = static_cast<WidthRow*>(list->builtRow(i));
            top += WidthRow::heightAt(i, list->width()) + (built ? built->extra : 0) + kRowSpacing;
        }
        return top;
    }
    int wholeHeight(const VirtualRows* list = nullptr) const {
        list = list ? list : rows;
        return topOf(list, list->count()) - kRowSpacing;
    }
    // Every row that shows stands at its own height, right below the one before it.
    bool rowsStandInPlace(const VirtualRows* list = nullptr) const {
        list = list ? list : rows;
        for (qsizetype i = list->firstShown(); i <= list->lastShown(); ++i) {
            QWidget* row = list->builtRow(i);
            if (!row || !row->isVisible() || row->height() != row->heightForWidth(list->width()) ||
                row->width() != list->width())
                return false;
            if (i > list->firstShown() &&
                row->y() != list->builtRow(i - 1)->geometry().bottom() + 1 + kRowSpacing)
                return false;
        }
        return true;
    }
    // Every row on show, in the range placed or not, stands where it belongs at its height and the
    // column's width (so none lies over another).
    bool shownRowsAtTheirPlaces() const {
        int top = 0;
        for (qsizetype i = 0; i < rows->count(); ++i) {
            auto* row = static_cast<WidthRow*>(rows->builtRow(i));
            const int height = WidthRow::heightAt(i, rows->width()) + (row ? row->extra : 0);
            if (row && row->isVisible() && row->geometry() != QRect(0, top, rows->width(), height))
                return false;
            top += height + kRowSpacing;
        }
        return true;
    }
    bool showsInView(QWidget* row) const {
        const QRect at(row->mapTo(area.viewport(), QPoint(0, 0)), row->size());
        return row->isVisible() && area.viewport()->rect().contains(at);
    }
    // The row of `list` at the top of the view.
    QWidget* rowAtTheTop(const VirtualRows* list) const {
        for (qsizetype i = list->firstShown(); i >= 0 && i <= list->lastShown(); ++i)
            if (QWidget* row = list->builtRow(i);
                row && row->mapTo(area.viewport(), QPoint(0, row->height())).y() > 0)
                return row;
        return nullptr;
    }
};

} // namespace

class TestListRows : public QObject {
    Q_OBJECT

private slots:
    // Laid-out texts and their heights are kept for the whole process, and a test process runs many
    // screens: each test function and data row starts with none kept, so what a test counts never
    // depends on what an earlier one left (or on how far its background work got). Qt's global pool
    // has the one thread of a one-CPU machine.
    void eachTestStartsWithNoTextKept_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("first") << 240;
        QTest::newRow("second, the same text at the same width") << 240;
    }
    void eachTestStartsWithNoTextKept() {
        QFETCH(int, width);
        const QString text = QStringLiteral("Term 8: the same title in every row");
        const qint64 before = WrappedTextLayouts::layoutsMade();
        QVERIFY(WrappedTextLayouts::height(text, QApplication::font(), width));
        QCOMPARE(WrappedTextLayouts::layoutsMade(), before + 1);
        QVERIFY(WrappedTextLayouts::layout(text, QApplication::font(), width));
        QVERIFY(WrappedTextLayouts::height(text, QApplication::font(), width));
        QCOMPARE(WrappedTextLayouts::layoutsMade(), before + 1); // kept within the test
        QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), 1);
    }

    // A hairline is the pixel row just above every row but the first, from the leading inset to
    // the trailing one, its two end pixels half covered.
    void hairlinesSitAboveEveryRowButTheFirst() {
        RowsCard card(nullptr, {.separatorLeading = 60, .separatorTrailing = 12, .verticalPadding = 4});
        QList<QWidget*> rows;
        for (int i = 0; i < 3; ++i) {
            rows << new QWidget(&card);
            rows.last()->setFixedHeight(40);
            card.addRow(rows.last());
        }
        card.resize(300, card.sizeHint().height());
        card.show();
        QCoreApplication::processEvents();
        const QImage image = kvtest::paintedImage(&card);
        const QRgb fill = kvtest::over(Color::surfaceSecondary(&card), Qt::white).rgb();
        const QRgb line = kvtest::over(Color::separator(&card), QColor(fill)).rgb();
        const auto near = [](QRgb p, QRgb want) {
            return std::abs(qRed(p) - qRed(want)) <= 1 && std::abs(qGreen(p) - qGreen(want)) <= 1 &&
                   std::abs(qBlue(p) - qBlue(want)) <= 1;
        };
        const int mid = 150;
        QVERIFY(near(image.pixel(mid, rows.at(0)->y() - 1), fill));
        for (int i = 1; i < rows.size(); ++i) {
            const int y = rows.at(i)->y() - 1;
            QVERIFY2(near(image.pixel(mid, y), line), qPrintable(QString::number(i)));
            QVERIFY(near(image.pixel(60, y), line));
            QVERIFY(near(image.pixel(300 - 12 - 1, y), line));
            QVERIFY(channelsBetween(image.pixel(59, y), fill, line));
            QVERIFY(channelsBetween(image.pixel(300 - 12, y), fill, line));
            QVERIFY(near(image.pixel(58, y), fill));
            QVERIFY(near(image.pixel(300 - 12 + 1, y), fill));
            QVERIFY(near(image.pixel(mid, y - 1), fill));
            QVERIFY(near(image.pixel(mid, y + 1), fill));
        }
    }

    // Rows made while the list is on show appear at once, in order, and the list is laid out
    // once for all of them (a row already there moves once, not once per new row). A row its
    // maker hid stays hidden, and the focused row keeps the focus.
    void aSyncOnShowLaysTheListOutOnce() {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* card = new RowsCard(&window, {});
        column->addWidget(card);
        column->addStretch(1);
        window.resize(300, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        KeyedRows rows;
        QSet<QString> hidden{QStringLiteral("h")};
        const auto sync = [&](const QStringList& keys) {
            rows.sync(
                card->rowLayout(), 0, keys,
                [&](int i) -> QWidget* {
                    auto* row = new CountingRow(keys.at(i), card);
                    if (hidden.contains(keys.at(i)))
                        row->hide();
                    return row;
                },
                [](QWidget*, int) { return true; });
        };
        sync({"a", "b", "c"});
        settle();
        QWidget* c = rows.row(QStringLiteral("c"));
        QVERIFY(c->isVisible());
        c->setFocus();
        QVERIFY(c->hasFocus());
        static_cast<CountingRow*>(c)->moves = 0;

        const QStringList more{"n1", "n2", "n3", "n4", "h", "n5", "n6", "a", "b", "c"};
        sync(more);
        QCOMPARE(keysOf(rows.rows()), more);
        for (QWidget* row : rows.rows())
            QCOMPARE(row->isVisible(), static_cast<CountingRow*>(row)->key != u"h");
        settle();
        // Once for the new rows, once more when the card has grown to hold them (laying the list
        // out for each new row moves it a dozen times).
        const int moves = static_cast<CountingRow*>(c)->moves;
        QVERIFY2(moves <= 2, qPrintable(QString::number(moves)));
        QVERIFY(c->hasFocus());
        int bottom = -1;
        for (QWidget* row : rows.rows()) {
            if (!row->isVisible())
                continue;
            QVERIFY2(row->y() > bottom, qPrintable(static_cast<CountingRow*>(row)->key));
            bottom = row->geometry().bottom();
        }
    }

    // A sync that changes every row while one of them has the focus. Whatever follows the focus
    // may sync the list again (a scroll area bringing the new focus into view, a list that grows
    // as it is scrolled): the list comes out whole and in order, nothing else stays in its layout,
    // and the focus is on the row built in place of the focused one, or on the row now at its place.
    void aSyncThatMovesTheFocusMayBeAskedForAgain_data() {
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("focused");
        QTest::newRow("the focused row built again") << QStringList{"a", "b", "c", "d", "e"} << "a";
        QTest::newRow("the focused row's key gone") << QStringList{"b", "c", "d", "e"} << "b";
    }
    void aSyncThatMovesTheFocusMayBeAskedForAgain() {
        QFETCH(QStringList, after);
        QFETCH(QString, focused);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* card = new RowsCard(&window, {});
        column->addWidget(card);
        column->addStretch(1);
        window.resize(300, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        KeyedRows rows;
        QStringList keys{"a", "b", "c", "d"};
        int version = 0;
        const auto sync = [&] {
            rows.sync(
                card->rowLayout(), 0, keys,
                [&](int i) -> QWidget* {
                    auto* row = new CountingRow(keys.at(i), card);
                    row->setProperty("version", version);
                    return row;
                },
                [&](QWidget* row, int) { return row->property("version").toInt() == version; });
        };
        sync();
        settle();
        rows.row(QStringLiteral("a"))->setFocus();
        QVERIFY(rows.row(QStringLiteral("a"))->hasFocus());
        int asked = 0;
        connect(qApp, &QApplication::focusChanged, &window, [&](QWidget*, QWidget* now) {
            if (now && now->parentWidget() == card && asked < 50) {
                ++asked;
                sync();
            }
        });

        keys = after;
        ++version;
        sync();
        settle();
        QCOMPARE(keysOf(rows.rows()), after);
        QList<QWidget*> laidOut;
        for (int i = 0; i < card->rowLayout()->count(); ++i)
            if (QWidget* row = card->rowLayout()->itemAt(i)->widget())
                laidOut << row;
        QCOMPARE(laidOut, rows.rows());
        int bottom = -1;
        for (QWidget* row : rows.rows()) {
            QCOMPARE(row->property("version").toInt(), version);
            QVERIFY(row->isVisible());
            QVERIFY2(row->y() > bottom, qPrintable(static_cast<CountingRow*>(row)->key));
            bottom = row->geometry().bottom();
        }
        QCOMPARE(QApplication::focusWidget(), rows.row(focused));
    }

    // The lines follow the width, a new text and a new font (each answer is kept for its width).
    void lineLimitedLabelFollowsWidthTextAndFont() {
        const QString longText = QStringLiteral(
            "Photosynthesis and cellular respiration compared step by step, with every enzyme named "
            "along the way and a summary table at the end");
        LineLimitedLabel label(longText, 2);
        label.resize(180, 40);
        label.show();
        const int spacing = label.fontMetrics().lineSpacing();
        QCOMPARE(label.heightForWidth(180), 2 * spacing);
        QCOMPARE(label.text().count(u'\n'), 1);
        QVERIFY(label.text().endsWith(QStringLiteral("…")));
        QCOMPARE(label.heightForWidth(5000), spacing);
        QCOMPARE(label.heightForWidth(180), 2 * spacing); // asked again: the same answer

        label.setFullText(QStringLiteral("Short"));
        QCOMPARE(label.text(), QStringLiteral("Short"));
        QCOMPARE(label.heightForWidth(180), spacing);

        label.setFullText(QStringLiteral("Mitochondria membranes"));
        QCOMPARE(label.heightForWidth(180), spacing);
        QFont big = label.font();
        big.setPointSizeF(big.pointSizeF() * 3);
        label.setFont(big);
        QCOMPARE(label.heightForWidth(180), 2 * label.fontMetrics().lineSpacing());
        QVERIFY(label.fontMetrics().lineSpacing() > spacing);
    }

    // Of 5,000 rows only those near the view are built, yet the column is as tall as all of them
    // from the start (each measured in the background), so the scroll bar's end is the list's end.
    void virtualRowsBuildWhatShowsAndReachTheEnd() {
        VirtualColumn list(5000, 400);
        QVERIFY(QTest::qWaitForWindowExposed(&list.area));
        QTRY_VERIFY_WITH_TIMEOUT(list.rows->isMeasured(), 20000);
        QTRY_COMPARE(list.rows->height(), list.wholeHeight());
        QVERIFY2(list.rows->builtCount() < 100, qPrintable(QString::number(list.rows->builtCount())));
        QCOMPARE(list.rows->firstShown(), 0);
        QTRY_VERIFY(list.rowsStandInPlace());
        QWidget* first = list.rows->builtRow(0);
        QVERIFY(list.showsInView(first));

        QScrollBar* bar = list.area.verticalScrollBar();
        bar->setValue(bar->maximum());
        QWidget* last = list.rows->builtRow(4999);
        QVERIFY(last); // built at once, before the scrolled view paints
        QVERIFY(list.showsInView(last));
        QCOMPARE(last->geometry().bottom() + 1, list.rows->height());
        QTRY_VERIFY(list.rowsStandInPlace());
        QVERIFY2(list.rows->builtCount() < 150, qPrintable(QString::number(list.rows->builtCount())));
        // A row far from the view hides but stays what it was.
        QVERIFY(!first->isVisible());
        bar->setValue(0);
        QCOMPARE(list.rows->builtRow(0), first);
        QVERIFY(list.showsInView(first));
        QVERIFY(!last->isVisible());
    }

    // A new width measures every row once more; a width measured before is known still.
    void virtualRowsMeasureEachRowOncePerWidth() {
        VirtualColumn list(300, 400);
        QVERIFY(QTest::qWaitForWindowExposed(&list.area));
        QTRY_VERIFY_WITH_TIMEOUT(list.rows->isMeasured(), 20000);
        // Each row made once to be measured, and once more at most for those built to show.
        QVERIFY2(list.made <= 300 + list.rows->builtCount(), qPrintable(QString::number(list.made)));
        QTRY_COMPARE(list.rows->height(), list.wholeHeight());

        const int atFirstWidth = list.made;
        list.area.resize(500, 600);
        QTRY_VERIFY_WITH_TIMEOUT(list.rows->isMeasured() && list.rows->width() > 400, 20000);
        QTRY_COMPARE(list.rows->height(), list.wholeHeight());
        QVERIFY(list.made - atFirstWidth <= 300);
        QTRY_VERIFY(list.rowsStandInPlace());

        const int atSecondWidth = list.made;
        list.area.resize(400, 600);
        QTRY_COMPARE(list.rows->height(), list.wholeHeight());
        QVERIFY(list.rows->isMeasured());
        QTest::qWait(50);
        QCOMPARE(list.made, atSecondWidth);
        QTRY_VERIFY(list.rowsStandInPlace());
    }

    // A new width re-measures the rows above the view too, in its own list and in a long list
    // above it; the row at the top of the view stays where it was on the screen, width after width.
    void virtualRowsKeepTheViewOnItsRowAcrossWidthChanges_data() {
        QTest::addColumn<int>("lists");
        QTest::addColumn<int>("rows");
        QTest::newRow("a list alone") << 1 << 3000;
        QTest::newRow("below another long list") << 2 << 2000;
    }
    void virtualRowsKeepTheViewOnItsRowAcrossWidthChanges() {
        QFETCH(int, lists);
        QFETCH(int, rows);
        VirtualColumn page(rows, 400, lists);
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        QTRY_VERIFY_WITH_TIMEOUT(page.isMeasured(), 20000);
        VirtualRows* list = page.lists.last();
        QScrollBar* bar = page.area.verticalScrollBar();
        QTRY_VERIFY(bar->maximum() >= list->mapTo(page.area.widget(), QPoint(0, list->height() / 2)).y());
        bar->setValue(list->mapTo(page.area.widget(), QPoint(0, list->height() / 2)).y());
        QTRY_VERIFY(page.rowsStandInPlace(list));
        QWidget* row = page.rowAtTheTop(list);
        QVERIFY(row);
        const int onScreen = row->mapTo(page.area.viewport(), QPoint(0, 0)).y();

        for (const int width : {300, 520, 400}) {
            const int before = list->width();
            page.area.resize(width, 600);
            QTRY_VERIFY_WITH_TIMEOUT(list->width() != before && page.isMeasured(), 20000);
            for (const VirtualRows* each : std::as_const(page.lists))
                QTRY_COMPARE(each->height(), page.wholeHeight(each));
            QTRY_COMPARE(row->mapTo(page.area.viewport(), QPoint(0, 0)).y(), onScreen);
            QVERIFY(row->isVisible());
            QTRY_VERIFY(page.rowsStandInPlace(list));
        }
    }

    // A row the focus is in stays on show while the view moves far from it; a new width then
    // puts it where it belongs at the column's width (never over another row), and it hides once
    // the focus leaves it, or takes its place among the others when the view comes back to it.
    void virtualRowsKeepAFocusedRowInItsPlace_data() {
        QTest::addColumn<bool>("viewComesBack");
        QTest::newRow("the focus leaves") << false;
        QTest::newRow("the view comes back") << true;
    }
    void virtualRowsKeepAFocusedRowInItsPlace() {
        QFETCH(bool, viewComesBack);
        VirtualColumn list(3000, 400);
        QVERIFY(QTest::qWaitForWindowActive(&list.area));
        QTRY_VERIFY_WITH_TIMEOUT(list.rows->isMeasured(), 20000);
        QTRY_VERIFY(list.rowsStandInPlace());
        QWidget* row = list.rows->builtRow(3);
        auto* control = new QWidget(row); // a button in the row, say
        control->setFocusPolicy(Qt::StrongFocus);
        control->setGeometry(0, 0, 20, 10);
        control->show();
        control->setFocus();
        QVERIFY(control->hasFocus());
        QScrollBar* bar = list.area.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QTRY_VERIFY(list.rowsStandInPlace());
        QVERIFY(list.rows->firstShown() > 3);
        QVERIFY(row->isVisible());
        QVERIFY(control->hasFocus());

        list.area.resize(300, 600);
        QTRY_VERIFY_WITH_TIMEOUT(list.rows->isMeasured() && list.rows->width() < 400, 20000);
        QTRY_VERIFY(list.rowsStandInPlace());
        QTRY_VERIFY(list.shownRowsAtTheirPlaces());
        QVERIFY(row->isVisible());
        QVERIFY(control->hasFocus());

        if (viewComesBack) {
            bar->setValue(0);
            QTRY_VERIFY(list.rowsStandInPlace());
            QVERIFY(list.rows->firstShown() <= 3 && list.rows->lastShown() >= 3);
            QVERIFY(list.showsInView(row));
        } else {
            list.rows->builtRow(list.rows->firstShown())->setFocusPolicy(Qt::StrongFocus);
            list.rows->builtRow(list.rows->firstShown())->setFocus();
            QTRY_VERIFY(row->isHidden());
        }
        QVERIFY(list.shownRowsAtTheirPlaces());
    }

    // A list deleted while a row kept for the focus holds it runs none of its own code on its way
    // out (QWidget's teardown, after the list's, deletes the row and so moves the focus): under the
    // sanitizers a call into the half-destroyed list stops the test. The page goes on working.
    void virtualRowsDeletedWhileAKeptRowHoldsTheFocus() {
        VirtualColumn page(3000, 400, 2);
        QVERIFY(QTest::qWaitForWindowActive(&page.area));
        QTRY_VERIFY_WITH_TIMEOUT(page.isMeasured(), 20000);
        QWidget* row = page.rows->builtRow(3);
        auto* control = new QWidget(row);
        control->setFocusPolicy(Qt::StrongFocus);
        control->setGeometry(0, 0, 20, 10);
        control->show();
        control->setFocus();
        QScrollBar* bar = page.area.verticalScrollBar();
        bar->setValue(page.rows->mapTo(page.area.widget(), QPoint(0, page.rows->height() / 2)).y());
        QTRY_VERIFY(page.rows->firstShown() > 3);
        QVERIFY(row->isVisible());
        QVERIFY(control->hasFocus());

        QPointer<QWidget> gone = control;
        delete page.rows;
        QVERIFY(!gone);
        page.lists.removeFirst();
        page.rows = page.lists.first();
        settle();
        bar->setValue(bar->maximum());
        QTRY_VERIFY(page.rowsStandInPlace(page.rows));
        QVERIFY(page.showsInView(page.rows->builtRow(page.rows->count() - 1)));
    }

    // A list that hides while the focus is in one of its rows leaves the view where the list began,
    // which what followed it (the next list's header) now takes; the list below is not scrolled into.
    void virtualRowsListHidingWithTheFocusLeavesTheViewInPlace() {
        VirtualColumn page(2000, 400, 2);
        QVERIFY(QTest::qWaitForWindowActive(&page.area));
        QTRY_VERIFY_WITH_TIMEOUT(page.isMeasured(), 20000);
        QScrollBar* bar = page.area.verticalScrollBar();
        bar->setValue(page.rows->mapTo(page.area.widget(), QPoint(0, page.rows->height() / 2)).y());
        QTRY_VERIFY(page.rowsStandInPlace(page.rows));
        auto* control = new QWidget(page.rowAtTheTop(page.rows));
        control->setFocusPolicy(Qt::StrongFocus);
        control->setGeometry(0, 0, 20, 10);
        control->show();
        control->setFocus();
        QVERIFY(control->hasFocus());

        page.rows->hide();
        QVERIFY(!control->hasFocus());
        VirtualRows* below = page.lists.last();
        // The list began 200 px below the page's top, under its header; the next header stands there now.
        QTRY_COMPARE(bar->value(), 200);
        QCOMPARE(below->mapTo(page.area.viewport(), QPoint(0, 0)).y(), 200);
        QTRY_VERIFY(page.rowsStandInPlace(below));
    }

    // A row that shows and asks for another height moves the rows below it and the column's end.
    void virtualRowsFollowARowThatGrows() {
        VirtualColumn list(50, 400);
        QVERIFY(QTest::qWaitForWindowExposed(&list.area));
        QTRY_VERIFY_WITH_TIMEOUT(list.rows->isMeasured(), 20000);
        QTRY_COMPARE(list.rows->height(), list.wholeHeight());
        const int before = list.rows->height();
        auto* row = static_cast<WidthRow*>(list.rows->builtRow(1));
        row->extra = 70;
        row->updateGeometry();
        QTRY_COMPARE(list.rows->height(), before + 70);
        QCOMPARE(row->height(), row->heightForWidth(list.rows->width()));
        QTRY_VERIFY(list.rowsStandInPlace());
    }
};

QTEST_MAIN(TestListRows)
#include "tst_listrows.moc"
