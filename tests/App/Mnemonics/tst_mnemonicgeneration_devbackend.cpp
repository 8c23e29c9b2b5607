// Create Mnemonic end to end against the dev backend: the screen loads the demo library itself,
// every generation is a queued job, acronyms and memory palaces come back as HTML guides the
// parser reads into cards (the student's key ideas escaped), and the other kinds as plain text.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Mnemonics/MnemonicGenerationSheet.h"
#include "App/Text/MnemonicContentView.h"
#include "MnemonicKit/MnemonicHTMLParser.h"
#include "support/DevBackendProcess.h"

#include <QStandardPaths>
#include <QtTest>

using Sheet = MnemonicGenerationSheet;

namespace {
// Password given to the dev backend through its environment and then used to sign in the demo
// account, so the two uses must stay the same string.
const QString kPassword = QStringLiteral("mnemonic-test-password");
}

// Every test shares one dev-backend process; initTestCase starts it once and points every API
// client the app builds at it.
class MnemonicGenerationDevBackendTest : public QObject {
    Q_OBJECT
    kvtest::DevBackendProcess server;

    // Builds the sheet with empty document and course lists, so it fetches the library itself,
    // then shows it and waits up to 20 s for documents. The QTRY macro sits in a lambda because on
    // failure it executes a bare return, which cannot compile in a function that returns a value;
    // after a failure the sheet is still returned and the test is already marked failed.
    static std::unique_ptr<Sheet> loadedSheet() {
        auto sheet = std::make_unique<Sheet>(SessionScope::make(), QList<NetworkKit::DocumentItem>{},
                                             QList<NetworkKit::CourseSummary>{});
        sheet->show();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!sheet->documents().isEmpty(), 20000); }();
        return sheet;
    }

private slots:
    // Skips the whole class when the dev-backend program is absent; otherwise starts it with the
    // demo password and KV_DEV_JOB_MS set to 300, signs in, and requires a non-empty token before
    // any test runs.
    void initTestCase() {
        if (kvtest::DevBackendProcess::programPath().isEmpty())
            QSKIP("dev-backend is not built in this tree");
        QStandardPaths::setTestModeEnabled(true);
        QProcessEnvironment env;
        env.insert(QStringLiteral("KV_DEV_DEMO_PASSWORD"), kPassword);
        env.insert(QStringLiteral("KV_DEV_JOB_MS"), QStringLiteral("300"));
        QString error;
        QVERIFY2(server.start(env, &error), qPrintable(error));
        const QString token = server.signIn(QStringLiteral("demo@kestrovanthel.test"), kPassword).token;
        QVERIFY(!token.isEmpty());
        const QUrl base = server.baseUrl();
        // From here on every client the app creates targets the dev backend and gets the signed-in
        // token from a provider that returns it unchanged each time.
        setClientFactoryForTesting([base, token] {
            return NetworkKit::APIClient(
                base, [token]() -> QCoro::Task<std::optional<QString>> { co_return token; });
        });
        // Shortens the sheet's job polling from the 2.0 that cleanupTestCase restores.
        Sheet::setPollIntervalForTesting(0.1);
    }
    void cleanupTestCase() {
        setClientFactoryForTesting({});
        Sheet::setPollIntervalForTesting(2.0);
    }

    // Picking a course filters the offered documents: the list must be non-empty, and every entry
    // must belong to that course.
    void loadsTheLibraryAndCourses() {
        auto sheet = loadedSheet();
        QVERIFY(!sheet->courses().isEmpty());
        QVERIFY(!sheet->errorMessage());
        sheet->setSelectedCourseID(QStringLiteral("course_bio101"));
        QVERIFY(!sheet->filteredDocuments().isEmpty());
        for (const NetworkKit::DocumentItem& d : sheet->filteredDocuments())
            QCOMPARE(d.courseId, std::optional<QString>("course_bio101"));
    }

    // Any, acronym and memory palace are expected to come back as HTML guides, while rhyme and
    // story come back as plain text.
    void guidesAndPlainText_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("guide");
        QTest::newRow("any") << int(Sheet::MnemonicType::any) << true;
        QTest::newRow("acronym") << int(Sheet::MnemonicType::acronym) << true;
        QTest::newRow("memory palace") << int(Sheet::MnemonicType::methodOfLoci) << true;
        QTest::newRow("rhyme") << int(Sheet::MnemonicType::rhyme) << false;
        QTest::newRow("story") << int(Sheet::MnemonicType::story) << false;
    }
    void guidesAndPlainText() {
        QFETCH(int, type);
        QFETCH(bool, guide);
        auto sheet = loadedSheet();
        sheet->setSelectedDocumentID(QStringLiteral("doc_bio101_ch3"));
        sheet->setType(Sheet::MnemonicType(type));
        sheet->setDifficulty(Sheet::Difficulty::hard);
        // The key ideas carry markup and an ampersand, so the guide checks below can tell whether
        // they were escaped.
        sheet->setKeyIdeas(QStringLiteral("Osmosis, <b>Diffusion</b> & Transport"));
        sheet->generate();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isGenerating(), 20000);
        // When no result arrives, the failure message shows the sheet's error text, or an empty
        // string if there is none.
        QVERIFY2(sheet->result(), qPrintable(sheet->errorMessage().value_or(QString())));
        const QString text = sheet->result()->mnemonic;
        QVERIFY(!text.isEmpty());
        QCOMPARE(MnemonicContentView::looksLikeHTML(text), guide);
        if (!guide)
            return;
        // The student's markup is text in the guide, never markup.
        QVERIFY(!text.contains(QStringLiteral("<b>Diffusion</b>")));
        QVERIFY(text.contains(QStringLiteral("💡 <strong>Tip:</strong>")));
        const MnemonicKit::ParsedMnemonicGuide parsed = MnemonicKit::MnemonicHTMLParser::parse(text);
        // An opening card, one per idea and the table; the how-to section is the summary.
        QVERIFY2(parsed.cards.size() >= 4, qPrintable(QString::number(parsed.cards.size())));
        QVERIFY(parsed.summary && !parsed.summary->isEmpty());
        // At least one parsed card must carry a tip, matching the Tip marker found in the raw
        // text.
        QVERIFY(std::any_of(parsed.cards.begin(), parsed.cards.end(),
                            [](const MnemonicKit::Card& c) { return c.tip.has_value(); }));
    }
};

QTEST_MAIN(MnemonicGenerationDevBackendTest)
#include "tst_mnemonicgeneration_devbackend.moc"
