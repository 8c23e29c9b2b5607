// The questionnaire's vocabulary: steps from raw values, the hours bands, the option tables and
// the partial profile update the answers become on the wire.
#include "App/Profile/OnboardingAnswers.h"
#include "App/Profile/OnboardingHoursBand.h"
#include "App/Profile/OnboardingOption.h"
#include "App/Profile/OnboardingStep.h"
#include "NetworkKit/WireCodec.h"

#include <QJsonDocument>
#include <QtTest>

#include <limits>

// Registering the type lets OnboardingAnswers serve as a QTest data column in
// profileUpdateOnTheWire_data.
Q_DECLARE_METATYPE(OnboardingAnswers)

namespace {
// Round-trips the answers' profile update through the codec and the JSON parser, so comparisons
// ignore member order within objects.
QJsonDocument wire(const OnboardingAnswers& answers, bool markCompleted) {
    return QJsonDocument::fromJson(NetworkKit::encodeJson(answers.profileUpdate(markCompleted)));
}
} // namespace

class OnboardingAnswersTest : public QObject {
    Q_OBJECT

private slots:
    // Raw values must match exactly. "Ready" fails on case and " level" fails on the leading
    // space. An empty title column marks a raw value that must yield no step.
    void stepsFromRawValues_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("title"); // empty: no step
        QTest::newRow("interests") << "interests"
                                   << "What are you into?";
        QTest::newRow("time") << "time"
                              << "How much time each week?";
        QTest::newRow("ready") << "ready"
                               << "You're set.";
        QTest::newRow("capital R") << "Ready" << QString();
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("padded") << " level" << QString();
    }
    // For every accepted raw value, rawValue returns the same string, so the two functions are
    // inverses on valid input.
    void stepsFromRawValues() {
        QFETCH(QString, raw);
        QFETCH(QString, title);
        const auto step = OnboardingSteps::fromRawValue(raw);
        QCOMPARE(step.has_value(), !title.isEmpty());
        if (step) {
            QCOMPARE(OnboardingSteps::title(*step), title);
            QCOMPARE(OnboardingSteps::rawValue(*step), raw);
        }
    }

    // There are five question steps followed by ready. next goes from style to ready and returns
    // nothing after ready. previous returns nothing before interests.
    void stepOrder() {
        const QList<OnboardingStep> questions{OnboardingStep::interests, OnboardingStep::level,
                                              OnboardingStep::goals, OnboardingStep::time,
                                              OnboardingStep::style};
        QCOMPARE(OnboardingSteps::questionSteps(), questions);
        QCOMPARE(OnboardingSteps::allCases(), questions + QList<OnboardingStep>{OnboardingStep::ready});
        QCOMPARE(OnboardingSteps::next(OnboardingStep::style), OnboardingStep::ready);
        QVERIFY(!OnboardingSteps::next(OnboardingStep::ready));
        QVERIFY(!OnboardingSteps::previous(OnboardingStep::interests));
        QCOMPARE(OnboardingSteps::previous(OnboardingStep::level), OnboardingStep::interests);
    }

    // The rows fix the band edges: 2 is light, 3 and 7 are steady, 8 is deep, 15 is full. Negative
    // hours fall into light and the largest qint64 into full, so out-of-range input still gets a
    // band.
    void hoursBands_data() {
        QTest::addColumn<qint64>("hours");
        QTest::addColumn<QString>("band");
        QTest::newRow("0") << qint64(0) << "light";
        QTest::newRow("1") << qint64(1) << "light";
        QTest::newRow("2") << qint64(2) << "light";
        QTest::newRow("3") << qint64(3) << "steady";
        QTest::newRow("7") << qint64(7) << "steady";
        QTest::newRow("8") << qint64(8) << "deep";
        QTest::newRow("15") << qint64(15) << "full";
        QTest::newRow("1000") << qint64(1000) << "full";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "full";
        QTest::newRow("-1") << qint64(-1) << "light";
    }
    void hoursBands() {
        QFETCH(qint64, hours);
        QFETCH(QString, band);
        QCOMPARE(OnboardingHoursBand::band(hours).id, band);
    }

    // Each band's own hours value maps back to that band, so band(b.hours) == b holds for all
    // four. all() lists them in the order light, steady, deep, full.
    void everyBandHoldsItsOwnHours() {
        QStringList ids;
        for (const OnboardingHoursBand& b : OnboardingHoursBand::all()) {
            QCOMPARE(OnboardingHoursBand::band(b.hours), b);
            ids << b.id;
        }
        QCOMPARE(ids, (QStringList{"light", "steady", "deep", "full"}));
        QCOMPARE(OnboardingHoursBand::all().at(3).label, QStringLiteral("15 hours or more"));
    }

    // Details are compared character for character, including the en dash in "Grades 9–12" and the
    // curly apostrophe in "bachelor’s". Each of the three tables has four options.
    void optionTablesKeepTheirTypography() {
        QCOMPARE(levelOptions().size(), 4);
        QCOMPARE(goalOptions().size(), 4);
        QCOMPARE(styleOptions().size(), 4);
        QCOMPARE(levelOptions().at(0).detail, QStringLiteral("Grades 9–12"));
        QCOMPARE(levelOptions().at(1).detail, QStringLiteral("Working toward a bachelor’s"));
        QCOMPARE(levelOptions().at(3),
                 (OnboardingOption{"Professional", "Out of school", "Certifications and self-study"}));
        QCOMPARE(goalOptions().at(3).value, QStringLiteral("Prepare for certification"));
        QCOMPARE(styleOptions().at(3).label, QStringLiteral("Practising until it sticks"));
    }

    // The golden table of what goes on the wire.
    void profileUpdateOnTheWire_data() {
        QTest::addColumn<OnboardingAnswers>("answers");
        QTest::addColumn<bool>("markCompleted");
        QTest::addColumn<QByteArray>("json");
        // Default answers encode as "{}". With markCompleted true, only
        // "has_completed_onboarding":true is added, and false is never written (see the check in
        // profileUpdateOnTheWire).
        QTest::newRow("nothing") << OnboardingAnswers{} << false << QByteArray("{}");
        QTest::newRow("nothing, completed")
            << OnboardingAnswers{} << true << QByteArray(R"({"has_completed_onboarding":true})");
        OnboardingAnswers high;
        high.level = QStringLiteral("High School");
        // A level of "High School" sends background "High school", in catalog spelling, while
        // school_level keeps the level as given. "Professional" is spelled the same in both
        // fields.
        QTest::newRow("high school") << high << false
                                     << QByteArray(
                                            R"({"background":"High school","school_level":"High School"})");
        OnboardingAnswers pro;
        pro.level = QStringLiteral("Professional");
        QTest::newRow("professional")
            << pro << false << QByteArray(R"({"background":"Professional","school_level":"Professional"})");
        // Categories come out sorted by name, while items keep their toggle order. Cooking was
        // toggled before Coding, so it is listed first.
        OnboardingAnswers picks;
        picks.toggleInterest(QStringLiteral("Friends"), QStringLiteral("TV Shows"));
        picks.toggleInterest(QStringLiteral("Suits"), QStringLiteral("TV Shows"));
        picks.toggleInterest(QStringLiteral("Cooking"), QStringLiteral("Hobbies"));
        picks.toggleInterest(QStringLiteral("Naruto"), QStringLiteral("Cartoons & Anime"));
        picks.toggleInterest(QStringLiteral("Coding"), QStringLiteral("Hobbies"));
        QTest::newRow("interests") << picks << false
                                   << QByteArray(R"({"interests":[)"
                                                 R"({"category":"Cartoons & Anime","items":["Naruto"]},)"
                                                 R"({"category":"Hobbies","items":["Cooking","Coding"]},)"
                                                 R"({"category":"TV Shows","items":["Friends","Suits"]}]})");
        OnboardingAnswers goals;
        goals.goals.insert(QStringLiteral("Pass exams"));
        goals.goals.insert(QStringLiteral("Improve grades"));
        // Goals were inserted as "Pass exams" then "Improve grades" but are sent sorted: "Improve
        // grades", "Pass exams".
        QTest::newRow("goals") << goals << false
                               << QByteArray(R"({"academic_goals":["Improve grades","Pass exams"]})");
        // Hours of 12 are sent as the number study_time_per_week, and style becomes
        // learning_style. The body combines every field from the earlier rows.
        OnboardingAnswers all = picks;
        all.level = QStringLiteral("Graduate");
        all.hours = 12;
        all.style = QStringLiteral("visual");
        all.goals = goals.goals;
        QTest::newRow("everything, completed")
            << all << true
            << QByteArray(R"({"interests":[{"category":"Cartoons & Anime","items":["Naruto"]},)"
                          R"({"category":"Hobbies","items":["Cooking","Coding"]},)"
                          R"({"category":"TV Shows","items":["Friends","Suits"]}],)"
                          R"("background":"Graduate","school_level":"Graduate",)"
                          R"("academic_goals":["Improve grades","Pass exams"],"study_time_per_week":12,)"
                          R"("learning_style":"visual","has_completed_onboarding":true})");
    }
    // The raw bytes must not contain "false" or "null", nor "Out of school". That text is the
    // Professional option's detail, so option details never reach the wire.
    void profileUpdateOnTheWire() {
        QFETCH(OnboardingAnswers, answers);
        QFETCH(bool, markCompleted);
        QFETCH(QByteArray, json);
        QCOMPARE(wire(answers, markCompleted), QJsonDocument::fromJson(json));
        const QByteArray encoded = NetworkKit::encodeJson(answers.profileUpdate(markCompleted));
        QVERIFY(!encoded.contains("false"));
        QVERIFY(!encoded.contains("null"));
        QVERIFY(!encoded.contains("Out of school"));
    }

    // Toggling the same pick twice removes it and drops the emptied category, so the answers equal
    // the default and encode to "{}". A pick under Sports does not count under Pop Culture. A goal
    // inserted and then removed leaves academicGoals unset, so an empty set counts as absent.
    void togglingKeepsTheInvariant() {
        OnboardingAnswers a;
        a.toggleInterest(QStringLiteral("Formula 1"), QStringLiteral("Sports"));
        QVERIFY(a.hasInterests());
        QVERIFY(a.isInterestPicked(QStringLiteral("Formula 1"), QStringLiteral("Sports")));
        QVERIFY(!a.isInterestPicked(QStringLiteral("Formula 1"), QStringLiteral("Pop Culture")));
        a.toggleInterest(QStringLiteral("Formula 1"), QStringLiteral("Sports"));
        QVERIFY(!a.hasInterests());
        QVERIFY(a.interests.isEmpty()); // the emptied category is gone
        QCOMPARE(a, OnboardingAnswers{});
        QCOMPARE(wire(a, false), QJsonDocument::fromJson("{}"));

        a.goals.insert(QStringLiteral("Pass exams"));
        a.goals.remove(QStringLiteral("Pass exams"));
        QVERIFY(!a.profileUpdate(false).academicGoals);
    }

    // Code points after NFC, not UTF-16 units: U+FF21 (fullwidth A) sorts before U+1F600.
    void sortingByCodePoints() {
        // Category order is "Zebra", "apple", fullwidth A, then the emoji. "Z" (U+005A) sorts
        // before "a" (U+0061). U+FF21 sorts before U+1F600, whose first UTF-16 unit, 0xD83D, would
        // wrongly sort first. Hence items w, z, y, x.
        OnboardingAnswers a;
        const QString astral = QString::fromUcs4(U"\U0001F600 Fun");
        const QString fullwidth = QString::fromUcs4(U"\uFF21 Wide");
        a.toggleInterest(QStringLiteral("x"), astral);
        a.toggleInterest(QStringLiteral("y"), fullwidth);
        a.toggleInterest(QStringLiteral("z"), QStringLiteral("apple"));
        a.toggleInterest(QStringLiteral("w"), QStringLiteral("Zebra"));
        QCOMPARE(a.interestItems(), (QStringList{"w", "z", "y", "x"}));
    }
};

QTEST_MAIN(OnboardingAnswersTest)
#include "tst_onboardinganswers.moc"
