#pragma once
// The section list of the signed-in window: the app's mark and name, then the eight sections in
// two groups (Study … Library, then Rewards, Notifications, Settings). Exactly one section is
// always selected: a click that would clear the selection keeps the current one.
#include "App/Shell/RootTab.h"

#include <QWidget>

class QListWidget;
class QListWidgetItem;

class RootSidebar : public QWidget {
    Q_OBJECT
public:
    explicit RootSidebar(QWidget* parent = nullptr);

    RootTab selectedTab() const { return m_selected; }
    // Shows `tab` as selected (does not emit tabSelected).
    void setSelectedTab(RootTab tab);

    QListWidget* list() const { return m_list; }
    // The list row of a section.
    QListWidgetItem* item(RootTab tab) const;

    // "Kestrovanthel": the list's title.
    static QString navigationTitle();

Q_SIGNALS:
    // The user picked a section in the list.
    void tabSelected(RootTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void listSelectionChanged();

    QListWidget* m_list;
    RootTab m_selected = RootTab::study;
};
