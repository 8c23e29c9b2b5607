/*
 * Builds and drives one library row: a symbol, a title of up to two lines, an optional wrapping
 * status line and a trailing spinner or failure mark. These are all chosen once, at construction,
 * from the document's processing state. Mouse, keyboard and touchpad gestures become the row's
 * signals, and opens(), true only for ready documents, decides whether a click or key opens the
 * document. The Delete button is made lazily by deleteButton and shown or hidden by
 * setDeleteRevealed, which hides the trailing mark while the button shows.
 */
#include "App/Library/DocumentRow.h"

#include "App/Library/DocumentsView.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/Color.h"
#include "DesignKit/HeldKeys.h"
#include "DesignKit/LineLimitedLabel.h"
#include "DesignKit/SingleActivation.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "DesignKit/WidthMemo.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using namespace DesignKit;
using NetworkKit::DocumentItem;

namespace {

// The threshold for the running total in wheelEvent: -60 or less reveals the Delete button and 60
// or more hides it. For example, three events of -25 reach -50 and then -75, so the third reveals
// it.
constexpr double kSwipeToReveal = 60; // pixels of a touchpad's horizontal scroll

// The wrapping status line, which keeps its heights by width (its text is set once, when it is
// made): a list's layout asks each row's height for the same few widths again and again.
class StatusLabel : public QLabel {
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override {
        // A height already worked out for this width is returned at once; otherwise the label's
        // own answer is taken and kept.
        if (const int* known = m_heights.find(width))
            return *known;
        return m_heights.remember(width, QLabel::heightForWidth(width));
    }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // A new font or style changes every wrapped height, so all kept heights are dropped and
        // worked out again on the next request.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_heights.clear();
    }

private:
    // mutable because it is filled from the const heightForWidth.
    mutable WidthMemo<int> m_heights;
};

} // namespace

DocumentRow::DocumentRow(DocumentItem document, bool slow, QWidget* parent)
    : QWidget(parent), m_document(std::move(document)), m_state(m_document.processingState()), m_slow(slow),
      m_title(m_document.displayName()), m_symbolName(DocumentsView::documentSymbolName(m_document)) {
    setObjectName(QStringLiteral("documentRow"));
    setFocusPolicy(Qt::StrongFocus);
    activateOncePerClick(this);
    setAttribute(Qt::WA_Hover);
    // m_state is set only in this constructor, so the pointing hand appears on ready rows for the
    // row's whole life.
    if (opens())
        setCursor(Qt::PointingHandCursor);
    setAccessibleName(DocumentsView::rowAccessibilityLabel(m_document, m_slow));
    setAccessibleDescription(DocumentsView::rowAccessibilityHint(m_document));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4 + 6, 12, 4 + 6);
    row->setSpacing(12);

    m_symbol = new QLabel(this);
    m_symbol->setFixedWidth(32);
    m_symbol->setAlignment(Qt::AlignCenter);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_titleLabel = new LineLimitedLabel(m_title, 2, this);
    m_titleLabel->setObjectName(QStringLiteral("rowTitle"));
    m_titleLabel->setFont(AppFont::textStyle(TextStyle::subheadline, QFont::Medium));
    column->addWidget(m_titleLabel);
    // The status line is built only when there is text. A ready document without a type label gets
    // none, and m_status then stays null, which refreshColours checks.
    const QString status = statusText();
    if (!status.isEmpty()) {
        m_status = new StatusLabel(status, this);
        m_status->setObjectName(QStringLiteral("rowStatus"));
        m_status->setTextFormat(Qt::PlainText);
        m_status->setFont(AppFont::caption());
        m_status->setWordWrap(true);
        column->addWidget(m_status);
    }
    row->addLayout(column, 1);

    // The trailing element follows the state: a 16-pixel spinner while processing, a warning mark
    // on failure, and nothing for a ready document.
    if (m_state == DocumentItem::ProcessingState::processing) {
        m_spinner = new ActivitySpinner(this, 16);
        row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    } else if (m_state == DocumentItem::ProcessingState::failed) {
        m_failureMark = new QLabel(this);
        m_failureMark->setObjectName(QStringLiteral("failureMark"));
        row->addWidget(m_failureMark, 0, Qt::AlignVCenter);
    }

    m_row = row;
    // Every label made so far lets the mouse through, so a press on the title or status counts as
    // a press on the row itself. The Delete button is not a label and keeps its own clicks.
    for (QLabel* label : findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Colours are set here once, and again on every palette change through changeEvent.
    refreshColours();
}

