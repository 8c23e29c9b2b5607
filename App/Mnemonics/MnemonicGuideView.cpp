#include "App/Mnemonics/MnemonicGuideView.h"

#include "App/Mnemonics/MnemonicGuideViewParts.h"
#include "App/Text/MarkdownText.h"
#include "App/Text/MnemonicContentView.h"
#include "App/Text/MnemonicView.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/Color.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/ShadowPainter.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "DesignKit/VirtualRows.h"
#include "MnemonicKit/MnemonicHTMLParser.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

using DesignKit::withAlpha;

using namespace DesignKit;

namespace {

// A guide of a few short cards (this many rows, the summary included, and this many characters or
// fewer) is built whole before it first shows; another builds the cards that show a few per turn as it
// first shows, and the rest near the view as the rows are placed, so opening a long guide builds no more
// than it must and holds no turn long.
constexpr qsizetype kCardsBuiltAtOnce = 4;
constexpr qsizetype kTextBuiltAtOnce = 2'000;

qsizetype textSize(const MnemonicKit::ParsedMnemonicGuide& guide) {
    qsizetype size = guide.summary.value_or(QString()).size();
    for (const MnemonicKit::Card& card : guide.cards)
        size += card.title.value_or(QString()).size() + card.joinedText().size() + card.tip.value_or(QString()).size();
    return size;
}

void tint(QWidget* widget, MnemonicAccentStyle::Resolver color) {
    MnemonicAccentStyle::keepTextColor(widget, std::move(color));
}

// A rounded box with an optional border drawn inside its edge.
void paintBox(QWidget* widget, double radius, const QColor& fill, const QColor& border, double borderWidth) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(widget->rect());
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    painter.fillPath(path, fill);
    if (borderWidth > 0 && border.alpha() > 0) {
        const double inset = borderWidth / 2;
        QPen pen(border, borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(shape.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }
}

// The system background at 55 %, the fill of chips and stacked boxes.
QColor chipFill(const QPalette& palette) {
    return withAlpha(Color::surface(palette), 0.55);
}

int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool isShortCell(const QString& cleaned) {
    return !cleaned.contains(u'\n') && graphemeCount(cleaned) <= 4;
}

// A symbol drawn at the height of a text style, in a colour that follows the appearance.
class SymbolIcon : public QWidget {
public:
    SymbolIcon(QString symbol, const QFont& font, MnemonicAccentStyle::Resolver color, QWidget* parent)
        : QWidget(parent), m_symbol(std::move(symbol)), m_color(std::move(color)) {
        // A little taller than the text's line, as symbols beside text are drawn.
        const int side = int(std::ceil(QFontMetricsF(font).height() * 1.25));
        setFixedSize(side, side);
        Accessibility::hide(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(painter, m_symbol, QRectF(rect()).adjusted(1, 1, -1, -1), m_color(palette()));
    }

private:
    QString m_symbol;
    MnemonicAccentStyle::Resolver m_color;
};

// A short cell as a capsule-cornered chip in the accent's title colour.
class Chip : public QLabel {
public:
    Chip(const QString& text, const MnemonicAccentStyle& style, QWidget* parent)
        : QLabel(parent), m_style(style) {
        setTextFormat(Qt::PlainText);
        setText(text);
        setFont(AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold));
        setContentsMargins(12, 8, 12, 8);
        tint(this, style.title);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        paintBox(this, Radius::sm, chipFill(palette()), m_style.border(palette()), 1);
        QLabel::paintEvent(event);
    }

private:
    MnemonicAccentStyle m_style;
};

// The bordered box of one stacked row.
class RowBox : public QWidget {
public:
    RowBox(const MnemonicAccentStyle& style, QWidget* parent) : QWidget(parent), m_style(style) {}

protected:
    void paintEvent(QPaintEvent*) override {
        paintBox(this, Radius::sm, chipFill(palette()), m_style.border(palette()), 1);
    }

private:
    MnemonicAccentStyle m_style;
};

// A cell's text: inline markdown in the subheadline style, primary colour.
MnemonicMarkdownText* cellText(const QString& raw, QWidget* parent, QFont::Weight weight = QFont::Normal) {
    return new MnemonicMarkdownText(raw, AppFont::textStyle(TextStyle::subheadline, weight), parent);
}

// The yellow tip row: lightbulb and the tip text, read as one element "Tip: " + the tip.
class TipRow : public QWidget {
public:
    TipRow(const QString& tip, QWidget* parent)
        : QWidget(parent), m_style(MnemonicAccentStyle::forAccent(MnemonicKit::MnemonicAccent::yellow)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(8);
        const QFont footnote = AppFont::footnote();
        row->addWidget(new SymbolIcon(QStringLiteral("lightbulb.fill"), footnote, m_style.title, this), 0,
                       Qt::AlignTop);
        auto* text = new MnemonicMarkdownText(tip, footnote, this);
        row->addWidget(text, 1, Qt::AlignTop);
        setAccessibleName(QStringLiteral("Tip: ") + tip);
        Accessibility::combine(this, QAccessible::StaticText);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        paintBox(this, Radius::sm, m_style.background(palette()), {}, 0);
    }

private:
    MnemonicAccentStyle m_style;
};

// A card's title: plain text, never markup, in the headline style.
QLabel* cardTitle(const QString& title, QWidget* parent) {
    auto* label = new QLabel(title, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(AppFont::headline());
    return label;
}

// A card's markdown block in the body style.
MnemonicMarkdownText* cardText(const QString& markdown, QWidget* parent) {
    return new MnemonicMarkdownText(markdown, AppFont::body(), parent);
}

} // namespace

// MARK: - MnemonicMarkdownText

MnemonicMarkdownText::MnemonicMarkdownText(const QString& text, const QFont& font, QWidget* parent)
    : RichTextLabel(QString(), parent), m_source(text) {
    setFont(font);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    render();
}

void MnemonicMarkdownText::render() {
    m_rendering = true;
    QColor codeBackground = palette().color(QPalette::WindowText);
    codeBackground.setAlphaF(0.08f);
    const InlineText inline_ =
        MarkdownText::inlineText(m_source, {Color::brandPrimary(this), codeBackground});
    m_styled = inline_.styled;
    // A page that lets its text be selected keeps that through a re-render.
    const Qt::TextInteractionFlags selection =
        textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setHtml(inline_.html);
    setTextInteractionFlags(textInteractionFlags() | selection);
    m_rendering = false;
}

void MnemonicMarkdownText::changeEvent(QEvent* event) {
    RichTextLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_rendering)
        render();
}

// MARK: - MnemonicFlowLayout

MnemonicFlowLayout::Arrangement MnemonicFlowLayout::arrange(const QList<QSizeF>& sizes, double maxWidth,
                                                            double spacing) {
    Arrangement result;
    double x = 0, y = 0, rowHeight = 0, widest = 0;
    for (const QSizeF& size : sizes) {
        if (x > 0 && x + size.width() > maxWidth) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.origins.append(QPointF(x, y));
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
        widest = std::max(widest, x - spacing);
    }
    result.size = sizes.isEmpty() ? QSizeF(0, 0) : QSizeF(widest, y + rowHeight);
    return result;
}

MnemonicFlowLayout::MnemonicFlowLayout(double spacing, QWidget* parent)
    : QLayout(parent), m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

MnemonicFlowLayout::~MnemonicFlowLayout() {
    qDeleteAll(m_items);
}

void MnemonicFlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* MnemonicFlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* MnemonicFlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QList<QSizeF> MnemonicFlowLayout::sizes() const {
    QList<QSizeF> result;
    for (QLayoutItem* item : m_items)
        result.append(QSizeF(item->sizeHint()));
    return result;
}

int MnemonicFlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const double inner = width - m.left() - m.right();
    return int(std::ceil(arrange(sizes(), inner, m_spacing).size.height())) + m.top() + m.bottom();
}

