#include "DesignKit/VirtualRowsText.h"

#include "Platform/ProcessCaches.h"

#include <QCache>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace DesignKit {

namespace {

qint64 g_layoutsMade = 0;

// What ends a paragraph of a plain text in a document: the line ends ("\r\n" as one), the
// paragraph separator and the two frame marks.
bool endsParagraph(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case QChar::ParagraphSeparator:
    case 0xFDD0:
    case 0xFDD1:
        return true;
    default:
        return false;
    }
}

// A paragraph's direction as a document resolves it: that of its first strong character (isolates
// and embeddings do not hide it), left to right when it has none.
Qt::LayoutDirection directionOf(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return Qt::LeftToRight;
}

// The characters a text cursor's word moves stop at.
bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == QChar::Nbsp || c == QChar::LineSeparator;
}
bool isWordSeparator(QChar c) {
    switch (c.unicode()) {
    case '.': case ',': case '?': case '!': case '@': case '#': case '$': case ':': case ';': case '-':
    case '<': case '>': case '[': case ']': case '(': case ')': case '{': case '}': case '=': case '/':
    case '+': case '%': case '&': case '^': case '*': case '\'': case '"': case '`': case '~': case '|':
        return true;
    default:
        return false;
    }
}

} // namespace

qsizetype WrappedTextLayout::Block::length() const {
    return layout->text().size();
}

WrappedTextLayout::WrappedTextLayout(QString text, QFont font, int width)
    : m_text(std::move(text)), m_font(std::move(font)), m_width(std::max(width, 0)) {}

WrappedTextLayout::~WrappedTextLayout() = default;