QPushButton* DocumentRow::deleteButton() const {
    // Built on first use: most rows never reveal it, and a styled button is costly to build for
    // every row of a long list.
    if (!m_delete) {
        // const_cast because the button is built from a const accessor; the row parents the button
        // and so owns it.
        auto* self = const_cast<DocumentRow*>(this);
        m_delete = new QPushButton(tr("Delete"), self);
        m_delete->setObjectName(QStringLiteral("swipeDeleteButton"));
        m_delete->setCursor(Qt::PointingHandCursor);
        m_delete->setAccessibleName(tr("Delete %1").arg(DesignKit::isolated(m_title)));
        m_delete->hide();
        connect(m_delete, &QPushButton::clicked, self,
                [self] { Q_EMIT self->swipeDeleteRequested(self->m_document); });
        // Added at the end of the row layout, after the spinner or failure mark, at the trailing
        // edge.
        m_row->addWidget(m_delete, 0, Qt::AlignVCenter);
        self->refreshDeleteColours();
    }
    return m_delete;
}

QString DocumentRow::statusText() const {
    switch (m_state) {
    case DocumentItem::ProcessingState::ready:
        // A ready document without a type label gives an empty string, and the constructor then
        // builds no status line.
        return m_document.typeLabel().value_or(QString());
    case DocumentItem::ProcessingState::processing:
        return m_slow ? tr("Still processing — this can take a few minutes") : tr("Processing…");
    case DocumentItem::ProcessingState::failed:
        return tr("Couldn't process — try re-uploading");
    }
    // Reached only for a state value outside the three cases.
    return {};
}

void DocumentRow::refreshColours() {
    const bool failed = m_state == DocumentItem::ProcessingState::failed;
    const QColor red = Color::danger(this);
    // A failed document draws its symbol, status and mark in the danger colour. Other documents
    // use the brand colour for the symbol and the secondary colour for the status.
    m_symbol->setPixmap(Symbols::pixmap(m_symbolName, QSize(24, 24), failed ? red : Color::brandPrimary(this),
                                        devicePixelRatioF()));
    if (m_status) {
        QPalette p = m_status->palette();
        p.setColor(QPalette::WindowText, failed ? red : Color::secondaryForeground(palette()));
        m_status->setPalette(p);
    }
    if (m_failureMark)
        m_failureMark->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                                 QSize(18, 18), red, devicePixelRatioF()));
    // The Delete button exists only after it was first revealed, so only then are its colours
    // refreshed.
    if (m_delete)
        refreshDeleteColours();
}

void DocumentRow::refreshDeleteColours() {
    // The style sheet sits on this one button only. Its background is taken from the danger colour
    // at the time of the call, so refreshColours reapplies it after each palette change.
    m_delete->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                       " padding: 6px 14px; font-weight: 600; }")
            .arg(Color::danger(this).name()));
}

void DocumentRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}

bool DocumentRow::isDeleteRevealed() const {
    // isVisibleTo(this) rather than isVisible: the answer holds even while the row itself is
    // hidden or off screen.
    return m_delete && m_delete->isVisibleTo(this);
}

void DocumentRow::setDeleteRevealed(bool revealed) {
    // Hiding never builds the button: when none exists yet, there is nothing to hide.
    if (revealed || m_delete)
        deleteButton()->setVisible(revealed);
    // The spinner or failure mark gives way to the button while it shows, and comes back when it
    // hides.
    if (m_spinner)
        m_spinner->setVisible(!revealed);
    if (m_failureMark)
        m_failureMark->setVisible(!revealed);
}

QMenu* DocumentRow::makeContextMenu() {
    auto* menu = new QMenu(this);
    QAction* remove =
        menu->addAction(Symbols::icon(QStringLiteral("trash"), Color::danger(this)), tr("Delete"));
    remove->setIconVisibleInMenu(true);
    remove->setObjectName(QStringLiteral("deleteAction"));
    // Captured by value, so the action deletes the document the menu was opened for.
    const DocumentItem document = m_document;
    connect(remove, &QAction::triggered, this, [this, document] { Q_EMIT deleteRequested(document); });
    return menu;
}

void DocumentRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu();
    // Each context menu request makes a new menu, so every menu deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A mouse opens the menu at the pointer. Any other reason, such as the keyboard's menu key,
    // opens it 24 pixels in from the left, half way down the row.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : mapToGlobal(QPoint(24, height() / 2));
    menu->popup(at);
}

void DocumentRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // m_pressed drives the stronger tint in paintEvent.
        m_pressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void DocumentRow::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    // A click counts only when the left button went down on this row and is released inside it.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // While the Delete button shows, a click on the row only hides the button, so the click
        // that dismisses it never opens the document.
        if (isDeleteRevealed()) {
            setDeleteRevealed(false);
            return;
        }
        if (opens())
            Q_EMIT activated(m_document);
    }
}

void DocumentRow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (opens()) {
            // Once per press: a held key's repeats are taken and do nothing.
            event->accept();
            if (!DesignKit::isHeldKeyRepeat(event))
                Q_EMIT activated(m_document);
            return;
        }
        // A row that doesn't open lets these keys pass to QWidget.
        break;
    case Qt::Key_Delete:
        // Delete works on every row, ready or not. Only the first press is reported, and the view
        // asks for confirmation before deleting.
        event->accept();
        if (!DesignKit::isHeldKeyRepeat(event))
            Q_EMIT deleteKeyPressed(m_document);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Arrows with Shift, Alt or another modifier are left to QWidget. The keypad's arrows
        // count as bare arrows.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            event->accept();
            Q_EMIT stepKeyPressed(event->key() == Qt::Key_Up ? -1 : 1);
            return;
        }
        break;
    case Qt::Key_Escape:
        // Escape is taken only while the Delete button shows; otherwise it passes on through
        // QWidget.
        if (isDeleteRevealed()) {
            setDeleteRevealed(false);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void DocumentRow::wheelEvent(QWheelEvent* event) {
    // Only a touchpad's two-finger swipe (pixel deltas) that is mostly sideways.
    const QPoint pixels = event->pixelDelta();
    // Mouse wheels (with no pixel delta) and mostly vertical swipes go to QWidget, which passes
    // them on so the list scrolls.
    if (pixels.isNull() || std::abs(pixels.x()) <= std::abs(pixels.y())) {
        QWidget::wheelEvent(event);
        return;
    }
    // Each new gesture starts from zero, so a short earlier swipe doesn't add to this one.
    if (event->phase() == Qt::ScrollBegin)
        m_swipe = 0;
    // Inverted deltas are flipped, so the total follows the same finger direction with either
    // scrolling setting.
    m_swipe += pixels.x() * (event->inverted() ? -1 : 1);
    // Crossing either threshold acts once and resets the total, so one long swipe needs another
    // full 60 pixels before it acts again.
    if (m_swipe <= -kSwipeToReveal) {
        setDeleteRevealed(true);
        m_swipe = 0;
    } else if (m_swipe >= kSwipeToReveal) {
        setDeleteRevealed(false);
        m_swipe = 0;
    }
    event->accept();
}

void DocumentRow::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void DocumentRow::leaveEvent(QEvent* event) {
    m_hovered = false;
    // Leaving the row also drops the press, so the pressed tint doesn't stay behind after the
    // pointer has gone.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void DocumentRow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void DocumentRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset 4 pixels on each side, so the tint and the focus outline stay clear of the row's
    // edges.
    const QRectF r = QRectF(rect()).adjusted(4, 0, -4, 0);
    // Hover tints only rows that open. A press tints any row, twice as strongly (0.14 against
    // 0.07).
    if ((m_hovered && opens()) || m_pressed) {
        QColor tint = Color::brandPrimary(this);
        tint.setAlphaF(m_pressed ? 0.14 : 0.07);
        QPainterPath path;
        path.addRoundedRect(r, Radius::sm, Radius::sm);
        p.fillPath(path, tint);
    }
    if (hasFocus()) {
        p.setPen(QPen(Color::brandPrimary(this), 2));
        p.setBrush(Qt::NoBrush);
        // Inset by one more pixel so that the 2-pixel pen lies within the tinted shape.
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), Radius::sm, Radius::sm);
    }
}
