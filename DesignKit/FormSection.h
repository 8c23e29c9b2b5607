#pragma once
// One section of a grouped settings form: an optional header above a rounded group of rows with
// hairlines between them, and an optional footer below. Rows are any widgets; the section draws
// the group's background and the separators.
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

class FormSection : public QWidget {
    Q_OBJECT
public:
    explicit FormSection(const QString& header = {}, const QString& footer = {}, QWidget* parent = nullptr);

    // Appends a row (the section takes ownership).
    void addRow(QWidget* row);
    // Inserts a row before the row at `index` (appends when out of range).
    void insertRow(int index, QWidget* row);
    // Removes every row (deleting them).
    void clearRows();
    QList<QWidget*> rows() const;

    void setHeader(const QString& header);
    void setFooter(const QString& footer);
    QLabel* headerLabel() const { return m_header; }
    QLabel* footerLabel() const { return m_footer; }
    // The rounded group holding the rows.
    QWidget* group() const { return m_group; }

    // A row that shows `title` and, at its trailing end, `value` (both plain text).
    static QWidget* makeValueRow(const QString& title, const QString& value, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QLabel* m_header;
    QLabel* m_footer;
    QWidget* m_group;
    QVBoxLayout* m_rows;
};

#include <QAbstractButton>

// A settings switch: the title at the leading end, an on/off pill at the trailing end. Clicking
// anywhere on the row, or Space while focused, flips it.
class FormSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit FormSwitch(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A tappable form row: a symbol and a title, and at the trailing end a chevron (a row that pushes
// a page) or an outward arrow (a link that leaves the app). Destructive rows draw in the danger
// colour. Return/Space activate it while focused.
class FormButtonRow : public QAbstractButton {
    Q_OBJECT
public:
    enum class Trailing { none, chevron, external };
    FormButtonRow(const QString& symbol, const QString& title, Trailing trailing, bool destructive = false,
                  QWidget* parent = nullptr);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    Trailing m_trailing;
    bool m_destructive;
    bool m_hovered = false;
};
