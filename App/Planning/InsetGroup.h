#pragma once
// One section of an inset-grouped list: an optional header line, a rounded box holding the rows
// (separated by hairlines) and an optional footer line. Header and footer are plain text. A group
// without rows shows no box (a footer-only closing section).
#include <QString>
#include <QWidget>

class MeasuredLabel;
class QLabel;
class QVBoxLayout;

class InsetGroup : public QWidget {
    Q_OBJECT
public:
    explicit InsetGroup(const QString& header = {}, QWidget* parent = nullptr);

    void addRow(QWidget* row);
    void clearRows();
    QList<QWidget*> rows() const { return m_rows; }

    // An empty optional hides the line; an empty text keeps an empty line.
    void setFooter(const std::optional<QString>& text);
    QString headerText() const;
    QString footerText() const;
    bool footerVisible() const;
    QLabel* headerLabel() const;
    QLabel* footerLabel() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshColours();

    MeasuredLabel* m_header;
    MeasuredLabel* m_footer;
    QWidget* m_box;
    QVBoxLayout* m_boxLayout;
    QList<QWidget*> m_rows;
};
