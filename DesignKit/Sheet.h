#pragma once
// A window-modal presentation over the main window: the desktop counterpart of a sheet, and, in
// the full-window cover style, of a full-screen cover.
//
//     auto* sheet = new DesignKit::Sheet(this);                 // over this widget's window
//     sheet->setTitle(tr("New Course"));
//     sheet->addCancelButton();                                  // "Cancel": dismisses
//     QPushButton* save = sheet->setPrimaryButton(tr("Save"));   // default button (Return)
//     connect(save, &QPushButton::clicked, form, &CourseForm::save);
//     sheet->setContent(form);
//     connect(sheet, &DesignKit::Sheet::dismissed, this, &CoursesView::reload);
//     sheet->present();
//     // from inside the content, while saving / when done:
//     DesignKit::Sheet::of(this)->setDismissDisabled(true);
//     DesignKit::Sheet::of(this)->dismiss();
//
// The bar (small title, leading "Cancel", trailing primary button) shows only when something is
// in it. Escape, the window's close button and Cancel dismiss the sheet unless dismissal is
// disabled; dismiss() always closes it. `dismissed` is emitted exactly once, after which the sheet
// deletes itself (later). A sheet can hold a NavigationStack for content that pushes; Escape then
// goes back first and dismisses at the stack's root.
//
// A sheet dims its window and sits centred over the section it was opened from (see Scrim).
// The full-window cover has no frame and covers the main window exactly, following it as it moves
// or resizes.
#include "DesignKit/NavigationBar.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>

class QVBoxLayout;

namespace DesignKit {

class Scrim;

class Sheet : public QDialog {
    Q_OBJECT
public:
    enum class Style { sheet, fullWindowCover };

    // `over`: any widget of the window the sheet belongs to (its window becomes the parent).
    explicit Sheet(QWidget* over, Style style = Style::sheet);
    ~Sheet() override;

    Style style() const { return m_style; }

    // The sheet takes ownership of `content`; a previous content is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content.data(); }

    void setTitle(const QString& title); // the bar's small title and the window title
    // A leading button that dismisses the sheet (disabled while dismissal is disabled).
    QPushButton* addCancelButton(const QString& text = tr("Cancel"));
    // The trailing primary button, made the dialog's default button (Return clicks it while it is
    // enabled). The sheet does not act on it; connect its clicked signal.
    QPushButton* setPrimaryButton(const QString& text = tr("Done"));
    QPushButton* cancelButton() const { return m_cancel.data(); }
    QPushButton* primaryButton() const { return m_primary.data(); }
    NavigationBar* bar() const { return m_bar; }

    void setDismissDisabled(bool disabled);
    bool isDismissDisabled() const { return m_dismissDisabled; }

    // Shows the sheet window-modal over its window.
    void present();
    // Closes the sheet, whether or not dismissal is disabled.
    void dismiss();
    bool isDismissed() const { return m_dismissed; }

    // The sheet that holds `widget`, or null.
    static Sheet* of(const QWidget* widget);

public Q_SLOTS:
    void reject() override; // Escape and the close button: refused while dismissal is disabled
    void done(int result) override;

Q_SIGNALS:
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateBar();
    void coverWindow();

    Style m_style;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_over;
    QPointer<Scrim> m_scrim;
    QVBoxLayout* m_column = nullptr;
    NavigationBar* m_bar = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QPushButton> m_cancel;
    QPointer<QPushButton> m_primary;
    QPointer<QWidget> m_returnFocus;
    bool m_dismissDisabled = false;
    bool m_dismissed = false;
    bool m_forcing = false;
};

} // namespace DesignKit
