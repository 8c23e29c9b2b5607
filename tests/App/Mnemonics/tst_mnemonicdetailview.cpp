// The mnemonic detail page offscreen: its parts, the badge text, the header that stacks when
// narrow, the reveal, and the page the rewards list opens for an owned mnemonic (the dev
// backend's own owned rewards).
#include "../../DesignKit/Gallery.h"
#include "App/Mnemonics/MnemonicDetailView.h"
#include "App/Mnemonics/MnemonicGuideView.h"
#include "App/Mnemonics/MnemonicGuideViewParts.h"
#include "App/Text/HTMLView.h"
#include "App/Text/MarkdownText.h"
#include "App/Text/MnemonicContentView.h"
#include "App/Text/MnemonicView.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/Color.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/VirtualRows.h"
#include "DevBackend.h"
#include "NetworkKit/APIClient.h"
#include "support/FakeBackend.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QtTest>

#include <memory>
#include <optional>

using DesignKit::ReducedMotion;
using OptString = std::optional<QString>;
// Registering the optional string type lets it serve as a QTest data column that QFETCH can read.
Q_DECLARE_METATYPE(OptString)

namespace {

// A linear search by reward id. A missing id stops the whole test process through qFatal; the
// return after it only satisfies the compiler.
NetworkKit::UserRewardItem rewardWithId(const QList<NetworkKit::UserRewardItem>& rewards, const QString& id) {
    for (const auto& reward : rewards) {
        if (reward.userRewardId == id)
            return reward;
    }
    qFatal("no such reward");
    return {};
}

// About a megabyte of lines, each `line(i)` (all of one length) and a line feed.
QString megabyteOf(const std::function<QString(int)>& line) {
    // Every line must be as long as line(0), because that length sets both the count and the
    // reserve. For example, the plain-text lines below are 67 characters, so each takes 68 with
    // its feed: 1'000'000 / 68 + 1 gives 14706 lines and 1'000'008 characters, just over a
    // megabyte.
    const qsizetype count = 1'000'000 / (line(0).size() + 1) + 1;
    QString text;
    text.reserve(count * (line(0).size() + 1));
    for (int i = 0; i < count; ++i)
        text += line(i) + u'\n';
    return text;
}

} // namespace

// Starts a local backend once to fetch the demo student's owned rewards. The slots then build
// detail pages, mostly offscreen, and check layout, truncation, the reveal animation and gallery
// images.
class TestMnemonicDetailView : public QObject {
    Q_OBJECT

    // The demo student's owned rewards as the dev backend serves them.
    QList<NetworkKit::UserRewardItem> m_owned;

    NetworkKit::UserRewardItem ownedReward(const QString& id) const { return rewardWithId(m_owned, id); }

private slots:
    // Starts the dev backend on any free port; a nonzero return from listen(0) is the bound port.
    // The demo user signs in, and that user's rewards are fetched with the returned token. The
    // server is local to this function and stops at its end, so later slots only use the copied
    // m_owned.
    void initTestCase() {
        devbackend::Settings settings;
        settings.demoPassword = QStringLiteral("demo-pass-for-mnemonics");
        settings.mfaPassword = QStringLiteral("unused-mfa-password");
        settings.mfaBackupCode = QStringLiteral("0000-0000");
        settings.quiet = true;
        devbackend::DevBackend server(settings);
        QVERIFY(server.listen(0) != 0);
        const NetworkKit::APIClient anonymous(server.baseUrl(), {});
        // kvtest::runTask drives the coroutine to completion and returns its result synchronously.
        const QJsonObject signIn = kvtest::runTask([&] {
            return anonymous.post<QJsonObject>(
                QStringLiteral("/auth/v1/sign_ins"),
                QJsonObject{{QStringLiteral("identifier"), settings.demoEmail},
                            {QStringLiteral("password"), settings.demoPassword}});
        });
        // Reads session.token.jwt and session.user.id from the sign-in reply. Missing keys give
        // empty strings, which the next check rejects.
        const QString token = signIn[u"session"][u"token"][u"jwt"].toString();
        const QString userId = signIn[u"session"][u"user"][u"id"].toString();
        QVERIFY(!token.isEmpty() && !userId.isEmpty());
        // The token provider captures the token by value and returns it for every request the
        // client makes.
        const NetworkKit::APIClient client(
            server.baseUrl(), [token]() -> QCoro::Task<std::optional<QString>> { co_return token; });
        const QString path = NetworkKit::GamificationPaths::userRewards(userId);
        m_owned = kvtest::runTask([&] { return client.get<QList<NetworkKit::UserRewardItem>>(path); });
        QVERIFY(!m_owned.isEmpty());
    }

