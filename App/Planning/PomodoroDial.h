#pragma once
// The focus timer's dial: a track ring, the progress arc from 12 o'clock clockwise in the phase
// tint, and the clock text in the middle. Its accessible name is the clock text + " remaining".
#include <QColor>
#include <QWidget>

class PomodoroDial : public QWidget {
    Q_OBJECT
public:
    explicit PomodoroDial(int lineWidth, QWidget* parent = nullptr);

    // `progress` is clamped to 0…1.
    void setValues(double progress, const QString& clockText, const QColor& tint);
    double progress() const { return m_progress; }
    QString clockText() const { return m_clock; }
    QColor tint() const { return m_tint; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_lineWidth;
    double m_progress = 0;
    QString m_clock;
    QColor m_tint;
};
