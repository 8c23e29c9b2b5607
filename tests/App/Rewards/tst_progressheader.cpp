// The progress header: the bar's fraction, the spoken summary, the XP text, the streak colour, one
// element for assistive technologies, and a picture.
#include "App/Rewards/ProgressHeaderView.h"
#include "DesignKit/Color.h"
#include "DesignKit/Gallery.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStyleFactory>
#include <QtTest>

using NetworkKit::GamificationSummary;

namespace {
GamificationSummary summary(qint64 level, qint64 current, qint64 next, qint64 streak, qint64 credits) {
    GamificationSummary s;
    s.totalXp = 1340;
    s.level = level;
    s.currentLevelXp = current;
    s.nextLevelXp = next;
    s.streak = streak;
    s.credits = credits;
    return s;
}
} // namespace

class TestProgressHeader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(DesignKit::appPalette(false));
    }

    // Rows cover an ordinary fraction, a zero or negative target (both 0), a count at or past the
    // target (clamped to 1) and a negative or zero count (0); for example, 120 of 300 gives 0.4,
    // and on a bar of 1000 steps that is 400.
    void progressFraction_data() {
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("next");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("barValue"); // of 1000
        QTest::newRow("120 of 300") << qint64(120) << qint64(300) << 0.4 << 400;
        QTest::newRow("next 0") << qint64(120) << qint64(0) << 0.0 << 0;
        QTest::newRow("next negative") << qint64(120) << qint64(-5) << 0.0 << 0;
        QTest::newRow("current above next") << qint64(450) << qint64(300) << 1.0 << 1000;
        QTest::newRow("current equals next") << qint64(300) << qint64(300) << 1.0 << 1000;
        QTest::newRow("negative current") << qint64(-20) << qint64(300) << 0.0 << 0;
        QTest::newRow("none yet") << qint64(0) << qint64(300) << 0.0 << 0;
    }
    // Each row checks the static fraction and the bar the widget builds from it, so the two must
    // agree: the bar value is the fraction scaled to its maximum of 1000.
    void progressFraction() {
        QFETCH(qint64, current);
        QFETCH(qint64, next);
        QFETCH(double, fraction);
        QFETCH(int, barValue);
        const GamificationSummary s = summary(4, current, next, 5, 40);
        // QCOMPARE on doubles compares fuzzily, so 120/300 computed in code matches the literal
        // 0.4.
        QCOMPARE(ProgressHeaderView::progressFraction(s), fraction);
        ProgressHeaderView header(s);
        QCOMPARE(header.progressBar()->value(), barValue);
        QCOMPARE(header.progressBar()->maximum(), 1000);
        // The text shows both numbers; one below zero (impossible) reads 0.
        QCOMPARE(
            header.xpLabel()->text(),
            QStringLiteral("%1 / %2 XP").arg(std::max<qint64>(current, 0)).arg(std::max<qint64>(next, 0)));
    }

    // The spoken summary puts level, XP, streak and credits in one sentence, and numbers are
    // written without digit grouping (1200 and 15000). A zero target still shows as "120 / 0 XP"
    // rather than hiding it.
    void textsAndOneAccessibleElement() {
        const GamificationSummary s = summary(4, 120, 300, 5, 40);
        QCOMPARE(ProgressHeaderView::accessibilityText(s),
                 QStringLiteral("Level 4, 120 of 300 XP to next level, 5 day streak, 40 credits"));
        QCOMPARE(ProgressHeaderView::accessibilityText(summary(12, 1200, 15000, 1, 1)),
                 QStringLiteral(
                     "Level 12, 1200 of 15000 XP to next level, 1 day streak, 1 credits")); // no grouping
        QCOMPARE(ProgressHeaderView::xpText(summary(4, 120, 0, 0, 0)), QStringLiteral("120 / 0 XP"));

        ProgressHeaderView header(s);
        // The header is shown so that the bar has its laid-out geometry when its centre is mapped
        // to screen coordinates below.
        header.show();
        QCOMPARE(header.streakLabel()->text(), QStringLiteral("5"));
        QCOMPARE(header.creditsLabel()->text(), QStringLiteral("40"));
        // Plain text keeps the label from treating its XP text as rich text.
        QCOMPARE(header.xpLabel()->textFormat(), Qt::PlainText);
        // The whole header is one accessible element: its name is the spoken summary, it has no
        // children, and a hit test inside the bar also finds no child.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&header);
        QCOMPARE(a->text(QAccessible::Name), ProgressHeaderView::accessibilityText(s));
        QCOMPARE(a->childCount(), 0); // the badge, bar and labels are not reachable one by one
        QCOMPARE(a->child(0), nullptr);
        // childAt takes screen coordinates, hence mapToGlobal on the bar's centre.
        const QPoint inBar = header.progressBar()->mapToGlobal(header.progressBar()->rect().center());
        QCOMPARE(a->childAt(inBar.x(), inBar.y()), nullptr);
    }

    // Counts below zero are impossible and read 0, on screen and for assistive technologies.
    void impossibleCountsReadZero_data() {
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("next");
        QTest::addColumn<qint64>("streak");
        QTest::addColumn<qint64>("credits");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("credits -260") << qint64(120) << qint64(300) << qint64(5) << qint64(-260)
                                      << "Level 4, 120 of 300 XP to next level, 5 day streak, 0 credits";
        QTest::newRow("streak -1") << qint64(120) << qint64(300) << qint64(-1) << qint64(40)
                                   << "Level 4, 120 of 300 XP to next level, 0 day streak, 40 credits";
        // Both XP numbers clamp separately, so -20 of -300 reads "0 of 0".
        QTest::newRow("xp below zero") << qint64(-20) << qint64(-300) << qint64(0) << qint64(0)
                                       << "Level 4, 0 of 0 XP to next level, 0 day streak, 0 credits";
    }
    void impossibleCountsReadZero() {
        QFETCH(qint64, current);
        QFETCH(qint64, next);
        QFETCH(qint64, streak);
        QFETCH(qint64, credits);
        ProgressHeaderView header(summary(4, current, next, streak, credits));
        QCOMPARE(header.creditsLabel()->text(), QString::number(std::max<qint64>(credits, 0)));
        QCOMPARE(header.streakLabel()->text(), QString::number(std::max<qint64>(streak, 0)));
        // Only the absence of a minus sign is checked here; progressFraction checks the exact XP
        // text.
        QVERIFY(!header.xpLabel()->text().contains(u'-'));
        // QTEST compares against the row's "spoken" column.
        QTEST(header.accessibleName(), "spoken");
    }

    // A streak of zero uses the palette's secondary foreground, and any streak of at least one
    // uses an orange. The label's WindowText must match the colour the view reports.
    void streakColour() {
        ProgressHeaderView none(summary(1, 0, 100, 0, 0));
        ProgressHeaderView started(summary(1, 0, 100, 1, 0));
        const QColor secondary = DesignKit::Color::secondaryForeground(none.palette());
        QCOMPARE(none.streakColor(), secondary);
        QCOMPARE(none.streakLabel()->palette().color(QPalette::WindowText), secondary);
        const QColor orange = started.streakColor();
        QVERIFY(orange != secondary);
        // The orange is checked by channel ranges rather than by an exact value: full red, green
        // between 100 and 180, and blue below 20.
        QVERIFY(orange.red() == 255 && orange.green() > 100 && orange.green() < 180 && orange.blue() < 20);
        QCOMPARE(started.streakLabel()->palette().color(QPalette::WindowText), orange);
    }

    // One picture holds three headers stacked in a column: a typical one, an empty one with a zero
    // target, and an over-full one with large counts.
    void gallery() {
        gallery::render(
            QStringLiteral("progress-header"),
            [] {
                auto* column = new QWidget;
                auto* layout = new QVBoxLayout(column);
                // With zero margins and 16 between headers, the picture shows only the headers
                // themselves.
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(16);
                layout->addWidget(new ProgressHeaderView(summary(4, 140, 400, 6, 260)));
                layout->addWidget(new ProgressHeaderView(summary(1, 0, 0, 0, 0)));
                // 950 of 900 is past the target, so this bar is drawn full.
                layout->addWidget(new ProgressHeaderView(summary(27, 950, 900, 365, 12480)));
                return column;
            },
            560);
    }
};

QTEST_MAIN(TestProgressHeader)
#include "tst_progressheader.moc"
