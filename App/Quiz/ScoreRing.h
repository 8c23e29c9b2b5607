#pragma once
// The result screen's score ring: a faint full circle as the track and the score's arc over it,
// starting at the top, with the shown percentage and the band label in the middle.
#include <QColor>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

class ScoreRing : public QWidget {
    Q_OBJECT
public:
    explicit ScoreRing(QWidget* parent = nullptr);

    void setColor(const QColor& color);
    void setTexts(const QString& percentText, const QString& label);
    // The drawn fraction, 0 to 1.
    double progress() const { return m_progress; }
    void setProgress(double progress);
    // Moves the arc to `target` on the spring curve after `delayMs` (at once with reduced motion).
    void animateTo(double target, int delayMs);
    bool isAnimating() const;

    QSize sizeHint() const override { return {160, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QString m_percent;
    QString m_label;
    double m_progress = 0;
    QPointer<QVariantAnimation> m_animation;
};
