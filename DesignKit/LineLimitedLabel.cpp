/*
 * Shows a text wrapped to at most m_lines lines, with the last line elided, while keeping the full
 * text. The lines for a width are computed with QTextLayout and cached by width in m_recentLines;
 * the cache is dropped on new text, font or style changes, or a DPI change. Each resize resets the
 * shown text to the lines for the new width, and heightForWidth counts those lines.
 */
#include "DesignKit/LineLimitedLabel.h"

#include "DesignKit/PlainLabel.h"

#include <QEvent>
#include <QResizeEvent>
#include <QTextLayout>

namespace DesignKit {

LineLimitedLabel::LineLimitedLabel(QString text, int lines, QWidget* parent)
    : QLabel(parent), m_full(std::move(text)), m_shown(labelText(m_full)), m_lines(lines) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(m_shown);
    // Ignored horizontally means the text never pushes the label's width; the layout decides the
    // width and the lines follow it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void LineLimitedLabel::setFullText(const QString& text) {
    m_full = text;
    m_shown = labelText(text);
    m_recentLines.clear();
    // The cache is cleared first because lines cached for a width belong to the old text.
    setText(layoutLines(width()).join(u'\n'));
    updateGeometry();
}

int LineLimitedLabel::heightForWidth(int width) const {
    // For example, three lines at a line spacing of 17 px give a height of 51.
    return fontMetrics().lineSpacing() * int(layoutLines(width).size());
}

QSize LineLimitedLabel::sizeHint() const {
    // The width is 0 before the first resize, which would give one unwrapped entry, so the height
    // is measured at 400 instead.
    return QSize(200, heightForWidth(width() > 0 ? width() : 400));
}

QSize LineLimitedLabel::minimumSizeHint() const {
    return QSize(40, fontMetrics().lineSpacing());
}

void LineLimitedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    setText(layoutLines(width()).join(u'\n'));
}

void LineLimitedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_recentLines.clear();
}

QStringList LineLimitedLabel::layoutLines(int width) const {
    // A width of 0 or less returns the whole text as one uncached entry.
    if (width <= 0)
        return {m_shown};
    // The cache is keyed by width alone, so the font and DPI it was built with are checked here.
    if (font() != m_linesFont || logicalDpiY() != m_linesDpi) {
        m_recentLines.clear();
        m_linesFont = font();
        m_linesDpi = logicalDpiY();
    }
    if (const QStringList* known = m_recentLines.find(width))
        return *known;
    return m_recentLines.remember(width, computeLines(width));
}

QStringList LineLimitedLabel::computeLines(int width) const {
    QTextLayout layout(m_shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList out;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // On the last allowed line, all the remaining text has its whitespace collapsed and is
        // elided to the width; with m_lines 2, the second line holds the rest ending in "…".
        if (out.size() == m_lines - 1) {
            const QString rest = m_shown.mid(line.textStart());
            out << fontMetrics().elidedText(rest.simplified(), Qt::ElideRight, width);
            break;
        }
        out << m_shown.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // Empty text gives no lines, so one empty line is returned to keep the height at one line.
    if (out.isEmpty())
        out << QString();
    return out;
}

} // namespace DesignKit