bool WrappedTextLayout::layOut(QDeadlineTimer deadline) {
    bool first = true;
    while (!m_done) {
        if (!first && deadline.hasExpired())
            return false;
        first = false;
        if (!m_inParagraph) {
            qsizetype end = m_next;
            while (end < m_text.size() && !endsParagraph(m_text.at(end)))
                ++end;
            auto block = std::make_shared<Block>();
            block->start = m_next;
            if (end < m_text.size())
                block->separator = m_text.at(end) == u'\r' && end + 1 < m_text.size() && m_text.at(end + 1) == u'\n' ? 2 : 1;
            const QString part = m_text.mid(m_next, end - m_next);
            block->layout = std::make_unique<QTextLayout>(part, m_font);
            // As a label's document lays a paragraph out: wrapped at words, in the paragraph's own
            // direction and flush to the side it starts from, the glyphs kept for painting.
            const Qt::LayoutDirection direction = directionOf(part);
            QTextOption option(Qt::AlignAbsolute | Qt::AlignVCenter |
                               (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
            option.setWrapMode(QTextOption::WordWrap);
            option.setTextDirection(direction);
            block->layout->setTextOption(option);
            block->layout->setCacheEnabled(true);
            block->layout->beginLayout();
            m_blocks << block;
            m_next = end + block->separator;
            m_inParagraph = true;
        }
        QTextLayout* layout = m_blocks.last()->layout.get();
        QTextLine line = layout->createLine();
        if (!line.isValid()) {
            // The paragraph ends below its last line's full height, should its line gap be negative.
            if (layout->lineCount() > 0) {
                const QTextLine last = layout->lineAt(layout->lineCount() - 1);
                m_y = std::max(m_y, last.y() + last.height());
            }
            layout->endLayout();
            m_inParagraph = false;
            if (m_blocks.last()->separator == 0) {
                m_done = true;
                ++g_layoutsMade;
            }
            continue;
        }
        line.setLeadingIncluded(true);
        line.setLineWidth(m_width);
        // A word wider than the line takes a line as wide as itself, as in the document, which
        // matters where the line is aligned to the right.
        if (line.naturalTextWidth() > m_width)
            line.setLineWidth(line.naturalTextWidth());
        line.setPosition(QPointF(0, m_y));
        // Lines follow one another by their ascent, descent and line gap (which may be negative),
        // rounded up to whole pixels.
        m_y += std::ceil(line.ascent() + line.descent() + line.leading());
    }
    return true;
}

void WrappedTextLayout::draw(QPainter* painter, QPointF at, const QColor& colour, const QTextCharFormat& selection,
                             qsizetype selectionFrom, qsizetype selectionTo) const {
    painter->save();
    painter->setPen(colour);
    // Each paragraph is drawn within the text's bounds, as the document bounds it by its frame.
    const QRectF bounds(at, QSizeF(m_width, m_y));
    for (const std::shared_ptr<Block>& block : m_blocks) {
        // The selection as the document hands it to a paragraph: from its start, its end counting
        // as one character past the text.
        const qsizetype length = block->length();
        const auto relative = [&](qsizetype position) {
            const qsizetype r = position - block->start;
            return r <= length ? r : length + 1 + std::max<qsizetype>(0, r - length - block->separator);
        };
        QList<QTextLayout::FormatRange> selections;
        const qsizetype from = relative(selectionFrom);
        const qsizetype to = relative(selectionTo);
        if (selectionFrom < selectionTo && from < length + 1 && to > 0 && to > from) {
            const qsizetype start = std::max<qsizetype>(from, -1);
            selections.append({int(start), int(to - start), selection});
        }
        block->layout->draw(painter, at, selections, bounds);
    }
    painter->restore();
}

const WrappedTextLayout::Block& WrappedTextLayout::blockAt(qsizetype position) const {
    const auto after = std::upper_bound(m_blocks.cbegin(), m_blocks.cend(), position,
                                        [](qsizetype p, const std::shared_ptr<Block>& b) { return p < b->start; });
    return **(after == m_blocks.cbegin() ? after : after - 1);
}

const WrappedTextLayout::Block* WrappedTextLayout::blockAtHeight(qreal y) const {
    // The first paragraph whose lines reach down to `y`, as the document looks for it.
    const auto after = std::upper_bound(m_blocks.cbegin(), m_blocks.cend(), y, [](qreal at, const std::shared_ptr<Block>& b) {
        return at < b->layout->boundingRect().top();
    });
    if (after == m_blocks.cbegin())
        return nullptr;
    auto it = after - 1;
    if (it != m_blocks.cbegin() && y <= (*(it - 1))->layout->boundingRect().bottom())
        --it;
    return y <= (*it)->layout->boundingRect().bottom() ? it->get() : nullptr;
}

qsizetype WrappedTextLayout::positionAt(QPointF point) const {
    if (m_blocks.isEmpty() || point.y() < m_blocks.first()->layout->boundingRect().top())
        return 0;
    const Block* block = blockAtHeight(point.y());
    if (!block)
        return m_text.size();
    qsizetype at = 0;
    for (int i = 0; i < block->layout->lineCount(); ++i) {
        const QTextLine line = block->layout->lineAt(i);
        const QRectF box = line.naturalTextRect();
        if (box.top() > point.y()) {
            at = std::min<qsizetype>(at, line.textStart());
        } else if (box.bottom() <= point.y()) {
            at = std::max<qsizetype>(at, line.textStart() + line.textLength());
        } else {
            at = line.xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
            break;
        }
    }
    return block->start + at;
}

bool WrappedTextLayout::isOnText(QPointF point) const {
    const Block* block = m_blocks.isEmpty() ? nullptr : blockAtHeight(point.y());
    if (!block)
        return false;
    for (int i = 0; i < block->layout->lineCount(); ++i) {
        const QRectF box = block->layout->lineAt(i).naturalTextRect();
        if (box.top() <= point.y() && point.y() < box.bottom())
            return box.left() <= point.x() && point.x() <= box.right();
    }
    return false;
}

WrappedTextLayout::Move WrappedTextLayout::startOfWord(qsizetype position) const {
    const Block& block = blockAt(position);
    const qsizetype length = block.length();
    const qsizetype r = std::clamp<qsizetype>(position - block.start, 0, length);
    if (r == 0)
        return {block.start, false};
    const QChar before = block.layout->text().at(r - 1);
    if (r == length && (isSpace(before) || isWordSeparator(before)))
        return {block.start + r, false};
    // A text cursor steps one character on before looking back for the word's start.
    const qsizetype from = r < length ? r + 1 : r;
    const qsizetype start = block.layout->previousCursorPosition(int(from), QTextLayout::SkipWords);
    return {block.start + start, start != from};
}

WrappedTextLayout::Move WrappedTextLayout::endOfWord(qsizetype position) const {
    const Block& block = blockAt(position);
    const QString& text = block.layout->text();
    const qsizetype length = text.size();
    const qsizetype r = std::clamp<qsizetype>(position - block.start, 0, length);
    if (r >= length)
        return {block.start + r, false};
    qsizetype end = r;
    if (isWordSeparator(text.at(end))) {
        ++end;
        while (end < length && isWordSeparator(text.at(end)))
            ++end;
    } else {
        while (end < length && !isSpace(text.at(end)) && !isWordSeparator(text.at(end)))
            ++end;
    }
    return {block.start + end, end != r};
}

WrappedTextLayout::Paragraph WrappedTextLayout::paragraphAt(qsizetype position) const {
    const Block& block = blockAt(position);
    return {block.start, block.start + block.length(), block.start + block.length() + block.separator};
}

QTextLine WrappedTextLayout::lineAt(qsizetype position) const {
    const Block& block = blockAt(position);
    return block.layout->lineForTextPosition(int(std::clamp<qsizetype>(position - block.start, 0, block.length())));
}

namespace {
QString textBetween(const QString& text, qsizetype from, qsizetype to, QChar paragraphEnd, const auto& blocks) {
    QString out;
    for (const auto& block : blocks) {
        const qsizetype end = block->start + block->length();
        if (end < from)
            continue;
        if (block->start >= to)
            break;
        const qsizetype a = std::max(from, block->start);
        const qsizetype b = std::min(to, end);
        if (b > a)
            out += QStringView(text).mid(a, b - a);
        if (block->separator && from <= end && to > end)
            out += paragraphEnd;
    }
    return out;
}
} // namespace

QString WrappedTextLayout::selectedText(qsizetype from, qsizetype to) const {
    return textBetween(m_text, from, to, QChar::ParagraphSeparator, m_blocks);
}

QString WrappedTextLayout::copiedText(qsizetype from, qsizetype to) const {
    QString text = textBetween(m_text, from, to, u'\n', m_blocks);
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::Nbsp, u' ');
    return text;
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
QCache<Key, std::shared_ptr<WrappedTextLayout>>& layoutCache() {
    static QCache<Key, std::shared_ptr<WrappedTextLayout>> cache(200'000);
    return cache;
}
QCache<Key, int>& heightCache() {
    static QCache<Key, int> cache(4'000'000);
    return cache;
}

// Both caches, emptied first when they were filled in an earlier generation (see ProcessCaches).
void forgetAnEarlierGeneration() {
    static quint64 filledIn = 0;
    const quint64 now = kv::ProcessCaches::generation();
    if (now == filledIn)
        return;
    filledIn = now;
    layoutCache().clear();
    heightCache().clear();
}
QCache<Key, std::shared_ptr<WrappedTextLayout>>& layouts() {
    forgetAnEarlierGeneration();
    return layoutCache();
}
QCache<Key, int>& heights() {
    forgetAnEarlierGeneration();
    return heightCache();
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