    // Each slot starts with reduced motion forced on, so the reveal animation is skipped unless a
    // slot turns it off. cleanup clears the override after each slot, including one that changed
    // it.
    void init() { ReducedMotion::instance().setOverrideForTesting(true); }
    void cleanup() { ReducedMotion::instance().setOverrideForTesting(std::nullopt); }

    // Each row maps a reward type to the expected badge text. Each whitespace-separated word gets
    // an upper-case first letter with the rest lower-cased, so WORD becomes Word. Underscores do
    // not split words, and tabs are kept. An empty or absent type means no badge, while a type of
    // only spaces is shown as it is.
    void badge_data() {
        QTest::addColumn<OptString>("type");
        QTest::addColumn<OptString>("badge");
        QTest::newRow("story") << OptString("story") << OptString("Story");
        QTest::newRow("underscores kept") << OptString("method_of_loci") << OptString("Method_of_loci");
        QTest::newRow("words") << OptString("peg WORD\tsystem") << OptString("Peg Word\tSystem");
        QTest::newRow("empty") << OptString("") << OptString();
        QTest::newRow("absent") << OptString() << OptString();
        QTest::newRow("spaces shown") << OptString("  ") << OptString("  ");
    }
    void badge() {
        QFETCH(OptString, type);
        QFETCH(OptString, badge);
        MnemonicDetailView page(QStringLiteral("ROY G BIV"), std::nullopt, type);
        // badge() is null when there is no badge; that is mapped to an empty optional so both
        // cases compare against the table.
        QCOMPARE(page.badge() ? OptString(page.badge()->text()) : OptString(), badge);
        QCOMPARE(page.windowTitle(), QStringLiteral("Mnemonic Device"));
    }

    void explanationAndTheMnemonic() {
        // An empty explanation string is treated like an absent one: no explanation label is made.
        MnemonicDetailView bare(QStringLiteral("King Philip\nCame Over"), QString(), std::nullopt);
        QVERIFY(!bare.explanationLabel());
        // Not a guide: handed to the guide view unchanged, which shows it as written.
        QCOMPARE(bare.guideView()->rawHTML(), QStringLiteral("King Philip\nCame Over"));
        QVERIFY(!bare.guideView()->findChild<MnemonicView*>());
        // Text that is not a guide is shown in a plain QLabel rather than in a web view, with its
        // line break kept.
        QCOMPARE(bare.guideView()->findChild<QLabel*>()->text(), QStringLiteral("King Philip\nCame Over"));

        MnemonicDetailView page(QStringLiteral("x"), QStringLiteral("<b>Why</b> it works"),
                                QStringLiteral("rhyme"));
        QLabel* explanation = page.explanationLabel();
        QCOMPARE(explanation->text(), QStringLiteral("<b>Why</b> it works"));
        QCOMPARE(explanation->textFormat(), Qt::PlainText);
        QVERIFY(explanation->font().italic());
        QVERIFY(explanation->textInteractionFlags() & Qt::TextSelectableByMouse);
        // The palette switches from dark to light and back to dark, so the check shows that the
        // colour follows every change, not just the first one.
        for (bool dark : {true, false, true}) {
            page.setPalette(DesignKit::appPalette(dark));
            QCOMPARE(explanation->palette().color(QPalette::WindowText),
                     DesignKit::Color::secondaryForeground(DesignKit::appPalette(dark)));
        }
        QVERIFY(DesignKit::Accessibility::isHeading(page.header()));
    }

