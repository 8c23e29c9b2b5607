/*
 * Makes markdown and grid blocks, splits a grid's cells into rows, and compares blocks by the
 * fields their kind uses. Each factory sets only its own kind's fields and leaves the others at
 * their defaults.
 */
#include "MnemonicKit/CardBlock.h"

namespace MnemonicKit {

CardBlock CardBlock::markdown(QString text) {
    CardBlock block;
    block.m_kind = Kind::markdown;
    block.m_text = std::move(text);
    return block;
}

CardBlock CardBlock::grid(QStringList cells, qint64 columns) {
    CardBlock block;
    block.m_kind = Kind::grid;
    block.m_cells = std::move(cells);
    block.m_columns = columns;
    return block;
}

QList<QStringList> CardBlock::rows() const {
    QList<QStringList> rows;
    // The row width is capped at the cell count and floored at 1, so the loop always advances. For
    // example, 5 cells with 2 columns give rows of 2, 2 and 1; 0 columns give five rows of one; 10
    // columns with 3 cells give one row of 3.
    const qsizetype perRow = m_columns < 1 ? 1 : qsizetype(qMin<qint64>(m_columns, m_cells.size()));
    for (qsizetype i = 0; i < m_cells.size(); i += perRow)
        rows.append(m_cells.mid(i, perRow));
    return rows;
}

bool operator==(const CardBlock& a, const CardBlock& b) {
    if (a.m_kind != b.m_kind)
        return false;
    // A markdown block compares only its text; a grid compares its cells and column count.
    if (a.m_kind == CardBlock::Kind::markdown)
        return a.m_text == b.m_text;
    return a.m_cells == b.m_cells && a.m_columns == b.m_columns;
}

QDebug operator<<(QDebug debug, const CardBlock& block) {
    QDebugStateSaver saver(debug);
    if (block.isMarkdown())
        debug.nospace() << "markdown(" << block.text() << ')';
    else
        debug.nospace() << "grid(" << block.cells() << ", " << block.columns() << ')';
    return debug;
}

} // namespace MnemonicKit
