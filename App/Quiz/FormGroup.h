#pragma once
// One group of a grouped form: an optional header above a rounded box of rows (hairlines between
// them) and an optional footer below, in the page's secondary surface colour.
#include <QWidget>

class QLabel;
class QVBoxLayout;

class FormGroup : public QWidget {
    Q_OBJECT
public:
    explicit FormGroup(const QString& header = {}, QWidget* parent = nullptr);

    // Appends a row (the group takes ownership).
    void addRow(QWidget* row);
    // The footer text (plain text); empty hides it.
    void setFooter(const QString& text);
    QString footer() const;
    QLabel* footerLabel() const { return m_footer; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshColours();

    QLabel* m_header = nullptr;
    QWidget* m_box = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_footer = nullptr;
};