    // A one-line plain mnemonic (a rhyme): the page holds its text with no blank band under it.
    void aOneLineMnemonicLeavesNoBlankBand() {
        MnemonicDetailView page(QStringLiteral("Never Eat Soggy Waffles"), std::nullopt,
                                QStringLiteral("rhyme"));
        page.resize(700, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* text = page.guideView()->findChild<QLabel*>();
        QVERIFY(text);
        // QTRY polls for up to 20 s until the guide view has settled to exactly the height its
        // label needs at its current width.
        QTRY_COMPARE_WITH_TIMEOUT(page.guideView()->height(), text->heightForWidth(text->width()), 20000);
        // A height below two line spacings means the text takes one line.
        QVERIFY(page.guideView()->height() < 2 * text->fontMetrics().lineSpacing());
        const QRect card = page.card()->rect();
        // Distance from the guide view's bottom edge to the card's bottom edge, in card
        // coordinates.
        const int below =
            card.bottom() - page.guideView()->mapTo(page.card(), QPoint(0, page.guideView()->height())).y();
        QVERIFY2(below <= 24, qPrintable(QString::number(below))); // the card's own padding, nothing more
    }

    // A long mnemonic scrolls to the card's end and the page margin under it, never further,
    // whether the brand header fits on one line or stacks.
    void aLongMnemonicEndsAtItsCard_data() {
        // At 700 the brand header fits on one line; at 150 it stacks, and the check below expects
        // stacking only below 300.
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 700;
        QTest::newRow("narrow") << 150;
    }
    void aLongMnemonicEndsAtItsCard() {
        QFETCH(int, width);
        QString rhyme;
        // Sixty lines make the content far taller than the 600-pixel window, so the page has to
        // scroll.
        for (int i = 1; i <= 60; ++i)
            rhyme += QStringLiteral("Line %1 of the rhyme that orders the planets from the sun\n").arg(i);
        MnemonicDetailView page(rhyme.trimmed(), QStringLiteral("Each word starts as a planet does."),
                                QStringLiteral("rhyme"));
        page.resize(width, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* area = page.findChild<QScrollArea*>();
        QVERIFY(area);
        QWidget* body = area->widget();
        QTRY_COMPARE_WITH_TIMEOUT(page.isHeaderStacked(), width < 300, 20000);
        const int margin = body->layout()->contentsMargins().bottom();
        // The body ends at the card's bottom (geometry().bottom() is inclusive, hence the +1) plus
        // the layout's bottom margin. The viewport height wins when the content is shorter.
        QTRY_COMPARE_WITH_TIMEOUT(
            body->height(),
            std::max(page.card()->geometry().bottom() + 1 + margin, area->viewport()->height()), 20000);
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
    }

    // A megabyte of mnemonic, as HTML, as a guide of cards or as plain text: the page shows its
    // beginning down to the last line that ends within what notes show, then the line that says
    // the rest is too long, and the card is painted down to that line.
    void aHugeMnemonicShowsItsBeginning_data() {
        QTest::addColumn<QString>("mnemonic");
        QTest::addColumn<QString>("kind");
        // Zero-padding to five digits keeps every line the same length, which megabyteOf requires.
        const auto number = [](int i) { return QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')); };
        QTest::newRow("HTML") << megabyteOf([&](int i) {
            return QStringLiteral(
                       "<p>Paragraph %1: the membrane lets water through and keeps the rest out.</p>")
                .arg(number(i));
        }) << "page";
        QTest::newRow("guide") << megabyteOf([&](int i) {
            return QStringLiteral("<div style=\"background-color: #E3F2FD; padding: 16px;\"><h3>Card %1</h3>"
                                  "<p>Picture the membrane as a crowd at an open door.</p></div>")
                .arg(number(i));
        }) << "cards";
        QTest::newRow("plain text") << megabyteOf([&](int i) {
            return QStringLiteral("Line %1: the membrane lets water through and keeps the rest out.")
                .arg(number(i));
        }) << "label";
    }
    void aHugeMnemonicShowsItsBeginning() {
        QFETCH(QString, mnemonic);
        QFETCH(QString, kind);
        // The last line whose line feed lies within what is shown, and its number.
        const qsizetype lineLength = mnemonic.indexOf(u'\n') + 1;
        const int last = int((MarkdownText::shownLimit + 1) / lineLength) - 1;
        // Formatted exactly as in the data, so the expected text matches character for character.
        const QString lastNumber = QStringLiteral("%1").arg(last, 5, 10, QLatin1Char('0'));
        const QString nextNumber = QStringLiteral("%1").arg(last + 1, 5, 10, QLatin1Char('0'));

        MnemonicDetailView page(mnemonic, std::nullopt, QStringLiteral("story"));
        page.resize(700, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        MnemonicGuideView* guide = page.guideView();
        QVERIFY(guide->isCut());
        auto* note = guide->findChild<QLabel*>(QStringLiteral("tooLongNote"));
        QVERIFY(note);
        QCOMPARE(note->text(), QString::fromUtf8(MarkdownText::tooLongNote));
        // The note is the last item in the guide's layout.
        QCOMPARE(guide->layout()->itemAt(guide->layout()->count() - 1)->widget(), note);

        auto* area = page.findChild<QScrollArea*>();
        auto* web = guide->findChild<MnemonicView*>();
        // Only the HTML row gets a web view; guide cards and plain text are shown with widgets.
        QCOMPARE(web != nullptr, kind == u"page");
        if (kind == u"page") {
            // toPlainText reports its result through a callback, so the text is polled for after
            // the page has loaded.
            QTRY_VERIFY_WITH_TIMEOUT(web->htmlView()->contentHeight() > 0, 60000);
            QString text;
            web->htmlView()->webView()->page()->toPlainText([&](const QString& t) { text = t; });
            QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 60000);
            QVERIFY2(text.trimmed().endsWith(QStringLiteral("Paragraph %1: the membrane lets water through "
                                                            "and keeps the rest out.")
                                                 .arg(lastNumber)),
                     qPrintable(text.right(200)));
            QVERIFY(!text.contains(QStringLiteral("Paragraph %1").arg(nextNumber)));
            // Never drawn at the height of its text: the page is no taller than what the window
            // shows, and scrolls itself under the wheel down to its last paragraph.
            QVERIFY2(web->height() < page.findChild<QScrollArea*>()->viewport()->height(),
                     qPrintable(QString::number(web->height())));
            // The focus proxy is the web view's input surface, so wheel events have to be sent
            // there to reach the page.
            QWidget* surface = web->htmlView()->webView()->focusProxy();
            QVERIFY(surface);
            // Each try sends forty wheel notches downward (−120 per notch), then asks the page in
            // JavaScript whether the viewport bottom has reached the document's end, allowing one
            // pixel. The answer arrives asynchronously in a shared optional, which keeps the
            // callback's target alive even after this lambda has returned.
            const auto pageAtItsEnd = [&] {
                const QPoint at(surface->width() / 2, surface->height() / 2);
                QWheelEvent wheel(at, surface->mapToGlobal(at), QPoint(), QPoint(0, -120 * 40), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(surface, &wheel);
                auto atEnd = std::make_shared<std::optional<bool>>();
                web->htmlView()->webView()->page()->runJavaScript(
                    QStringLiteral("window.scrollY + window.innerHeight >= "
                                   "document.documentElement.scrollHeight - 1"),
                    QWebEngineScript::ApplicationWorld, [atEnd](const QVariant& v) { *atEnd = v.toBool(); });
                return QTest::qWaitFor([&] { return atEnd->has_value(); }, 60000) && **atEnd;
            };
            QTRY_VERIFY_WITH_TIMEOUT(pageAtItsEnd(), 120000);
        } else if (kind == u"cards") {
            // Every card down to the last is a row; those far from the view are not built yet.
            DesignKit::VirtualRows* rows = guide->cardRows();
            QVERIFY(rows);
            // One row for each card from 0 through last.
            QCOMPARE(rows->count(), last + 1);
            // Fewer built rows than rows overall shows that cards away from the view have not been
            // created.
            QVERIFY2(rows->builtCount() < rows->count(), qPrintable(QString::number(rows->builtCount())));
        } else {
            auto* label = qobject_cast<QLabel*>(guide->findChild<MnemonicContentView*>()->contentWidget());
            QVERIFY(label);
            const QString text = label->text();
            QVERIFY2(
                text.endsWith(QStringLiteral("Line %1: the membrane lets water through and keeps the rest "
                                             "out.")
                                  .arg(lastNumber)),
                qPrintable(text.right(200)));
        }

        // Scrolled to the end: the note is on screen, and the text just above it is painted.
        QWidget* viewport = area->viewport();
        // The widget just before the note in the layout holds the shown beginning of the mnemonic.
        QWidget* content = guide->layout()->itemAt(guide->layout()->count() - 2)->widget(); // above the note
        // The scroll bar is moved to its maximum on every try, because the maximum can still grow
        // while the layout settles. The note counts as shown only when its whole rectangle lies
        // inside the viewport.
        const auto noteShown = [&] {
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            const QRect shown(note->mapTo(viewport, QPoint(0, 0)), note->size());
            return viewport->rect().contains(shown);
        };
        QTRY_VERIFY_WITH_TIMEOUT(noteShown(), 60000);
        if (kind == u"cards") {
            // The last card shows above the note, its text selectable as the first card's is.
            DesignKit::VirtualRows* rows = guide->cardRows();
            const auto lastCardShown = [&] {
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                // builtRow returns null for a row that has not been built yet, which fails this
                // try and is retried.
                QWidget* row = rows->builtRow(last);
                return row && row->isVisible() &&
                       viewport->rect().intersects(QRect(row->mapTo(viewport, QPoint(0, 0)), row->size()));
            };
            QTRY_VERIFY_WITH_TIMEOUT(lastCardShown(), 60000);
            auto* card = qobject_cast<MnemonicCardView*>(rows->builtRow(last));
            QVERIFY(card);
            // The title confirms that the built row really is the last card kept, not a neighbour.
            QCOMPARE(card->card().title.value_or(QString()), QStringLiteral("Card %1").arg(lastNumber));
            auto* title = qobject_cast<QLabel*>(card->titleLabel());
            QVERIFY(title->textInteractionFlags() & Qt::TextSelectableByMouse);
        }
        // Grabs a band up to 60 pixels tall just above the content's bottom, clipped to the
        // viewport, and counts pixels darker than gray level 96. More than 20 of them means text
        // was painted there.
        const auto inkAboveNote = [&] {
            const int contentBottom = content->mapTo(viewport, QPoint(0, content->height())).y();
            const QRect band =
                QRect(0, contentBottom - 60, viewport->width(), 60).intersected(viewport->rect());
            const QImage shot = viewport->grab(band).toImage();
            int ink = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    ink += qGray(shot.pixel(x, y)) < 96 ? 1 : 0;
            return ink > 20;
        };
        QTRY_VERIFY_WITH_TIMEOUT(inkAboveNote(), 60000);
    }

    void narrowHeaderStacks() {
        MnemonicDetailView page(QStringLiteral("x"), std::nullopt, std::nullopt);
        page.resize(700, 500);
        page.show();
        QCoreApplication::processEvents();
        QVERIFY(!page.isHeaderStacked());
        // Resizing the header alone switches the stacking straight away, without any event
        // processing between the resize and the check.
        page.header()->resize(40, page.header()->height());
        QVERIFY(page.isHeaderStacked());
        page.header()->resize(600, page.header()->height());
        QVERIFY(!page.isHeaderStacked());
    }

    void reveal() {
        // Reduced motion: the live card is there on the first frame.
        MnemonicDetailView still(QStringLiteral("x"), std::nullopt, std::nullopt);
        still.show();
        QVERIFY(still.isRevealed());
        QVERIFY(still.card()->isVisible());

        // Otherwise the card waits hidden, grows in, and the live card takes over.
        ReducedMotion::instance().setOverrideForTesting(false);
        MnemonicDetailView page(QStringLiteral("x"), std::nullopt, std::nullopt);
        QSignalSpy finished(&page, &MnemonicDetailView::revealFinished);
        page.resize(600, 400);
        page.show();
        QVERIFY(!page.isRevealed());
        QVERIFY(!page.card()->isVisible());
        // Waits up to 20 s for revealFinished.
        QVERIFY(finished.wait(20000));
        QVERIFY(page.isRevealed());
        QVERIFY(page.card()->isVisible());
    }

    // The reveal's picture of a long guide is taken with no more of its cards built than show in the
    // view, built a few per turn before it starts; the card then shows them where they were pictured.
    void theRevealBuildsOnlyTheCardsThatShow() {
        ReducedMotion::instance().setOverrideForTesting(false);
        QString guide;
        // Three hundred cards make the guide far taller than the 700-pixel window, so most of them
        // lie outside the view.
        for (int i = 0; i < 300; ++i)
            guide += QStringLiteral("<div style=\"background-color: #E3F2FD; padding: 16px;\"><h3>Card %1</h3>"
                                    "<p>Picture the membrane as a crowd at an open door.</p></div>\n")
                         .arg(i);
        MnemonicDetailView page(guide, std::nullopt, QStringLiteral("acronym"));
        DesignKit::VirtualRows* rows = page.guideView()->cardRows();
        QVERIFY(rows);
        auto* area = page.findChild<QScrollArea*>();
        // Starts at −1 so the check fails if the handler never runs.
        qsizetype built = -1;
        QList<qsizetype> shown;
        // At the moment the reveal finishes, records how many rows are built and the indices of
        // built rows that are visible and intersect the viewport.
        connect(&page, &MnemonicDetailView::revealFinished, this, [&] {
            built = rows->builtCount();
            for (qsizetype i = 0; i < rows->count(); ++i)
                if (QWidget* row = rows->builtRow(i);
                    row && row->isVisible() &&
                    area->viewport()->rect().intersects(QRect(row->mapTo(area->viewport(), QPoint(0, 0)), row->size())))
                    shown << i;
        });
        QSignalSpy finished(&page, &MnemonicDetailView::revealFinished);
        page.resize(900, 700);
        page.show();
        QVERIFY(finished.wait(20000));
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.first(), 0);
        // Equality means every built card is one that shows, so none outside the view were built
        // for the reveal.
        QVERIFY2(built == shown.size(),
                 qPrintable(QStringLiteral("%1 built, %2 show").arg(built).arg(shown.size())));
    }

    void ownedRewardOpensItsPage() {
        const auto reward = ownedReward(QStringLiteral("urw_mnemonic_2"));
        auto* root = new QWidget;
        DesignKit::NavigationStack stack(root);
        stack.resize(900, 700);
        stack.show();
        // forReward gives a page only for mnemonic rewards; the song reward below gets null.
        MnemonicDetailView* page = MnemonicDetailView::forReward(reward);
        QVERIFY(page);
        stack.push(page);
        QCOMPARE(stack.top(), page);
        QCOMPARE(page->badge()->text(), QStringLiteral("Acronym"));
        QVERIFY(page->explanationLabel());
        // This reward's mnemonic parses into a guide of cards, which is shown with summary views.
        QVERIFY(page->guideView()->guide().hasCards());
        QVERIFY(!page->guideView()->findChildren<MnemonicSummaryView*>().isEmpty());

        NetworkKit::UserRewardItem song = ownedReward(QStringLiteral("urw_song_1"));
        QVERIFY(!MnemonicDetailView::forReward(song));
    }

    void gallery() {
        const auto guide = ownedReward(QStringLiteral("urw_mnemonic_2"));
        const auto plain = ownedReward(QStringLiteral("urw_mnemonic_1"));
        // Each gallery image passes a factory for the page and a number that is the page's fixed
        // width plus 48. An optional callback waits for the content to settle before the capture.
        gallery::render(
            QStringLiteral("mnemonic-detail"),
            [&] {
                auto* page = MnemonicDetailView::forReward(guide);
                page->setFixedSize(860, 1500);
                return page;
            },
            908, [](QWidget* content) {
                // Every card measured and placed, and the page grown around them.
                auto* page = static_cast<MnemonicDetailView*>(content);
                DesignKit::VirtualRows* rows = page->guideView()->cardRows();
                QVERIFY(rows);
                QVERIFY(QTest::qWaitFor(
                    [&] {
                        // Settled means the rows are measured, the last card is within the shown
                        // range, and both the rows and the card have reached the height their
                        // widths call for.
                        return rows->isMeasured() && rows->lastShown() == rows->count() - 1 &&
                               rows->height() == rows->heightForWidth(rows->width()) &&
                               page->card()->height() == page->card()->heightForWidth(page->card()->width());
                    },
                    20000));
            });
        gallery::render(
            QStringLiteral("mnemonic-detail-one-line"),
            [] {
                auto* page = new MnemonicDetailView(QStringLiteral("Never Eat Soggy Waffles"), std::nullopt,
                                                    QStringLiteral("rhyme"));
                page->setFixedSize(620, 300);
                return page;
            },
            668);
        gallery::render(
            QStringLiteral("mnemonic-detail-narrow"),
            [&] {
                auto* page = MnemonicDetailView::forReward(plain);
                // At 150 pixels wide the header stacks, as the narrow layout case shows.
                page->setFixedSize(150, 420);
                return page;
            },
            198);
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMnemonicDetailView)
#include "tst_mnemonicdetailview.moc"
