/*
 * A search box built on QLineEdit, with a leading search-symbol action and a trailing clear action
 * that is shown only while the text is non-empty. Escape with text is claimed during
 * ShortcutOverride and then handled in keyPressEvent to clear the field. An empty or read-only
 * field lets Escape pass on to window shortcuts. The painter draws a rounded fill and a focus ring
 * behind a transparent base, and a palette change re-tints both icons. The Find shortcut exists
 * only after the first call that enables it.
 */
#include "DesignKit/SearchField.h"

#include "DesignKit/Color.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

namespace DesignKit {

// Delegates with a translated "Search" as the placeholder, which also becomes the accessible name.
SearchField::SearchField(QWidget* parent) : SearchField(tr("Search"), parent) {}

SearchField::SearchField(const QString& placeholder, QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("searchField"));
    setFont(AppFont::body());
    setClearButtonEnabled(false); // our own clear button, drawn with the kit's symbol
    setFrame(false);
    setTextMargins(4, 4, 4, 4);
    QPalette transparentBase; // only the base is ours; every other role stays inherited
    transparentBase.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparentBase);
    // Both actions start with empty icons. refreshLook tints them at the end of the constructor,
    // once both pointers exist.
    m_search = addAction(QIcon(), QLineEdit::LeadingPosition);
    m_search->setObjectName(QStringLiteral("searchSymbol"));
    m_clear = addAction(QIcon(), QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("searchClear"));
    m_clear->setText(tr("Clear"));
    m_clear->setToolTip(tr("Clear"));
    m_clear->setVisible(false);
    // Focus returns to the field after clearing, so typing can resume at once.
    connect(m_clear, &QAction::triggered, this, [this] {
        clear();
        setFocus(Qt::OtherFocusReason);
    });
    // textChanged also fires for setText and clear(), so the clear button tracks every change, not
    // just typing.
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_clear->setVisible(!text.isEmpty()); });
    // Resolves to this class's setPlaceholderText, which hides the base one, so the accessible
    // name is set too. Callers holding a QLineEdit* reach only the base version.
    setPlaceholderText(placeholder);
    refreshLook();
}

void SearchField::setPlaceholderText(const QString& text) {
    QLineEdit::setPlaceholderText(text);
    // The accessible name follows the placeholder while this class set it, or while none is set.
    // An empty placeholder falls back to "Search".
    if (m_ownAccessibleName || accessibleName().isEmpty()) {
        setAccessibleName(text.isEmpty() ? tr("Search") : text);
        m_ownAccessibleName = true;
    }
}

void SearchField::setFindShortcutEnabled(bool enabled) {
    // The shortcut is created on the first enable only. Disabling before any enable creates
    // nothing.
    if (enabled && !m_find) {
        m_find = new QShortcut(QKeySequence::Find, this);
        m_find->setContext(Qt::WindowShortcut);
        connect(m_find, &QShortcut::activated, this, [this] {
            setFocus(Qt::ShortcutFocusReason);
            // Selecting everything lets the next keystrokes replace the previous query.
            selectAll();
        });
    }
    if (m_find)
        m_find->setEnabled(enabled);
}

// Floors the hint at 240×34; for example, a base hint of 180×22 becomes 240×34.
QSize SearchField::sizeHint() const {
    QSize s = QLineEdit::sizeHint();
    s.setHeight(std::max(s.height(), 34));
    s.setWidth(std::max(s.width(), 240));
    return s;
}

bool SearchField::event(QEvent* event) {
    // Claim Escape while there is text to clear, before any window shortcut (going back) sees it.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver Escape as a key press to keyPressEvent, and no
        // shortcut runs. These conditions must stay identical to keyPressEvent's.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !text().isEmpty() &&
            !isReadOnly()) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void SearchField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !text().isEmpty() &&
        !isReadOnly()) {
        // clear() emits textChanged, which hides the clear button.
        clear();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SearchField::changeEvent(QEvent* event) {
    // The base runs first so palette() already holds the new colours.
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshLook();
}

void SearchField::refreshLook() {
    // setPalette in the constructor triggers PaletteChange before the actions exist, so this guard
    // skips that early call.
    if (!m_search || !m_clear)
        return;
    const QColor secondary = Color::secondaryForeground(palette());
    m_search->setIcon(Symbols::icon(QStringLiteral("magnifyingglass"), secondary));
    m_clear->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), secondary));
}

void SearchField::paintEvent(QPaintEvent* event) {
    {
        // The rounded fill; a brand-coloured ring shows keyboard focus. The line edit's own panel
        // is transparent and draws the text over it.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The one-pixel inset keeps the 2-pixel focus pen, centred on the path, inside the widget.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath shape;
        shape.addRoundedRect(r, Radius::sm + 2, Radius::sm + 2);
        p.fillPath(shape, Color::surfaceTertiary(palette()));
        if (hasFocus()) {
            p.setPen(QPen(Color::brandPrimary(palette()), 2));
            p.drawPath(shape);
        }
    }
    // The base paints last, so its text lies over the fill; its Base colour was made transparent
    // in the constructor.
    QLineEdit::paintEvent(event);
}

} // namespace DesignKit
