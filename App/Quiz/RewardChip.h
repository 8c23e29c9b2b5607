#pragma once
// A capsule of the rewards card: an optional symbol and a text in one colour, on that colour at
// 15 % opacity. Read by assistive technologies as its text alone.
#include <QColor>
#include <QWidget>

class RewardChip : public QWidget {
    Q_OBJECT
public:
    // `large` chips (XP, credits) use the semibold subheadline with roomier padding; small ones
    // (multiplier badges) the caption.
    RewardChip(const QString& text, const QString& symbol, const QColor& color, bool large,
               QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QString m_symbol;
    QColor m_color;
    bool m_large;
};
