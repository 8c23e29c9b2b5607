#pragma once
// The pieces MnemonicGuideView is drawn from. Only the guide view builds them; they are declared
// here so their pure rules (the grid's presentation, the chip arrangement) can be checked directly.
#include "App/Mnemonics/MnemonicAccentStyle.h"
#include "DesignKit/RichTextLabel.h"
#include "MnemonicKit/Card.h"

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

// One string of inline markdown ("**" bold, "*" italics, code, http(s) links); block syntax stays
// literal and every line break and run of spaces is kept. Text the renderer cannot read is shown
// as it is.
class MnemonicMarkdownText : public DesignKit::RichTextLabel {
    Q_OBJECT
public:
    // In `font` from the start: a later font lays the text out once more.
    MnemonicMarkdownText(const QString& text, const QFont& font, QWidget* parent = nullptr);
    QString source() const { return m_source; }
    bool isStyled() const { return m_styled; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    QString m_source;
    bool m_styled = false;
    bool m_rendering = false;
};

// Rows of items left to right, wrapping when the next item would pass the width; items keep their
// size hint, rows are top-aligned and left-aligned.
class MnemonicFlowLayout : public QLayout {
    Q_OBJECT
public:
    struct Arrangement {
        QList<QPointF> origins;
        QSizeF size;
    };
    // The origins of items of `sizes` within `maxWidth` (an item first in its row never wraps,
    // one ending exactly on the edge stays), the widest right edge and the bottom of the last row.
    static Arrangement arrange(const QList<QSizeF>& sizes, double maxWidth, double spacing);

    explicit MnemonicFlowLayout(double spacing, QWidget* parent = nullptr);
    ~MnemonicFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> sizes() const;
    QList<QLayoutItem*> m_items;
    double m_spacing;
};

struct MnemonicGridPresentation {
    enum class Kind { columns, stacked, chips };
    Kind kind = Kind::stacked;
    qint64 columns = 0; // for columns
    bool operator==(const MnemonicGridPresentation&) const = default;
};

// A card's grid block as chips, a column grid or stacked rows, chosen from its cells, the text
// size and the width it is given (re-chosen whenever that width changes). Its height for a width
// is the height of the presentation that width chooses, so a card knows its height before it is
// first laid out; the presentation a height was asked for is kept aside and taken when the grid
// gets that width.
class MnemonicGridView : public QWidget {
    Q_OBJECT
public:
    // `availableWidth`: the width the grid will first be laid out at, when it is known already.
    MnemonicGridView(const QStringList& cells, qint64 columns, MnemonicAccentStyle style,
                     QWidget* parent = nullptr, double availableWidth = 0);

    // Without "**" and "*", trimmed.
    static QString cleanCell(const QString& cell);
    // Chips when two or more cleaned cells remain and each is one line of at most 4 characters;
    // otherwise stacked at an accessibility size, under 2 columns or under 150 points a column;
    // otherwise columns.
    static MnemonicGridPresentation presentation(qint64 columns, const QStringList& cells,
                                                 bool isAccessibilitySize, double availableWidth);
    // The raw cells in runs of `columns` (1 when columns is below 2); the last run may be short.
    static QList<QStringList> rows(const QStringList& cells, qint64 columns);

    MnemonicGridPresentation currentPresentation() const { return m_presentation; }
    double availableWidth() const { return m_availableWidth; }
    QWidget* content() const { return m_content; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    MnemonicGridPresentation presentationAt(double availableWidth) const;
    void choosePresentation(double availableWidth);
    QWidget* makeContent(const MnemonicGridPresentation& presentation);
    QWidget* chips();
    QWidget* grid(qint64 columns);
    QWidget* stacked();

    QStringList m_cells;
    qint64 m_columns;
    MnemonicAccentStyle m_style;
    double m_availableWidth = 0;
    MnemonicGridPresentation m_presentation;
    QWidget* m_content = nullptr;
    // Another presentation's content, hidden: the last one shown, or one measured for a width.
    mutable QWidget* m_spare = nullptr;
    mutable MnemonicGridPresentation m_sparePresentation;
};

// The guide's closing "How to Use These Mnemonics" card.
class MnemonicSummaryView : public QWidget {
    Q_OBJECT
public:
    explicit MnemonicSummaryView(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One card: title, blocks, tip row, on a rounded accent-tinted box with a border and a shadow.
class MnemonicCardView : public QWidget {
    Q_OBJECT
public:
    explicit MnemonicCardView(const MnemonicKit::Card& card, QWidget* parent = nullptr);
    // The padding around a card's parts and the space between them.
    static constexpr int padding = 16;
    static constexpr int spacing = 8;
    const MnemonicKit::Card& card() const { return m_card; }
    // The title label, or null when the card has no title.
    QWidget* titleLabel() const { return m_title; }
    // The tip row, or null when the card has no tip.
    QWidget* tipRow() const { return m_tipRow; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MnemonicKit::Card m_card;
    MnemonicAccentStyle m_style;
    QWidget* m_title = nullptr;
    QWidget* m_tipRow = nullptr;
};
