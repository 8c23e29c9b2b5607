#pragma once
// One row of the library list: the type symbol, the title (two lines at most), the type label or
// the processing status, and a trailing spinner or failure mark.
//
// A ready row opens on a click, Return, Enter or Space (`activated`). Every row can be deleted:
// the context menu's "Delete", the Delete key, or a left swipe on a touchpad, which reveals a
// "Delete" button at the trailing end (a right swipe or Escape hides it again) — the desktop
// counterparts of swipe-to-delete. A bare key is not a deliberate gesture: the Delete key only
// asks for a confirmation, and a held key's repeats do nothing. The row is one accessibility element with the label and hint
// the library gives it.
#include "NetworkKit/DocumentRecords.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class ActivitySpinner;

class DocumentRow : public QWidget {
    Q_OBJECT
public:
    DocumentRow(NetworkKit::DocumentItem document, bool slow, QWidget* parent = nullptr);

    const NetworkKit::DocumentItem& document() const { return m_document; }
    NetworkKit::DocumentItem::ProcessingState state() const { return m_state; }
    bool isSlow() const { return m_slow; }
    QString statusText() const;
    QString titleText() const { return m_title; }
    QString symbolName() const { return m_symbolName; }

    bool isDeleteRevealed() const;
    void setDeleteRevealed(bool revealed);
    QPushButton* deleteButton() const;
    // The context menu as the row offers it (for tests: built, not shown).
    QMenu* makeContextMenu();

Q_SIGNALS:
    void activated(const NetworkKit::DocumentItem& document);
    // The context menu's "Delete".
    void deleteRequested(const NetworkKit::DocumentItem& document);
    // The button a left swipe reveals.
    void swipeDeleteRequested(const NetworkKit::DocumentItem& document);
    // The Delete key (the first press; repeats are dropped): the library asks before deleting.
    void deleteKeyPressed(const NetworkKit::DocumentItem& document);
    // Up (-1) or Down (+1): the list moves the focus to the row above or below.
    void stepKeyPressed(int step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refreshColours();
    void refreshDeleteColours();
    bool opens() const { return m_state == NetworkKit::DocumentItem::ProcessingState::ready; }

    NetworkKit::DocumentItem m_document;
    NetworkKit::DocumentItem::ProcessingState m_state;
    bool m_slow;
    QString m_title;
    QString m_symbolName;
    QLabel* m_symbol = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_failureMark = nullptr;
    ActivitySpinner* m_spinner = nullptr;
    mutable QPushButton* m_delete = nullptr;
    QHBoxLayout* m_row = nullptr;
    bool m_hovered = false;
    bool m_pressed = false;
    double m_swipe = 0;
};
