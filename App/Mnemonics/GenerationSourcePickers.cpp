/*
 * Draws the picker rows of the generation screens and fetches their document list. MenuFieldButton
 * is a QToolButton whose face is a laid-out label and chevron over a painted rounded box. setItems
 * builds one QMenu action per title, and each action emits chosen with its index, so choose(i) and
 * a click take the same path. FieldBox paints the same box without hover states and keeps its
 * registered labels in the secondary text colour across palette changes; LoadingRow and EmptyRow
 * build on it. The free functions hold the load guard, the bootstrap request and the texts for
 * empty or failed loads.
 */
#include "App/Mnemonics/GenerationSourcePickers.h"

#include "App/Core/ErrorDescription.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>

using namespace DesignKit;
using namespace NetworkKit;

namespace GenerationSourcePickers {

namespace {

// Inner margin on every edge of each row's layout; kRadius is shared by the fill, the border and
// the focus ring.
constexpr int kPadding = 10;
constexpr qreal kRadius = 10.0;

// Gives every string here one translation context, including those in classes that have no tr of
// their own.
QString tr(const char* text) {
    return QCoreApplication::translate("GenerationSourcePickers", text);
}

// Pressed wins over hovered. A dark palette lightens the fill (130 or 115 percent) and a light one
// darkens it (110 or 104), so the pressed state always differs more from rest than hover does.
void paintFieldBox(QWidget* widget, bool hovered, bool pressed) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Color::surfaceSecondary(widget);
    if (pressed)
        fill = isDark(widget) ? fill.lighter(130) : fill.darker(110);
    else if (hovered)
        fill = isDark(widget) ? fill.lighter(115) : fill.darker(104);
    QPainterPath path;
    // The half-pixel inset keeps the 1-pixel border stroke, which is centred on the path, inside
    // the widget's rect.
    path.addRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(path, fill);
    QColor edge = Color::separator(widget);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(path);
}

} // namespace

// --- MenuFieldButton ------------------------------------------------------------------------------

MenuFieldButton::MenuFieldButton(QString accessiblePrefix, QString accessibleHint, QWidget* parent)
    : QToolButton(parent), m_prefix(std::move(accessiblePrefix)) {
    // The press on any part of the button opens the menu at once; there is no separate arrow area.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleDescription(accessibleHint);

    m_menu = new QMenu(this);
    setMenu(m_menu);
    // The menu opens as wide as the row it belongs to.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { m_menu->setMinimumWidth(width()); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(8);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(AppFont::body());
    // An ignored horizontal policy lets the label shrink below its text width, so a long name
    // doesn't widen the row; setLabel and paintEvent elide it instead.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chevron = new QLabel(this);
    m_chevron->setFixedSize(12, 12);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The chevron pixmap is drawn in the current palette's secondary colour, and changeEvent
    // redraws it on each PaletteChange.
    refreshColours();
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    // Leaves the face empty and the accessible name set to the bare prefix until the screen gives
    // a label.
    setLabel({});
}

void MenuFieldButton::setLabel(const QString& text) {
    m_label = text;
    // Long names end in an ellipsis on one line; the full text is in the tooltip.
    const QFontMetrics metrics(m_text->font());
    // Before the first layout the label may be 0 wide, so at least 40 pixels are used: width 0
    // gives room 40.
    const int room = std::max(40, m_text->width());
    m_text->setText(metrics.elidedText(text, Qt::ElideRight, room));
    // The tooltip is set only when the text was cut, and cleared otherwise.
    setToolTip(metrics.horizontalAdvance(text) > room ? text : QString());
    setAccessibleName(m_prefix + text);
}

void MenuFieldButton::refreshColours() {
    m_chevron->setPixmap(Symbols::pixmap(QStringLiteral("chevron.up.chevron.down"), QSize(12, 12),
                                         Color::secondaryForeground(palette()), devicePixelRatioF()));
}

void MenuFieldButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}

QString MenuFieldButton::label() const {
    return m_label;
}

void MenuFieldButton::setItems(const QStringList& titles) {
    // Equal titles keep the existing actions, so a screen can call this on every render without
    // rebuilding the menu.
    if (titles == m_items)
        return;
    m_items = titles;
    m_menu->clear();
    for (int i = 0; i < titles.size(); ++i) {
        // Ampersands in names are text, not mnemonics.
        QString shown = titles.at(i);
        // A single ampersand would be taken as a mnemonic marker and hidden; doubling it shows it
        // as text.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = m_menu->addAction(shown);
        // Each action captures its position, so chosen reports the index into the titles. The
        // earlier actions were removed by clear, and their connections with them.
        connect(action, &QAction::triggered, this, [this, i] { Q_EMIT chosen(i); });
    }
}

QStringList MenuFieldButton::items() const {
    return m_items;
}

