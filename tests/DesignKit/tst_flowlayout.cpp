// The row-wrapping layout: heights for a width, the single row without a bound, one item per row at
// width 0, and the exact places of the items.
#include "DesignKit/FlowLayout.h"

#include <QApplication>
#include <QtTest>

using DesignKit::FlowLayout;

namespace {
// A host with fixed-size children of the given sizes.
struct Host {
    QWidget widget;
    FlowLayout* flow;
    QList<QWidget*> children;
    // The layout is built with the host widget as parent, so it becomes that widget's layout;
    // children are fixed-size and added in list order, so `children` and the layout's items stay
    // in the same order.
    Host(const QList<QSize>& sizes, int spacing = 8) : flow(new FlowLayout(spacing, &widget)) {
        for (const QSize& s : sizes) {
            auto* child = new QWidget(&widget);
            child->setFixedSize(s);
            flow->addWidget(child);
            children.append(child);
        }
    }
    // Gives the layout exactly the height it asks for at `width`, then reads each child's geometry
    // back in insertion order.
    QList<QRect> layOut(int width) {
        flow->setGeometry(QRect(0, 0, width, flow->heightForWidth(width)));
        QList<QRect> rects;
        for (QWidget* c : children)
            rects.append(c->geometry());
        return rects;
    }
};
} // namespace

class FlowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void noItemsHaveNoHeight() {
        QWidget w;
        FlowLayout flow(8, &w);
        QCOMPARE(flow.heightForWidth(300), 0);
        QCOMPARE(flow.sizeThatFits(std::nullopt), QSize(0, 0));
        // A given width is kept as-is even with nothing to place, while the height stays 0.
        QCOMPARE(flow.sizeThatFits(300), QSize(300, 0));
        QVERIFY(flow.hasHeightForWidth());
    }

    void unboundedWidthIsOneRow() {
        Host host({{80, 30}, {90, 24}, {50, 20}});
        // One spacing after the last item is part of the width.
        QCOMPARE(host.flow->sizeThatFits(std::nullopt), QSize(80 + 8 + 90 + 8 + 50 + 8, 30));
        // 80 + 8 + 90 + 8 + 50 + 8 = 244, including the trailing spacing; the height is the
        // tallest item, 30.
        QCOMPARE(host.flow->sizeHint(), QSize(244, 30));
        const QList<QRect> rects = host.flow->placements(QRect(0, 0, QWIDGETSIZE_MAX, 100));
        // Each x is the previous x plus its width plus 8: 0, 88, 88 + 90 + 8 = 186. Items keep
        // their own heights and are aligned at the row's top.
        QCOMPARE(rects, (QList<QRect>{{0, 0, 80, 30}, {88, 0, 90, 24}, {186, 0, 50, 20}}));
    }

    void zeroWidthGivesEachItemARow() {
        Host host({{80, 30}, {90, 24}, {50, 20}});
        QCOMPARE(host.flow->sizeThatFits(0), QSize(0, 30 + 8 + 24 + 8 + 20));
        // Each item gets a row of its own: y = 0, then 30 + 8 = 38, then 38 + 24 + 8 = 70.
        QCOMPARE(host.flow->placements(QRect(0, 0, 0, 0)),
                 (QList<QRect>{{0, 0, 80, 30}, {0, 38, 90, 24}, {0, 70, 50, 20}}));
    }

    void placesThreeChipsAtWidth200_data() {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QRect>>("rects");
        QTest::addColumn<int>("height");
        // 80 + 8 + 90 = 178 fits within 200, but the third item would end at 236, so it wraps to y
        // 38. The height is 38 + 20 = 58.
        QTest::newRow("two fit, the third wraps")
            << QList<QSize>{{80, 30}, {90, 30}, {50, 20}} << 200
            << QList<QRect>{{0, 0, 80, 30}, {88, 0, 90, 30}, {0, 38, 50, 20}} << 58;
        // The second item ends at exactly 200 and still fits, so a right edge equal to the width
        // counts as inside.
        QTest::newRow("ends exactly at the edge")
            << QList<QSize>{{96, 30}, {96, 30}, {40, 30}} << 200
            << QList<QRect>{{0, 0, 96, 30}, {104, 0, 96, 30}, {0, 38, 40, 30}} << 68;
        QTest::newRow("a row as tall as its tallest")
            << QList<QSize>{{60, 20}, {60, 40}, {60, 10}} << 200
            << QList<QRect>{{0, 0, 60, 20}, {68, 0, 60, 40}, {136, 0, 60, 10}} << 40;
        // 60 + 8 + 250 overflows, so 250 starts its own row even though it is wider than 200. The
        // next item wraps again, to 38 + 30 + 8 = 76, giving a height of 76 + 30 = 106.
        QTest::newRow("too wide sits alone at full width")
            << QList<QSize>{{60, 30}, {250, 30}, {40, 30}} << 200
            << QList<QRect>{{0, 0, 60, 30}, {0, 38, 250, 30}, {0, 76, 40, 30}} << 106;
    }
    void placesThreeChipsAtWidth200() {
        QFETCH(QList<QSize>, sizes);
        QFETCH(int, width);
        QFETCH(QList<QRect>, rects);
        QFETCH(int, height);
        Host host(sizes);
        QCOMPARE(host.flow->heightForWidth(width), height);
        QCOMPARE(host.layOut(width), rects);
    }

    void boundsOffsetMarginsAndHiddenItems() {
        Host host({{80, 30}, {90, 30}, {50, 20}});
        host.flow->setContentsMargins(10, 5, 10, 5);
        host.children.at(1)->hide(); // takes no place
        // The hidden child is skipped. At width 160 the inner width is 140, and 80 + 8 + 50 = 138
        // fits on one row. At width 150 the inner width is 130, so the third item wraps.
        QCOMPARE(host.flow->heightForWidth(160), 5 + 30 + 5);
        QCOMPARE(host.flow->heightForWidth(150), 5 + 30 + 8 + 20 + 5);
        host.flow->setGeometry(QRect(0, 0, 160, 40));
        QCOMPARE(host.children.at(0)->geometry(), QRect(10, 5, 80, 30));
        // x = 10 margin + 80 + 8 = 98.
        QCOMPARE(host.children.at(2)->geometry(), QRect(98, 5, 50, 20));
        // Wrapping is measured from the bounds' leading edge, not from 0.
        QCOMPARE(host.flow->placements(QRect(100, 100, 130, 100)),
                 (QList<QRect>{{100, 100, 80, 30}, {100, 138, 50, 20}}));
    }

    void rowsFillFromTheLeadingEdge() {
        Host host({{80, 30}, {90, 30}, {50, 20}});
        host.widget.setLayoutDirection(Qt::RightToLeft);
        // The rows are mirrored: 200 − 80 = 120, 200 − 88 − 90 = 22, and the wrapped item sits at
        // 200 − 50 = 150.
        QCOMPARE(host.layOut(200), (QList<QRect>{{120, 0, 80, 30}, {22, 0, 90, 30}, {150, 38, 50, 20}}));
    }

    void parentGetsItsHeightFromTheWidth() {
        Host host({{80, 30}, {90, 30}, {50, 20}});
        QVERIFY(host.widget.hasHeightForWidth());
        QCOMPARE(host.widget.heightForWidth(200), 58);
        QCOMPARE(host.widget.heightForWidth(400), 30);
        // The minimum width is that of the widest item (90), and the minimum height here matches
        // the tallest item (30).
        QCOMPARE(host.flow->minimumSize(), QSize(90, 30));
    }
};

QTEST_MAIN(FlowLayoutTest)
#include "tst_flowlayout.moc"
