// Key conversion and the strict decoding/encoding rules of the wire codec.
#include "NetworkKit/WireCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace NetworkKit;

namespace codec_test {
// A nested record used both in a list and as an optional object.
struct Inner {
    QString label;
    BOOST_DESCRIBE_CLASS(Inner, (), (label), (), ())
};
// Fields that are not std::optional are required when decoding; note and extra may be missing or
// null.
struct Sample {
    QString courseId;
    qint64 count = 0;
    double score = 0;
    bool done = false;
    std::optional<QString> note;
    QList<Inner> items;
    std::optional<Inner> extra;
    BOOST_DESCRIBE_CLASS(Sample, (), (courseId, count, score, done, note, items, extra), (), ())
};
// An encoding target mixing set and unset optionals, with a field name that holds a run of
// capitals.
struct Request {
    QString courseId;
    std::optional<int> limit;
    std::optional<QString> topic;
    double weight = 1;
    QString myURLValue;
    BOOST_DESCRIBE_CLASS(Request, (), (courseId, limit, topic, weight, myURLValue), (), ())
};
// big is checked against the qint64 range and small against int; small may be null.
struct Counts {
    qint64 big = 0;
    std::optional<int> small;
    BOOST_DESCRIBE_CLASS(Counts, (), (big, small), (), ())
};
// Two required fields, decoded inside lists to exercise key handling from record to record.
struct Row {
    QString courseId;
    qint64 count = 0;
    BOOST_DESCRIBE_CLASS(Row, (), (courseId, count), (), ())
};
enum class Kind { multipleChoice, trueFalse, fillInBlank };
// Makes the enumerator names available to the codec, which sends them as snake_case text.
BOOST_DESCRIBE_ENUM(Kind, multipleChoice, trueFalse, fillInBlank)
struct WithKind {
    Kind kind = Kind::multipleChoice;
    BOOST_DESCRIBE_CLASS(WithKind, (), (kind), (), ())
};
} // namespace codec_test
using namespace codec_test;