QSize MnemonicFlowLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    const QSizeF size = arrange(sizes(), std::numeric_limits<double>::infinity(), m_spacing).size;
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))).grownBy(m);
}

QSize MnemonicFlowLayout::minimumSize() const {
    QSize widest;
    for (const QSizeF& size : sizes())
        widest = widest.expandedTo(size.toSize());
    return widest.grownBy(contentsMargins());
}

void MnemonicFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QSizeF> itemSizes = sizes();
    const Arrangement arrangement = arrange(itemSizes, inner.width(), m_spacing);
    for (qsizetype i = 0; i < std::min(arrangement.origins.size(), m_items.size()); ++i) {
        const QPointF origin = arrangement.origins.at(i);
        m_items.at(i)->setGeometry(QRect(QPoint(inner.x() + int(origin.x()), inner.y() + int(origin.y())),
                                         itemSizes.at(i).toSize()));
    }
}

// MARK: - MnemonicGridView

QString MnemonicGridView::cleanCell(const QString& cell) {
    QString cleaned = cell;
    cleaned.remove(QStringLiteral("**"));
    cleaned.remove(u'*');
    return cleaned.trimmed();
}

MnemonicGridPresentation MnemonicGridView::presentation(qint64 columns, const QStringList& cells,
                                                        bool isAccessibilitySize, double availableWidth) {
    QStringList cleaned;
    for (const QString& cell : cells) {
        QString c = cleanCell(cell);
        if (!c.isEmpty())
            cleaned.append(c);
    }
    if (cleaned.size() >= 2 && std::all_of(cleaned.begin(), cleaned.end(), isShortCell))
        return {MnemonicGridPresentation::Kind::chips, 0};
    if (isAccessibilitySize || columns < 2 || availableWidth / double(columns) < 150.0)
        return {MnemonicGridPresentation::Kind::stacked, 0};
    return {MnemonicGridPresentation::Kind::columns, columns};
}

