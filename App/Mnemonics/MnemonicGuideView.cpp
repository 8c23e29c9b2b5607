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
#include "MnemonicKit/MnemonicHTMLParser.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using DesignKit::withAlpha;

using namespace DesignKit;

namespace {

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
MnemonicMarkdownText* cellText(const QString& raw, QWidget* parent) {
    auto* label = new MnemonicMarkdownText(raw, parent);
    label->setFont(AppFont::textStyle(TextStyle::subheadline));
    return label;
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
        auto* text = new MnemonicMarkdownText(tip, this);
        text->setFont(footnote);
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

} // namespace

// MARK: - MnemonicMarkdownText

MnemonicMarkdownText::MnemonicMarkdownText(const QString& text, QWidget* parent)
    : RichTextLabel(QString(), parent), m_source(text) {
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
                                   QWidget* parent)
    : QWidget(parent), m_cells(cells), m_columns(columns), m_style(std::move(style)) {
    // The width comes from the parent, never from the content: whatever the presentation needs,
    // it cannot push the width that chose it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    choosePresentation(0);
}

void MnemonicGridView::choosePresentation(double availableWidth) {
    m_availableWidth = availableWidth;
    const MnemonicGridPresentation next =
        presentation(m_columns, m_cells, AppFont::isAccessibilitySize(), availableWidth);
    if (m_content && next == m_presentation)
        return;
    m_presentation = next;
    rebuild();
}

void MnemonicGridView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (double(width()) != m_availableWidth)
        choosePresentation(width());
}

void MnemonicGridView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        choosePresentation(m_availableWidth);
}

void MnemonicGridView::rebuild() {
    if (m_content) {
        layout()->removeWidget(m_content);
        delete m_content;
    }
    switch (m_presentation.kind) {
    case MnemonicGridPresentation::Kind::chips:
        m_content = chips();
        break;
    case MnemonicGridPresentation::Kind::columns:
        m_content = grid();
        break;
    case MnemonicGridPresentation::Kind::stacked:
        m_content = stacked();
        break;
    }
    layout()->addWidget(m_content);
    updateGeometry();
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

QWidget* MnemonicGridView::grid() {
    auto* container = new QWidget(this);
    auto* grid = new QGridLayout(container);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    QList<bool> columnHasLongCell(qsizetype(m_presentation.columns), false);
    const QList<QStringList> cellRows = rows(m_cells, m_presentation.columns);
    for (int r = 0; r < cellRows.size(); ++r) {
        const QStringList& row = cellRows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            auto* label = cellText(row.at(c), container);
            if (isShortCell(cleanCell(row.at(c)))) {
                label->setFont(AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold));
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

    auto* body = new MnemonicMarkdownText(text, this);
    body->setFont(AppFont::footnote());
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
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(8);

    if (card.title && !card.title->isEmpty()) {
        auto* title = new QLabel(*card.title, this);
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setFont(AppFont::headline());
        tint(title, m_style.title);
        Accessibility::markHeading(title, *card.title);
        stack->addWidget(title);
        m_title = title;
    }
    for (const MnemonicKit::CardBlock& block : card.blocks) {
        if (block.isGrid()) {
            stack->addWidget(new MnemonicGridView(block.cells(), block.columns(), m_style, this));
        } else {
            auto* text = new MnemonicMarkdownText(block.text(), this);
            text->setFont(AppFont::body());
            stack->addWidget(text);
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
    QString shown = MarkdownText::shownPart(rawHTML);
    if (shown.size() == rawHTML.size() || !MnemonicContentView::looksLikeHTML(shown))
        return shown;
    // A tag cut in two is left out rather than shown in part.
    const qsizetype open = shown.lastIndexOf(u'<');
    if (open > shown.lastIndexOf(u'>'))
        shown.truncate(open);
    return shown;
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
        for (const MnemonicKit::Card& card : std::as_const(m_guide.cards))
            stack->addWidget(new MnemonicCardView(card, this));
        if (m_guide.summary && !m_guide.summary->isEmpty())
            stack->addWidget(new MnemonicSummaryView(*m_guide.summary, this));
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
