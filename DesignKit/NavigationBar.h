#pragma once
// The bar above a NavigationStack page and a Sheet: a leading slot (Back, or leading items such
// as a sheet's "Cancel"), a centred title and a trailing slot of toolbar widgets. The side slots
// stay equally wide so the title stays centred; a long title is elided (its accessible name keeps
// the whole text). Screens do not make bars themselves; the stack and the sheet do.
#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace DesignKit {

class NavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 52;

    explicit NavigationBar(QWidget* parent = nullptr);

    void setTitle(const QString& text);
    QString title() const { return m_fullTitle; }
    void setBackVisible(bool visible); // leading items show while Back is hidden
    // The bar takes ownership of the items; items left out of a new list are deleted.
    void setLeadingItems(const QList<QWidget*>& items);
    void setTrailingItems(const QList<QWidget*>& items);

    QToolButton* backButton() const { return m_back; }
    QLabel* titleLabel() const { return m_title; }
    QWidget* leadingSlot() const { return m_leading; }
    QWidget* trailingSlot() const { return m_trailing; }

    // "Back (Alt+Left)"-style tooltip text for the back shortcut.
    static QKeySequence backShortcut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void replace(QList<QWidget*>& current, const QList<QWidget*>& items, QHBoxLayout* row);
    void balance();
    void elideTitle();
    void refreshColours();

    QToolButton* m_back = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_leading = nullptr;
    QWidget* m_trailing = nullptr;
    QHBoxLayout* m_leadingRow = nullptr;
    QHBoxLayout* m_trailingRow = nullptr;
    QList<QWidget*> m_leadingItems;
    QList<QWidget*> m_trailingItems;
    QString m_fullTitle;
};

} // namespace DesignKit
