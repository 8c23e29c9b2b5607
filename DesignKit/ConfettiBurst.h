#pragma once
// The celebration overlay. It covers its host widget, never takes input, and while active lets
// `pieces` small coloured pieces fall from above the top edge to below the bottom, drifting,
// spinning and fading. Switching it on (false → true) starts a timer that switches it off again
// after `duration` seconds — after 0.05 s with reduced motion on, when nothing is drawn at all.
#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QWidget>

namespace DesignKit {

class ConfettiBurst : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
public:
    // Covers `host` (and follows its size). The rewards screen uses 60 pieces and 1.8 s.
    ConfettiBurst(QWidget* host, int pieces = 60, double duration = 1.8);

    bool isActive() const { return m_active; }
    // true starts a burst (only on a change from false); false ends it at once.
    void setActive(bool active);

    int pieces() const { return m_pieces; }
    double duration() const { return m_duration; }
    // Pieces being drawn right now (0 while idle or with reduced motion on).
    int visiblePieceCount() const;

    static constexpr double kPieceDelay = 0.006; // seconds between the starts of successive pieces
    static constexpr double kReducedMotionDuration = 0.05;

    // The shapes a piece can take and the fixed part of its colour list.
    enum class Shape { rectangle, circle, capsule };
    struct Piece {
        double startX;
        double drift;
        double spin; // degrees
        double side;
        Shape shape;
    };
    const QList<Piece>& currentPieces() const { return m_pieceList; }
    // Colour of the piece at `index` (the palette repeats every 7 pieces).
    QColor pieceColour(int index) const;

    // Draws the burst as it looks `elapsed` seconds after it started (used by paintEvent).
    void paintAt(QPainter& painter, double elapsed) const;

Q_SIGNALS:
    void activeChanged(bool active);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rollPieces();

    int m_pieces;
    double m_duration;
    bool m_active = false;
    QList<Piece> m_pieceList;
    QElapsedTimer m_clock;
    QTimer m_frame;
    QTimer m_off;
};

} // namespace DesignKit
