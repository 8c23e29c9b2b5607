#pragma once
// The page a section shows until its own screen exists: a short centred note with the section's
// symbol. Its window title is the section's title (the navigation bar shows it); the Study page
// puts the account menu (with the student's `badge`) in the bar, as the daily study screen will.
#include "App/Shell/RootTab.h"

#include <QWidget>

class NotificationsBadge;

class SectionPlaceholderView : public QWidget {
    Q_OBJECT
public:
    explicit SectionPlaceholderView(RootTab tab, NotificationsBadge* badge = nullptr,
                                    QWidget* parent = nullptr);

    RootTab tab() const { return m_tab; }
    QString title() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RootTab m_tab;
};