class WireCodecTest : public QObject {
    Q_OBJECT
private slots:
    // Underscores between words are removed and the following piece capitalised, a piece in
    // capitals being lowered first ("user_ID" gives "userId"); underscores at either end stay, and
    // a key with no inner boundary comes back unchanged.
    void decodingKeys_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain snake") << "course_id" << "courseId";
        QTest::newRow("three words") << "xp_to_next_level" << "xpToNextLevel";
        QTest::newRow("camel kept") << "courseId" << "courseId";
        QTest::newRow("capital run folds") << "user_ID" << "userId";
        QTest::newRow("leading underscore kept") << "_private_key" << "_privateKey";
        QTest::newRow("trailing underscores kept") << "a_b__" << "aB__";
        QTest::newRow("only edge underscores") << "_id_" << "_id_";
        QTest::newRow("double inner underscore") << "a__b" << "aB";
        // Without an underscore nothing is lowered: "URL" stays "URL", while "SOME_KEY" becomes
        // "someKey".
        QTest::newRow("no underscore, capitals kept") << "URL" << "URL";
        QTest::newRow("upper pieces lowered") << "SOME_KEY" << "someKey";
        QTest::newRow("all underscores") << "___" << "___";
        QTest::newRow("empty") << "" << "";
    }
    void decodingKeys() {
        QFETCH(QString, key);
        QFETCH(QString, field);
        QCOMPARE(snakeToCamel(key), field);
    }

    // A run of capitals forms one word that ends before a capital starting the next word, and
    // digits stay with the word they follow: "myURLValue" splits as my, URL, Value, giving
    // "my_url_value".
    void encodingKeys_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::newRow("camel") << "courseId" << "course_id";
        QTest::newRow("capital run at end") << "userID" << "user_id";
        QTest::newRow("capital run before word") << "myURLValue" << "my_url_value";
        QTest::newRow("digit stays in word") << "s3Key" << "s3_key";
        QTest::newRow("digit inside") << "option1Text" << "option1_text";
        QTest::newRow("single word") << "status" << "status";
        QTest::newRow("leading capital") << "URLPath" << "url_path";
    }
    void encodingKeys() {
        QFETCH(QString, field);
        QFETCH(QString, key);
        QCOMPARE(camelToSnake(field), key);
    }

    void strictDecoding_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        // Every required field of Sample; note and extra are left out because they are optional.
        const QByteArray base = R"("course_id":"c1","count":3,"score":2.5,"done":true,"items":[{"label":"x"}])";
        QTest::newRow("complete") << ("{" + base + "}") << true;
        QTest::newRow("unknown keys ignored") << ("{" + base + ",\"other\":[1,2]}") << true;
        QTest::newRow("optional null") << ("{" + base + ",\"note\":null,\"extra\":null}") << true;
        // A whole number is accepted for a double, and the camelCase spelling of a key is accepted
        // as well as snake_case.
        QTest::newRow("integer for double") << R"({"course_id":"c1","count":3,"score":2,"done":true,"items":[]})"_qba << true;
        QTest::newRow("camelCase key decodes") << R"({"courseId":"c1","count":3,"score":2,"done":true,"items":[]})"_qba << true;
        // Each failing row breaks one rule: a required field missing or null, a type that is not
        // coerced (digits as text, a fraction for an integer, 1 for a bool), a bad optional, one
        // bad list element, or a body that is not one JSON object.
        QTest::newRow("missing required") << R"({"count":3,"score":2.5,"done":true,"items":[]})"_qba << false;
        QTest::newRow("null required") << R"({"course_id":null,"count":3,"score":2.5,"done":true,"items":[]})"_qba << false;
        QTest::newRow("number for string") << R"({"course_id":7,"count":3,"score":2.5,"done":true,"items":[]})"_qba << false;
        QTest::newRow("string for integer") << R"({"course_id":"c","count":"3","score":2.5,"done":true,"items":[]})"_qba << false;
        QTest::newRow("fraction for integer") << R"({"course_id":"c","count":3.5,"score":2.5,"done":true,"items":[]})"_qba << false;
        QTest::newRow("number for bool") << R"({"course_id":"c","count":3,"score":2.5,"done":1,"items":[]})"_qba << false;
        QTest::newRow("optional of wrong type") << ("{" + base + ",\"note\":5}") << false;
        QTest::newRow("one bad element fails list") << R"({"course_id":"c","count":3,"score":2.5,"done":true,"items":[{"label":"a"},{"label":2}]})"_qba << false;
        QTest::newRow("array at top") << "[]"_qba << false;
        QTest::newRow("empty body") << ""_qba << false;
        QTest::newRow("not json") << "<html>"_qba << false;
        QTest::newRow("two values") << "{}],[{}"_qba << false;
    }
    void strictDecoding() {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        // A failure must come with a non-empty description.
        bool decoded = false;
        QString error;
        try {
            const Sample s = decodeJson<Sample>(json);
            decoded = true;
            QCOMPARE(s.courseId, QStringLiteral("c1"));
        } catch (const DecodingError& e) {
            error = e.description();
        }
        QCOMPARE(decoded, ok);
        if (!ok) QVERIFY(!error.isEmpty());
    }

    // The records of one list mostly share their keys, and a decoder may remember them from one
    // record to the next: a record whose keys differ, even in one spelling, must still be read as
    // if it were the only one.
    void keysAcrossAList_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("error"); // the whole text, empty when the list decodes
        QTest::newRow("same keys throughout")
            << R"([{"course_id":"a","count":1},{"course_id":"b","count":2}])"_qba << QStringList{"a", "b"} << "";
        QTest::newRow("camelCase and snake_case alternate")
            << R"([{"course_id":"a","count":1},{"courseId":"b","count":2},{"course_id":"c","count":3}])"_qba
            << QStringList{"a", "b", "c"} << "";
        // Within one object the spellings are tried in key order, and "courseId" sorts before
        // "course_id" because 'I' is below '_', so "b" wins over "c".
        QTest::newRow("first spelling in key order wins")
            << R"([{"course_id":"a","count":1},{"courseId":"b","course_id":"c","count":2}])"_qba
            << QStringList{"a", "b"} << "";
        // Upper-case letters sort below lower-case ones, so "COURSE_ID" comes first and its "b" is
        // taken; the "x" key keeps both records at three keys.
        QTest::newRow("upper-case spelling sorts first")
            << R"([{"course_id":"a","count":1,"x":0},{"COURSE_ID":"b","count":2,"course_id":"c"}])"_qba
            << QStringList{"a", "b"} << "";
        QTest::newRow("escaped key") << R"([{"course_id":"a","count":1}])"_qba << QStringList{"a"} << "";
        // Non-ASCII keys that match no field are ignored like any other unknown key.
        QTest::newRow("unknown non-ASCII keys")
            << R"([{"course_id":"a","count":1,"ß":1},{"course_id":"b","count":2,"é":1}])"_qba
            << QStringList{"a", "b"} << "";
        // "counts" keeps the first record's key count but is not "count", so the error names the
        // second record's missing field.
        QTest::newRow("same key count, a field missing")
            << R"([{"course_id":"a","count":1},{"course_id":"b","counts":2}])"_qba << QStringList{}
            << QStringLiteral("The data couldn’t be read at “[1].count”: the required value is missing.");
        // The error path gives the list index and the key as spelled on the wire.
        QTest::newRow("wrong type after good records")
            << R"([{"course_id":"a","count":1},{"course_id":"b","count":2},{"course_id":3,"count":3}])"_qba
            << QStringList{} << QStringLiteral("The data couldn’t be read at “[2].course_id”: expected a string but found a number.");
    }
    void keysAcrossAList() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        try {
            QStringList ids;
            for (const Row& row : decodeJson<QList<Row>>(json)) ids.append(row.courseId);
            QVERIFY2(error.isEmpty(), "decoded");
            QTEST(ids, "ids");
        } catch (const DecodingError& e) {
            QCOMPARE(e.description(), error);
        }
    }

    // Texts a list repeats are kept once: each text read comes back equal to itself (null and
    // empty alike), sharing the storage of an equal text read shortly before, or its own.
    void recentTextsShareEqualTexts_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("sharedWith"); // the earlier text whose storage it shares, or -1
        // With "pdf" and "docx" alternating, each repeat shares the storage of the first text of
        // its kind, at index 0 or 1.
        QTest::newRow("repeats")
            << QStringList{"pdf", "docx", "pdf", "docx", "pdf"} << QList<int>{-1, -1, 0, 1, 0};
        // Texts are matched exactly: a change of case or spacing makes a different text.
        QTest::newRow("case and spacing kept apart")
            << QStringList{"PDF", "pdf", "pdf ", " pdf", "pdf"} << QList<int>{-1, -1, -1, -1, 1};
        // The composed and decomposed forms differ in code units and stay apart; the third text
        // shares with the first.
        QTest::newRow("composed and decomposed kept apart")
            << QStringList{QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301"), QStringLiteral("caf\u00e9")}
            << QList<int>{-1, -1, 0};
        QTest::newRow("lone surrogates kept apart")
            << QStringList{QString(QChar(0xD800)), QString(QChar(0xDC00)), QString(QChar(0xD800))}
            << QList<int>{-1, -1, 0};
        // Null and empty texts come back as they went in, the null/empty distinction kept.
        QTest::newRow("null and empty never shared")
            << QStringList{QString(), QStringLiteral(""), QString(), QStringLiteral("")} << QList<int>{-1, -1, -1, -1};
        // Trace: a to h fill eight places; i pushes out a, so the second a is new and pushes out
        // b; i at index 10 still finds index 8, and b at index 11 is new again.
        QTest::newRow("the oldest of more than eight is forgotten")
            << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "a", "i", "b"}
            << QList<int>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 8, -1};
    }
    void recentTextsShareEqualTexts() {
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, sharedWith);
        wire::RecentTexts recent;
        QStringList kept;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QString input = texts.at(i);
            if (!input.isEmpty()) input.detach(); // storage of its own, like a text just read
            const QChar* own = input.constData();
            // The result must equal the input, keep its nullness, and point at the earlier kept
            // buffer when shared, or at its own buffer when new and non-empty.
            const QString out = recent.shared(input);
            kept.append(out);
            QCOMPARE(out, texts.at(i));
            QCOMPARE(out.isNull(), texts.at(i).isNull());
            if (sharedWith.at(i) >= 0)
                QCOMPARE(out.constData(), kept.at(sharedWith.at(i)).constData());
            else if (!out.isEmpty())
                QCOMPARE(out.constData(), own);
        }
        // An absent optional passes through as absent.
        QCOMPARE(recent.shared(std::optional<QString>()), std::nullopt);
    }

    void decodedValues() {
        const Sample s = decodeJson<Sample>(
            R"({"course_id":"c1","count":3,"score":2,"done":true,"note":"n","items":[{"label":"a"}],"extra":{"label":"e"}})"_qba);
        QCOMPARE(s.count, 3);
        // The integer 2 sent for score reads as 2.0.
        QCOMPARE(s.score, 2.0);
        QCOMPARE(s.note.value(), QStringLiteral("n"));
        QCOMPARE(s.items.size(), 1);
        QCOMPARE(s.extra->label, QStringLiteral("e"));
    }

    // Whole numbers must be exact and in range; nothing is ever cast from an out-of-range double.
    void integerBounds_data() {
        QTest::addColumn<QJsonValue>("big");
        QTest::addColumn<QJsonValue>("small");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value"); // of `big` when ok
        // Each number goes through Qt's JSON parser inside an array, so it reaches the codec with
        // the parser's own rounding.
        const auto number = [](const char* text) {
            return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
        };
        const QJsonValue none(QJsonValue::Null);
        // 2^63 - 1 is the largest accepted value; 2^63, one past it, is refused.
        QTest::newRow("2^63 - 1") << number("9223372036854775807") << none << true
                                  << std::numeric_limits<qint64>::max();
        QTest::newRow("2^63") << number("9223372036854775808") << none << false << qint64(0);
        QTest::newRow("-2^63") << number("-9223372036854775808") << none << true
                               << std::numeric_limits<qint64>::min();
        // Qt's JSON parser rounds integer text just below -2^63 to the double -2^63 and keeps it
        // as that integer, so the codec receives the smallest qint64 (a defined, nearest value).
        QTest::newRow("-2^63 - 1") << number("-9223372036854775809") << none << true
                                   << std::numeric_limits<qint64>::min();
        // -9223372036854777856 is -2^63 - 2048, the nearest double below -2^63, and is refused
        // rather than clamped.
        QTest::newRow("-2^63 - 2048") << number("-9223372036854777856") << none << false << qint64(0);
        // As doubles, 2^63 is out of range, while -2^63 and 2^62 are exact qint64 values.
        QTest::newRow("2^63 as a double") << QJsonValue(0x1p63) << none << false << qint64(0);
        QTest::newRow("-2^63 as a double")
            << QJsonValue(-0x1p63) << none << true << std::numeric_limits<qint64>::min();
        QTest::newRow("next double below -2^63") << QJsonValue(-0x1p63 - 2048) << none << false << qint64(0);
        QTest::newRow("2^62 as a double") << QJsonValue(0x1p62) << none << true << (qint64(1) << 62);
        QTest::newRow("1e300") << number("1e300") << none << false << qint64(0);
        // A value is accepted when it is whole, whatever its spelling: 1e3 gives 1000 and -0 gives
        // 0.
        QTest::newRow("1e3 is a whole number") << number("1e3") << none << true << qint64(1000);
        QTest::newRow("-0") << number("-0") << none << true << qint64(0);
        QTest::newRow("fraction") << number("2.5") << none << false << qint64(0);
        QTest::newRow("NaN") << QJsonValue(std::numeric_limits<double>::quiet_NaN()) << none << false
                             << qint64(0);
        QTest::newRow("infinity") << QJsonValue(std::numeric_limits<double>::infinity()) << none << false
                                  << qint64(0);
        // A string of digits is never read as a number.
        QTest::newRow("digits as text")
            << QJsonValue(QStringLiteral("9223372036854775807")) << none << false << qint64(0);
        // These rows keep big at 1 and test small against int: 2^31 - 1 and -2^31 pass, and one
        // past either end fails.
        QTest::newRow("int: 2^31 - 1") << QJsonValue(1) << number("2147483647") << true << qint64(1);
        QTest::newRow("int: 2^31") << QJsonValue(1) << number("2147483648") << false << qint64(0);
        QTest::newRow("int: -2^31") << QJsonValue(1) << number("-2147483648") << true << qint64(1);
        QTest::newRow("int: -2^31 - 1") << QJsonValue(1) << number("-2147483649") << false << qint64(0);
    }
    void integerBounds() {
        QFETCH(QJsonValue, big);
        QFETCH(QJsonValue, small);
        QFETCH(bool, ok);
        // The values are placed into the object directly; a null small leaves the optional empty.
        const QJsonObject json{{QStringLiteral("big"), big}, {QStringLiteral("small"), small}};
        try {
            // This overload decodes from an already parsed QJsonValue.
            const Counts c = decodeJson<Counts>(QJsonValue(json));
            QVERIFY2(ok, "decoded");
            QTEST(c.big, "value");
        } catch (const DecodingError& e) {
            QVERIFY2(!ok, qPrintable(e.description()));
        }
    }

    void errorNamesTheField() {
        try {
            decodeJson<Sample>(R"({"course_id":"c","count":3,"score":2.5,"done":true,"items":[{"label":2}]})"_qba);
            QFAIL("decoded");
        } catch (const DecodingError& e) {
            // For a nested failure the path joins field, index and key: items[0].label.
            QVERIFY2(e.description().contains(QStringLiteral("items[0].label")), qPrintable(e.description()));
        }
    }

    void encodingOmitsAbsentOptionals() {
        Request r;
        r.courseId = QStringLiteral("c1");
        r.limit = 5;
        r.myURLValue = QStringLiteral("u");
        // topic is unset and left out rather than written as null; keys come out sorted, so
        // my_url_value precedes weight, and the default weight of 1 is written as the integer 1.
        QCOMPARE(encodeJson(r), R"({"course_id":"c1","limit":5,"my_url_value":"u","weight":1})"_qba);
    }

    void encodingRefusesNonFiniteNumbers() {
        Request r;
        r.weight = std::numeric_limits<double>::quiet_NaN();
        // NaN and infinity have no JSON form, so encoding throws instead of writing them.
        QVERIFY_THROWS_EXCEPTION(EncodingError, encodeJson(r));
        r.weight = std::numeric_limits<double>::infinity();
        QVERIFY_THROWS_EXCEPTION(EncodingError, encodeJson(r));
    }

    void enumsTravelAsSnakeCase() {
        QCOMPARE(encodeJson(WithKind{Kind::fillInBlank}), R"({"kind":"fill_in_blank"})"_qba);
        QCOMPARE(decodeJson<WithKind>(R"({"kind":"true_false"})"_qba).kind, Kind::trueFalse);
        // Decoding matches enumerator names case-sensitively, so "True_False" is refused.
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<WithKind>(R"({"kind":"True_False"})"_qba));
    }
};

// Expands to a main() that runs the test slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(WireCodecTest)
#include "tst_wirecodec.moc"
