// The connectivity monitor: starts online, follows path reports one event-loop turn later,
// notifies each real change once and survives reports that outlive it.
#include "App/Shell/NetworkMonitor.h"

#include <QSignalSpy>
#include <QtTest>

using R = QNetworkInformation::Reachability;
// Declared so QTest columns and QFETCH can carry std::optional<bool>; an empty optional stands for
// "the report leaves the current value alone".
Q_DECLARE_METATYPE(std::optional<bool>)

class TestNetworkMonitor : public QObject {
    Q_OBJECT
private slots:
    // Site counts as online even though the internet is unconfirmed, Local and Disconnected count
    // as offline, and Unknown gives no value so the monitor keeps what it had.
    void reportMeaning_data() {
        QTest::addColumn<R>("reachability");
        QTest::addColumn<std::optional<bool>>("online");
        QTest::newRow("online") << R::Online << std::optional<bool>(true);
        QTest::newRow("site only (internet unconfirmed)") << R::Site << std::optional<bool>(true);
        QTest::newRow("local only") << R::Local << std::optional<bool>(false);
        QTest::newRow("disconnected") << R::Disconnected << std::optional<bool>(false);
        QTest::newRow("unknown keeps the value") << R::Unknown << std::optional<bool>();
    }
    void reportMeaning() {
        QFETCH(R, reachability);
        QFETCH(std::optional<bool>, online);
        QCOMPARE(NetworkMonitor::onlineFor(reachability), online);
    }

    void startsOnlineAndTurnsOfflineOnlyAfterAReport() {
        // Built with Source::none so that the reports this test sends drive it.
        NetworkMonitor monitor(nullptr, NetworkMonitor::Source::none);
        QSignalSpy changes(&monitor, &NetworkMonitor::isOnlineChanged);
        QVERIFY(monitor.isOnline());
        monitor.report(R::Disconnected);
        QVERIFY(monitor.isOnline()); // applied on the next turn of the event loop
        // QTRY spins the event loop while polling, which lets the queued report apply; 20000 ms is
        // only an upper bound.
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isOnline(), 20000);
        QCOMPARE(changes.size(), 1);
    }

    void identicalReportsNotifyOnce() {
        NetworkMonitor monitor(nullptr, NetworkMonitor::Source::none);
        QSignalSpy changes(&monitor, &NetworkMonitor::isOnlineChanged);
        monitor.report(R::Online); // already online: silent
        monitor.report(R::Local);
        monitor.report(R::Disconnected);
        monitor.report(R::Unknown);
        monitor.report(R::Online);
        monitor.report(R::Site);
        // Trace: Online is silent, Local flips to false (first signal), Disconnected and Unknown
        // keep false, Online flips to true (second signal), and Site keeps true, so there are two
        // signals.
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 2, 20000);
        // One more event-loop turn shows no late third signal is still queued.
        QCoreApplication::processEvents();
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0).at(0).toBool(), false);
        QCOMPARE(changes.at(1).at(0).toBool(), true);
        QVERIFY(monitor.isOnline());
    }

    void reportFromAnotherThreadLandsOnTheMonitorsThread() {
        NetworkMonitor monitor(nullptr, NetworkMonitor::Source::none);
        QThread* seenOn = nullptr;
        connect(
            &monitor, &NetworkMonitor::isOnlineChanged, &monitor, [&] { seenOn = QThread::currentThread(); },
            Qt::DirectConnection);
        std::unique_ptr<QThread> worker(QThread::create([&] { monitor.report(R::Disconnected); }));
        worker->start();
        // Joining the worker first means the report has been queued before the wait below.
        worker->wait();
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isOnline(), 20000);
        QCOMPARE(seenOn, QThread::currentThread());
    }

    void reportAfterReleaseChangesNothing() {
        auto* monitor = new NetworkMonitor(nullptr, NetworkMonitor::Source::none);
        monitor->report(R::Disconnected);
        delete monitor;
        // The only check here is surviving: the report queued before the delete must not touch the
        // freed monitor.
        QCoreApplication::processEvents(); // the queued report finds nobody and is dropped
        QTest::qWait(10);
    }

    void systemSourceStartsOnline() {
        // Whatever this machine offers (or not), the monitor starts online and keeps working.
        NetworkMonitor monitor;
        QVERIFY(monitor.isOnline());
        // The wait gives any early system report time to arrive.
        QTest::qWait(20);
    }
};

QTEST_GUILESS_MAIN(TestNetworkMonitor)
#include "tst_networkmonitor.moc"
