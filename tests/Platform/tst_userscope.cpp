// Per-user keys in a real settings file: every id stays inside its own group, nobody signed in
// means the plain key, and values an earlier version kept per computer move to one student once.
#include "Platform/UserScope.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class UserScopeTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void cleanup() { kv::UserScope::setSource({}); }

    void keysStayInsideTheirGroup_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain id") << "user_2b7" << "users/user_2b7/pomodoro.state";
        QTest::newRow("slashes") << "../other/x" << "users/..%2Fother%2Fx/pomodoro.state";
        QTest::newRow("backslash and equals") << "a\\b=c" << "users/a%5Cb%3Dc/pomodoro.state";
    }
    void keysStayInsideTheirGroup() {
        QFETCH(QString, id);
        QFETCH(QString, key);
        QCOMPARE(kv::UserScope::key(QStringLiteral("pomodoro.state"), id), key);
        // Written and read back through a real file, the value lands under that one id.
        QSettings settings(m_dir.filePath(QStringLiteral("keys.ini")), QSettings::IniFormat);
        settings.clear();
        settings.setValue(key, 42);
        settings.sync();
        QSettings again(m_dir.filePath(QStringLiteral("keys.ini")), QSettings::IniFormat);
        again.beginGroup(QStringLiteral("users"));
        QCOMPARE(again.childGroups(), QStringList{key.section(u'/', 1, 1)});
    }

    void whoeverIsSignedIn() {
        QCOMPARE(kv::UserScope::key(QStringLiteral("calendarFeedIssued")), QStringLiteral("calendarFeedIssued"));
        std::optional<QString> user = QStringLiteral("u1");
        kv::UserScope::setSource([&] { return user; });
        QCOMPARE(kv::UserScope::key(QStringLiteral("calendarFeedIssued")),
                 QStringLiteral("users/u1/calendarFeedIssued"));
        user = QString(); // an empty id is nobody
        QVERIFY(!kv::UserScope::userId());
        user.reset();
        QCOMPARE(kv::UserScope::key(QStringLiteral("calendarFeedIssued")), QStringLiteral("calendarFeedIssued"));
    }

    void unscopedValuesMoveOnceAndNeverOverwrite() {
        QSettings settings(m_dir.filePath(QStringLiteral("adopt.ini")), QSettings::IniFormat);
        settings.clear();
        settings.setValue(QStringLiteral("pomodoro.state"), QByteArray("{}"));
        settings.setValue(QStringLiteral("calendarFeedIssued"), true);
        settings.setValue(QStringLiteral("users/u1/calendarFeedIssued"), false);
        settings.setValue(QStringLiteral("appearance/colorScheme"), QStringLiteral("dark"));
        const QStringList keys{QStringLiteral("pomodoro.state"), QStringLiteral("calendarFeedIssued")};
        kv::UserScope::adoptUnscoped(settings, keys, QStringLiteral("u1"));
        QCOMPARE(settings.value(QStringLiteral("users/u1/pomodoro.state")).toByteArray(), QByteArray("{}"));
        QCOMPARE(settings.value(QStringLiteral("users/u1/calendarFeedIssued")).toBool(), false); // their own
        QVERIFY(!settings.contains(QStringLiteral("pomodoro.state")));
        QVERIFY(!settings.contains(QStringLiteral("calendarFeedIssued")));
        QCOMPARE(settings.value(QStringLiteral("appearance/colorScheme")).toString(), QStringLiteral("dark"));
        // The next student finds nothing left to take.
        kv::UserScope::adoptUnscoped(settings, keys, QStringLiteral("u2"));
        QVERIFY(!settings.contains(QStringLiteral("users/u2/pomodoro.state")));
    }
};

QTEST_GUILESS_MAIN(UserScopeTest)
#include "tst_userscope.moc"
