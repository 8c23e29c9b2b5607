#pragma once
// The bar along the bottom of the window that offers a newer build: "Download" opens the
// manifest's page in the browser, "Later" hides the offer until a still newer build appears.
#include "App/Shell/MacUpdateChecker.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

class MacUpdateBanner : public QWidget {
    Q_OBJECT
public:
    MacUpdateBanner(MacAppcast update, std::function<void()> onDismiss, QWidget* parent = nullptr);

    const MacAppcast& update() const { return m_update; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* notesLabel() const { return m_notes; } // hidden when there are no notes
    QPushButton* downloadButton() const { return m_download; }
    QPushButton* laterButton() const { return m_later; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void openDownloadPage();
    void updateNotesText();
    void updateIcon();

    MacAppcast m_update;
    std::function<void()> m_onDismiss;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_notes = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_later = nullptr;
};
