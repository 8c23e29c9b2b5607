#pragma once
// Loading placeholders with the moving shimmer: a row of text-like lines and a card-sized block.
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace DesignKit {

class ShimmerClock;

// One rounded placeholder shape with its own shimmer.
class SkeletonShape : public QWidget {
    Q_OBJECT
public:
    SkeletonShape(double height, double radius, bool secondarySurface, QWidget* parent = nullptr);
    const ShimmerClock& clock() const { return *m_clock; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double m_radius;
    bool m_secondary;
    ShimmerClock* m_clock;
};

// `lines` placeholder lines (at least one), 12 points high, 8 apart, as wide as offered.
class SkeletonRow : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonRow(int lines, QWidget* parent = nullptr);
    int lines() const { return m_lines; }
    QList<SkeletonShape*> shapes() const;

private:
    int m_lines;
};

// One placeholder block `height` points high, as wide as offered.
class SkeletonCard : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonCard(double height, QWidget* parent = nullptr);
    double cardHeight() const { return m_height; }
    SkeletonShape* shape() const { return m_shape; }

private:
    double m_height;
    SkeletonShape* m_shape;
};

// The line under a loading placeholder: empty at first, "Still loading…" once the load has taken
// a while, so a slow answer never leaves a silent grey page. It counts from when it is shown (the
// loading page comes into view) and starts again each time; its height is kept from the start so
// nothing moves when the words appear. When the client gives up, the screen puts its error in
// place of the whole loading page.
class StillLoadingLine : public QLabel {
    Q_OBJECT
public:
    explicit StillLoadingLine(QWidget* parent = nullptr);
    bool saysStillLoading() const { return !text().isEmpty(); }
    static QString stillLoadingText();

    // How long a load runs before the line speaks (4 s); tests shorten it for every line.
    static std::chrono::milliseconds delay();
    static void setDelay(std::chrono::milliseconds delay);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
};

} // namespace DesignKit