QList<QStringList> MnemonicGridView::rows(const QStringList& cells, qint64 columns) {
    const qsizetype step = columns > 1 ? qsizetype(std::min<qint64>(columns, cells.size() + 1)) : 1;
    QList<QStringList> result;
    for (qsizetype start = 0; start < cells.size(); start += step)
        result.append(cells.mid(start, std::min(step, cells.size() - start)));
    return result;
}

MnemonicGridView::MnemonicGridView(const QStringList& cells, qint64 columns, MnemonicAccentStyle style,
                                   QWidget* parent, double availableWidth)
    : QWidget(parent), m_cells(cells), m_columns(columns), m_style(std::move(style)) {
    // The width comes from the parent, never from the content: whatever the presentation needs,
    // it cannot push the width that chose it.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    choosePresentation(availableWidth);
}

MnemonicGridPresentation MnemonicGridView::presentationAt(double availableWidth) const {
    return presentation(m_columns, m_cells, AppFont::isAccessibilitySize(), availableWidth);
}

namespace {

int contentHeight(const QWidget* content, int width) {
    const QLayout* layout = content->layout();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
}

} // namespace

int MnemonicGridView::heightForWidth(int width) const {
    const MnemonicGridPresentation wanted = presentationAt(width);
    if (wanted == m_presentation)
        return contentHeight(m_content, width);
    if (!m_spare || !(m_sparePresentation == wanted)) {
        delete m_spare;
        m_spare = const_cast<MnemonicGridView*>(this)->makeContent(wanted);
        m_spare->hide();
        m_sparePresentation = wanted;
    }
    return contentHeight(m_spare, width);
}

QSize MnemonicGridView::sizeHint() const {
    return m_content->layout()->totalSizeHint();
}

QSize MnemonicGridView::minimumSizeHint() const {
    return m_content->layout()->totalMinimumSize();
}

void MnemonicGridView::choosePresentation(double availableWidth) {
    m_availableWidth = availableWidth;
    const MnemonicGridPresentation next = presentationAt(availableWidth);
    if (m_content && next == m_presentation)
        return;
    QWidget* content = nullptr;
    if (m_spare && m_sparePresentation == next) {
        content = m_spare;
        m_spare = nullptr;
    } else {
        content = makeContent(next);
    }
    // The content shown until now stays aside: a width going back and forth over the line takes it
    // again instead of building it anew.
    delete m_spare;
    m_spare = m_content;
    m_sparePresentation = m_presentation;
    if (m_spare)
        m_spare->hide();
    m_presentation = next;
    m_content = content;
    m_content->setGeometry(rect());
    m_content->show();
    updateGeometry();
}

bool MnemonicGridView::event(QEvent* event) {
    // The content's own size changed (a text re-laid out): the card around it asks again.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void MnemonicGridView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (double(width()) != m_availableWidth)
        choosePresentation(width());
    m_content->setGeometry(rect());
}

void MnemonicGridView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        // Measured at the text size before.
        delete m_spare;
        m_spare = nullptr;
        choosePresentation(m_availableWidth);
    }
}

QWidget* MnemonicGridView::makeContent(const MnemonicGridPresentation& presentation) {
    switch (presentation.kind) {
    case MnemonicGridPresentation::Kind::chips:
        return chips();
    case MnemonicGridPresentation::Kind::columns:
        return grid(presentation.columns);
    case MnemonicGridPresentation::Kind::stacked:
        break;
    }
    return stacked();
}