void MenuFieldButton::choose(int index) {
    const QList<QAction*> actions = m_menu->actions();
    // An out-of-range index does nothing; trigger emits triggered, the same signal a click gives.
    if (index >= 0 && index < actions.size())
        actions.at(index)->trigger();
}

QSize MenuFieldButton::sizeHint() const {
    const QSize row = layout() ? layout()->sizeHint() : QToolButton::sizeHint();
    // The preferred width is never below 120.
    return {std::max(row.width(), 120), row.height()};
}

QSize MenuFieldButton::minimumSizeHint() const {
    const QSize row = layout() ? layout()->minimumSize() : QToolButton::minimumSizeHint();
    // The minimum width is capped at 120, so the row can be squeezed narrower than its contents.
    return {std::min(row.width(), 120), row.height()};
}

void MenuFieldButton::paintEvent(QPaintEvent*) {
    // The text may have been elided for an earlier width.
    const QFontMetrics metrics(m_text->font());
    // setLabel may have elided for an earlier width. Example: set while 40 wide, then laid out at
    // 300, the text is elided again at 300 here, and the tooltip cleared if it now fits.
    const QString shown = metrics.elidedText(m_label, Qt::ElideRight, std::max(40, m_text->width()));
    if (shown != m_text->text()) {
        m_text->setText(shown);
        setToolTip(shown != m_label ? m_label : QString());
    }
    // Hover counts only while enabled.
    paintFieldBox(this, underMouse() && isEnabled(), isDown());
    if (DesignKit::hasKeyboardFocus(this)) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ring = palette().color(QPalette::Highlight);
        painter.setPen(QPen(ring, 2));
        // The inset of 1 keeps the 2-pixel pen within the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
    }
}

// --- Field boxes ----------------------------------------------------------------------------------

FieldBox::FieldBox(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FieldBox::paintEvent(QPaintEvent*) {
    paintFieldBox(this, false, false);
}

void FieldBox::addSecondaryLabel(QLabel* label) {
    m_secondary.append(label);
    QPalette secondary = label->palette();
    secondary.setColor(QPalette::WindowText, Color::secondaryForeground(palette()));
    label->setPalette(secondary);
}

void FieldBox::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    // Recolours every registered label from the box's new palette.
    for (QLabel* label : std::as_const(m_secondary)) {
        QPalette secondary = palette();
        secondary.setColor(QPalette::WindowText, Color::secondaryForeground(palette()));
        label->setPalette(secondary);
    }
}

LoadingRow::LoadingRow(QWidget* parent) : FieldBox(parent) {
    setObjectName(QStringLiteral("loadingDocumentsRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(8);
    auto* spinner = new ActivitySpinner(this, 16);
    spinner->setAccessibleName(tr("Loading"));
    row->addWidget(spinner, 0, Qt::AlignVCenter);
    // Registering the label makes it follow the secondary colour through palette changes.
    m_text = plainLabel(tr("Loading your documents…"), AppFont::textStyle(TextStyle::subheadline), this);
    addSecondaryLabel(m_text);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
}

QString LoadingRow::text() const {
    return m_text->text();
}

EmptyRow::EmptyRow(QWidget* parent) : FieldBox(parent) {
    setObjectName(QStringLiteral("emptyDocumentsRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    // Word-wrapped and empty until setText.
    m_text = plainLabel({}, AppFont::footnote(), this, LabelWrap::yes);
    addSecondaryLabel(m_text);
    row->addWidget(m_text, 1);
}

void EmptyRow::setText(const QString& text) {
    m_text->setText(text);
}

QString EmptyRow::text() const {
    return m_text->text();
}

// --- Loading --------------------------------------------------------------------------------------

QString emptyDocumentsText(bool noDocumentsAtAll) {
    // Only the no-documents-at-all text goes through desktopWords.
    return noDocumentsAtAll ? DesignKit::desktopWords(tr("No documents found. Upload a document in the Library tab first."))
                            : tr("No documents in this course. Pick a different course or upload one.");
}

bool shouldLoadDocuments(bool isLoadingDocuments, const QList<DocumentItem>& documents) {
    // Loading in progress gives false, so there is no second request; a non-empty list gives false
    // too, so held documents are never refreshed.
    return !isLoadingDocuments && documents.isEmpty();
}

QCoro::Task<BootstrapResponse> fetchBootstrap(APIClient client, std::stop_token st) {
    QString path = LibraryPaths::bootstrap();
    // The client is a by-value parameter, so the coroutine frame holds its own copy while the
    // request runs; the stop token is passed through and errors reach the awaiting caller.
    co_return co_await client.get<BootstrapResponse>(std::move(path), st);
}

QString loadErrorText(std::exception_ptr error) {
    return tr("Couldn't load your documents: ") + QuizErrors::localizedDescription(error);
}

} // namespace GenerationSourcePickers
