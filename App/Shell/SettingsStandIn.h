#pragma once
// The Settings section until its full screen exists: a scrolling grouped page holding the
// calendar subscription section, titled "Settings". The section's "Study schedule" row pushes onto
// the section's navigation stack.
#include <QWidget>

class CalendarFeedSection;

class SettingsStandIn : public QWidget {
    Q_OBJECT
public:
    explicit SettingsStandIn(QWidget* parent = nullptr);

    CalendarFeedSection* calendarSection() const { return m_calendar; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshColours();

    QWidget* m_body = nullptr;
    CalendarFeedSection* m_calendar = nullptr;
};
