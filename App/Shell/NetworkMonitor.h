#pragma once
// Whether the device currently has a usable network path, for the offline banner.
//
// One instance for the whole application. It starts online and only turns offline once the
// system reports so; where the system offers no connectivity information at all it simply stays
// online. It gates no request: backend calls are attempted whatever it says.
#include <QNetworkInformation>
#include <QObject>

#include <optional>

class NetworkMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOnline READ isOnline NOTIFY isOnlineChanged)
public:
    enum class Source { system, none };

    // `Source::system` listens to the platform's connectivity reports; tests pass `Source::none`
    // and feed reports with report().
    explicit NetworkMonitor(QObject* parent = nullptr, Source source = Source::system);

    // Starts listening to the platform's connectivity reports (once; a monitor made with
    // `Source::system` already does). Loading the platform's backend takes a while, so the app
    // starts it after its window's first frame; until then the monitor says online, as it does
    // wherever the platform reports nothing.
    void listenToSystem();

    bool isOnline() const { return m_isOnline; }

    // Hands one path report over. It is applied one event-loop turn later, on this object's
    // thread, and dropped if the monitor is gone by then; reports are never coalesced.
    void report(QNetworkInformation::Reachability reachability);

    // What a report means: usable (Online, or Site when only the wider internet is unconfirmed),
    // unusable (Disconnected, Local), or nothing known (Unknown keeps the current value).
    static std::optional<bool> onlineFor(QNetworkInformation::Reachability reachability);

Q_SIGNALS:
    // Emitted once per actual change of isOnline; a repeated identical report is silent.
    void isOnlineChanged(bool isOnline);

private:
    void apply(bool online);

    bool m_isOnline = true;
    bool m_listening = false;
};