QWidget* MnemonicGridView::chips() {
    auto* container = new QWidget(this);
    auto* flow = new MnemonicFlowLayout(8, container);
    QStringList names;
    for (const QString& cell : std::as_const(m_cells)) {
        const QString cleaned = cleanCell(cell);
        if (cleaned.isEmpty())
            continue;
        flow->addWidget(new Chip(cleaned, m_style, container));
        names.append(cleaned);
    }
    container->setAccessibleName(names.join(QStringLiteral(", ")));
    Accessibility::combine(container, QAccessible::StaticText);
    return container;
}

QWidget* MnemonicGridView::grid(qint64 columns) {
    auto* container = new QWidget(this);
    auto* grid = new QGridLayout(container);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    QList<bool> columnHasLongCell(qsizetype(columns), false);
    const QList<QStringList> cellRows = rows(m_cells, columns);
    for (int r = 0; r < cellRows.size(); ++r) {
        const QStringList& row = cellRows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            const bool isShort = isShortCell(cleanCell(row.at(c)));
            auto* label = cellText(row.at(c), container, isShort ? QFont::DemiBold : QFont::Normal);
            if (isShort) {
                label->setWordWrap(false);
                label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
                grid->addWidget(label, r, c, Qt::AlignLeading | Qt::AlignTop);
            } else {
                columnHasLongCell[c] = true;
                grid->addWidget(label, r, c, Qt::AlignTop);
            }
        }
    }
    for (int c = 0; c < columnHasLongCell.size(); ++c)
        grid->setColumnStretch(c, columnHasLongCell.at(c) ? 1 : 0);
    return container;
}

QWidget* MnemonicGridView::stacked() {
    auto* container = new QWidget(this);
    auto* stack = new QVBoxLayout(container);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    for (const QStringList& row : rows(m_cells, m_columns)) {
        QStringList kept;
        for (const QString& cell : row) {
            if (!cell.trimmed().isEmpty())
                kept.append(cell);
        }
        if (kept.size() <= 1) {
            if (!kept.isEmpty())
                stack->addWidget(cellText(kept.first(), container));
            continue;
        }
        auto* box = new RowBox(m_style, container);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(8, 8, 8, 8);
        inner->setSpacing(4);
        QStringList names;
        for (const QString& cell : std::as_const(kept)) {
            inner->addWidget(cellText(cell, box));
            names.append(cleanCell(cell));
        }
        box->setAccessibleName(names.join(QStringLiteral(", ")));
        Accessibility::combine(box, QAccessible::StaticText);
        stack->addWidget(box);
    }
    return container;
}

// MARK: - MnemonicSummaryView

MnemonicSummaryView::MnemonicSummaryView(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    const QFont headingFont = AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold);
    auto brand = [](const QPalette& palette) { return Color::brandSecondary(palette); };
    header->addWidget(new SymbolIcon(QStringLiteral("checkmark.seal.fill"), headingFont, brand, this));
    auto* title = new QLabel(tr("How to Use These Mnemonics"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(headingFont);
    title->setObjectName(QStringLiteral("summaryTitle"));
    tint(title, brand);
    header->addWidget(title, 1);
    stack->addLayout(header);

    auto* body = new MnemonicMarkdownText(text, AppFont::footnote(), this);
    tint(body, [](const QPalette& palette) { return Color::secondaryForeground(palette); });
    stack->addWidget(body);
}

void MnemonicSummaryView::paintEvent(QPaintEvent*) {
    paintBox(this, Radius::md, Color::surfaceSecondary(palette()), {}, 0);
}

// MARK: - MnemonicCardView

MnemonicCardView::MnemonicCardView(const MnemonicKit::Card& card, QWidget* parent)
    : QWidget(parent), m_card(card), m_style(MnemonicAccentStyle::forAccent(card.accent)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);

    if (card.title && !card.title->isEmpty()) {
        QLabel* title = cardTitle(*card.title, this);
        tint(title, m_style.title);
        Accessibility::markHeading(title, *card.title);
        stack->addWidget(title);
        m_title = title;
    }
    for (const MnemonicKit::CardBlock& block : card.blocks) {
        if (block.isGrid()) {
            stack->addWidget(new MnemonicGridView(block.cells(), block.columns(), m_style, this));
        } else {
            stack->addWidget(cardText(block.text(), this));
        }
    }
    if (card.tip && !card.tip->isEmpty()) {
        m_tipRow = new TipRow(*card.tip, this);
        stack->addWidget(m_tipRow);
    }
    RoundedShadow::cast(this, Shadow::card(), Radius::md);
}

