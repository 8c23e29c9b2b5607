#pragma once
// An indeterminate progress spinner: a rotating arc over a faint track, in one colour.
#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

class ActivitySpinner : public QWidget {
    Q_OBJECT
public:
    explicit ActivitySpinner(QWidget* parent = nullptr, int size = 28);
    // An invalid colour follows the brand colour.
    void setColor(const QColor& color);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation m_anim;
    QColor m_color;
};
