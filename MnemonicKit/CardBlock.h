#pragma once
// One piece of a card's body: a run of text in the guide's markdown dialect, or a grid.
#include <QDebug>
#include <QString>
#include <QStringList>

namespace MnemonicKit {

class CardBlock {
public:
    enum class Kind { markdown, grid };

    // Text with "**" bold, "*" italics, "- " list items and blank lines between paragraphs.
    static CardBlock markdown(QString text);
    // Cells in reading order, row after row, each in the same dialect; `columns` cells make a row
    // and the last row may be shorter.
    static CardBlock grid(QStringList cells, qint64 columns);

    Kind kind() const { return m_kind; }
    bool isMarkdown() const { return m_kind == Kind::markdown; }
    bool isGrid() const { return m_kind == Kind::grid; }
    // The markdown text; empty for a grid.
    const QString& text() const { return m_text; }
    // The grid's cells and column count; empty and 0 for markdown.
    const QStringList& cells() const { return m_cells; }
    qint64 columns() const { return m_columns; }

    // The grid's rows: runs of `columns` cells (one cell a row when `columns` is below 1).
    QList<QStringList> rows() const;

    friend bool operator==(const CardBlock& a, const CardBlock& b);
    friend bool operator!=(const CardBlock& a, const CardBlock& b) { return !(a == b); }

private:
    CardBlock() = default;
    Kind m_kind = Kind::markdown;
    QString m_text;
    QStringList m_cells;
    qint64 m_columns = 0;
};

QDebug operator<<(QDebug debug, const CardBlock& block);

} // namespace MnemonicKit
