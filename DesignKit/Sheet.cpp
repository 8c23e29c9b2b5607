/*
 * Builds a window-modal, frameless dialog whose layout is a column holding a NavigationBar above
 * either a stretch or one content widget, and carries it from present() to a single dismissal.
 * present() sizes and shows the sheet. The sheet style hangs a Scrim over the section; the cover
 * style matches the window's client area. It also remembers the window's focused widget. Every
 * close path ends in done(), which honours the dismiss-disabled flag unless dismiss() has set
 * m_forcing, emits dismissed once, returns focus and schedules deletion.
 */
#include "DesignKit/Sheet.h"

#include "DesignKit/BusyFocus.h"
#include "DesignKit/Color.h"
#include "DesignKit/NavigationBar.h"
#include "DesignKit/Scrim.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace DesignKit {

namespace {
// Primary buttons get demi-bold text; others pass -1 as the weight. The disabled text colour is
// read from the button's palette before the new palette is set.
void styleBarButton(QPushButton* button, bool primary) {
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = AppFont::textStyle(TextStyle::body, primary ? QFont::DemiBold : -1);
    button->setFont(font);
    const QColor tint = Color::brandPrimary(button);
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, tint);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Color::secondaryForeground(button->palette()));
    button->setPalette(p);
}
} // namespace

// The Qt parent and m_window are both the top-level window of `over`, while m_over keeps `over`
// itself for the scrim. A null `over` leaves the sheet with no parent, window or scrim.
Sheet::Sheet(QWidget* over, Style style)
    // Both styles go without the window manager's frame: a sheet is a panel held over its section
    // (its edge and shadow drawn on the dimmed window), a cover fills the window.
    : QDialog(over ? over->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      m_style(style), m_window(over ? over->window() : nullptr), m_over(over) {
    holdKitScrollBarsWithin(this);
    setObjectName(style == Style::fullWindowCover ? QStringLiteral("fullWindowCover")
                                                  : QStringLiteral("sheet"));
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(false);
    // The column starts as bar then stretch; setContent relies on the stretch being item 1
    // whenever there is no content.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_bar = new NavigationBar(this);
    m_bar->setBackVisible(false);
    m_column->addWidget(m_bar);
    m_column->addStretch(1);
    updateBar();
    // Only the sheet style gets a minimum size; the cover takes the window's size in
    // coverWindow().
    if (style == Style::sheet)
        setMinimumSize(420, 200);
    // The filter is installed only for a cover that has a window, so eventFilter only ever tracks
    // that window.
    if (m_window && style == Style::fullWindowCover)
        m_window->installEventFilter(this);
}

Sheet::~Sheet() = default;

// Keeps exactly one of content or stretch in slot 1. For example, the first call with a widget
// removes the initial stretch and adds the widget with stretch factor 1. A later call with null
// hides the old content, schedules its deletion and puts a stretch back. Passing the current
// content returns at once, so it is not deleted.
void Sheet::setContent(QWidget* content) {
    if (m_content == content)
        return;
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    } else if (QLayoutItem* stretch = m_column->itemAt(1); stretch && stretch->spacerItem()) {
        m_column->removeItem(stretch);
        delete stretch;
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        m_column->addWidget(content, 1);
        content->show();
    } else {
        m_column->addStretch(1);
    }
}

void Sheet::setTitle(const QString& title) {
    setWindowTitle(title);
    m_bar->setTitle(title);
    updateBar();
}

// The button is created and connected on the first call only; later calls just change its text and
// re-sync its enabled state. The click handler reads the flag again at click time.
QPushButton* Sheet::addCancelButton(const QString& text) {
    if (!m_cancel) {
        m_cancel = new QPushButton(text);
        m_cancel->setObjectName(QStringLiteral("sheetCancel"));
        // Not auto-default, so Return goes to the primary button rather than Cancel.
        m_cancel->setAutoDefault(false);
        styleBarButton(m_cancel, false);
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            if (!m_dismissDisabled)
                dismiss();
        });
        m_bar->setLeadingItems({m_cancel.data()});
    }
    m_cancel->setText(text);
    m_cancel->setEnabled(!m_dismissDisabled);
    updateBar();
    return m_cancel;
}

// Default and auto-default are set on every call, so Return in the dialog clicks this button.
QPushButton* Sheet::setPrimaryButton(const QString& text) {
    if (!m_primary) {
        m_primary = new QPushButton(text);
        m_primary->setObjectName(QStringLiteral("sheetPrimary"));
        styleBarButton(m_primary, true);
        m_bar->setTrailingItems({m_primary.data()});
    }
    m_primary->setText(text);
    m_primary->setAutoDefault(true);
    m_primary->setDefault(true);
    updateBar();
    return m_primary;
}

