#pragma once
// The card container: content padded on all edges over a rounded secondary-surface background
// with the card shadow (or the elevated one). A card is as wide as its content plus twice the
// padding; it stretches only when its content does. The shadow is drawn outside the widget's
// rect (a graphics effect), so cards line up with their neighbours.
#include "DesignKit/Tokens.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace DesignKit {

class Card : public QWidget {
    Q_OBJECT
public:
    Card(QWidget* content, double padding, double radius, bool elevated, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    double padding() const { return m_padding; }
    double radius() const { return m_radius; }
    bool isElevated() const { return m_elevated; }
    const ShadowToken& shadow() const;
    // The card's rounded rectangle (the whole widget).
    QRectF cardRect() const;
    // Optional 1-point border drawn inside the card's edge (transparent: none).
    void setBorderColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_content;
    double m_padding;
    double m_radius;
    bool m_elevated;
    QColor m_border;
};

// Wraps `content` in a card (padding 16 with radius 12, or 14 with 14, are the house pairs).
Card* card(QWidget* content, double padding, double radius, bool elevated);

} // namespace DesignKit
