#pragma once
// Sets the process time zone (TZ) for one test row and restores it afterwards.
#include <QByteArray>
#include <QtGlobal>

#include <ctime>

class TimeZoneScope {
public:
    explicit TimeZoneScope(const QByteArray& zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};