void MnemonicCardView::paintEvent(QPaintEvent*) {
    paintBox(this, Radius::md, m_style.background(palette()), m_style.border(palette()), 1);
}

// MARK: - Measuring rows that are not built

namespace {

// A guide's rows measured on rows of their own make, never on a stand-in: a row the list has built is
// measured as it stands; for one it has not, the list's own maker builds it, and it is kept (the last
// few) until the list builds that row, which then takes it as it was measured and laid out. A row is
// measured a part at a time through its own layout (which keeps each part's height for the width), so
// a measure that runs out of time goes on where it stopped in a later turn.
class GuideRowMeasure {
public:
    explicit GuideRowMeasure(VirtualRows::MakeRow make) : m_make(std::move(make)) {}

    void setRows(VirtualRows* rows) { m_rows = rows; }

    // The row for `index`: the one a measure made, or a new one.
    QWidget* make(qsizetype index) {
        for (qsizetype k = 0; k < m_made.size(); ++k)
            if (m_made.at(k).index == index) {
                QWidget* row = m_made.takeAt(k).row;
                if (row)
                    return row;
                break;
            }
        return m_make(index);
    }

    int operator()(qsizetype index, int width, QDeadlineTimer deadline) {
        if (!m_rows)
            return 0;
        QWidget* row = m_rows->builtRow(index);
        if (!row)
            row = made(index);
        if (!row) {
            row = m_make(index);
            row->setParent(m_rows);
            row->hide();
            row->ensurePolished();
            m_made.append({index, row});
            while (m_made.size() > kMadeKept)
                delete m_made.takeFirst().row.data();
            if (deadline.hasExpired())
                return -1; // measured in a later turn
        }
        if (m_progress.row != row || m_progress.width != width)
            m_progress = {row, width, 0};
        if (QLayout* layout = row->layout()) {
            const QMargins margins = layout->contentsMargins();
            const int inner = width - margins.left() - margins.right();
            for (bool first = true; m_progress.part < layout->count(); ++m_progress.part, first = false) {
                if (!first && deadline.hasExpired())
                    return -1;
                if (QLayoutItem* part = layout->itemAt(m_progress.part); part->hasHeightForWidth())
                    (void)part->heightForWidth(inner);
            }
        }
        m_progress = {};
        return VirtualRows::heightOf(row, width);
    }

private:
    // Rows made for measuring and kept: those near the view are measured first and built soon after.
    static constexpr qsizetype kMadeKept = 6;

    QWidget* made(qsizetype index) const {
        for (const Made& each : m_made)
            if (each.index == index)
                return each.row;
        return nullptr;
    }

    struct Made {
        qsizetype index = -1;
        QPointer<QWidget> row;
    };
    struct Progress {
        QPointer<QWidget> row;
        int width = -1;
        int part = 0; // the next part to measure
    };
    VirtualRows::MakeRow m_make;
    QPointer<VirtualRows> m_rows;
    QList<Made> m_made;
    Progress m_progress;
};

// Lets the student select the text of every label under `root` (not those hidden from
// accessibility, which carry no text of their own).
void letSelectText(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (!Accessibility::isHidden(label))
            label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
}

// The end of `text` moved back from `end` (not below `floor`) so that it does not cut a word or an
// entity in two: the text shown then ends with a whole word.
qsizetype endAtWord(const QString& text, qsizetype end, qsizetype floor) {
    if (end >= text.size() || end <= floor)
        return end;
    // Only the text around the cut is read: a word is never longer than this.
    constexpr qsizetype reach = 256;
    const qsizetype from = std::max(floor, end - reach);
    const QString around = text.mid(from, end - from + 64);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, around);
    words.setPosition(end - from);
    if (!words.isAtBoundary()) {
        const qsizetype before = words.toPreviousBoundary();
        if (before >= 0 && (before > 0 || from == floor))
            end = from + before;
    }
    // An entity whose name was cut off leaves its ampersand behind.
    if (end > floor && text.at(end - 1) == u'&')
        --end;
    else if (end - 1 > floor && text.at(end - 1) == u'#' && text.at(end - 2) == u'&')
        end -= 2;
    return end;
}

} // namespace

// MARK: - MnemonicGuideView

MnemonicGuideView::MnemonicGuideView(const QString& rawHTML, QWidget* parent)
    : QWidget(parent), m_rawHTML(rawHTML) {
    const QString shown = shownPart(rawHTML);
    m_guide = MnemonicKit::MnemonicHTMLParser::parse(shown);
    build(shown);
}

