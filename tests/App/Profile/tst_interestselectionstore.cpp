// The interest catalog and the device's record of the picks: what is stored, what loads back from
// good and bad data, and the profile update built from it (through the wire codec).
#include "App/Profile/InterestCatalog.h"
#include "App/Profile/InterestSelectionStore.h"
#include "NetworkKit/WireCodec.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using Selections = InterestSelectionStore::Selections;

namespace {
// Encodes the store's profile update with the wire codec and parses it back. Tests then compare
// JSON documents, so the order of members inside an object does not affect the result.
QJsonDocument bodyOf(const InterestSelectionStore& store) {
    return QJsonDocument::fromJson(NetworkKit::encodeJson(store.profileUpdate()));
}
} // namespace

// Each test function works against its own settings file, created in init, inside one temporary
// directory that lives as long as the test object.
class InterestSelectionStoreTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Held by unique_ptr so that a test can destroy the settings object and reopen the same file,
    // as the restart check in saveStoresCompactJsonWithoutEmptyCategories does.
    std::unique_ptr<QSettings> m_settings;

private slots:
    // QtTest calls init before every test function and before every data row. The random 64-bit
    // suffix gives each call a fresh INI file, so values saved by one row are never seen by the
    // next.
    void init() {
        m_settings = std::make_unique<QSettings>(
            m_dir.filePath(QStringLiteral("s-%1.ini").arg(QRandomGenerator::global()->generate64())),
            QSettings::IniFormat);
    }

    // Pins the catalog exactly: eight categories sized 14, 14, 14, 12, 12, 12, 12, 12, which is
    // 3×14 + 5×12 = 102 items. Each item must be non-empty with no surrounding whitespace, and
    // each category needs a system image.
    void catalogShape() {
        const auto& categories = InterestCatalog::categories();
        QCOMPARE(categories.size(), 8);
        const QList<int> sizes{14, 14, 14, 12, 12, 12, 12, 12};
        QStringList names;
        int total = 0;
        for (int i = 0; i < categories.size(); ++i) {
            const auto& c = categories.at(i);
            QCOMPARE(c.items.size(), sizes.at(i));
            // A set built from the items collapses duplicates, so equal sizes mean no item repeats
            // inside one category. Repeats across categories are allowed.
            QCOMPARE(QSet<QString>(c.items.begin(), c.items.end()).size(),
                     c.items.size()); // no repeats within
            QVERIFY(!c.systemImage.isEmpty());
            // Comparing each item with its trimmed form rejects leading and trailing whitespace.
            // The first check rejects items that are empty or only whitespace.
            for (const QString& item : c.items)
                QVERIFY2(!item.trimmed().isEmpty() && item == item.trimmed(), qPrintable(item));
            names.append(c.name);
            total += int(c.items.size());
        }
        QCOMPARE(total, 102);
        QCOMPARE(names, (QStringList{"TV Shows", "Movies", "Cartoons & Anime", "Fantasy & Sci-Fi",
                                     "Pop Culture", "Places", "Sports", "Hobbies"}));
        // "Formula 1" appears both in Pop Culture (index 4) and in Sports (index 6). Picks are
        // kept per category, so the two stay separate.
        QVERIFY(categories.at(4).items.contains("Formula 1"));
        QVERIFY(categories.at(6).items.contains("Formula 1"));
        QCOMPARE(categories.at(0).items.at(0), QStringLiteral("Grey's Anatomy"));
        QCOMPARE(categories.at(0).items.at(2), QStringLiteral("Friends"));
        QCOMPARE(categories.at(4).items.at(4), QStringLiteral("Marvel"));
        QCOMPARE(categories.at(4).items.at(5), QStringLiteral("TikTok"));
        QCOMPARE(categories.at(4).items.at(11), QStringLiteral("Met Gala"));
        QCOMPARE(InterestCatalog::backgrounds(), (QStringList{"High school", "Undergraduate", "Graduate",
                                                              "Professional", "Lifelong learner"}));
        // Stored texts are compared exactly, so they are kept in the composed form.
        for (const auto& c : categories)
            for (const QString& item : c.items)
                QCOMPARE(item.normalized(QString::NormalizationForm_C), item);
    }

    // Equality and qHash both depend on item order. Swapping the first two items makes the copy
    // unequal, and for seed 7 its hash differs. A QSet built from the catalog, which needs both
    // operator== and qHash, keeps all eight categories.
    void categoryEqualityAndHash() {
        auto a = InterestCatalog::categories().at(0);
        auto b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a, 7), qHash(b, 7));
        b.items.swapItemsAt(0, 1);
        QVERIFY(!(a == b));
        QVERIFY(qHash(a, 7) != qHash(b, 7));
        QSet<InterestCatalog::Category> set(InterestCatalog::categories().begin(),
                                            InterestCatalog::categories().end());
        QCOMPARE(set.size(), 8);
    }

    // A stored value loads only when it is a JSON object whose values are all arrays of strings.
    // One bad element, such as the 3 or the null, empties the whole result rather than dropping
    // just that entry. An empty array survives as a category with no items, and a QString loads
    // like UTF-8 bytes.
    void storedSelectionsLoad_data() {
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<Selections>("expected");
        QTest::newRow("nothing stored") << QVariant() << Selections{};
        QTest::newRow("object of arrays") << QVariant(R"({"TV Shows":["Friends","Suits"],"Hobbies":[]})"_qba)
                                          << Selections{{"TV Shows", {"Friends", "Suits"}}, {"Hobbies", {}}};
        QTest::newRow("empty object") << QVariant("{}"_qba) << Selections{};
        QTest::newRow("JSON array") << QVariant(R"([["Friends"]])"_qba) << Selections{};
        QTest::newRow("arbitrary bytes") << QVariant("\x00\xff\xfe garbage"_qba) << Selections{};
        QTest::newRow("non-string item") << QVariant(R"({"TV Shows":["Friends",3]})"_qba) << Selections{};
        QTest::newRow("value not an array") << QVariant(R"({"TV Shows":"Friends"})"_qba) << Selections{};
        QTest::newRow("null item") << QVariant(R"({"TV Shows":[null]})"_qba) << Selections{};
        QTest::newRow("string stored")
            << QVariant(QStringLiteral(R"({"Hobbies":["Cooking"]})")) << Selections{{"Hobbies", {"Cooking"}}};
    }
    void storedSelectionsLoad() {
        QFETCH(QVariant, stored);
        QFETCH(Selections, expected);
        // The key is skipped for an invalid variant, so it is truly absent. The final check then
        // also shows that load does not create the key.
        if (stored.isValid())
            m_settings->setValue(QLatin1String(InterestSelectionStore::kSelectionsKey), stored);
        InterestSelectionStore store(*m_settings);
        QCOMPARE(store.load(), expected);
        // Loading never rewrites what is stored.
        QCOMPARE(m_settings->value(QLatin1String(InterestSelectionStore::kSelectionsKey)), stored);
    }

    // With nothing stored, interests is present but empty and encodes as "interests":[]. The
    // background is unset and left out of the body.
    void nothingStoredSendsAnEmptyInterestsList() {
        InterestSelectionStore store(*m_settings);
        const auto update = store.profileUpdate();
        QCOMPARE(update.interests, std::optional(QList<NetworkKit::UserInterestDTO>{}));
        QVERIFY(!update.background);
        QCOMPARE(NetworkKit::encodeJson(update), R"({"interests":[]})"_qba);
    }

    // Unreadable bytes load as no picks but stay in settings untouched. The next save overwrites
    // them, and load then returns the new picks.
    void badDataStaysUntilTheNextSave() {
        m_settings->setValue(QLatin1String(InterestSelectionStore::kSelectionsKey), "[1,2]"_qba);
        InterestSelectionStore store(*m_settings);
        QCOMPARE(store.profileUpdate().interests->size(), 0);
        QCOMPARE(m_settings->value(QLatin1String(InterestSelectionStore::kSelectionsKey)).toByteArray(),
                 "[1,2]"_qba);
        store.save({{"Hobbies", {"Cooking"}}});
        QCOMPARE(store.load(), (Selections{{"Hobbies", {"Cooking"}}}));
    }

    // save drops categories with no items before writing. Saving only empty categories writes "{}"
    // and keeps the key rather than removing it.
    void saveStoresCompactJsonWithoutEmptyCategories() {
        InterestSelectionStore store(*m_settings);
        store.save({{"Hobbies", {}}, {"TV Shows", {}}});
        const QVariant stored = m_settings->value(QLatin1String(InterestSelectionStore::kSelectionsKey));
        QVERIFY(stored.isValid()); // the key stays, holding an empty object
        QCOMPARE(stored.toByteArray(), "{}"_qba);
        QCOMPARE(store.load(), Selections{});

        // Movies is dropped because its list is empty. The output is compact, with no spaces, and
        // "Beyoncé" is written as UTF-8. The Hobbies items keep the order they were given.
        store.save({{"Hobbies", {"Cooking", "Board games"}}, {"Movies", {}}, {"Pop Culture", {"Beyoncé"}}});
        QCOMPARE(
            m_settings->value(QLatin1String(InterestSelectionStore::kSelectionsKey)).toByteArray(),
            QStringLiteral(R"({"Hobbies":["Cooking","Board games"],"Pop Culture":["Beyoncé"]})").toUtf8());
        // Survives a fresh settings object over the same file (as after a restart).
        const QString file = m_settings->fileName();
        // Destroying the QSettings object writes pending changes to the file. The second object
        // then reads only what reached disk.
        m_settings.reset();
        QSettings reopened(file, QSettings::IniFormat);
        QCOMPARE(InterestSelectionStore(reopened).load(),
                 (Selections{{"Hobbies", {"Cooking", "Board games"}}, {"Pop Culture", {"Beyoncé"}}}));
    }

    // Names outside the catalog, a "Podcasts" category and a "Not A Show" item, are saved, loaded
    // and sent unchanged. The update lists "Podcasts" before "TV Shows".
    void unknownNamesSurviveTheRoundTrip() {
        InterestSelectionStore store(*m_settings);
        const Selections picks{{"Podcasts", {"Serial"}}, {"TV Shows", {"Friends", "Not A Show"}}};
        store.save(picks);
        QCOMPARE(store.load(), picks);
        const auto interests = *store.profileUpdate().interests;
        QCOMPARE(interests.size(), 2);
        QCOMPARE(interests.at(0), (NetworkKit::UserInterestDTO{"Podcasts", {"Serial"}}));
        QCOMPARE(interests.at(1), (NetworkKit::UserInterestDTO{"TV Shows", {"Friends", "Not A Show"}}));
    }

    // The background is free text and is not checked against InterestCatalog::backgrounds().
    // Setting it to nullopt removes the key, and the body then leaves out "background".
    void backgroundKey() {
        InterestSelectionStore store(*m_settings);
        QVERIFY(!store.background());
        store.setBackground(QStringLiteral("Retired astronaut")); // not an option, still stored
        QCOMPARE(store.background(), std::optional<QString>("Retired astronaut"));
        QCOMPARE(bodyOf(store),
                 QJsonDocument::fromJson(R"({"interests":[],"background":"Retired astronaut"})"));
        store.setBackground(std::nullopt);
        QVERIFY(!m_settings->contains(QLatin1String(InterestSelectionStore::kBackgroundKey)));
        QVERIFY(!store.background());
        QCOMPARE(NetworkKit::encodeJson(store.profileUpdate()), R"({"interests":[]})"_qba);
    }

    // prompted reads false until markPrompted writes boolean true under kPromptedKey.
    void promptedFlag() {
        InterestSelectionStore store(*m_settings);
        QVERIFY(!store.prompted());
        store.markPrompted();
        QVERIFY(store.prompted());
        QCOMPARE(m_settings->value(QLatin1String(InterestSelectionStore::kPromptedKey)), QVariant(true));
    }

    // Each row gives picks, an optional background and the expected body. Interests are ordered by
    // category name, empty categories are dropped, and background appears only when set. In "the
    // example", Cartoons & Anime has no items, so only Hobbies and TV Shows remain.
    void goldenBodies_data() {
        QTest::addColumn<Selections>("picks");
        QTest::addColumn<std::optional<QString>>("background");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("the example")
            << Selections{{"TV Shows", {"Friends"}}, {"Hobbies", {"Cooking"}}, {"Cartoons & Anime", {}}}
            << std::optional<QString>("Graduate")
            << R"({"interests":[{"category":"Hobbies","items":["Cooking"]},{"category":"TV Shows","items":["Friends"]}],"background":"Graduate"})"_qba;
        QTest::newRow("categories by name")
            << Selections{{"TV Shows", {"Suits"}}, {"Hobbies", {"Coding"}}, {"Cartoons & Anime", {"Naruto"}}}
            << std::optional<QString>()
            << R"({"interests":[{"category":"Cartoons & Anime","items":["Naruto"]},{"category":"Hobbies","items":["Coding"]},{"category":"TV Shows","items":["Suits"]}]})"_qba;
        // Items stay in stored order, "Tennis", "Basketball", "Formula 1", not sorted. "Formula 1"
        // appears once under each of its two categories.
        QTest::newRow("items keep their stored order")
            << Selections{{"Sports", {"Tennis", "Basketball", "Formula 1"}}, {"Pop Culture", {"Formula 1"}}}
            << std::optional<QString>("Professional")
            << R"({"interests":[{"category":"Pop Culture","items":["Formula 1"]},{"category":"Sports","items":["Tennis","Basketball","Formula 1"]}],"background":"Professional"})"_qba;
        // By code point after composing: "É" (U+00C9, decomposed as E + U+0301) sorts after "Z";
        // U+FF21 (a BMP letter past the surrogates) before U+1F3AE.
        QTest::newRow("code point order")
            << Selections{{QStringLiteral("E\u0301tudes"), {"a"}},
                          {"Zines", {"b"}},
                          {QStringLiteral("\U0001F3AE"), {"c"}},
                          {QStringLiteral("\uFF21"), {"d"}}}
            << std::optional<QString>()
            << QStringLiteral(
                   R"({"interests":[{"category":"Zines","items":["b"]},{"category":"E%1tudes","items":["a"]},{"category":"%2","items":["d"]},{"category":"%3","items":["c"]}]})")
                   .arg(QStringLiteral("\u0301"), QStringLiteral("\uFF21"), QStringLiteral("\U0001F3AE"))
                   .toUtf8();
    }
    // Besides comparing the parsed documents, the raw bytes must contain neither "school_level"
    // nor "null". Unset optional fields are therefore left out, not written as null.
    void goldenBodies() {
        QFETCH(Selections, picks);
        QFETCH(std::optional<QString>, background);
        QFETCH(QByteArray, body);
        InterestSelectionStore store(*m_settings);
        store.save(picks);
        store.setBackground(background);
        const QByteArray encoded = NetworkKit::encodeJson(store.profileUpdate());
        // Member order inside an object carries no meaning; the order of the array does.
        QCOMPARE(QJsonDocument::fromJson(encoded), QJsonDocument::fromJson(body));
        QVERIFY(!encoded.contains("school_level"));
        QVERIFY(!encoded.contains("null"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI objects.
QTEST_GUILESS_MAIN(InterestSelectionStoreTest)
#include "tst_interestselectionstore.moc"
