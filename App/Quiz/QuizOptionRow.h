#pragma once
// One answer option of the quiz runner: a radio mark and the option's text on a rounded row,
// tinted and outlined in the accent colour while selected. A button: Space or a click chooses it.
#include <QAbstractButton>

class QuizOptionRow : public QAbstractButton {
    Q_OBJECT
public:
    QuizOptionRow(const QString& text, int value, QWidget* parent = nullptr);

    int value() const { return m_value; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    QRect textRect(const QRect& bounds) const;

    int m_value;
    bool m_selected = false;
};