MnemonicGuideView::MnemonicGuideView(const QString& rawHTML, const MnemonicKit::ParsedMnemonicGuide& guide,
                                     QWidget* parent)
    : QWidget(parent), m_rawHTML(rawHTML) {
    const QString shown = shownPart(rawHTML);
    m_guide = shown.size() == rawHTML.size() ? guide : MnemonicKit::MnemonicHTMLParser::parse(shown);
    build(shown);
}

QString MnemonicGuideView::shownPart(const QString& rawHTML) {
    const QString shown = MarkdownText::shownPart(rawHTML);
    if (shown.size() == rawHTML.size())
        return shown;
    qsizetype floor = 0;
    if (MnemonicContentView::looksLikeHTML(shown)) {
        // A tag cut in two is left out rather than shown in part.
        const qsizetype open = shown.lastIndexOf(u'<');
        const qsizetype close = shown.lastIndexOf(u'>');
        if (open > close)
            return shown.left(open);
        floor = close + 1;
    }
    return shown.left(endAtWord(rawHTML, shown.size(), floor));
}

void MnemonicGuideView::setTextSelectable() {
    *m_textSelectable = true;
    letSelectText(this);
}

bool MnemonicGuideView::prepareCardsShown(QDeadlineTimer deadline) {
    return !m_rows || m_rows->prepareShown(deadline);
}

void MnemonicGuideView::placeCardsNow() {
    if (!m_rows || !m_rows->isVisible())
        return;
    // Each placing asks the layouts around the rows for the new height, and a new height may place
    // rows again. The cards beyond the view are built in a turn of their own.
    for (int round = 0; round < 4; ++round) {
        m_rows->placeShownNow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

void MnemonicGuideView::build(const QString& shown) {
    m_cut = shown.size() < m_rawHTML.size();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    if (!m_guide.hasCards()) {
        const QString text = MnemonicKit::MnemonicHTMLParser::stripEmoji(shown);
        // Plain text is a label exactly its lines tall; a page in the web view never measures
        // shorter than the view it starts in, which would leave a blank band under one line.
        if (MnemonicContentView::looksLikeHTML(text))
            stack->addWidget(new MnemonicView(MnemonicView::fragmentForText(text), 80, this));
        else
            stack->addWidget(new MnemonicContentView(text, this));
    } else {
        // The cards and the summary are rows built as they come near the view: a guide of
        // hundreds of cards opens and resizes as fast as one of a few.
        const QList<MnemonicKit::Card> cards = m_guide.cards;
        std::optional<QString> summary;
        if (m_guide.summary && !m_guide.summary->isEmpty())
            summary = m_guide.summary;
        const std::shared_ptr<bool> selectable = m_textSelectable;
        auto measure = std::make_shared<GuideRowMeasure>([cards, summary, selectable](qsizetype i) -> QWidget* {
            QWidget* row = i < cards.size() ? static_cast<QWidget*>(new MnemonicCardView(cards.at(i)))
                                            : new MnemonicSummaryView(summary.value_or(QString()));
            if (*selectable)
                letSelectText(row);
            return row;
        });
        const qsizetype count = cards.size() + (summary ? 1 : 0);
        m_rows = new VirtualRows(
            count, [measure](qsizetype i) { return measure->make(i); }, 16, this,
            count <= kCardsBuiltAtOnce && textSize(m_guide) <= kTextBuiltAtOnce ? count : 0);
        m_rows->setObjectName(QStringLiteral("guideCards"));
        m_rows->setBuildsInTurns(true);
        measure->setRows(m_rows);
        m_rows->setMeasure(VirtualRows::MeasureRowBefore(
            [measure](qsizetype i, int width, QDeadlineTimer deadline) { return (*measure)(i, width, deadline); }));
        stack->addWidget(m_rows);
    }
    if (m_cut) {
        QFont italic = AppFont::body();
        italic.setItalic(true);
        QLabel* note = plainLabel(QString::fromUtf8(MarkdownText::tooLongNote), italic, this, LabelWrap::yes);
        note->setObjectName(QStringLiteral("tooLongNote"));
        stack->addWidget(note);
    }
}

void MnemonicGuideView::installAsContentGuideView() {
    MnemonicContentView::setGuideViewFactory([](const QString& rawHTML, QWidget* parent) -> QWidget* {
        return new MnemonicGuideView(rawHTML, parent);
    });
}
