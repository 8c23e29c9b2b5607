// The app's light or dark appearance: the desktop's preference read from each source, the user's
// setting over it, and the palette installed on the application and kept in step with changes.
#include "DesignKit/Appearance.h"
#include "DesignKit/Color.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <future>

using namespace DesignKit;

namespace {
// Records the palette changes a widget receives.
class PaletteWatcher : public QLabel {
public:
    // Counts only PaletteChange events. A positive count shows that a palette change reached this
    // widget.
    int changes = 0;

protected:
    // Every event is still passed to QLabel, so the label keeps its normal handling of palette and
    // other changes.
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange)
            ++changes;
        QLabel::changeEvent(event);
    }
};

// Creates the parent folders first, for example gtk-3.0/ under the temporary config dir. A failed
// QVERIFY here returns only from this helper.
void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

using Dark = std::optional<bool>;
} // namespace

class TestAppearance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Test mode points QStandardPaths at test locations. The organisation and application
        // names fix where QSettings() keeps its file, and clearing it means no earlier choice
        // carries over.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("KestrovanthelTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_appearance"));
        QSettings().clear();
    }

    // Each row names a reader, its input text and the expected answer: true for dark, false for
    // light, empty for no preference. For the portal, 1 is dark, 2 is light, and 0 or an unknown
    // number such as 7 is no preference.
    void desktopSources_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Dark>("dark");
        QTest::newRow("portal prefers dark") << "portal"
                                             << "1" << Dark(true);
        QTest::newRow("portal prefers light") << "portal"
                                              << "2" << Dark(false);
        QTest::newRow("portal no preference") << "portal"
                                              << "0" << Dark();
        QTest::newRow("portal unknown value") << "portal"
                                              << "7" << Dark();
        // Theme names: a ":dark" variant or a "-dark" family counts as dark, any other name counts
        // as light, and an empty name gives no answer.
        QTest::newRow("GTK_THEME variant") << "gtk-theme"
                                           << "Adwaita:dark" << Dark(true);
        QTest::newRow("dark theme family") << "gtk-theme"
                                           << "Yaru-dark" << Dark(true);
        QTest::newRow("light theme") << "gtk-theme"
                                     << "Adwaita" << Dark(false);
        QTest::newRow("no theme") << "gtk-theme"
                                  << "" << Dark();
        QTest::newRow("gtk prefers dark") << "gtk"
                                          << "[Settings]\ngtk-application-prefer-dark-theme=1\n"
                                          << Dark(true);
        QTest::newRow("gtk prefers dark (true)")
            << "gtk"
            << "[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=true\n"
            << Dark(true);
        QTest::newRow("gtk dark theme name") << "gtk"
                                             << "[Settings]\ngtk-theme-name=\"Arc-Dark\"\n"
                                             << Dark(true);
        QTest::newRow("gtk light") << "gtk"
                                   << "[Settings]\ngtk-application-prefer-dark-theme=0\n"
                                   << Dark(false);
        // Only the [Settings] group is read. The same key under another group gives no answer.
        QTest::newRow("gtk other group") << "gtk"
                                         << "[Other]\ngtk-application-prefer-dark-theme=1\n"
                                         << Dark();
        // KDE rows rest on the window background colour: 32,35,38 reads as dark, 239,240,241 as
        // light, and a value that is not a colour gives no answer.
        QTest::newRow("kde dark")
            << "kde"
            << "[General]\nColorScheme=BreezeDark\n[Colors:Window]\nBackgroundNormal=32,35,38\n"
            << Dark(true);
        QTest::newRow("kde light") << "kde"
                                   << "[Colors:Window]\nBackgroundNormal=239,240,241\n"
                                   << Dark(false);
        QTest::newRow("kde garbled") << "kde"
                                     << "[Colors:Window]\nBackgroundNormal=lots\n"
                                     << Dark();
    }
    void desktopSources() {
        QFETCH(QString, source);
        QFETCH(QString, text);
        QFETCH(Dark, dark);
        Dark read;
        // Portal rows turn the text into the raw number, so "7" reaches fromPortalValue as 7.
        if (source == QLatin1String("portal"))
            read = DesktopColorScheme::fromPortalValue(text.toUInt());
        else if (source == QLatin1String("gtk-theme"))
            read = DesktopColorScheme::fromGtkTheme(text);
        else if (source == QLatin1String("gtk"))
            read = DesktopColorScheme::fromGtkSettings(text);
        else
            read = DesktopColorScheme::fromKdeGlobals(text);
        QCOMPARE(read, dark);
    }

    // One temporary config dir gains one source per step, and each new source must outrank those
    // before it. Nothing gives empty. kdeglobals at 20,20,20 gives dark. GTK 3 saying 0 gives
    // light. GTK 4 saying 1 gives dark. GTK_THEME=Adwaita gives light.
    void filesAreReadInOrder() {
        QTemporaryDir config;
        // Clears the variable so the host's own environment cannot decide the first checks.
        qunsetenv("GTK_THEME");
        QCOMPARE(DesktopColorScheme::fromEnvironmentAndFiles(config.path()), Dark());
        writeFile(config.filePath("kdeglobals"), "[Colors:Window]\nBackgroundNormal=20,20,20\n");
        QCOMPARE(DesktopColorScheme::fromEnvironmentAndFiles(config.path()), Dark(true));
        writeFile(config.filePath("gtk-3.0/settings.ini"),
                  "[Settings]\ngtk-application-prefer-dark-theme=0\n");
        QCOMPARE(DesktopColorScheme::fromEnvironmentAndFiles(config.path()), Dark(false)); // GTK before KDE
        writeFile(config.filePath("gtk-4.0/settings.ini"),
                  "[Settings]\ngtk-application-prefer-dark-theme=1\n");
        QCOMPARE(DesktopColorScheme::fromEnvironmentAndFiles(config.path()), Dark(true)); // GTK 4 first
        qputenv("GTK_THEME", "Adwaita");
        QCOMPARE(DesktopColorScheme::fromEnvironmentAndFiles(config.path()),
                 Dark(false)); // the environment wins
        qunsetenv("GTK_THEME");
    }

    // Installed, the palette follows the desktop, then the user's setting over it, on every
    // change, and every widget hears about it.
    void installedPaletteFollowsTheDesktopAndTheSetting() {
        // The singleton is set to follow the system, so the desktop value decides isDark.
        Appearance& appearance = Appearance::instance();
        appearance.setPreference(Appearance::Preference::system);
        // The portal is asked on a worker; until it answers, the environment speaks for the desktop.
        std::promise<void> answer;
        // The fake reader blocks on this future until the promise is set, standing in for a portal
        // that is slow to answer.
        std::shared_future<void> answered = answer.get_future().share();
        Appearance::setDesktopReaderForTesting([answered] {
            answered.wait();
            return std::optional<bool>(true);
        });
        // GTK_THEME is set only around install(), so the first desktop value comes from the
        // environment (Adwaita, light) while the reader is still blocked.
        qputenv("GTK_THEME", "Adwaita");
        appearance.install();
        qunsetenv("GTK_THEME");
        QVERIFY(appearance.isInstalled());
        QCOMPARE(appearance.desktopValue(), Dark(false));
        QVERIFY(!Appearance::isDark());
        appearance.settle(std::chrono::milliseconds(0)); // no answer yet: nothing changes
        QCOMPARE(appearance.desktopValue(), Dark(false));
        // The answer comes after the wait gave up: it still wins over the environment.
        answer.set_value();
        // The worker's answer arrives by event processing, which the QTRY macro provides while it
        // polls.
        QTRY_COMPARE_WITH_TIMEOUT(appearance.desktopValue(), Dark(true), 20000);
        appearance.settle(std::chrono::milliseconds(0)); // taken once
        // Clears the fake reader so that no later install uses it.
        Appearance::setDesktopReaderForTesting({});
        QCOMPARE(appearance.desktopValue(), Dark(true));
        QVERIFY(Appearance::isDark());
        QCOMPARE(QApplication::palette().color(QPalette::Window), appPalette(true).color(QPalette::Window));
        // In the dark palette, links take the brand primary colour resolved for dark.
        QCOMPARE(QApplication::palette().color(QPalette::Link), Color::brandPrimary.resolve(true));

        // The label is shown so that it receives the palette change events that PaletteWatcher
        // counts.
        PaletteWatcher label;
        label.show();
        QSignalSpy changed(&appearance, &Appearance::changed);
        appearance.setDesktopValue(false); // the desktop switched to light
        QCOMPARE(changed.size(), 1);
        QVERIFY(!Appearance::isDark());
        QCOMPARE(QApplication::palette().color(QPalette::Window), appPalette(false).color(QPalette::Window));
        // The label's own palette may change after the application's does, so this polls instead
        // of comparing once.
        QTRY_COMPARE_WITH_TIMEOUT(label.palette().color(QPalette::WindowText),
                     appPalette(false).color(QPalette::WindowText), 20000);
        QVERIFY(label.changes >= 1);
        QVERIFY(!isDark(&label));

        // The user's choice is stored under appearance/colorScheme as "dark".
        appearance.setPreference(Appearance::Preference::dark); // the user's choice wins
        QVERIFY(Appearance::isDark());
        QTRY_VERIFY_WITH_TIMEOUT(isDark(&label), 20000);
        QCOMPARE(QSettings().value("appearance/colorScheme").toString(), QStringLiteral("dark"));
        // While the user's choice is dark, these desktop switches leave isDark true and add no
        // changed signal. The count stays at 2: one for the desktop going light and one for the
        // preference.
        appearance.setDesktopValue(true);
        appearance.setDesktopValue(false);
        QVERIFY(Appearance::isDark());
        QCOMPARE(changed.size(), 2);

        // Back on system, the last desktop value (false) decides again, and the palette returns to
        // light.
        appearance.setPreference(Appearance::Preference::system);
        QVERIFY(!Appearance::isDark());
        QCOMPARE(QApplication::palette().color(QPalette::Window), appPalette(false).color(QPalette::Window));
        // Removes the stored preference so later runs start without it.
        QSettings().clear();
    }
};

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