void Sheet::updateBar() {
    // A QPointer tests false once its button is deleted, so a deleted button no longer keeps the
    // bar visible.
    m_bar->setVisible(!m_bar->title().isEmpty() || m_cancel || m_primary);
}

void Sheet::setDismissDisabled(bool disabled) {
    m_dismissDisabled = disabled;
    if (m_cancel)
        setEnabledKeepingFocus(m_cancel, !disabled);
}

// Does nothing after dismissal, because the sheet is already scheduled for deletion.
void Sheet::present() {
    if (m_dismissed)
        return;
    setWindowModality(Qt::WindowModal);
    if (m_style == Style::fullWindowCover) {
        coverWindow();
    } else if (m_window) {
        // A sheet sits over the dimmed window, centred over the section it was opened from; the
        // scrim keeps it there (bounded by the section) and draws its edge and shadow.
        if (!testAttribute(Qt::WA_Resized))
            resize(sizeHint().expandedTo(minimumSize()));
        // One scrim per sheet, placed over m_over while it still exists and over the window
        // otherwise; it hides when dismissed is emitted.
        if (!m_scrim) {
            m_scrim = Scrim::hold(this, m_over ? m_over.data() : m_window.data());
            connect(this, &Sheet::dismissed, m_scrim, &QWidget::hide);
        }
    }
    // The control that opened the sheet (its window's focus, which the sheet does not take) gets
    // the focus back when the sheet closes.
    if (m_window && !m_returnFocus)
        m_returnFocus = m_window->focusWidget();
    show();
    raise();
    activateWindow();
}

// m_forcing lets this close pass the dismiss-disabled checks in reject() and done(), and it is
// cleared again afterwards.
void Sheet::dismiss() {
    if (m_dismissed)
        return;
    m_forcing = true;
    done(QDialog::Rejected);
    m_forcing = false;
}

void Sheet::reject() {
    if (m_dismissDisabled && !m_forcing)
        return;
    QDialog::reject();
}

// Only a Rejected result is blocked by the flag; other results always close. QDialog::done runs
// before the m_dismissed check, so a repeated call still closes but emits nothing.
void Sheet::done(int result) {
    if (m_dismissDisabled && !m_forcing && result == QDialog::Rejected)
        return;
    QDialog::done(result);
    if (m_dismissed)
        return;
    // Set before emitting, so a dismissed handler that closes the sheet again returns early.
    m_dismissed = true;
    Q_EMIT dismissed();
    // Unless the owner has put the window's focus somewhere else meanwhile.
    const QWidget* now = m_window ? m_window->focusWidget() : nullptr;
    // Focus returns only to a living, visible, enabled widget, and only when the window's focus is
    // empty, that same widget, or hidden. For example, if a handler focused a visible search
    // field, `now` is that field and it keeps focus.
    if (m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled() &&
        (!now || now == m_returnFocus || !now->isVisible()))
        m_returnFocus->setFocus(Qt::OtherFocusReason);
    deleteLater();
}

// Checks `widget` itself first, then each parent in turn; a null widget, or one with no Sheet
// above it, yields null.
Sheet* Sheet::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* sheet = qobject_cast<Sheet*>(const_cast<QWidget*>(w)))
            return sheet;
    return nullptr;
}

void Sheet::coverWindow() {
    if (!m_window)
        return;
    // The window's client area, in global coordinates.
    const QPoint origin = m_window->mapToGlobal(QPoint(0, 0));
    setGeometry(QRect(origin, m_window->size()));
}

// Re-covers the window whenever it moves or resizes while the cover is visible; the event is
// always passed on.
bool Sheet::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched == m_window &&
        m_style == Style::fullWindowCover && isVisible())
        coverWindow();
    return QDialog::eventFilter(watched, event);
}

void Sheet::showEvent(QShowEvent* event) {
    // Lists, fields and scroll areas the sheet's content built get the kit's bars.
    useKitScrollBarsWithin(this);
    QDialog::showEvent(event);
    // Runs on every show, not only from present(), so the cover's geometry is right however it is
    // shown.
    if (m_style == Style::fullWindowCover)
        coverWindow();
}

void Sheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Color::groupedBackground(this));
}

} // namespace DesignKit
