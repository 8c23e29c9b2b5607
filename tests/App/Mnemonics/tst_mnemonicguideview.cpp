// The native mnemonic views: the accent palette, the grid's presentation rule and row cutting, the
// chip arrangement, the real widget tree of a parsed guide offscreen, a long guide whose cards are
// built as they come near the view, and where a mnemonic too long to show in full ends.
#include "../../DesignKit/Gallery.h"
#include "App/Mnemonics/MnemonicAccentStyle.h"
#include "App/Mnemonics/MnemonicGuideView.h"
#include "App/Mnemonics/MnemonicGuideViewParts.h"
#include "App/Text/MarkdownText.h"
#include "App/Text/MnemonicContentView.h"
#include "App/Text/MnemonicView.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/Color.h"
#include "DesignKit/Tokens.h"
#include "DesignKit/VirtualRows.h"
#include "MnemonicKit/MnemonicHTMLParser.h"

#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using MnemonicKit::Card;
using MnemonicKit::CardBlock;
using MnemonicKit::MnemonicAccent;
using Kind = MnemonicGridPresentation::Kind;

Q_DECLARE_METATYPE(MnemonicKit::MnemonicAccent)
Q_DECLARE_METATYPE(MnemonicGridPresentation)

namespace {

QString fixture(const QString& name) {
    QFile file(QFINDTESTDATA(QStringLiteral("fixtures/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture");
    return QString::fromUtf8(file.readAll());
}

QString hex(const QColor& color) {
    return color.name(QColor::HexRgb).mid(1).toUpper();
}

QList<QSizeF> sizes(std::initializer_list<QSizeF> list) {
    return QList<QSizeF>(list);
}

// A guide of `count` cards of every make: with and without a title and a tip, with chips, with a
// grid that turns into columns on a wide page, with a body long enough to wrap; then a summary.
MnemonicKit::ParsedMnemonicGuide guideOf(int count) {
    MnemonicKit::ParsedMnemonicGuide guide;
    const MnemonicAccent accents[] = {MnemonicAccent::blue, MnemonicAccent::green, MnemonicAccent::orange,
                                      MnemonicAccent::purple, MnemonicAccent::neutral};
    for (int i = 0; i < count; ++i) {
        QList<CardBlock> blocks{CardBlock::markdown(
            QStringLiteral("Picture **card %1** as a crowd at an *open* door: water goes where the solute is, "
                           "and the membrane lets it through.")
                .arg(i)
                .repeated(1 + i % 3))};
        if (i % 3 == 1)
            blocks << CardBlock::grid({QStringLiteral("C"), QStringLiteral("L"), QStringLiteral("E")}, 3);
        if (i % 3 == 2)
            blocks << CardBlock::grid({QStringLiteral("Stage"), QStringLiteral("Inputs"), QStringLiteral("Outputs"),
                                       QStringLiteral("Light"), QStringLiteral("Water and light"),
                                       QStringLiteral("Oxygen, ATP and NADPH")},
                                      3);
        const std::optional<QString> title =
            i % 7 == 6 ? std::optional<QString>() : QStringLiteral("Card %1").arg(i);
        const std::optional<QString> tip =
            i % 2 ? std::optional<QString>(QStringLiteral("Say card %1 out loud *twice*.").arg(i)) : std::nullopt;
        guide.cards << Card(title, blocks, tip, accents[i % 5]);
    }
    guide.summary = QStringLiteral("Review one card a day, then test yourself with the acronym.");
    return guide;
}

// A long guide on a page that scrolls, as the detail page and the feed show guides.
struct GuidePage {
    explicit GuidePage(int cards, QSize size = {640, 600}) {
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view = new MnemonicGuideView(QStringLiteral("<p>A guide</p>"), guideOf(cards));
        area.setWidget(view);
        area.resize(size);
        area.show();
    }
    DesignKit::VirtualRows* rows() const { return view->cardRows(); }
    QScrollBar* bar() const { return area.verticalScrollBar(); }
    QRect inView(const QWidget* row) const {
        return QRect(row->mapTo(area.viewport(), QPoint(0, 0)), row->size());
    }
    bool shows(const QWidget* row) const {
        return row && row->isVisible() && area.viewport()->rect().contains(inView(row));
    }
    // The first built row whose bottom lies below the view's top.
    qsizetype rowAtTheTop() const {
        for (qsizetype i = 0; i < rows()->count(); ++i)
            if (const QWidget* row = rows()->builtRow(i); row && row->isVisible() && inView(row).bottom() >= 0)
                return i;
        return -1;
    }
    QScrollArea area;
    MnemonicGuideView* view = nullptr;
};

} // namespace

class TestMnemonicGuideView : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { DesignKit::AppFont::setAccessibilitySizeOverrideForTesting(std::nullopt); }

    void palette_data() {
        QTest::addColumn<MnemonicAccent>("accent");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QStringList>("expected"); // background, border, title
        QTest::newRow("purple light")
            << MnemonicAccent(MnemonicAccent::purple) << false << QStringList{"F3E5F5", "E0CCE6", "6A1B9A"};
        QTest::newRow("purple dark") << MnemonicAccent(MnemonicAccent::purple) << true
                                     << QStringList{"2A1630", "4A2C52", "E0B0F0"};
        QTest::newRow("orange light")
            << MnemonicAccent(MnemonicAccent::orange) << false << QStringList{"FFF3E0", "F0DCC0", "8A5A00"};
        QTest::newRow("yellow dark") << MnemonicAccent(MnemonicAccent::yellow) << true
                                     << QStringList{"38330F", "5A521C", "F0E08A"};
    }
    void palette() {
        QFETCH(MnemonicAccent, accent);
        QFETCH(bool, dark);
        QFETCH(QStringList, expected);
        const MnemonicAccentStyle style = MnemonicAccentStyle::forAccent(accent);
        const QPalette p = DesignKit::appPalette(dark);
        QCOMPARE((QStringList{hex(style.background(p)), hex(style.border(p)), hex(style.title(p))}),
                 expected);
    }

    void neutralFollowsSystemRolesAndUnknownPaletteIsLight() {
        const MnemonicAccentStyle neutral = MnemonicAccentStyle::forAccent(MnemonicAccent::neutral);
        for (bool dark : {false, true}) {
            const QPalette p = DesignKit::appPalette(dark);
            QCOMPARE(neutral.background(p), DesignKit::Color::surfaceSecondary(p));
            QCOMPARE(neutral.border(p), DesignKit::Color::separator(p));
            QCOMPARE(neutral.title(p), p.color(QPalette::WindowText));
        }
        // A palette that does not say dark (here: a default one) resolves to the light value, and the
        // top byte of the 24-bit values is ignored.
        const auto color = MnemonicAccentStyle::dynamicColor(0xFF3A2A12, 0xAAFFF3E0);
        QCOMPARE(hex(color(QPalette(Qt::white))), QStringLiteral("FFF3E0"));
        QCOMPARE(hex(color.resolve(true)), QStringLiteral("3A2A12"));
    }

    void presentation_data() {
        QTest::addColumn<qint64>("columns");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("accessibility");
        QTest::addColumn<double>("width");
        QTest::addColumn<MnemonicGridPresentation>("expected");
        const MnemonicGridPresentation chips{Kind::chips, 0}, stacked{Kind::stacked, 0};
        QTest::newRow("letters") << qint64(3) << QStringList{"A", "B", "C"} << false << 0.0 << chips;
        QTest::newRow("a word") << qint64(2) << QStringList{"A", "Apple"} << false << 400.0
                                << MnemonicGridPresentation{Kind::columns, 2};
        QTest::newRow("asterisks cleaned")
            << qint64(2) << QStringList{"**A**", "*B*"} << false << 0.0 << chips;
        QTest::newRow("a newline") << qint64(2) << QStringList{"A\nB", "C"} << false << 0.0 << stacked;
        QTest::newRow("one cell left") << qint64(2) << QStringList{"A", "**", " "} << false << 400.0
                                       << MnemonicGridPresentation{Kind::columns, 2};
        QTest::newRow("449 for 3") << qint64(3) << QStringList{"Apple", "Banana", "Cherry"} << false << 449.0
                                   << stacked;
        QTest::newRow("450 for 3") << qint64(3) << QStringList{"Apple", "Banana", "Cherry"} << false << 450.0
                                   << MnemonicGridPresentation{Kind::columns, 3};
        QTest::newRow("accessibility size")
            << qint64(2) << QStringList{"Apple", "Banana"} << true << 900.0 << stacked;
        QTest::newRow("accessibility keeps chips")
            << qint64(2) << QStringList{"A", "B"} << true << 0.0 << chips;
        QTest::newRow("0 columns") << qint64(0) << QStringList{"Apple", "Banana"} << false << 900.0
                                   << stacked;
        QTest::newRow("1 column") << qint64(1) << QStringList{"Apple", "Banana"} << false << 900.0 << stacked;
        QTest::newRow("negative") << qint64(-3) << QStringList{"Apple", "Banana"} << false << 900.0
                                  << stacked;
        QTest::newRow("huge") << qint64(100000) << QStringList{"Apple", "Banana"} << false << 900.0
                              << stacked;
        QTest::newRow("width 0") << qint64(2) << QStringList{"Apple", "Banana"} << false << 0.0 << stacked;
    }
    void presentation() {
        QFETCH(qint64, columns);
        QFETCH(QStringList, cells);
        QFETCH(bool, accessibility);
        QFETCH(double, width);
        QFETCH(MnemonicGridPresentation, expected);
        const MnemonicGridPresentation got =
            MnemonicGridView::presentation(columns, cells, accessibility, width);
        QCOMPARE(int(got.kind), int(expected.kind));
        QCOMPARE(got.columns, expected.columns);
    }

    void rows_data() {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<qint64>("columns");
        QTest::addColumn<QList<int>>("lengths");
        QTest::newRow("5 in 2") << QStringList{"a", "b", "c", "d", "e"} << qint64(2) << QList<int>{2, 2, 1};
        QTest::newRow("0 columns") << QStringList{"a", "b"} << qint64(0) << QList<int>{1, 1};
        QTest::newRow("huge") << QStringList{"a", "b"} << qint64(100000) << QList<int>{2};
        QTest::newRow("none") << QStringList{} << qint64(3) << QList<int>{};
    }
    void rows() {
        QFETCH(QStringList, cells);
        QFETCH(qint64, columns);
        QFETCH(QList<int>, lengths);
        QList<int> got;
        QStringList joined;
        for (const QStringList& row : MnemonicGridView::rows(cells, columns)) {
            got.append(int(row.size()));
            joined += row;
        }
        QCOMPARE(got, lengths);
        QCOMPARE(joined, cells);
    }

    void arrange_data() {
        QTest::addColumn<QList<QSizeF>>("items");
        QTest::addColumn<double>("maxWidth");
        QTest::addColumn<QList<QPointF>>("origins");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("over-wide gets its own row")
            << sizes({{30, 10}, {200, 20}, {30, 10}}) << 100.0 << QList<QPointF>{{0, 0}, {0, 18}, {0, 46}}
            << QSizeF(200, 56);
        QTest::newRow("over-wide first stays")
            << sizes({{200, 20}}) << 100.0 << QList<QPointF>{{0, 0}} << QSizeF(200, 20);
        QTest::newRow("exact fit stays")
            << sizes({{46, 10}, {46, 12}}) << 100.0 << QList<QPointF>{{0, 0}, {54, 0}} << QSizeF(100, 12);
        QTest::newRow("width is the widest edge")
            << sizes({{60, 10}, {50, 10}, {20, 10}}) << 100.0 << QList<QPointF>{{0, 0}, {0, 18}, {58, 18}}
            << QSizeF(78, 28);
        QTest::newRow("empty") << sizes({}) << 100.0 << QList<QPointF>{} << QSizeF(0, 0);
    }
    void arrange() {
        QFETCH(QList<QSizeF>, items);
        QFETCH(double, maxWidth);
        QFETCH(QList<QPointF>, origins);
        QFETCH(QSizeF, size);
        const auto got = MnemonicFlowLayout::arrange(items, maxWidth, 8);
        QCOMPARE(got.origins, origins);
        QCOMPARE(got.size, size);
    }

    void fixtureGuideShowsCardsInOrderThenSummary() {
        const QString html = fixture(QStringLiteral("acronym_guide.html"));
        const auto guide = MnemonicKit::MnemonicHTMLParser::parse(html);
        QVERIFY(guide.cards.size() >= 3);
        QVERIFY(guide.summary && !guide.summary->isEmpty());
        MnemonicGuideView view(html, guide);
        view.resize(640, 400);
        view.show();
        // A guide of a few cards is built whole, before it first shows.
        DesignKit::VirtualRows* rows = view.cardRows();
        QVERIFY(rows);
        QCOMPARE(view.layout()->count(), 1);
        QCOMPARE(view.layout()->itemAt(0)->widget(), rows);
        const QList<QWidget*> order = rows->builtRows();
        QCOMPARE(rows->count(), guide.cards.size() + 1);
        QCOMPARE(order.size(), guide.cards.size() + 1);
        for (int i = 0; i < guide.cards.size(); ++i) {
            auto* card = qobject_cast<MnemonicCardView*>(order.at(i));
            QVERIFY(card);
            QCOMPARE(card->card().id, guide.cards.at(i).id);
        }
        QVERIFY(qobject_cast<MnemonicSummaryView*>(order.last()));
        // The letters became chips, without their markup and as plain text.
        const auto grids = view.findChildren<MnemonicGridView*>();
        QVERIFY(std::any_of(grids.begin(), grids.end(), [](MnemonicGridView* g) {
            return g->currentPresentation().kind == Kind::chips;
        }));
    }

    // A guide of hundreds of cards opens with only the cards near the view built, scrolls down to
    // its last card and its summary, and builds no more than what came near the view on the way.
    void aLongGuideBuildsOnlyTheCardsNearTheView() {
        GuidePage page(400);
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        DesignKit::VirtualRows* rows = page.rows();
        QVERIFY(rows);
        QCOMPARE(rows->count(), 401);
        QTRY_VERIFY_WITH_TIMEOUT(page.shows(rows->builtRow(0)), 20000);
        QVERIFY2(rows->builtCount() <= 2 * DesignKit::VirtualRows::firstRows,
                 qPrintable(QString::number(rows->builtCount())));
        QVERIFY(page.view->findChildren<MnemonicCardView*>().size() < 100);

        // Held at the end while the cards above are measured (the end moves as they are): the last
        // card and the summary show once every card's height is known.
        const auto atTheEnd = [&] {
            page.bar()->setValue(page.bar()->maximum());
            return page.shows(rows->builtRow(400)) && page.shows(rows->builtRow(399));
        };
        page.bar()->setValue(page.bar()->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(rows->isMeasured(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(atTheEnd(), 20000);
        auto* last = qobject_cast<MnemonicCardView*>(rows->builtRow(399));
        QVERIFY(last);
        QCOMPARE(last->card().title.value_or(QString()), QStringLiteral("Card 399"));
        QVERIFY(qobject_cast<MnemonicSummaryView*>(rows->builtRow(400)));
        QVERIFY2(rows->builtCount() < 200, qPrintable(QString::number(rows->builtCount())));
    }

    // A picture of the page taken as it first shows (the detail page's reveal) holds the cards in
    // view, placed as they are a turn later.
    void cardsPlacedAtOnceForAPicture() {
        GuidePage page(40);
        DesignKit::VirtualRows* rows = page.rows();
        QCOMPARE(rows->firstShown(), -1);
        page.view->placeCardsNow();
        QCOMPARE(rows->firstShown(), 0);
        QVERIFY(page.shows(rows->builtRow(0)));
        QCOMPARE(rows->builtRow(0)->height(), rows->builtRow(0)->heightForWidth(rows->width()));
        // The page has grown around them: none is cut off at the rows' end.
        QVERIFY(rows->lastShown() > 0);
        for (qsizetype i = 0; i <= rows->lastShown(); ++i)
            if (QWidget* row = rows->builtRow(i); row && row->isVisible())
                QVERIFY2(row->geometry().bottom() < rows->height(), qPrintable(QString::number(i)));
    }

    // The page keeps the card at the top of the view in its place when the window narrows and
    // widens again, and every card's height then fits the new width.
    void aWidthChangeKeepsTheTopCard() {
        GuidePage page(300);
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        DesignKit::VirtualRows* rows = page.rows();
        QTRY_VERIFY_WITH_TIMEOUT(rows->isMeasured(), 60000);
        page.bar()->setValue(page.bar()->maximum() / 2);
        QTRY_VERIFY_WITH_TIMEOUT(page.rowAtTheTop() > 20, 20000);
        const qsizetype top = page.rowAtTheTop();
        const int offset = page.inView(rows->builtRow(top)).top();
        for (int width : {420, 900, 640}) {
            page.area.resize(width, 600);
            QTRY_VERIFY_WITH_TIMEOUT(rows->isMeasured() && rows->width() == page.area.viewport()->width(), 60000);
            QTRY_COMPARE_WITH_TIMEOUT(page.rowAtTheTop(), top, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(page.inView(rows->builtRow(top)).top(), offset, 20000);
            QWidget* card = rows->builtRow(top);
            QCOMPARE(card->height(), card->heightForWidth(card->width()));
        }
    }

    // A card measured without being built takes the height it has once built and laid out, at every
    // width (a grid of long cells turns into columns on a wide page).
    void aCardMeasuresAsItIsLaidOut_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 380;
        QTest::newRow("medium") << 640;
        QTest::newRow("wide") << 1000;
    }
    void aCardMeasuresAsItIsLaidOut() {
        QFETCH(int, width);
        const int count = 60;
        GuidePage page(count, {width, 500});
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        DesignKit::VirtualRows* rows = page.rows();
        QTRY_VERIFY_WITH_TIMEOUT(rows->isMeasured(), 60000);
        // Every row is then built and laid out at that width, one after another.
        const int w = rows->width();
        int built = 0;
        const auto guide = guideOf(count);
        for (int i = 0; i < count; ++i) {
            MnemonicCardView card(guide.cards.at(i));
            const int fresh = card.heightForWidth(w);
            card.resize(w, fresh);
            card.show();
            QCoreApplication::processEvents();
            QCOMPARE(card.heightForWidth(w), fresh);
            built += fresh + 16;
        }
        MnemonicSummaryView summary(*guide.summary);
        built += summary.heightForWidth(w);
        QCOMPARE(rows->heightForWidth(w), built);
        QTRY_COMPARE_WITH_TIMEOUT(rows->height(), built, 20000);
    }

    // Cards whose texts are hostile or hard to lay out, on a page that lets their text be selected (as
    // the detail page does): each card is placed at the height it takes once built and laid out, its
    // title at the top, with no empty band in it; cards built to show first and cards measured before
    // they are built alike.
    void aCardIsPlacedAtTheHeightItIsBuiltTo_data() {
        QTest::addColumn<QString>("text");
        QString word;
        for (int i = 0; i < 20000; ++i)
            word += QChar(u'a' + i * 7 % 26);
        QTest::newRow("one word of 20,000 letters") << word;
        QTest::newRow("emoji") << QStringLiteral("🧠🌿 Think 🪴🚰 ").repeated(8);
        QTest::newRow("right to left") << QStringLiteral("الماء يتبع المذاب عبر الغشاء الخلوي. ").repeated(12);
    }
    void aCardIsPlacedAtTheHeightItIsBuiltTo() {
        QFETCH(QString, text);
        MnemonicKit::ParsedMnemonicGuide guide;
        for (int i = 0; i < 6; ++i)
            guide.cards << Card(text, QList<CardBlock>{CardBlock::markdown(text)}, text, MnemonicAccent::blue);
        QScrollArea area;
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* view = new MnemonicGuideView(QStringLiteral("<p>A guide</p>"), guide);
        view->setTextSelectable();
        area.setWidget(view);
        area.resize(760, 500);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        DesignKit::VirtualRows* rows = view->cardRows();
        QTRY_VERIFY_WITH_TIMEOUT(rows->isMeasured(), 120000);
        QWidget* previous = nullptr;
        for (qsizetype i = 0; i < rows->count(); ++i) {
            // Each card in turn at the top of the view.
            const auto shows = [&] {
                if (QWidget* row = rows->builtRow(i); row && row->isVisible())
                    return true;
                if (previous)
                    area.verticalScrollBar()->setValue(previous->mapTo(view, QPoint(0, previous->height())).y());
                return false;
            };
            QTRY_VERIFY2_WITH_TIMEOUT(shows(), qPrintable(QStringLiteral("card %1 never shows").arg(i)), 60000);
            auto* card = qobject_cast<MnemonicCardView*>(rows->builtRow(i));
            previous = card;
            QVERIFY(card);
            const QString at = QStringLiteral("card %1").arg(i);
            QCOMPARE(card->width(), rows->width());
            QVERIFY2(view->width() <= area.viewport()->width(), qPrintable(QString::number(view->width())));
            QVERIFY2(card->height() == card->heightForWidth(card->width()),
                     qPrintable(at + QStringLiteral(": placed %1, built %2")
                                         .arg(card->height())
                                         .arg(card->heightForWidth(card->width()))));
            QWidget* title = card->titleLabel();
            QCOMPARE(title->y(), MnemonicCardView::padding);
            QVERIFY2(title->height() == title->heightForWidth(title->width()), qPrintable(at));
            QCOMPARE(card->tipRow()->geometry().bottom() + 1 + MnemonicCardView::padding, card->height());
            // Every part takes the card's width, whatever its longest word: none reaches past it.
            for (int p = 0; p < card->layout()->count(); ++p) {
                const QWidget* part = card->layout()->itemAt(p)->widget();
                if (part)
                    QVERIFY2(
                        part->width() == card->width() - 2 * MnemonicCardView::padding,
                        qPrintable(at + QStringLiteral(": part %1 is %2 wide").arg(p).arg(part->width())));
            }
        }
    }

    // A grid knows its height for a width before it is first laid out: the height of the
    // presentation that width chooses, which it then shows.
    void aGridKnowsItsHeightBeforeItsFirstLayout() {
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* grid = new MnemonicGridView({"Stage", "Inputs", "Outputs", "Light and water", "Sugar", "Oxygen"}, 3,
                                          MnemonicAccentStyle::forAccent(MnemonicAccent::orange));
        layout->addWidget(grid);
        layout->addStretch(1);
        const int before = grid->heightForWidth(600);
        QCOMPARE(grid->heightForWidth(300) > before, true); // stacked: a row each
        host.resize(600, 800);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_COMPARE_WITH_TIMEOUT(int(grid->currentPresentation().kind), int(Kind::columns), 20000);
        QCOMPARE(grid->height(), before);
        QCOMPARE(grid->heightForWidth(600), before);
    }

    // A mnemonic too long to show in full ends at a word: never inside a word, an entity or a tag.
    void aCutMnemonicEndsAtAWord_data() {
        QTest::addColumn<QString>("head"); // what comes before the words at the bound
        QTest::addColumn<QString>("atTheBound"); // the limit falls after its first `cut` characters
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("shownEnd"); // how what is shown ends
        QTest::newRow("HTML, inside a word") << "<p>" << "from one special case" << 12 << "from one ";
        QTest::newRow("plain text, inside a word") << "" << "from one special case" << 12 << "from one ";
        QTest::newRow("after a word") << "<p>" << "from one, two" << 8 << "from one";
        QTest::newRow("inside an entity") << "<p>" << "from one &ldquo;special&rdquo;" << 12 << "from one ";
        QTest::newRow("after an ampersand") << "<p>" << "from one &amp; two" << 10 << "from one ";
        QTest::newRow("inside a tag") << "<p>" << "from one <strong>two</strong>" << 12 << "from one ";
        QTest::newRow("right after a tag") << "<p>" << "from one <b>special</b>" << 12 << "from one <b>";
        QTest::newRow("inside an emoji") << "" << "from one 🧠🧠 two" << 10 << "from one ";
    }
    void aCutMnemonicEndsAtAWord() {
        QFETCH(QString, head);
        QFETCH(QString, atTheBound);
        QFETCH(int, cut);
        QFETCH(QString, shownEnd);
        // Words of one letter up to the bound, no line break anywhere.
        QString lead = head + u'b';
        qsizetype fill = MarkdownText::shownLimit - cut - lead.size();
        if (fill % 2) {
            lead += u'b';
            --fill;
        }
        lead += QStringLiteral("a ").repeated(fill / 2);
        const QString raw = lead + atTheBound + QStringLiteral(" and more.").repeated(200) +
                            (head.isEmpty() ? QString() : QStringLiteral("</p>"));
        QCOMPARE(raw.left(MarkdownText::shownLimit), lead + atTheBound.left(cut));
        const QString shown = MnemonicGuideView::shownPart(raw);
        QVERIFY(raw.startsWith(shown));
        QVERIFY2(shown.endsWith(shownEnd), qPrintable(shown.right(40)));
        QCOMPARE(shown.size(), lead.size() + shownEnd.size());
        MnemonicGuideView view(raw);
        QVERIFY(view.isCut());
    }

    // Without cards, HTML goes to the web view; plain text is a label that shows it as written,
    // exactly as tall as its lines (a web page never measures shorter than its view).
    void withoutCardsTheTextShowsAsWritten_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("loaded"); // what the web view loads; empty: no web view
        QTest::addColumn<QString>("label");  // the plain-text label's text, when there is no web view
        QTest::newRow("plain text keeps its lines")
            << "King Philip\nCame Over < For Good Soup" << "" << "King Philip\nCame Over < For Good Soup";
        QTest::newRow("plain text, emoji stripped") << "🧠 Never Eat Soggy Waffles" << ""
                                                    << "Never Eat Soggy Waffles";
        QTest::newRow("html, emoji stripped") << "<p>🧠 Think</p>"
                                              << "<p>Think</p>" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void withoutCardsTheTextShowsAsWritten() {
        QFETCH(QString, raw);
        QFETCH(QString, loaded);
        QFETCH(QString, label);
        MnemonicKit::ParsedMnemonicGuide guide;
        guide.summary = QStringLiteral("never drawn natively");
        MnemonicGuideView view(raw, guide);
        const auto webViews = view.findChildren<MnemonicView*>();
        QVERIFY(view.findChildren<MnemonicSummaryView*>().isEmpty());
        if (!loaded.isEmpty()) {
            QCOMPARE(webViews.size(), 1);
            QCOMPARE(webViews.first()->html(), loaded);
            QCOMPARE(webViews.first()->viewHeight(), 80.0);
            return;
        }
        QVERIFY(webViews.isEmpty());
        const auto labels = view.findChildren<QLabel*>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->textFormat(), Qt::PlainText);
        QCOMPARE(labels.first()->text().trimmed(), label);
        QVERIFY(labels.first()->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    void cardParts() {
        // No title (empty), no tip: no heading element, no tip row. Empty box is 32 high.
        MnemonicCardView empty(Card(QString(), QList<CardBlock>{}, QString(), MnemonicAccent::blue));
        QVERIFY(!empty.titleLabel());
        QVERIFY(!empty.tipRow());
        QCOMPARE(empty.sizeHint().height(), 32);

        MnemonicCardView card(Card(QStringLiteral("Title"), QStringLiteral("**Bold** *it*\n- literal"),
                                   QStringLiteral("Say it *twice*"), MnemonicAccent::blue));
        QVERIFY(card.titleLabel());
        QVERIFY(DesignKit::Accessibility::isHeading(card.titleLabel()));
        QCOMPARE(card.tipRow()->accessibleName(), QStringLiteral("Tip: Say it *twice*"));
        const auto texts = card.findChildren<MnemonicMarkdownText*>();
        QCOMPARE(texts.size(), 2);
        const QString body = texts.first()->text();
        QVERIFY(body.contains(QStringLiteral("<b>Bold</b>")));
        QVERIFY(body.contains(QStringLiteral("<i>it</i>")));
        QVERIFY(body.contains(QStringLiteral("\n- literal")));
        QVERIFY(texts.last()->text().contains(QStringLiteral("<i>twice</i>")));
    }

    void backendTextIsNeverLiveMarkup() {
        const QString evil = QStringLiteral("<img src=x onerror=alert(1)>");
        MnemonicCardView card(
            Card(evil, QList<CardBlock>{CardBlock::grid({evil, evil + QStringLiteral(" two")}, 2)}, evil,
                 MnemonicAccent::green));
        auto* title = qobject_cast<QLabel*>(card.titleLabel());
        QCOMPARE(title->textFormat(), Qt::PlainText);
        for (auto* text : card.findChildren<MnemonicMarkdownText*>())
            QVERIFY2(text->text().contains(QStringLiteral("&lt;img")), qPrintable(text->text()));
    }

    void gridSwitchesAtTheColumnShareAndSettles() {
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* grid = new MnemonicGridView({"Apple", "Banana", "Cherry", "Damson", "Elder", "Fig"}, 3,
                                          MnemonicAccentStyle::forAccent(MnemonicAccent::orange));
        layout->addWidget(grid);
        host.resize(449, 300);
        host.show();
        QCoreApplication::processEvents();
        QCOMPARE(grid->width(), 449);
        QCOMPARE(int(grid->currentPresentation().kind), int(Kind::stacked));
        host.resize(450, 300);
        QCoreApplication::processEvents();
        QCOMPARE(int(grid->currentPresentation().kind), int(Kind::columns));
        QWidget* content = grid->content();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(grid->width(), 450);
        QCOMPARE(grid->content(), content);

        // The desktop's text size reaches the app as a new application font: an open grid restacks
        // at an accessibility size and comes back when the size goes down again.
        const QFont desktop = QApplication::font();
        auto restore = qScopeGuard([desktop] { QApplication::setFont(desktop); });
        QFont large = desktop;
        large.setPointSizeF(20);
        QApplication::setFont(large);
        QVERIFY(DesignKit::AppFont::isAccessibilitySize());
        QTRY_COMPARE_WITH_TIMEOUT(int(grid->currentPresentation().kind), int(Kind::stacked), 20000);
        QApplication::setFont(desktop);
        QTRY_COMPARE_WITH_TIMEOUT(int(grid->currentPresentation().kind), int(Kind::columns), 20000);
    }

    void darkPaletteTintsTheCard() {
        for (bool dark : {false, true}) {
            auto* card = new MnemonicCardView(
                Card(QStringLiteral("Tinted"), QString(), std::nullopt, MnemonicAccent::purple));
            gallery::Frame frame(card, dark, 300);
            frame.show();
            QCoreApplication::processEvents();
            const QImage image = card->grab().toImage();
            QCOMPARE(hex(image.pixelColor(card->width() / 2, card->height() - 6)),
                     dark ? QStringLiteral("2A1630") : QStringLiteral("F3E5F5"));
            auto* title = qobject_cast<QLabel*>(card->titleLabel());
            QCOMPARE(hex(title->palette().color(QPalette::WindowText)),
                     dark ? QStringLiteral("E0B0F0") : QStringLiteral("6A1B9A"));
        }
    }

    void secondaryTextKeepsItsShadeThroughAppearanceSwitches() {
        auto* summary = new MnemonicSummaryView(QStringLiteral("Review one card a day."));
        gallery::Frame frame(summary, false, 400);
        frame.show();
        auto* body = summary->findChild<MnemonicMarkdownText*>();
        for (bool dark : {true, false, true}) {
            frame.setPalette(DesignKit::appPalette(dark));
            QCoreApplication::processEvents();
            QCOMPARE(body->palette().color(QPalette::WindowText),
                     DesignKit::Color::secondaryForeground(DesignKit::appPalette(dark)));
        }
    }

    void contentViewDrawsHtmlNatively() {
        MnemonicGuideView::installAsContentGuideView();
        MnemonicContentView html(fixture(QStringLiteral("acronym_guide.html")));
        MnemonicContentView plain(QStringLiteral("King Philip Came Over For Good Soup"));
        MnemonicContentView::setGuideViewFactory({});
        QVERIFY(qobject_cast<MnemonicGuideView*>(html.contentWidget()));
        QVERIFY(qobject_cast<QLabel*>(plain.contentWidget()));
    }

    void gallery() {
        const QString html = fixture(QStringLiteral("acronym_guide.html"));
        // The window takes the height the guide needs at its width (as a scroll area gives it),
        // not the height for the width of its widest line.
        const auto fitHeight = [](QWidget* content) {
            DesignKit::VirtualRows* rows = static_cast<MnemonicGuideView*>(content)->cardRows();
            QVERIFY(QTest::qWaitFor([rows] { return rows->isMeasured(); }, 20000));
            QWidget* window = content->window();
            // Once the layouts around the rows have taken their whole height.
            const int inner = window->layout()->contentsMargins().left() + window->layout()->contentsMargins().right();
            QVERIFY(QTest::qWaitFor(
                [&] { return content->heightForWidth(window->width() - inner) == rows->heightForWidth(rows->width()); },
                20000));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            window->resize(window->width(), window->heightForWidth(window->width()));
            QVERIFY(QTest::qWaitFor([rows] { return rows->lastShown() == rows->count() - 1; }, 20000));
        };
        for (const auto& [name, width] : {std::pair{QStringLiteral("mnemonic-guide"), 640},
                                          {QStringLiteral("mnemonic-guide-narrow"), 380}}) {
            gallery::render(
                name,
                [&] { return new MnemonicGuideView(html, MnemonicKit::MnemonicHTMLParser::parse(html)); },
                width, fitHeight);
        }
    }
};

QTEST_MAIN(TestMnemonicGuideView)
#include "tst_mnemonicguideview.moc"
