/*
 * Opens a painter on the widget, so it must run inside the widget's paint event; the colour's own
 * alpha is replaced by 0.08.
 */
#include "DesignKit/TintedPanel.h"

#include "DesignKit/Tokens.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace DesignKit {

void paintTintedPanel(QWidget* widget, QColor colour) {
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    colour.setAlphaF(0.08f);
    QPainterPath path;
    path.addRoundedRect(QRectF(widget->rect()), Radius::md, Radius::md);
    p.fillPath(path, colour);
}

} // namespace DesignKit
