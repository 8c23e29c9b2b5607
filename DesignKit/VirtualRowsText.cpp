#include "DesignKit/VirtualRowsText.h"

#include <QCache>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>

#include <cmath>

namespace DesignKit {

WrappedTextLayout::WrappedTextLayout(QString text, QFont font, int width)
    : m_text(std::move(text)), m_font(std::move(font)), m_width(std::max(width, 0)) {}

WrappedTextLayout::~WrappedTextLayout() = default;

namespace {
qint64 g_layoutsMade = 0;
} // namespace

bool WrappedTextLayout::layOut(QDeadlineTimer deadline) {
    bool first = true;
    while (!m_done) {
        if (!first && deadline.hasExpired())
            return false;
        first = false;
        if (!m_inParagraph) {
            qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_next);
            if (end < 0)
                end = m_text.size();
            auto paragraph = std::make_shared<Paragraph>();
            paragraph->start = m_next;
            const QString part = m_text.mid(m_next, end - m_next);
            paragraph->layout = std::make_unique<QTextLayout>(part, m_font);
            // As a label's document lays a paragraph out: wrapped at words, in the paragraph's own
            // direction, the glyphs kept for painting.
            QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
            option.setWrapMode(QTextOption::WordWrap);
            option.setTextDirection(part.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
            paragraph->layout->setTextOption(option);
            paragraph->layout->setCacheEnabled(true);
            paragraph->layout->beginLayout();
            m_paragraphs << paragraph;
            m_next = end + 1;
            m_inParagraph = true;
        }
        QTextLayout* layout = m_paragraphs.last()->layout.get();
        QTextLine line = layout->createLine();
        if (!line.isValid()) {
            layout->endLayout();
            m_inParagraph = false;
            if (m_next > m_text.size()) {
                m_done = true;
                ++g_layoutsMade;
            }
            continue;
        }
        line.setLineWidth(m_width);
        line.setPosition(QPointF(0, m_y));
        m_y += line.height();
    }
    return true;
}

void WrappedTextLayout::draw(QPainter* painter, QPointF at, const QColor& colour, const QPalette& palette,
                             qsizetype selectionStart, qsizetype selectionEnd) const {
    painter->save();
    painter->setPen(colour);
    QTextCharFormat selected;
    selected.setBackground(palette.brush(QPalette::Highlight));
    selected.setForeground(palette.brush(QPalette::HighlightedText));
    for (const std::shared_ptr<Paragraph>& paragraph : m_paragraphs) {
        const QTextLayout* layout = paragraph->layout.get();
        QList<QTextLayout::FormatRange> selections;
        const qsizetype from = std::max(selectionStart, paragraph->start);
        const qsizetype to = std::min(selectionEnd, paragraph->start + layout->text().size());
        if (selectionStart >= 0 && to > from)
            selections.append({int(from - paragraph->start), int(to - from), selected});
        layout->draw(painter, at, selections);
    }
    painter->restore();
}

namespace {

struct Key {
    QString text;
    QString font;
    int width = 0;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.font, key.width);
}

// Texts of a few screens' worth of rows laid out, and the heights of far more.
QCache<Key, std::shared_ptr<WrappedTextLayout>>& layouts() {
    static QCache<Key, std::shared_ptr<WrappedTextLayout>> cache(200'000);
    return cache;
}
QCache<Key, int>& heights() {
    static QCache<Key, int> cache(4'000'000);
    return cache;
}

qsizetype costOf(const QString& text) {
    return text.size() + 64;
}

std::shared_ptr<WrappedTextLayout> layoutFor(const Key& key, const QFont& font) {
    if (std::shared_ptr<WrappedTextLayout>* known = layouts().object(key))
        return *known;
    auto made = std::make_shared<WrappedTextLayout>(key.text, font, key.width);
    layouts().insert(key, new std::shared_ptr<WrappedTextLayout>(made), costOf(key.text));
    return made;
}

} // namespace

namespace WrappedTextLayouts {

std::optional<int> height(const QString& text, const QFont& font, int width, QDeadlineTimer deadline) {
    const Key key{text, font.key(), std::max(width, 0)};
    if (const int* known = heights().object(key))
        return *known;
    const std::shared_ptr<WrappedTextLayout> layout = layoutFor(key, font);
    if (!layout->layOut(deadline))
        return std::nullopt;
    const int h = int(std::ceil(layout->height()));
    heights().insert(key, new int(h), costOf(text));
    return h;
}

std::shared_ptr<const WrappedTextLayout> layout(const QString& text, const QFont& font, int width) {
    const Key key{text, font.key(), std::max(width, 0)};
    const std::shared_ptr<WrappedTextLayout> made = layoutFor(key, font);
    made->layOut();
    if (!heights().contains(key))
        heights().insert(key, new int(int(std::ceil(made->height()))), costOf(text));
    return made;
}

qint64 layoutsMade() {
    return g_layoutsMade;
}

} // namespace WrappedTextLayouts

} // namespace DesignKit
