#pragma once
// A search box: the search symbol at the leading end, a clear button while there is text, a
// placeholder ("Search" unless given) and an accessible name (the placeholder unless given).
//
//     auto* search = new DesignKit::SearchField(tr("Search documents"), this);
//     connect(search, &QLineEdit::textChanged, this, &DocumentsView::setSearchText);
//
// Escape clears the text; with the field already empty, Escape is left to whatever holds the
// field (a navigation stack goes back, a sheet closes). Ctrl+F focuses the field while its page
// is shown, when enabled with setFindShortcutEnabled(true).
#include <QLineEdit>

class QAction;
class QShortcut;

namespace DesignKit {

class SearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchField(QWidget* parent = nullptr);
    explicit SearchField(const QString& placeholder, QWidget* parent = nullptr);

    void setPlaceholderText(const QString& text); // also the accessible name unless one was set
    void setFindShortcutEnabled(bool enabled);

    QAction* clearAction() const { return m_clear; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshLook();

    QAction* m_search = nullptr;
    QAction* m_clear = nullptr;
    QShortcut* m_find = nullptr;
    bool m_ownAccessibleName = true;
};

} // namespace DesignKit
