#pragma once
// A rounded card holding rows one under another, with a hairline between neighbouring rows.
//   auto* card = new DesignKit::RowsCard(parent, {.separatorLeading = 52});
//   card->addRow(row);
// The hairline runs from `separatorLeading` to `separatorTrailing` short of the right edge, so it
// can start under the rows' text rather than under their symbol.
#include <QWidget>

class QVBoxLayout;

namespace DesignKit {

class RowsCard : public QWidget {
public:
    struct Options {
        int separatorLeading = 0;
        int separatorTrailing = 0;
        int verticalPadding = 0;
    };
    explicit RowsCard(QWidget* parent, Options options);
    void addRow(QWidget* row);
    // The layout the rows sit in, for lists that keep their rows by key (KeyedRows).
    QVBoxLayout* rowLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Options m_options;
    QVBoxLayout* m_layout;
};

} // namespace DesignKit
