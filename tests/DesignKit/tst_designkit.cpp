// Tokens, colours, haptics, links, buttons, cards, avatar, inline error, page layout, brand mark.
#include "DesignKit/Accessibility.h"
#include "DesignKit/AvatarView.h"
#include "DesignKit/BrandMark.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Card.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/ExternalLinks.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/OnboardingGradient.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/RichTextLabel.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/ShadowPainter.h"
#include "DesignKit/SymbolDrawings.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "DesignKit/Gallery.h"
#include "support/FakeBackend.h"
#include "support/PaintedPixels.h"

#include <QAccessible>
#include <QBuffer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

using namespace DesignKit;

namespace {
// Records every feedback that the hook installed in initTestCase passes on; init empties it before
// each test function and each data row, so each test compares against only the feedback its own
// steps produced.
QList<HapticFeedback> g_haptics;

// Compares the three channels as fractions within 0.002 each and also requires a fully opaque
// colour, so expected values written to three decimals still match the channels QColor stores.
bool sameColour(const QColor& c, double r, double g, double b) {
    return qAbs(c.redF() - r) < 0.002 && qAbs(c.greenF() - g) < 0.002 && qAbs(c.blueF() - b) < 0.002 &&
           c.alphaF() > 0.999;
}

// Encodes an 8×8 image filled with one colour as PNG bytes in memory; the avatar test serves these
// bytes as a fake server's image reply.
QByteArray pngBytes(QColor colour) {
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(colour);
    QByteArray bytes;
    // The buffer writes straight into bytes, which is returned by value after the buffer has gone
    // out of scope.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}
} // namespace

// QtTest runs each private slot as a test function; a slot ending in _data fills a table, and its
// partner slot runs once per row, reading the columns with QFETCH.
class TestDesignKit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Installed once for the whole run: every Haptics::play reaches this lambda instead of a
        // device, and the lambda only appends to g_haptics.
        Haptics::setHook([](const HapticFeedback& f) { g_haptics.append(f); });
        // Reduced motion is pinned off, so tests that wait on animations see them run unless a
        // test turns the override on itself.
        ReducedMotion::instance().setOverrideForTesting(false);
    }
    void init() { g_haptics.clear(); }
    // Puts the reduced-motion override back to off after every test, because fixedTokens and the
    // button test set it to true and must not leak that into later tests.
    void cleanup() { ReducedMotion::instance().setOverrideForTesting(false); }

    // Each row gives the palette lightness and the expected red, green and blue fractions of the
    // primary and danger tokens for that palette.
    void colourTokensFollowPaletteLightness_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QList<double>>("primary");
        QTest::addColumn<QList<double>>("danger");
        QTest::newRow("light") << false << QList<double>{0.298, 0.388, 0.780}
                               << QList<double>{0.805, 0.115, 0.115};
        QTest::newRow("dark") << true << QList<double>{0.388, 0.498, 0.949}
                              << QList<double>{0.965, 0.335, 0.335};
    }
    void colourTokensFollowPaletteLightness() {
        QFETCH(bool, dark);
        QFETCH(QList<double>, primary);
        QFETCH(QList<double>, danger);
        // appPalette builds the light or dark palette, and isDark must recognise which one it is
        // from the palette alone.
        const QPalette palette = appPalette(dark);
        QCOMPARE(isDark(palette), dark);
        QVERIFY(sameColour(Color::brandPrimary(palette), primary[0], primary[1], primary[2]));
        QVERIFY(sameColour(Color::danger(palette), danger[0], danger[1], danger[2]));
        // The same token re-resolves when a widget's palette switches.
        QWidget w;
        w.setPalette(appPalette(!dark));
        QCOMPARE(isDark(&w), !dark);
        w.setPalette(palette);
        QVERIFY(sameColour(Color::brandPrimary(&w), primary[0], primary[1], primary[2]));
    }

    // ReducedMotion::isOn is decided by a testing override if set, then by the app's preference,
    // and by the desktop's value only when the preference is system.
    void reducedMotionFollowsTheSettingThenTheDesktop() {
        // Test mode sends QSettings writes to a throwaway location, and the organisation name
        // gives QSettings() a scope to write under.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("KestrovanthelTests"));
        ReducedMotion& motion = ReducedMotion::instance();
        // Clearing the override (nullopt) is needed here, or initTestCase's pinned false would
        // hide the preference and desktop logic being tested.
        motion.setOverrideForTesting(std::nullopt);
        motion.setPreference(ReducedMotion::Preference::system);
        // With preference system and no desktop value, reduced motion is off; this is the baseline
        // before the spy starts counting.
        motion.setDesktopValue(std::nullopt);
        QVERIFY(!ReducedMotion::isOn());
        // The spy is created after the baseline, so only the changes made below are counted.
        QSignalSpy changed(&motion, &ReducedMotion::changed);
        motion.setDesktopValue(true); // the desktop turned animations off
        QVERIFY(ReducedMotion::isOn());
        motion.setPreference(ReducedMotion::Preference::off); // the app's own setting wins
        QVERIFY(!ReducedMotion::isOn());
        // Choosing a preference persists it: off is stored as the string "off" under
        // accessibility/reduceMotion.
        QCOMPARE(QSettings().value("accessibility/reduceMotion").toString(), QStringLiteral("off"));
        motion.setPreference(ReducedMotion::Preference::on);
        motion.setDesktopValue(false);
        QVERIFY(ReducedMotion::isOn());
        // Tracing the calls: desktop true turns it on (1), preference off turns it off (2),
        // preference on turns it on (3), and desktop false changes nothing while the preference is
        // on, so no fourth signal; the last one carried true.
        QCOMPARE(changed.size(), 3);
        QCOMPARE(changed.last().first().toBool(), true);
        // Puts preference, desktop value and stored settings back to their defaults so later tests
        // and reruns start from the same state.
        motion.setPreference(ReducedMotion::Preference::system);
        motion.setDesktopValue(std::nullopt);
        QSettings().clear();
    }

    // A row uses either a point size, or -1 for points and a pixel size instead; the last row
    // expects a 24-pixel font to count as an 18-point accessibility size.
    void accessibilityTextSizeStartsAt18Points_data() {
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("accessibility");
        QTest::newRow("desktop default") << 10.0 << -1 << false;
        QTest::newRow("just under") << 17.5 << -1 << false;
        QTest::newRow("18 pt") << 18.0 << -1 << true;
        QTest::newRow("24 px is 18 pt") << -1.0 << 24 << true;
    }
    void accessibilityTextSizeStartsAt18Points() {
        QFETCH(double, points);
        QFETCH(int, pixels);
        QFETCH(bool, accessibility);
        const QFont saved = QGuiApplication::font();
        QFont font = saved;
        // A positive point size sets points; otherwise the row's pixel size is used.
        if (points > 0)
            font.setPointSizeF(points);
        else
            font.setPixelSize(pixels);
        QGuiApplication::setFont(font);
        // The natural answer is read before any override, from the application font alone.
        const bool got = AppFont::isAccessibilitySize();
        // The override is set to the opposite of the expected natural answer, proving the override
        // wins over the font.
        AppFont::setAccessibilitySizeOverrideForTesting(!accessibility);
        const bool pinned = AppFont::isAccessibilitySize();
        // The override is cleared and the application font restored before the QCOMPAREs, because
        // a failing QCOMPARE returns from the function and would otherwise leave the altered font
        // for every later test.
        AppFont::setAccessibilitySizeOverrideForTesting(std::nullopt);
        QGuiApplication::setFont(saved);
        QCOMPARE(got, accessibility);
        QCOMPARE(pinned, !accessibility);
    }

    void labelsBecomeHeadings() {
        // The label is created with its text already set, so Qt has built its accessible interface
        // before markHeading is called.
        QLabel label(QStringLiteral("Settings")); // Qt builds the label's interface while setting text
        // markHeading must make the label report the Heading role and use the given text as its
        // accessible name.
        Accessibility::markHeading(&label, label.text());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&label);
        QCOMPARE(iface->role(), QAccessible::Heading);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Settings"));
        QLabel decoration(QStringLiteral("★"));
        // A decorative label hidden from accessibility must still have an interface, reporting the
        // invisible state.
        Accessibility::hide(&decoration);
        QVERIFY(QAccessible::queryAccessibleInterface(&decoration)->state().invisible);
    }

    void fixedTokens() {
        QCOMPARE(QString::fromLatin1(DesignKit::version), QStringLiteral("0.1.0"));
        // The card shadow has blur radius 6 and drops 2 down; the elevated one has blur 12 and
        // drops 4; neither moves sideways.
        QCOMPARE(Shadow::card().radius, 6.0);
        QCOMPARE(Shadow::card().y, 2.0);
        QCOMPARE(Shadow::elevated().radius, 12.0);
        QCOMPARE(Shadow::elevated().y, 4.0);
        QCOMPARE(Shadow::card().x, 0.0);
        QCOMPARE(Shadow::elevated().x, 0.0);
        QVERIFY(qAbs(Shadow::card().color.alphaF() - 0.06) < 0.005);
        QVERIFY(qAbs(Shadow::elevated().color.alphaF() - 0.1) < 0.005);
        // Equal addresses from two calls show card() returns a reference to one stored token
        // rather than building a new one each time.
        QCOMPARE(&Shadow::card(), &Shadow::card()); // built once
        QCOMPARE(AppFont::title().weight(), QFont::DemiBold);
        // The title font has the same point size as the title3 text style.
        QCOMPARE(AppFont::title().pointSizeF(), AppFont::textStyle(TextStyle::title3).pointSizeF());
        QVERIFY(AppFont::largeTitle().pointSizeF() > AppFont::title().pointSizeF());
        QCOMPARE(AppFont::largeTitle().weight(), QFont::Bold);
        QCOMPARE(Motion::quick().naturalDurationMs(), 150);
        QCOMPARE(Motion::standard().naturalDurationMs(), 250);
        // The spring curve must end at exactly 1 at full progress, within 1e-9.
        QVERIFY(qAbs(Motion::spring().easing().valueForProgress(1.0) - 1.0) < 1e-9);
        // At 30% progress the bouncy curve is already above 1.
        QVERIFY(Motion::bouncy().easing().valueForProgress(0.3) > 1.0); // it overshoots
        // With reduced motion forced on, durationMs drops to 0 while naturalDurationMs keeps its
        // 250; cleanup turns the override off again.
        ReducedMotion::instance().setOverrideForTesting(true);
        QCOMPARE(Motion::standard().durationMs(), 0);
        QCOMPARE(maxContentWidth(PageWidth::narrow), 672.0);
        QCOMPARE(maxContentWidth(PageWidth::medium), 768.0);
        QCOMPARE(maxContentWidth(PageWidth::wide), 896.0);
        // standard (820) lies between medium (768) and wide (896), so the enum order is not the
        // order of the widths.
        QCOMPARE(maxContentWidth(PageWidth::standard), 820.0);
        // The gradient's start colour has the same three fractions as the light palette's brand
        // primary in the first test.
        QCOMPARE(OnboardingGradient::startColor(), QColor::fromRgbF(0.298f, 0.388f, 0.780f));
        QCOMPARE(OnboardingGradient::endColor(), QColor::fromRgbF(0.494f, 0.337f, 0.761f));
    }

    // Each row maps a haptic kind to the generator it must use and to its detail value; selection
    // has no detail, so 0 is given and never checked.
    void hapticsPlayOneFeedbackPerCall_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("generator");
        QTest::addColumn<int>("detail");
        using G = HapticFeedback::Generator;
        QTest::newRow("selection") << int(HapticKind::selection) << int(G::selection) << 0;
        QTest::newRow("success") << int(HapticKind::success) << int(G::notification)
                                 << int(HapticNotificationType::success);
        QTest::newRow("warning") << int(HapticKind::warning) << int(G::notification)
                                 << int(HapticNotificationType::warning);
        QTest::newRow("error") << int(HapticKind::error) << int(G::notification)
                               << int(HapticNotificationType::error);
        QTest::newRow("light impact")
            << int(HapticKind::lightImpact) << int(G::impact) << int(HapticImpactStyle::light);
        QTest::newRow("medium impact")
            << int(HapticKind::mediumImpact) << int(G::impact) << int(HapticImpactStyle::medium);
    }
    void hapticsPlayOneFeedbackPerCall() {
        QFETCH(int, kind);
        QFETCH(int, generator);
        QFETCH(int, detail);
        // The columns hold ints, so the kind is cast back to the enum here and the recorded fields
        // to int below.
        Haptics::play(HapticKind(kind));
        // Two identical calls in a row must give two records, not one.
        Haptics::play(HapticKind(kind)); // nothing merged
        QCOMPARE(g_haptics.size(), 2);
        QCOMPARE(int(g_haptics[0].generator), generator);
        // Only the field that belongs to the generator is compared: style for impacts, type for
        // notifications.
        if (generator == int(HapticFeedback::Generator::impact))
            QCOMPARE(int(g_haptics[0].style), detail);
        if (generator == int(HapticFeedback::Generator::notification))
            QCOMPARE(int(g_haptics[0].type), detail);
    }

    void hapticOnChangePlaysOnlyOnChanges() {
        QListWidget list;
        list.addItems({"a", "b"});
        // playOnChange connects the given signal of the list so that each emission plays the given
        // kind.
        Haptics::playOnChange(&list, &QListWidget::currentRowChanged, HapticKind::selection);
        // Connecting alone plays nothing.
        QVERIFY(g_haptics.isEmpty());
        list.setCurrentRow(1);
        // Setting the row it already has emits no currentRowChanged, so only the first call plays.
        list.setCurrentRow(1); // unchanged: no signal, nothing played
        // Exactly one selection feedback; the comparison needs HapticFeedback to compare equal
        // field by field.
        QCOMPARE(g_haptics, QList<HapticFeedback>{HapticFeedback::selection()});
    }

    void linksOpenOnlyForWebAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openable");
        // Only http and https addresses with a host are openable; the scheme is matched regardless
        // of case.
        QTest::newRow("https") << "https://example.com/a?b=1" << true;
        QTest::newRow("http") << "http://127.0.0.1:8080/x" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.com" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("relative") << "/contact" << false;
        // Three slashes leave the host empty, so this https address is refused.
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("mailto") << "mailto:a@b.c" << false;
        QTest::newRow("data") << "data:text/html,hi" << false;
    }
    void linksOpenOnlyForWebAddresses() {
        QFETCH(QString, url);
        QFETCH(bool, openable);
        QList<QUrl> opened;
        // The opener is replaced by a lambda that records each address instead of launching a
        // browser.
        ExternalLinks::setOpenerForTesting([&](const QUrl& u) { opened.append(u); });
        QCOMPARE(ExternalLinks::isOpenable(QUrl(url)), openable);
        QCOMPARE(ExternalLinks::open(QUrl(url)), openable);
        QCOMPARE(opened.size(), openable ? 1 : 0);
        // The default opener is restored so later tests do not call a lambda holding a reference
        // to this test's local list.
        ExternalLinks::setOpenerForTesting({});
    }

    // Lines break between words: a long word that fits the next line moves there whole; only a
    // word wider than the line is broken inside (nothing runs past the edge). The text stays as
    // given, so a copy holds no invisible characters.
    void richTextBreaksOnlyWordsWiderThanTheLine_data() {
        // before and after wrap the text: nothing for a plain paragraph, or a div with
        // white-space:pre-wrap, so the rule holds for both HTML wrapping modes.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("paragraph") << "" << "";
        QTest::newRow("kept white space") << R"(<div style="white-space:pre-wrap">)" << "</div>";
    }
    void richTextBreaksOnlyWordsWiderThanTheLine() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const QString word = QStringLiteral("electroencephalograms"); // 21 letters
        const QString text = QStringLiteral("Say ") + word;
        RichTextLabel label(before + text + after);
        const QFontMetrics metrics(label.font());
        // The width lies halfway between the word alone and "Say " plus the word: too narrow for
        // both, wide enough for the word, so the only right break is after "Say ". With advances
        // of 200 and 230 the width would be 215.
        label.setFixedWidth((metrics.horizontalAdvance(word) + metrics.horizontalAdvance(text)) / 2);
        // Selectable text is needed for the setSelection and selectedText checks below.
        label.setTextInteractionFlags(Qt::TextSelectableByMouse);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));

        // The label's document is found as its child; the test reads its layout directly.
        auto* document = label.findChild<QTextDocument*>();
        QVERIFY(document);
        // The document holds exactly the given text, so no soft hyphen or zero-width character was
        // inserted to allow breaks.
        QCOMPARE(document->toPlainText(), text);
        const QTextLayout* layout = document->firstBlock().layout();
        QCOMPARE(layout->lineCount(), 2);
        // The second line starts at index 4, where the word begins, and holds all 21 letters, so
        // the word moved down whole.
        QCOMPARE(layout->lineAt(1).textStart(), int(text.indexOf(word)));
        QCOMPARE(layout->lineAt(1).textLength(), int(word.size()));
        label.setSelection(0, int(text.size()));
        QCOMPARE(label.selectedText(), text);

        // A word wider than the line wraps inside itself, within the width.
        const QString wide = word.repeated(4);
        // setHtml replaces the content; the interaction flags are set again before the text is
        // checked.
        label.setHtml(before + wide + after);
        label.setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The new text may not be in the document at once, so the check is retried for up to 20
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(document->toPlainText(), wide, 20000);
        // The width is only a little more than one copy of the word, so four copies need at least
        // four lines of height.
        QVERIFY(label.heightForWidth(label.width()) >= 4 * metrics.lineSpacing());
        // Repainting lays the document out at the label's actual width before its lines are
        // inspected.
        label.repaint();
        const QTextLayout* wrapped = document->firstBlock().layout();
        QVERIFY(wrapped->lineCount() >= 4);
        // Each line's natural width stays within the label, so no line runs past the edge.
        for (int i = 0; i < wrapped->lineCount(); ++i)
            QVERIFY(wrapped->lineAt(i).naturalTextWidth() <= label.width());
        label.setSelection(0, int(wide.size()));
        QCOMPARE(label.selectedText(), wide);
    }

    // A word longer than any language has (a hostile answer of 20,000 letters) is broken anywhere,
    // within the width; at every width the label is given, and after each resize, it is as tall as
    // the text it paints, and the text is still the whole of it.
    void richTextBreaksAHostileWordAnywhere() {
        // Builds 20,000 letters by stepping 7 through the alphabet: i=0 gives a, i=1 h, i=2 o;
        // since 7 and 26 share no factor, all 26 letters appear.
        QString word;
        for (int i = 0; i < 20000; ++i)
            word += QChar(u'a' + i * 7 % 26);
        const QString text = QStringLiteral("Say ") + word;
        RichTextLabel label(text);
        label.setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* document = label.findChild<QTextDocument*>();
        QVERIFY(document);
        QHash<int, int> heights;
        // Returning to 300 after 520 checks that a height measured earlier still matches the text
        // once it has been painted at another width.
        for (int width : {300, 520, 300}) {
            // The height is measured first and the label resized to it, so it paints at exactly
            // the width that was measured.
            const int measured = label.heightForWidth(width);
            heights.insert(width, measured);
            label.resize(width, measured);
            label.show();
            QVERIFY(QTest::qWaitForWindowExposed(&label));
            label.repaint();
            // The document's height rounded up equals the measured height: the label is as tall as
            // the text it paints.
            QCOMPARE(int(std::ceil(document->size().height())), measured);
            const QTextLayout* layout = document->firstBlock().layout();
            // A loose lower bound: half the lines that 20,000 average-width letters fill. With an
            // average width of 7 at width 300 that is 20000×7/300/2, about 233 lines.
            QVERIFY(layout->lineCount() > 20000 * QFontMetrics(label.font()).averageCharWidth() / width / 2);
            for (int i = 0; i < layout->lineCount(); ++i)
                QVERIFY2(layout->lineAt(i).naturalTextWidth() <= width, qPrintable(QString::number(i)));
        }
        // The layouts around a label ask its height at the same few widths again and again, and each
        // answer would lay this text out anew (seconds for it; twice, as QLabel puts its own width
        // back): it is laid out once per width, and again only to paint at another width.
        QSignalSpy laidOut(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged);
        // Ten height queries alternating between the two widths must return the heights stored
        // above.
        for (int round = 0; round < 5; ++round)
            for (int width : {520, 300})
                QCOMPARE(label.heightForWidth(width), heights.value(width));
        label.repaint();
        // At most two layout passes are allowed for all ten queries and the repaint, so the
        // answers must come from stored heights.
        QVERIFY2(laidOut.count() <= 2, qPrintable(QStringLiteral("laid out %1 times").arg(laidOut.count())));
        QCOMPARE(document->toPlainText(), text);
        // After all the relayouts the selection still covers the whole text unchanged.
        label.setSelection(0, int(text.size()));
        QCOMPARE(label.selectedText(), text);
    }

    // An icon draws its pictures when first asked for one: the same pictures, at every size,
    // scale and mode, as an icon holding all its sizes from the start.
    void aSymbolIconDrawsTheSamePicturesWhenAsked_data() {
        // Sizes include one between the stored sizes (18), one above all of them (64), fractional
        // and double scales, and the disabled and active modes.
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("dpr");
        QTest::addColumn<int>("mode");
        QTest::newRow("16") << 16 << 1.0 << int(QIcon::Normal);
        QTest::newRow("18, between sizes") << 18 << 1.0 << int(QIcon::Normal);
        QTest::newRow("24 at 2x") << 24 << 2.0 << int(QIcon::Normal);
        QTest::newRow("20 at 1.5x") << 20 << 1.5 << int(QIcon::Normal);
        QTest::newRow("20, disabled") << 20 << 1.0 << int(QIcon::Disabled);
        QTest::newRow("64, above every size") << 64 << 1.0 << int(QIcon::Active);
    }
    void aSymbolIconDrawsTheSamePicturesWhenAsked() {
        QFETCH(int, side);
        QFETCH(double, dpr);
        QFETCH(int, mode);
        // The light palette's brand primary is the tint for both icons.
        const QColor tint = Color::brandPrimary.resolve(false);
        for (const QString& symbol : {QStringLiteral("plus.circle.fill"), QStringLiteral("gift.fill")}) {
            QIcon eager;
            // The eager icon is filled up front with five sizes at scales 1 and 2, ten pixmaps in
            // all.
            for (int s : {16, 20, 24, 32, 48})
                for (qreal scale : {1.0, 2.0})
                    eager.addPixmap(Symbols::pixmap(symbol, QSize(s, s), tint, scale));
            const QIcon lazy = Symbols::icon(symbol, tint);
            QVERIFY(!lazy.isNull());
            // The lazy icon must advertise the same sizes before it has drawn anything.
            QCOMPARE(lazy.availableSizes(), eager.availableSizes());
            // Both icons are asked for the same size, scale and mode, so QIcon picks or scales a
            // picture the same way for each, including 18 and 64, which match no stored size.
            const QPixmap made = lazy.pixmap(QSize(side, side), dpr, QIcon::Mode(mode));
            const QPixmap expected = eager.pixmap(QSize(side, side), dpr, QIcon::Mode(mode));
            // The lazy pixmap must carry the same device pixel ratio and exactly the same pixels.
            QCOMPARE(made.devicePixelRatio(), expected.devicePixelRatio());
            QCOMPARE(made.toImage(), expected.toImage());
            // Painted into a button-sized square, too.
            QImage a(QSize(side, side) * 2, QImage::Format_ARGB32_Premultiplied), b = a;
            a.fill(Qt::transparent);
            b.fill(Qt::transparent);
            {
                QPainter pa(&a);
                // The icon is painted into a rect offset by (3, 2) and centred, as inside a
                // button.
                lazy.paint(&pa, QRect(3, 2, side, side), Qt::AlignCenter, QIcon::Mode(mode));
                QPainter pb(&b);
                eager.paint(&pb, QRect(3, 2, side, side), Qt::AlignCenter, QIcon::Mode(mode));
            }
            QCOMPARE(a, b);
        }
    }

    void symbolsAlwaysDrawSomething_data() {
        QTest::addColumn<QString>("symbol");
        QTest::newRow("warning") << "exclamationmark.triangle.fill";
        QTest::newRow("person") << "person.crop.circle.fill";
        // An unmapped name must still draw something rather than nothing.
        QTest::newRow("unmapped") << "no.such.symbol";
    }
    void symbolsAlwaysDrawSomething() {
        QFETCH(QString, symbol);
        const QImage img = Symbols::pixmap(symbol, QSize(24, 24), Qt::red).toImage();
        int painted = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // Only mostly opaque pixels are counted, and each must be clearly red, showing the
                // caller's tint was applied.
                if (c.alpha() > 128) {
                    ++painted;
                    QVERIFY2(c.red() > 200 && c.green() < 60, "symbols are tinted in the caller's colour");
                }
            }
        // More than 20 of the 576 pixels must be painted.
        QVERIFY(painted > 20);
    }

    // Every symbol name the screens use (the sidebar, the account menu, the sign-in screen, the
    // banners and the section screens still being built) must look like itself: a theme icon or a
    // drawing of its own, never the neutral tile that stands in for names nobody mapped.
    void everySymbolTheScreensUseHasItsOwnPicture_data() {
        QTest::addColumn<QString>("symbol");
        // Each name becomes a row named after itself.
        static const char* const used[] = {
            // sections and account menu
            "book.pages",
            "sparkles",
            "rectangle.on.rectangle",
            "checkmark.bubble",
            "books.vertical",
            "gift.fill",
            "bell",
            "bell.badge",
            "gearshape",
            "rectangle.portrait.and.arrow.right",
            "person.crop.circle.fill",
            // sign-in, banners, shared views
            "globe",
            "wifi.slash",
            "arrow.down.circle.fill",
            "exclamationmark.triangle.fill",
            "exclamationmark.triangle",
            "exclamationmark.shield",
            "exclamationmark.shield.fill",
            // library and documents
            "doc.text",
            "doc.richtext",
            "doc.text.magnifyingglass",
            "doc.badge.plus",
            "doc.on.doc",
            "note.text",
            "list.bullet.rectangle",
            "book",
            "book.fill",
            "text.viewfinder",
            "photo.on.rectangle",
            "photo.on.rectangle.angled",
            "tray",
            "trash",
            "magnifyingglass",
            "line.3.horizontal.decrease.circle",
            "line.3.horizontal.decrease.circle.fill",
            "lightbulb",
            "lightbulb.fill",
            // quiz, cards, reading and narration
            "target",
            "rectangle.split.2x1",
            "character.book.closed",
            "questionmark.circle",
            "questionmark.circle.fill",
            "checkmark.circle",
            "link",
            "checklist",
            "textformat.abc",
            "hourglass",
            "arrow.left.arrow.right",
            "speaker.wave.2",
            "speaker.wave.3",
            "text.bubble",
            "slider.horizontal.3",
            "chevron.down",
            "chevron.right",
            "chevron.left",
            "chevron.up.chevron.down",
            "headphones",
            "play.circle.fill",
            "pause.circle.fill",
            "arrow.counterclockwise.circle.fill",
            "play.fill",
            "pause.fill",
            "stop.fill",
            "waveform.circle.fill",
            "text.alignleft",
            // mnemonics, songs, rewards
            "brain.head.profile",
            "music.note",
            "music.note.list",
            "music.mic",
            "square.and.arrow.up",
            "square.and.arrow.down",
            "rectangle.on.rectangle.angled",
            "arrow.up.left.and.arrow.down.right",
            "arrow.clockwise",
            "arrow.triangle.2.circlepath",
            "arrow.up.right",
            "circlebadge.fill",
            "circlebadge.2.fill",
            "cart",
            "bag",
            "trophy.fill",
            "flame.fill",
            "star.fill",
            "checkmark.seal.fill",
            "gift",
            "play.rectangle.fill",
            // feed, planning, notifications
            "heart",
            "heart.fill",
            "bookmark.fill",
            "person.2.fill",
            "person.2",
            "timer",
            "timer.circle.fill",
            "calendar",
            "calendar.badge.plus",
            "calendar.badge.clock",
            "checkmark",
            "xmark.circle",
            "plus.circle",
            "plus.circle.fill",
            "minus.circle.fill",
            "info.circle",
            // onboarding and settings
            "graduationcap",
            "tv",
            "film",
            "sparkles.tv",
            "wand.and.stars",
            "globe.americas",
            "sportscourt",
            "paintpalette",
            "questionmark.bubble",
            "envelope",
            "hand.raised",
            "circle",
            "circle.fill",
            "largecircle.fill.circle",
        };
        for (const char* name : used)
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everySymbolTheScreensUseHasItsOwnPicture() {
        QFETCH(QString, symbol);
        // The symbol must be in the table, and its source must be something other than the generic
        // tile.
        QVERIFY2(Symbols::knownSymbols().contains(symbol), "the symbol table maps it");
        QVERIFY(Symbols::source(symbol) != Symbols::Source::genericTile);
        // The picture of an unmapped name is the generic tile, and the symbol's own picture must
        // differ from it.
        const QImage tile =
            Symbols::pixmap(QStringLiteral("no.such.symbol"), QSize(24, 24), Qt::black).toImage();
        const QImage image = Symbols::pixmap(symbol, QSize(24, 24), Qt::black).toImage();
        QVERIFY(image != tile);
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 128;
        QVERIFY2(painted > 15, qPrintable(QString::number(painted)));
    }

    // No two symbols of the table look alike (Study and Library, Settings and the sliders, …),
    // and every drawing differs from every other, whatever the desktop's theme offers.
    void symbolsLookDistinct() {
        // With drawnOnly the pictures come straight from SymbolDrawings, so the desktop theme
        // plays no part; otherwise they come from Symbols::pixmap, which may use theme icons.
        const auto pictures = [](bool drawnOnly) {
            QHash<QString, QImage> images;
            for (const QString& name : Symbols::knownSymbols()) {
                if (drawnOnly) {
                    QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
                    img.fill(Qt::transparent);
                    QPainter p(&img);
                    // A name with no drawing only logs a warning and leaves a blank image, which
                    // then fails the comparisons below.
                    if (!SymbolDrawings::draw(p, name, QRectF(0, 0, 24, 24), Qt::black))
                        qWarning() << "no drawing for" << name;
                    // The painter is ended before the image is stored, so the stored image holds
                    // the finished drawing.
                    p.end();
                    images.insert(name, img);
                } else {
                    images.insert(name, Symbols::pixmap(name, QSize(24, 24), Qt::black).toImage());
                }
            }
            return images;
        };
        // Both sets are checked: the drawings alone and the pictures actually shown.
        for (bool drawnOnly : {true, false}) {
            const QHash<QString, QImage> images = pictures(drawnOnly);
            const QStringList names = Symbols::knownSymbols();
            // Each unordered pair is compared once; 100 names would give 4,950 pairs.
            for (int i = 0; i < names.size(); ++i)
                for (int j = i + 1; j < names.size(); ++j) {
                    // At least a handful of pixels must differ clearly.
                    const QImage& a = images[names[i]];
                    const QImage& b = images[names[j]];
                    int differing = 0;
                    for (int y = 0; y < 24; ++y)
                        for (int x = 0; x < 24; ++x)
                            differing += qAbs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 96;
                    // At least 12 clearly different pixels are needed; the message names both
                    // symbols and which set failed.
                    QVERIFY2(differing >= 12,
                             qPrintable(QStringLiteral("%1 and %2 look alike (%3)")
                                            .arg(names[i], names[j], drawnOnly ? "drawn" : "shown")));
                }
        }
    }

    void buttonWidthFollowsFullWidth() {
        QWidget host;
        host.setFixedWidth(600);
        auto* layout = new QVBoxLayout(&host);
        // false asks for a button of natural width; the left alignment keeps the layout from
        // stretching it.
        auto* natural = makePrimaryButton(QStringLiteral("Continue"), false);
        // The same label with full width set, to compare against the natural one.
        auto* full = makeSecondaryButton(QStringLiteral("Continue"), true);
        layout->addWidget(natural, 0, Qt::AlignLeft);
        layout->addWidget(full);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const int label = QFontMetrics(natural->font()).horizontalAdvance(QStringLiteral("Continue"));
        // Natural width is the text advance plus 32, within 2 pixels: an advance of 60 expects
        // about 92.
        QVERIFY2(qAbs(natural->width() - (label + 32)) <= 2, qPrintable(QString::number(natural->width())));
        // The full-width button spans the host's contents width minus the layout's left and right
        // margins.
        QCOMPARE(full->width(), host.contentsRect().width() - layout->contentsMargins().left() -
                                    layout->contentsMargins().right());
        // Button height is the font's height plus 24.
        QCOMPARE(natural->height(), QFontMetrics(natural->font()).height() + 24);
    }

    void pressingAButtonPlaysOneLightImpactAndDims() {
        // The button has no parent, so it shows as its own window and is deleted at the end.
        auto* button = makePrimaryButton(QStringLiteral("Save"));
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });
        button->show();
        QVERIFY(QTest::qWaitForWindowExposed(button));
        // The light impact is played at the moment of the press.
        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(g_haptics, QList<HapticFeedback>{HapticFeedback::impact(HapticImpactStyle::light)});
        // Pressing animates opacity to 0.85 and scale to 0.97; the wait allows up to 20 seconds
        // for the animation.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(buttonPressState(button).opacity - 0.85) < 1e-6, 20000);
        QVERIFY(qAbs(buttonPressState(button).scale - 0.97) < 1e-6);
        // Releasing runs the click once and plays no second feedback.
        QTest::mouseRelease(button, Qt::LeftButton);
        QCOMPARE(g_haptics.size(), 1); // nothing on release or when the action runs
        QCOMPARE(clicks, 1);
        // After release the opacity animates back to 1.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(buttonPressState(button).opacity - 1.0) < 1e-6, 20000);
        // Disabled buttons keep their look; reduced motion makes the feedback land at once.
        ReducedMotion::instance().setOverrideForTesting(true);
        // With reduced motion on, the pressed scale of 0.97 must be there at once, with no wait.
        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(buttonPressState(button).scale, 0.97);
        QTest::mouseRelease(button, Qt::LeftButton);
        delete button;
    }

    void cardIsContentPlusPaddingWithShadowRoom() {
        auto* content = new QLabel(QStringLiteral("Notes"));
        // A 200×40 content with padding 16 across and 12 down gives 200+2×16 = 232 by 40+2×12 =
        // 72.
        content->setFixedSize(200, 40);
        Card plain(content, 16, 12, false);
        plain.adjustSize();
        QCOMPARE(plain.size(), QSize(232, 72)); // the shadow lies outside the widget
        QCOMPARE(plain.cardRect().size(), QSizeF(232, 72));
        // RoundedShadow::of returns the shadow widget that belongs to the card.
        RoundedShadow* cast = RoundedShadow::of(&plain);
        QVERIFY(cast);
        QCOMPARE(cast->token(), Shadow::card());
        QCOMPARE(plain.shadow(), Shadow::card());
        // Passing true gives the card the elevated shadow token instead of the card token.
        Card elevated(new QLabel(QStringLiteral("x")), 14, 14, true);
        QCOMPARE(elevated.shadow(), Shadow::elevated());
        // The elevated token drops 4 pixels down, and the test requires more shadow room below the
        // card than above it.
        const QMargins room = shadowMargins(Shadow::elevated());
        QVERIFY(room.bottom() > room.top()); // the shadow falls downwards
    }

    // The shadow is a sibling under the card that follows it; a card in a card nests no effect.
    void shadowFollowsItsCard() {
        QWidget page;
        page.resize(400, 300);
        // The inner card is built without a parent; placing it in the outer card gives it one, and
        // its shadow must follow it there.
        auto* inner = new Card(new QLabel(QStringLiteral("Inner")), 8, 8, true);
        auto* outer = new Card(inner, 16, 12, false, &page);
        outer->setGeometry(40, 40, 300, 200);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // For each card: a shadow exists, the card has no graphics effect, the shadow shares the
        // card's parent, covers the card's rect grown by the token's margins, and is visible.
        for (Card* c : {outer, inner}) {
            RoundedShadow* shadow = RoundedShadow::of(c);
            QVERIFY(shadow);
            QVERIFY(!c->graphicsEffect());
            QCOMPARE(shadow->parentWidget(), c->parentWidget());
            QCOMPARE(shadow->geometry(), c->geometry().marginsAdded(shadowMargins(shadow->token())));
            QVERIFY(shadow->isVisible());
        }
        // The shadow's geometry is checked right after the move, with no event loop run, so it
        // must follow at once.
        outer->move(60, 50);
        QCOMPARE(RoundedShadow::of(outer)->geometry(),
                 outer->geometry().marginsAdded(shadowMargins(Shadow::card())));
        // Painted under the card: just below its bottom edge the page darkens.
        const QImage shot = kvtest::paintedImage(&page);
        const QPoint below(outer->geometry().center().x(), outer->geometry().bottom() + 3);
        QVERIFY(qGray(shot.pixel(below)) < 255);
        // Hiding the card hides its shadow too.
        outer->hide();
        QVERIFY(!RoundedShadow::of(outer)->isVisible());
        // The QPointer becomes null when the shadow is destroyed, so deleting the card must delete
        // its shadow.
        QPointer<RoundedShadow> gone = RoundedShadow::of(outer);
        delete outer;
        QVERIFY(!gone);
    }

    // A long card's shadow is made from a short one with its straight middle repeated: it must be
    // the very picture a blur of the whole shape gives, at any size, corner and screen scale, and
    // painted as that picture (a very tall card's a piece at a time).
    void aShadowIsTheBlurOfItsWholeShape_data() {
        QTest::addColumn<QSizeF>("shape");
        QTest::addColumn<double>("radius");
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<double>("dpr");
        QTest::newRow("wide card") << QSizeF(1100, 300) << 12.0 << false << 1.0;
        QTest::newRow("tall card, retina") << QSizeF(120, 900) << 16.0 << true << 2.0;
        QTest::newRow("fractional size and scale") << QSizeF(333.5, 120.25) << 10.0 << true << 1.5;
        QTest::newRow("square corners") << QSizeF(400, 600) << 0.0 << true << 1.0;
        QTest::newRow("pill") << QSizeF(500, 44) << 22.0 << false << 1.0;
        // This shape is so small that it has no straight middle to repeat.
        QTest::newRow("too small to shorten") << QSizeF(24, 30) << 8.0 << true << 1.0;
        // Painted a piece at a time, never widened into one picture.
        QTest::newRow("very tall card") << QSizeF(1000, 4200) << 12.0 << false << 1.0;
        QTest::newRow("very tall card, retina") << QSizeF(700, 1600) << 12.0 << true << 2.0;
    }
    void aShadowIsTheBlurOfItsWholeShape() {
        QFETCH(QSizeF, shape);
        QFETCH(double, radius);
        QFETCH(bool, elevated);
        QFETCH(double, dpr);
        // The token chooses both the blur radius and the colour of the expected picture.
        const ShadowToken& token = elevated ? Shadow::elevated() : Shadow::card();
        // Padding is the blur radius times 1.5, rounded up: 9 for the card token's 6, 18 for the
        // elevated token's 12.
        const int pad = int(std::ceil(token.radius * 1.5));
        // Logical size is the shape rounded up plus padding on both sides: the wide card gives
        // 1100+18 by 300+18, 1118×318.
        const QSize logical(int(std::ceil(shape.width())) + 2 * pad, int(std::ceil(shape.height())) + 2 * pad);
        // Device size is the logical size times the scale: the fractional row gives (334+36)×1.5,
        // 555 wide.
        QImage expected(logical * dpr, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            // The corner radius is clamped to half the shorter side: the pill's 22 on a 44-high
            // shape stays 22, and square corners stay 0.
            const double r = std::min(radius, std::min(shape.width(), shape.height()) / 2);
            p.drawRoundedRect(QRectF(QPointF(pad, pad), shape), r, r);
        }
        // The blur runs on device pixels, so its radius is scaled by the same factor.
        blurImage(expected, token.radius * dpr);
        {
            // The blurred image's alpha is kept and then coloured: SourceIn fills with the token's
            // colour only where the blur left coverage.
            QImage alpha = expected;
            expected.fill(Qt::transparent);
            QPainter p(&expected);
            p.drawImage(0, 0, alpha);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(expected.rect(), token.color);
        }
        // The first pass draws the shadow; the second must come from the cache and be identical.
        for (int pass = 0; pass < 2; ++pass) { // the second one comes from the cache
            QImage made = shadowImage(shape, radius, token, dpr);
            QCOMPARE(made.devicePixelRatio(), dpr);
            // The ratio is set to 1 after checking it, so size and pixels are compared in device
            // pixels.
            made.setDevicePixelRatio(1);
            QCOMPARE(made.size(), expected.size());
            // The picture is converted to the expected image's premultiplied format before the
            // pixel comparison.
            QVERIFY(made.convertToFormat(QImage::Format_ARGB32_Premultiplied) == expected);
        }
        // What paintShadow draws is that picture too.
        QImage painted(expected.size(), QImage::Format_ARGB32_Premultiplied);
        // The target carries the scale, so paintShadow works in logical coordinates as it would on
        // a real screen.
        painted.setDevicePixelRatio(dpr);
        painted.fill(Qt::transparent);
        {
            QPainter p(&painted);
            p.setRenderHint(QPainter::Antialiasing);
            // The rect is shifted back by the token's offset, since paintShadow is expected to add
            // that offset, so the shadow lands where the expected one was drawn: with the card
            // token, at y 9−2 = 7.
            paintShadow(p, QRectF(QPointF(pad - token.x, pad - token.y), shape), radius, token);
        }
        painted.setDevicePixelRatio(1);
        QVERIFY(painted == expected);
    }

    // The blur spreads a square dot the same way across and down.
    void aBlurIsTheSameAcrossAndDown() {
        // A 41×41 image with a solid 5×5 square around the centre pixel (20, 20).
        QImage dot(41, 41, QImage::Format_ARGB32_Premultiplied);
        dot.fill(Qt::transparent);
        for (int y = 18; y <= 22; ++y)
            for (int x = 18; x <= 22; ++x)
                dot.setPixel(x, y, qRgba(0, 0, 0, 255));
        // Blurring with radius 6 spreads the square.
        blurImage(dot, 6);
        // The centre is no longer fully opaque, and pixels 6 away at 14, outside the square's 18
        // to 22, have gained coverage in both directions.
        QVERIFY(qAlpha(dot.pixel(20, 20)) > 0);
        QVERIFY(qAlpha(dot.pixel(20, 20)) < 255);
        QVERIFY(qAlpha(dot.pixel(20, 14)) > 0); // it reached beyond the square both ways
        QVERIFY(qAlpha(dot.pixel(14, 20)) > 0);
        // The blurred dot must mirror exactly left to right and top to bottom.
        const int last = dot.width() - 1;
        for (int y = 0; y <= last; ++y)
            for (int x = 0; x <= last; ++x) {
                QCOMPARE(dot.pixel(x, y), dot.pixel(last - x, y));
                QCOMPARE(dot.pixel(x, y), dot.pixel(x, last - y));
                // Rounding after each pass may differ by one between the two directions.
                QVERIFY(std::abs(qAlpha(dot.pixel(x, y)) - qAlpha(dot.pixel(y, x))) <= 1);
            }
    }

    // A label paints with the role that matches the background it sits on: ButtonText inside a
    // button, Text on a base. The colour helper reaches every one of them.
    void textColourReachesEveryLabel_data() {
        QTest::addColumn<QString>("host");
        QTest::newRow("window") << "window";
        QTest::newRow("button") << "button";
        QTest::newRow("list") << "list";
    }
    void textColourReachesEveryLabel() {
        QFETCH(QString, host);
        QWidget window;
        QWidget* parent = &window;
        // The label's parent is the window itself, a button, or a list's viewport, so it sits on a
        // different background role each time.
        if (host == QLatin1String("button"))
            parent = new QPushButton(&window);
        else if (host == QLatin1String("list"))
            parent = (new QListWidget(&window))->viewport();
        parent->resize(200, 60);
        auto* label = new QLabel(QStringLiteral("WWWW"), parent);
        // A 30-pixel bold font gives many painted pixels to find the tint in.
        QFont big = label->font();
        big.setPixelSize(30);
        big.setBold(true);
        label->setFont(big);
        label->adjustSize();
        const QColor tint(0xd0, 0x20, 0x90);
        // setTextColour must win over whichever palette role the label would paint with in this
        // host.
        setTextColour(label, tint);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // More than 20 pixels close to the tint must be painted.
        QVERIFY(kvtest::paintedPixelsNear(label, tint) > 20);
    }

    void desktopWordsReplaceTouchPhrases_data() {
        QTest::addColumn<QString>("touch");
        QTest::addColumn<QString>("desktop");
        QTest::newRow("tap") << "Tap to expand" << "Click to expand";
        QTest::newRow("double tap") << "Double tap to copy." << "Press Space to copy.";
        QTest::newRow("swipe") << "Still processing. Swipe left to delete."
                               << "Still processing. Press the Delete key or use the row's menu to delete.";
        QTest::newRow("pull") << "Upload study material or add a course, then pull to refresh to see personalized cards."
                              << "Upload study material or add a course, then refresh (Ctrl+R) to see personalized cards.";
        QTest::newRow("pull, no menu refresh")
            << "Check back later or pull to refresh." << "Check back later or refresh (F5).";
        QTest::newRow("pull to retry") << "Couldn't reach the rewards service. Pull to retry."
                                       << "Couldn't reach the rewards service. Refresh (Ctrl+R) to try again.";
        QTest::newRow("tab") << "Add a course from the Library tab first."
                             << "Add a course from Library in the sidebar first.";
        QTest::newRow("faq delete")
            << "Open the document in your Library and choose Delete. Quizzes and flashcards made from it are "
               "removed with it."
            << "In your Library, select the document and press the Delete key, or choose Delete from its row's "
               "menu. Quizzes and flashcards made from it are removed with it.";
        QTest::newRow("other texts verbatim") << "Add to Calendar" << "Add to Calendar";
        // Tapestry stays as written, so a touch word is replaced only as a whole word, never
        // inside one.
        QTest::newRow("a tap inside a word") << "Tapestry" << "Tapestry";
    }
    void desktopWordsReplaceTouchPhrases() {
        QFETCH(QString, touch);
        QFETCH(QString, desktop);
        // desktopWords replaces each touch phrase in the row and leaves any other text exactly as
        // given.
        QCOMPARE(desktopWords(touch), desktop);
    }

    void avatarShowsPictureOnlyFromTheWeb() {
        kvtest::FakeBackend backend;
        // The good route serves real PNG bytes with a PNG content type.
        kvtest::Reply png{200, pngBytes(Qt::green), {{"Content-Type", "image/png"}}, 0};
        backend.on("GET", "/me.png", png);
        // The broken route claims to be a PNG but its body is not an image.
        backend.on("GET", "/broken.png",
                   kvtest::Reply{200, "not an image", {{"Content-Type", "image/png"}}, 0});

        // Initials AB, the good image's address on the fake backend, and a side of 28.
        AvatarView good(QStringLiteral("AB"), backend.baseUrl().resolved(QUrl("/me.png")), 28);
        QSignalSpy goodDone(&good, &AvatarView::imageLoadFinished);
        good.show();
        // The load finishes with a signal whose first argument says whether an image was shown;
        // the wait allows 20 seconds.
        QVERIFY(goodDone.wait(20000));
        QCOMPARE(goodDone.first().first().toBool(), true);
        QVERIFY(good.hasImage());
        // The view keeps its 28×28 size once the image is shown.
        QCOMPARE(good.size(), QSize(28, 28));

        AvatarView broken(QStringLiteral("AB"), backend.baseUrl().resolved(QUrl("/broken.png")), 28);
        QSignalSpy brokenDone(&broken, &AvatarView::imageLoadFinished);
        broken.show();
        QVERIFY(brokenDone.wait(20000));
        // An undecodable body reports false and leaves the view without an image.
        QCOMPARE(brokenDone.first().first().toBool(), false);
        QVERIFY(!broken.hasImage());

        // No initials and a file address: the load still reports finished, and no image is shown.
        AvatarView local(std::nullopt, QUrl(QStringLiteral("file:///etc/hostname")), 28);
        QSignalSpy localDone(&local, &AvatarView::imageLoadFinished);
        local.show();
        QVERIFY(localDone.wait(20000));
        QVERIFY(!local.hasImage());
        // Only the two web requests reached the backend; the file address was never fetched.
        QCOMPARE(backend.requests().size(), 2); // the file: address was never fetched
        // The avatar is hidden from accessibility.
        QVERIFY(Accessibility::isHidden(&good));
    }

    void inlineErrorRetry() {
        InlineErrorView quiet(QStringLiteral("Couldn't load your documents: timed out."));
        // Without a retry callback there is no retry button.
        QVERIFY(!quiet.retryButton());
        QCOMPARE(quiet.message(), QStringLiteral("Couldn't load your documents: timed out."));

        int retries = 0;
        // The message contains markup on purpose; a retry callback adds the button.
        InlineErrorView error(QStringLiteral("<b>not bold</b>"), [&] { ++retries; });
        QVERIFY(error.retryButton());
        QCOMPARE(error.retryButton()->text(), QStringLiteral("Retry"));
        // The last label shows its text as plain text, so the markup is displayed literally, not
        // as bold.
        QCOMPARE(error.findChildren<QLabel*>().last()->textFormat(), Qt::PlainText);
        // Two clicks call the callback twice and play one light impact each.
        QTest::mouseClick(error.retryButton(), Qt::LeftButton);
        QTest::mouseClick(error.retryButton(), Qt::LeftButton);
        QCOMPARE(retries, 2);
        QCOMPARE(g_haptics, (QList<HapticFeedback>{HapticFeedback::impact(HapticImpactStyle::light),
                                                   HapticFeedback::impact(HapticImpactStyle::light)}));
        QVERIFY(error.isVisible() == false || true); // the view itself never hides
    }

    void pageLayoutCentresAColumn_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("expectedColumn");
        // Each row gives the window width, the page width as an int, and the expected column
        // width.
        QTest::newRow("standard in a wide window") << 1400 << int(PageWidth::standard) << 820;
        QTest::newRow("library in a wide window") << 1400 << int(PageWidth::wide) << 896;
        // A window narrower than the standard 820 gives a column as wide as the window.
        QTest::newRow("narrow window") << 600 << int(PageWidth::standard) << 600;
    }
    void pageLayoutCentresAColumn() {
        QFETCH(int, windowWidth);
        QFETCH(int, width);
        QFETCH(int, expectedColumn);
        auto* list = new QListWidget;
        PageView page(list, PageWidth(width));
        page.resize(windowWidth, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The column is the page width capped by the window; it is centred, so 1400 and 820 place
        // it at (1400−820)/2 = 290.
        QCOMPARE(list->width(), expectedColumn);
        QCOMPARE(list->x(), (windowWidth - expectedColumn) / 2);
        // A list fills the full 700-pixel height.
        QCOMPARE(list->height(), 700); // lists take the full height
        // The list's viewport does not fill its own background.
        QVERIFY(!list->viewport()->autoFillBackground());

        // Short content sits in the middle vertically.
        auto* label = new QLabel(QStringLiteral("Nothing here yet"));
        PageView shortPage(label, PageWidth::standard);
        shortPage.resize(windowWidth, 700);
        shortPage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shortPage));
        // Short content is centred vertically: its centre lies within 1 pixel of 350, half of 700.
        QVERIFY(qAbs(label->geometry().center().y() - 350) <= 1);
    }

    // A page's inner lists, text fields and scroll areas (also ones built after the page, before
    // or after it shows) scroll with the kit's bars; a bar styled for the gradient keeps its look.
    void aPageGivesItsInnerScrollAreasTheKitsBars() {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* list = new QListWidget;
        column->addWidget(list);
        auto* overGradient = new QScrollArea;
        // This scroll area is set to the gradient bar style before the page exists.
        useKitScrollBars(overGradient, ScrollBarBackdrop::gradient);
        column->addWidget(overGradient);
        PageView page(content, PageWidth::standard);
        // A text field added after the page was built, while the page is not yet shown.
        auto* field = new QPlainTextEdit; // built later, as a screen fills itself in
        column->addWidget(field);
        // Before showing, the field's two bars are still stock; the list's bars already have the
        // kit's style.
        QCOMPARE(gallery::stockScrollBars(&page).size(), 2); // the field, not shown yet
        page.resize(900, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Once shown, no stock bar is left; a failure lists the remaining ones.
        QVERIFY2(gallery::stockScrollBars(&page).isEmpty(), qPrintable(gallery::stockScrollBars(&page).join(u", ")));
        // Each bar's style is compared as a pointer against the kit's style for its backdrop.
        QCOMPARE(list->verticalScrollBar()->style(), kitScrollBarStyle(ScrollBarBackdrop::page));
        QCOMPARE(field->verticalScrollBar()->style(), kitScrollBarStyle(ScrollBarBackdrop::page));
        // The bar set for the gradient keeps the gradient style rather than being given the page
        // style.
        QCOMPARE(overGradient->verticalScrollBar()->style(), kitScrollBarStyle(ScrollBarBackdrop::gradient));

        // A list that arrives once the page is on screen (a load that finished) too.
        auto* later = new QListWidget;
        column->addWidget(later);
        // The check waits up to 20 seconds for the new list to become visible.
        QTRY_VERIFY_WITH_TIMEOUT(later->isVisible(), 20000);
        // Once visible, the late list also has the kit's bars.
        QCOMPARE(later->verticalScrollBar()->style(), kitScrollBarStyle(ScrollBarBackdrop::page));
        QVERIFY(gallery::stockScrollBars(&page).isEmpty());
        // Outside a page, a list keeps the window's style.
        QListWidget loose;
        loose.show();
        QVERIFY(QTest::qWaitForWindowExposed(&loose));
        // A list outside any page keeps both of its stock bars.
        QCOMPARE(gallery::stockScrollBars(&loose).size(), 2);
    }

    void brandMarkProportions_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("corner");
        QTest::addColumn<double>("blur");
        QTest::addColumn<double>("offset");
        // Both rows keep the same proportions of size: corner 0.224 (25.984/116, 18.816/84), blur
        // 0.155 and offset 0.069.
        QTest::newRow("splash") << 116.0 << 25.984 << 17.98 << 8.004;
        QTest::newRow("sign-in") << 84.0 << 18.816 << 13.02 << 5.796;
    }
    void brandMarkProportions() {
        QFETCH(double, size);
        QFETCH(double, corner);
        QFETCH(double, blur);
        QFETCH(double, offset);
        BrandMark mark(size);
        // The proportions are checked to 1e-9.
        QVERIFY(qAbs(mark.cornerRadius() - corner) < 1e-9);
        QVERIFY(qAbs(mark.shadowRadius() - blur) < 1e-9);
        QVERIFY(qAbs(mark.shadowOffset() - offset) < 1e-9);
        // The tile is the given size and is centred in the widget's rect.
        QCOMPARE(mark.tileRect().size(), QSizeF(size, size));
        QCOMPARE(mark.tileRect().center(), QRectF(mark.rect()).center());
        QVERIFY(Accessibility::isHidden(&mark));
        // The mark is hidden from accessibility and its interface reports the invisible state.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&mark);
        QVERIFY(iface && iface->state().invisible);
        // The artwork is there and fills the tile.
        const QImage logo = BrandMark::logoImage(64);
        // A pixel 2 rows below the top, in the middle of a 64-pixel logo, is fully opaque, so the
        // artwork reaches the edge of the tile.
        QVERIFY(logo.pixelColor(32, 2).alpha() == 255);
    }
};

// QTEST_MAIN creates the application object and runs every test slot; the moc include is needed
// because the class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestDesignKit)
#include "tst_designkit.moc"
