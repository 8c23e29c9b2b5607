#pragma once
// The face of the card in a study session: a rounded surface with a soft brand-tinted shadow and
// a hairline border, holding the side's name (small capitals) above its text (large, bold,
// centred, wrapping; a long text scrolls inside the face).
//
// A click anywhere on the face reports `tapped` (the session plays a light impact and turns the
// card). Keyboard activation and the accessibility press action report `clicked` instead, which
// turns the card without a haptic. The face highlights while the pointer is over it.
#include <QAbstractButton>

class QLabel;
class QScrollArea;

class FlashcardCardView : public QAbstractButton {
    Q_OBJECT
public:
    explicit FlashcardCardView(QWidget* parent = nullptr);

    // The side's name (shown in upper case) and its text, both plain text.
    void setSide(const QString& sideLabel, const QString& text);
    QString sideLabel() const { return m_side; }
    QString displayedText() const;
    QLabel* textLabel() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshColours();

    QString m_side;
    QLabel* m_label = nullptr;
    QLabel* m_text = nullptr;
    QScrollArea* m_scroll = nullptr;
    qint64 m_paletteKey = 0;
    bool m_hovered = false;
    bool m_pressedInside = false;
};
