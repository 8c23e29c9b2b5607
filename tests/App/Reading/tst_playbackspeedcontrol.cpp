// The "Playback speed" menu: what it shows, what a choice reports, and how it looks.
#include "App/Reading/PlaybackSpeedControl.h"
#include "DesignKit/Gallery.h"

#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

using StudyKit::PlaybackSpeed;

class PlaybackSpeedControlTest : public QObject {
    Q_OBJECT
private slots:
    void menuOfSixSpeeds() {
        PlaybackSpeedControl control(PlaybackSpeed::x125);
        // The label uses the multiplication sign, not the letter x.
        QCOMPARE(control.text(), QStringLiteral("1.25×"));
        QCOMPARE(control.accessibleName(), QStringLiteral("Playback speed"));
        QCOMPARE(control.accessibleDescription(), QStringLiteral("1.25 times speed"));
        QCOMPARE(control.toolTip(), QStringLiteral("Playback speed"));
        QCOMPARE(control.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QVERIFY(control.menu());
        QCOMPARE(control.menu()->title(), QStringLiteral("Playback speed"));
        QStringList labels;
        // Separators are skipped, and each remaining action must be checkable so the current speed
        // can show as checked.
        for (QAction* a : control.menu()->actions()) {
            if (a->isSeparator())
                continue;
            QVERIFY(a->isCheckable());
            labels.append(a->text());
        }
        // Six speeds in ascending order, with 1× written without decimals.
        QCOMPARE(labels, QStringList({"0.75×", "1×", "1.25×", "1.5×", "1.75×", "2×"}));
        // `actionFor` maps a speed to its menu action, and the speed passed to the constructor
        // starts out checked.
        QVERIFY(control.actionFor(PlaybackSpeed::x125)->isChecked());
        QCOMPARE(control.actionFor(PlaybackSpeed::x100)->statusTip(), QStringLiteral("Normal speed"));
    }

    void choiceIsReportedAndTheOwnerDecides() {
        PlaybackSpeedControl control(PlaybackSpeed::x100);
        // The spy is connected before the applying connection, and both receive the same emission.
        QSignalSpy changed(&control, &PlaybackSpeedControl::changed);
        // An owner that applies the choice.
        connect(&control, &PlaybackSpeedControl::changed, &control, &PlaybackSpeedControl::setSpeed);
        control.actionFor(PlaybackSpeed::x150)->trigger();
        QCOMPARE(changed.size(), 1);
        // The signal carries the chosen speed, which arrives in the spy as a QVariant holding a
        // PlaybackSpeed.
        QCOMPARE(changed.first().first().value<PlaybackSpeed>(), PlaybackSpeed(PlaybackSpeed::x150));
        QCOMPARE(control.text(), QStringLiteral("1.5×"));
        QCOMPARE(control.accessibleDescription(), QStringLiteral("1.5 times speed"));

        // An owner that refuses: the menu keeps showing the owner's speed.
        PlaybackSpeedControl stubborn(PlaybackSpeed::x100);
        // Nothing is connected to `changed` here, so the trigger is only reported, and the check
        // mark returns to the speed that was last set.
        stubborn.actionFor(PlaybackSpeed::x200)->trigger();
        QVERIFY(stubborn.actionFor(PlaybackSpeed::x100)->isChecked());
        QCOMPARE(stubborn.text(), QStringLiteral("1×"));
    }

    void sizeFollowsTheLabel() {
        PlaybackSpeedControl control(PlaybackSpeed::x100);
        const QFontMetrics fm = control.fontMetrics();
        // The size hint is the label's advance plus 24 in width and the font height plus 12 in
        // height; if "1×" advanced 14 px, the width would be 38.
        QCOMPARE(control.sizeHint(),
                 QSize(fm.horizontalAdvance(QStringLiteral("1×")) + 24, fm.height() + 12));
        control.setSpeed(PlaybackSpeed::x175);
        // The width is recomputed from the new label after `setSpeed`.
        QCOMPARE(control.sizeHint().width(), fm.horizontalAdvance(QStringLiteral("1.75×")) + 24);
    }

    void gallery() {
        // Renders a row of three controls at width 360; the last callback focuses the last control
        // (0.75×) before the picture is taken.
        gallery::render(
            QStringLiteral("playback-speed-control"),
            [] {
                auto* row = new QWidget;
                auto* layout = new QHBoxLayout(row);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(new PlaybackSpeedControl(PlaybackSpeed::x100));
                layout->addWidget(new PlaybackSpeedControl(PlaybackSpeed::x175));
                auto* focused = new PlaybackSpeedControl(PlaybackSpeed::x075);
                layout->addWidget(focused);
                layout->addStretch();
                return row;
            },
            360,
            [](QWidget* row) {
                auto controls = row->findChildren<PlaybackSpeedControl*>();
                controls.last()->setFocus();
            });
        // The open menu.
        PlaybackSpeedControl control(PlaybackSpeed::x125);
        QMenu* menu = control.menu();
        // The popup is a top-level window outside the rendered row, so it is given the light
        // palette explicitly.
        menu->setPalette(DesignKit::appPalette(false));
        menu->popup(QPoint(0, 0));
        // The menu is grabbed only once it is visible.
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 20000);
        menu->grab().save(gallery::outputDir() + QStringLiteral("/playback-speed-menu-light.png"));
        // Hidden so the popup does not outlive the test.
        menu->hide();
    }
};

QTEST_MAIN(PlaybackSpeedControlTest)
#include "tst_playbackspeedcontrol.moc"
