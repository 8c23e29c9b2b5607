/*
 * Draws named vector symbols with QPainter on a 24 × 24 design grid that is scaled onto the
 * requested rect. Each name maps, in one of two static tables, to a function taking a Canvas. The
 * Canvas wraps the painter and colour and offers stroke, fill and shape helpers. Its cut flag
 * switches every helper from painting to erasing, which is how filled symbols show inner marks.
 * draw() tries an exact drawing first, then a name made of a glyph plus .circle or .circle.fill,
 * and returns false for unknown names.
 */
#include "DesignKit/SymbolDrawings.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>
#include <initializer_list>

namespace DesignKit::SymbolDrawings {

namespace {

// Used for radians in the star, arrow, gear and clock-tick maths.
constexpr double kPi = 3.14159265358979323846;

// A painter on the 24 × 24 grid. With `cut` set, shapes punch holes into what is already drawn
// (how filled symbols show their inner glyph).
struct Canvas {
    // Held by reference, so a Canvas must not outlive the painter it draws with.
    QPainter& p;
    QColor color;
    // While true, every helper erases instead of painting: DestinationOut removes destination
    // alpha wherever the shape would be drawn.
    bool cut = false;
    // Multiplies every stroke width. drawComposite raises it so that a glyph drawn at half size
    // keeps strokes of 1.45 × 0.5 = 0.725 of their width instead of 0.5.
    double penScale = 1.0;

    // Called at the start of every draw, so the composition mode always matches cut, even after
    // hole() has flipped it.
    void mode() {
        p.setCompositionMode(cut ? QPainter::CompositionMode_DestinationOut
                                 : QPainter::CompositionMode_SourceOver);
    }
    // DestinationOut uses only the source's alpha, so opaque black erases fully whatever the
    // symbol colour.
    QColor ink() const { return cut ? QColor(0, 0, 0) : color; }

    // Round caps and joins; the default width of 1.8 grid units is scaled by penScale.
    void stroke(const QPainterPath& path, double w = 1.8) {
        mode();
        p.setPen(QPen(ink(), w * penScale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    void fill(const QPainterPath& path) {
        mode();
        p.setPen(Qt::NoPen);
        p.setBrush(ink());
        p.drawPath(path);
    }
    // Chooses fill or stroke; the width matters only for the stroked case.
    void shape(const QPainterPath& path, bool filled, double w = 1.8) {
        if (filled)
            fill(path);
        else
            stroke(path, w);
    }
    void line(QPointF a, QPointF b, double w = 1.8) {
        QPainterPath path(a);
        path.lineTo(b);
        stroke(path, w);
    }
    // The first point starts the path and each later point adds a segment; the path is left open,
    // and an empty list strokes nothing.
    void polyline(std::initializer_list<QPointF> points, double w = 1.8) {
        QPainterPath path;
        bool first = true;
        for (const QPointF& pt : points) {
            if (first)
                path.moveTo(pt);
            else
                path.lineTo(pt);
            first = false;
        }
        stroke(path, w);
    }
    // Unlike polyline, this closes back to the first point, so it can be filled.
    void polygon(std::initializer_list<QPointF> points, bool filled, double w = 1.8) {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points)));
        path.closeSubpath();
        shape(path, filled, w);
    }
    void circle(QPointF c, double r, bool filled, double w = 1.8) {
        QPainterPath path;
        path.addEllipse(c, r, r);
        shape(path, filled, w);
    }
    void ellipse(QRectF r, bool filled, double w = 1.8) {
        QPainterPath path;
        path.addEllipse(r);
        shape(path, filled, w);
    }
    void rrect(QRectF r, double radius, bool filled, double w = 1.8) {
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        shape(path, filled, w);
    }
    // Angles follow QPainterPath: degrees counter-clockwise from three o'clock, and a negative
    // sweep runs clockwise. arcMoveTo starts the path on the arc, so no line joins it from the
    // origin.
    void arc(QPointF c, double r, double startDeg, double sweepDeg, double w = 1.8) {
        const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
        QPainterPath path;
        path.arcMoveTo(box, startDeg);
        path.arcTo(box, startDeg, sweepDeg);
        stroke(path, w);
    }
    // The text becomes a path and is filled, so it honours cut like any shape. It is centred
    // horizontally by its advance width, and its baseline sits (ascent − descent) / 2 below the
    // centre of r. The default font is used at a rounded pixel size; for example, 12.5 becomes 13.
    void text(const QRectF& r, const QString& s, double pixelSize, QFont::Weight weight = QFont::Bold) {
        QFont f;
        f.setPixelSize(int(std::lround(pixelSize)));
        f.setWeight(weight);
        QPainterPath path;
        const QFontMetricsF m(f);
        const double width = m.horizontalAdvance(s);
        const QPointF origin(r.center().x() - width / 2, r.center().y() + (m.ascent() - m.descent()) / 2);
        path.addText(origin, f, s);
        fill(path);
    }
    // Runs `draw` with shapes punching holes.
    template <typename F> void hole(F draw) {
        // The previous value is restored rather than false, so holes stay correct when nested
        // inside other cutting code.
        const bool was = cut;
        cut = true;
        draw();
        cut = was;
    }
    // Runs `draw` scaled by `factor` about `centre`.
    template <typename F> void scaled(QPointF centre, double factor, F draw) {
        // Translating to centre, scaling, then shifting back by 12 maps the glyph's grid centre
        // onto centre. For example, factor 0.5 about (12, 12) sends (0, 0) to (6, 6) and (24, 24)
        // to (18, 18).
        p.save();
        p.translate(centre);
        p.scale(factor, factor);
        p.translate(-12, -12);
        draw();
        p.restore();
    }
};

using Draw = void (*)(Canvas&);

// ---- shared shapes ----

QPainterPath pagePath(const QRectF& r, double fold = 4.5) {
    // A page outline whose top-right corner is cut off diagonally by `fold`, traced from the
    // top-left round to the bottom-left and closed.
    QPainterPath page;
    page.moveTo(r.left(), r.top());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.right(), r.bottom());
    page.lineTo(r.left(), r.bottom());
    page.closeSubpath();
    return page;
}

// Draws the outline and, unless lines is false, three text lines inset 3.5 units, the third ending
// at mid-width. For doc.text the height is 19, so step is 12 / 3.2 = 3.75 and the lines fall at y
// 10, 13.75 and 17.5.
void page(Canvas& c, const QRectF& r, bool lines = true) {
    c.stroke(pagePath(r), 1.7);
    if (!lines)
        return;
    const double x0 = r.left() + 3.5, x1 = r.right() - 3.5;
    const double step = (r.height() - 7) / 3.2;
    for (int i = 0; i < 3; ++i) {
        const double y = r.top() + 7.5 + i * step;
        c.line(QPointF(x0, y), QPointF(i == 2 ? (x0 + x1) / 2 : x1, y), 1.6);
    }
}

QPainterPath bubblePath() {
    // The body and tail are united into one outline, so stroking draws no seam where they meet.
    QPainterPath body;
    body.addRoundedRect(QRectF(2.5, 3, 19, 14.5), 5, 5);
    QPainterPath tail;
    tail.moveTo(6.5, 16);
    tail.lineTo(5, 21.5);
    tail.lineTo(11.5, 16.5);
    tail.closeSubpath();
    return body.united(tail);
}

QPainterPath bellPath() {
    QPainterPath b;
    b.moveTo(12, 3);
    b.cubicTo(7.8, 3, 6, 6.3, 6, 10);
    b.lineTo(6, 14.5);
    b.lineTo(4, 17.5);
    b.lineTo(20, 17.5);
    b.lineTo(18, 14.5);
    b.lineTo(18, 10);
    b.cubicTo(18, 6.3, 16.2, 3, 12, 3);
    b.closeSubpath();
    return b;
}

void bell(Canvas& c) {
    c.stroke(bellPath(), 1.7);
    // The clapper arc runs from 200° through 270° to 340°, so it bulges below the bell's rim.
    c.arc(QPointF(12, 18.6), 2.3, 200, 140, 1.7);
}

QPainterPath heartPath() {
    // Four cubics, symmetric about x = 12, that start and end at the bottom point (12, 20.5).
    QPainterPath h;
    h.moveTo(12, 20.5);
    h.cubicTo(4.5, 15, 2, 11.5, 2.8, 8);
    h.cubicTo(3.7, 4, 9, 3, 12, 7);
    h.cubicTo(15, 3, 20.3, 4, 21.2, 8);
    h.cubicTo(22, 11.5, 19.5, 15, 12, 20.5);
    h.closeSubpath();
    return h;
}

QPainterPath shieldPath() {
    QPainterPath s;
    // Symmetric about x = 12: a pointed top, straight upper sides, then curves meeting at the
    // bottom tip.
    s.moveTo(12, 2.5);
    s.lineTo(19.5, 5.3);
    s.lineTo(19.5, 11);
    s.cubicTo(19.5, 15.8, 16.3, 19.3, 12, 21.5);
    s.cubicTo(7.7, 19.3, 4.5, 15.8, 4.5, 11);
    s.lineTo(4.5, 5.3);
    s.closeSubpath();
    return s;
}

QPainterPath trianglePath() {
    QPainterPath tri;
    tri.moveTo(12, 2.5);
    tri.lineTo(22.5, 20.5);
    tri.lineTo(1.5, 20.5);
    tri.closeSubpath();
    return tri;
}

// A vertical bar from top to bottom and a filled dot at dotY. Filled symbols call it inside hole()
// to erase the mark; outlined ones paint it.
void exclamation(Canvas& c, double top, double bottom, double dotY) {
    c.line(QPointF(12, top), QPointF(12, bottom), 2.2);
    c.circle(QPointF(12, dotY), 1.3, true);
}

// Each quadratic goes from one tip to the next, with its control point pulled in to 0.28 × r on
// both axes, which makes the sides concave. For example, r = 8 puts the tips 8 from the centre and
// the controls at (±2.24, ±2.24).
QPainterPath fourPointStar(QPointF centre, double r) {
    QPainterPath s;
    const double k = r * 0.28;
    s.moveTo(centre.x(), centre.y() - r);
    s.quadTo(centre.x() + k, centre.y() - k, centre.x() + r, centre.y());
    s.quadTo(centre.x() + k, centre.y() + k, centre.x(), centre.y() + r);
    s.quadTo(centre.x() - k, centre.y() + k, centre.x() - r, centre.y());
    s.quadTo(centre.x() - k, centre.y() - k, centre.x(), centre.y() - r);
    s.closeSubpath();
    return s;
}

// Alternates outer and inner radii over 2 × points vertices, starting at the top (−π/2) and
// stepping π / points. For example, points = 5 gives ten vertices 36° apart, with the even indices
// on the outer radius. The polygon is returned open, and callers close the path.
QPolygonF starPolygon(QPointF centre, double outer, double inner, int points) {
    QPolygonF star;
    for (int i = 0; i < 2 * points; ++i) {
        const double a = -kPi / 2 + i * kPi / points;
        const double rad = i % 2 ? inner : outer;
        star << QPointF(centre.x() + rad * std::cos(a), centre.y() + rad * std::sin(a));
    }
    return star;
}

// A head circle plus a body whose two cubics rise from the bottom corners of `body` to meet at its
// top centre; closing the path adds the bottom edge.
void person(Canvas& c, QPointF head, double headR, const QRectF& body, bool filled) {
    c.circle(head, headR, filled, 1.6);
    QPainterPath b;
    b.moveTo(body.left(), body.bottom());
    b.cubicTo(body.left(), body.top() + body.height() * 0.2, body.left() + body.width() * 0.2, body.top(),
              body.center().x(), body.top());
    b.cubicTo(body.right() - body.width() * 0.2, body.top(), body.right(), body.top() + body.height() * 0.2,
              body.right(), body.bottom());
    b.closeSubpath();
    c.shape(b, filled, 1.6);
}

// A rounded frame, a header rule 4.5 units below its top, and two binder pins that start 1.8 units
// above the frame.
void calendarBody(Canvas& c, const QRectF& r) {
    c.rrect(r, 2.5, false, 1.7);
    c.line(QPointF(r.left(), r.top() + 4.5), QPointF(r.right(), r.top() + 4.5), 1.7);
    c.line(QPointF(r.left() + 4.5, r.top() - 1.8), QPointF(r.left() + 4.5, r.top() + 1.5), 1.7);
    c.line(QPointF(r.right() - 4.5, r.top() - 1.8), QPointF(r.right() - 4.5, r.top() + 1.5), 1.7);
}

// A small round badge at the lower right, cut free of what lies under it.
template <typename F> void badge(Canvas& c, QPointF centre, double r, F draw) {
    // Erases a disc 1.5 units wider than the badge before the callback draws the badge, leaving a
    // gap between the badge and the shape beneath.
    c.hole([&] { c.circle(centre, r + 1.5, true); });
    draw();
}

void closedBook(Canvas& c, bool filled) {
    const QRectF cover(5, 2.5, 14.5, 19);
    c.rrect(cover, 2, filled, 1.7);
    // A filled cover has its spine cut out, stopping one unit inside the cover's top and bottom
    // edges; an outlined cover gets a painted spine line.
    if (filled) {
        c.hole([&] { c.line(QPointF(8.5, 3.5), QPointF(8.5, 20.5), 1.4); });
    } else {
        c.line(QPointF(8.5, 2.8), QPointF(8.5, 21.2), 1.5);
    }
}

void magnifier(Canvas& c, QPointF centre, double r, double handle) {
    c.circle(centre, r, false, 1.9);
    // r / √2 is the offset to the rim along the 45° diagonal. The handle starts 0.6 beyond that
    // point on each axis and ends at offset d + handle.
    const double d = r / std::sqrt(2.0);
    c.line(QPointF(centre.x() + d + 0.6, centre.y() + d + 0.6),
           QPointF(centre.x() + d + handle, centre.y() + d + handle), 2.3);
}

void musicNote(Canvas& c, QPointF head) {
    // A filled oval head, a stem rising 14 units from its right side, and a curved flag from the
    // stem's top.
    c.ellipse(QRectF(head.x() - 3.4, head.y() - 2.6, 6.8, 5.2), true);
    c.line(QPointF(head.x() + 3, head.y() - 0.5), QPointF(head.x() + 3, head.y() - 14), 1.8);
    QPainterPath flag;
    flag.moveTo(head.x() + 3, head.y() - 14);
    flag.cubicTo(head.x() + 5, head.y() - 11, head.x() + 8.5, head.y() - 11, head.x() + 7.5, head.y() - 6.5);
    c.stroke(flag, 1.8);
}

void arrowHead(Canvas& c, QPointF tip, double angleDeg, double size = 4, double w = 1.8) {
    // A chevron whose tip points along angleDeg in screen coordinates (0 is right, 90 is down).
    // `back` steps size units against that direction, and `side` is perpendicular at 0.8 × size.
    // For example, tip (20, 8) at angle 0 and size 4 gives arms ending at (16, 11.2) and (16,
    // 4.8).
    const double a = angleDeg * kPi / 180;
    const QPointF back(-std::cos(a) * size, -std::sin(a) * size);
    const QPointF side(-std::sin(a) * size * 0.8, std::cos(a) * size * 0.8);
    c.polyline({tip + back + side, tip, tip + back - side}, w);
}

// ---- glyphs that also sit inside circles ----

void glyphPlay(Canvas& c) {
    // Glyphs are drawn full-grid; drawComposite shrinks them about the centre to sit inside a ring
    // or disc.
    QPainterPath tri;
    tri.moveTo(7.5, 4.5);
    tri.lineTo(19.5, 12);
    tri.lineTo(7.5, 19.5);
    tri.closeSubpath();
    c.fill(tri);
}
void glyphPause(Canvas& c) {
    c.rrect(QRectF(6, 4.5, 4.2, 15), 1.2, true);
    c.rrect(QRectF(13.8, 4.5, 4.2, 15), 1.2, true);
}
void glyphStop(Canvas& c) {
    c.rrect(QRectF(5, 5, 14, 14), 2.5, true);
}
void glyphCheckmark(Canvas& c) {
    c.polyline({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 6.5)}, 2.4);
}
void glyphXmark(Canvas& c) {
    c.line(QPointF(6, 6), QPointF(18, 18), 2.3);
    c.line(QPointF(18, 6), QPointF(6, 18), 2.3);
}
void glyphPlus(Canvas& c) {
    c.line(QPointF(12, 4.5), QPointF(12, 19.5), 2.4);
    c.line(QPointF(4.5, 12), QPointF(19.5, 12), 2.4);
}
void glyphMinus(Canvas& c) {
    c.line(QPointF(4.5, 12), QPointF(19.5, 12), 2.6);
}
void glyphInfo(Canvas& c) {
    // A dot above a thick stem.
    c.circle(QPointF(12, 5.5), 1.9, true);
    c.line(QPointF(12, 10), QPointF(12, 19.5), 3);
}
void glyphQuestion(Canvas& c) {
    // Drawn as text over the whole grid at pixel size 22, so its exact shape depends on the
    // default font.
    c.text(QRectF(0, 0, 24, 24), QStringLiteral("?"), 22);
}
void glyphArrowDown(Canvas& c) {
    c.line(QPointF(12, 3.5), QPointF(12, 20), 2.3);
    c.polyline({QPointF(5, 13), QPointF(12, 20), QPointF(19, 13)}, 2.3);
}
void glyphArrowCounterclockwise(Canvas& c) {
    // A 300° clockwise arc starting at the top, leaving a 60° gap. The arrowhead sits near the
    // arc's start at the top and points left.
    c.arc(QPointF(12, 12.5), 8, 90, -300, 2.2);
    arrowHead(c, QPointF(11, 4.5), 180, 3.8, 2.2);
}
void glyphDecrease(Canvas& c) {
    // Three lines of shrinking length, each centred on x = 12.
    c.line(QPointF(3.5, 6.5), QPointF(20.5, 6.5), 2.2);
    c.line(QPointF(7, 12), QPointF(17, 12), 2.2);
    c.line(QPointF(10, 17.5), QPointF(14, 17.5), 2.2);
}
void glyphTimer(Canvas& c) {
    // A dial centred at (12, 13), a hand towards the upper right, and a crown bar across the top.
    c.circle(QPointF(12, 13), 8.5, false, 2.2);
    c.line(QPointF(12, 13), QPointF(15.5, 8.5), 2.2);
    c.line(QPointF(9.5, 2.2), QPointF(14.5, 2.2), 2.2);
}
void glyphWaveform(Canvas& c) {
    // Six bars 3.4 units apart from x = 3.5, so the last is at 20.5; each is centred on y = 12
    // with its height taken from the array.
    const double heights[] = {5, 11, 16, 9, 13, 6};
    for (int i = 0; i < 6; ++i) {
        const double x = 3.5 + i * 3.4;
        c.line(QPointF(x, 12 - heights[i] / 2), QPointF(x, 12 + heights[i] / 2), 2.2);
    }
}

const QHash<QString, Draw>& glyphs() {
    // Glyphs that drawComposite can put in a ring or cut from a disc: any key here makes both
    // <key>.circle and <key>.circle.fill drawable. The table is built once, on first use.
    static const QHash<QString, Draw> g = {
        {QStringLiteral("play"), glyphPlay},
        {QStringLiteral("pause"), glyphPause},
        {QStringLiteral("stop"), glyphStop},
        {QStringLiteral("checkmark"), glyphCheckmark},
        {QStringLiteral("xmark"), glyphXmark},
        {QStringLiteral("plus"), glyphPlus},
        {QStringLiteral("minus"), glyphMinus},
        {QStringLiteral("info"), glyphInfo},
        {QStringLiteral("questionmark"), glyphQuestion},
        {QStringLiteral("arrow.down"), glyphArrowDown},
        {QStringLiteral("arrow.counterclockwise"), glyphArrowCounterclockwise},
        {QStringLiteral("line.3.horizontal.decrease"), glyphDecrease},
        {QStringLiteral("timer"), glyphTimer},
        {QStringLiteral("waveform"), glyphWaveform},
    };
    return g;
}

// ---- whole symbols ----

const QHash<QString, Draw>& drawings() {
    // Exact names are looked up before composites, so an entry here wins over a composite of the
    // same name. For example, timer.circle.fill has its own drawing and does not use the one built
    // from the timer glyph. Some entries reuse glyph functions directly.
    static const QHash<QString, Draw> d = {
        // Warnings and shields.
        {QStringLiteral("exclamationmark.triangle.fill"),
         [](Canvas& c) {
             // The triangle is filled, then the mark is erased from it, so the background shows
             // through the exclamation mark.
             c.fill(trianglePath());
             c.hole([&] { exclamation(c, 8.5, 13.5, 17); });
         }},
        {QStringLiteral("exclamationmark.triangle"),
         [](Canvas& c) {
             // The outlined variant paints the mark in ink instead of cutting it.
             c.stroke(trianglePath(), 1.8);
             exclamation(c, 8.5, 13.5, 17);
         }},
        {QStringLiteral("exclamationmark.shield.fill"),
         [](Canvas& c) {
             c.fill(shieldPath());
             c.hole([&] { exclamation(c, 7, 12.5, 16); });
         }},
        {QStringLiteral("exclamationmark.shield"),
         [](Canvas& c) {
             c.stroke(shieldPath(), 1.7);
             exclamation(c, 7, 12.5, 16);
         }},

        // People.
        {QStringLiteral("person.crop.circle.fill"),
         [](Canvas& c) {
             // A filled disc with the head and shoulders cut out of it.
             c.circle(QPointF(12, 12), 11, true);
             c.hole([&] {
                 c.circle(QPointF(12, 9.5), 4.2, true);
                 QPainterPath body;
                 body.moveTo(4.8, 19.2);
                 body.cubicTo(6.5, 15.2, 9, 14.6, 12, 14.6);
                 body.cubicTo(15, 14.6, 17.5, 15.2, 19.2, 19.2);
                 body.cubicTo(15, 22.6, 9, 22.6, 4.8, 19.2);
                 c.fill(body);
             });
         }},
        {QStringLiteral("person.2.fill"),
         [](Canvas& c) {
             // Draws the back figure, erases an enlarged silhouette of the front figure, then
             // draws the front one, so a gap separates the overlapping people.
             person(c, QPointF(16.5, 7.5), 3, QRectF(12.5, 12.5, 10, 7.5), true);
             c.hole([&] {
                 c.circle(QPointF(9, 8.5), 4.6, true);
                 c.rrect(QRectF(0.5, 12.3, 17, 10), 5, true);
             });
             person(c, QPointF(9, 8.5), 3.4, QRectF(2.5, 13.8, 13, 7.5), true);
         }},
        {QStringLiteral("person.2"),
         [](Canvas& c) {
             // Uses the same back figure, cut-out and front figure steps as person.2.fill, with
             // outlines instead of fills.
             person(c, QPointF(16.5, 7.5), 2.8, QRectF(14, 12.8, 8.5, 6.7), false);
             c.hole([&] {
                 c.circle(QPointF(9, 8.5), 4.8, true);
                 c.rrect(QRectF(0.8, 12.2, 16.5, 10), 5, true);
             });
             person(c, QPointF(9, 8.5), 3.3, QRectF(2.5, 14, 13, 7), false);
         }},

        // Documents and notes.
        {QStringLiteral("doc.text"), [](Canvas& c) { page(c, QRectF(5, 2.5, 14, 19)); }},
        {QStringLiteral("doc.richtext"),
         [](Canvas& c) {
             // A page outline without text lines, holding a filled triangle, a dot and one line.
             c.stroke(pagePath(QRectF(5, 2.5, 14, 19)), 1.7);
             c.polygon({QPointF(8, 13.5), QPointF(10.5, 10), QPointF(13, 13.5)}, true);
             c.circle(QPointF(14.5, 9.5), 1.3, true);
             c.line(QPointF(8.5, 17), QPointF(15.5, 17), 1.6);
         }},
        {QStringLiteral("doc.text.magnifyingglass"),
         [](Canvas& c) {
             page(c, QRectF(3.5, 2.5, 13.5, 18.5));
             // The cleared disc has radius 6.5 around (16, 15.5); the lens is centred half a unit
             // up and to the left of it.
             badge(c, QPointF(16, 15.5), 5, [&] { magnifier(c, QPointF(15.5, 15), 3.5, 4); });
         }},
        {QStringLiteral("doc.on.doc"),
         [](Canvas& c) {
             // Back outline, then the front page's area plus a margin is erased, then the front
             // outline is drawn, which hides the back page where the two overlap.
             c.rrect(QRectF(8.5, 2.5, 12, 15), 2, false, 1.7);
             c.hole([&] { c.rrect(QRectF(2.5, 6, 13.5, 16.5), 2.5, true); });
             c.rrect(QRectF(3.5, 7, 11.5, 14.5), 2, false, 1.7);
         }},
        {QStringLiteral("doc.badge.plus"),
         [](Canvas& c) {
             page(c, QRectF(4, 2.5, 13.5, 18.5));
             // A plus eight units long on each arm, centred on the badge.
             badge(c, QPointF(17, 17), 5, [&] {
                 c.line(QPointF(17, 13), QPointF(17, 21), 2);
                 c.line(QPointF(13, 17), QPointF(21, 17), 2);
             });
         }},
        {QStringLiteral("note.text"),
         [](Canvas& c) {
             c.rrect(QRectF(3.5, 3.5, 17, 17), 3.5, false, 1.7);
             c.line(QPointF(7.5, 9), QPointF(16.5, 9), 1.6);
             c.line(QPointF(7.5, 12.5), QPointF(16.5, 12.5), 1.6);
             c.line(QPointF(7.5, 16), QPointF(12.5, 16), 1.6);
         }},
        {QStringLiteral("list.bullet.rectangle"),
         [](Canvas& c) {
             c.rrect(QRectF(2.5, 4, 19, 16), 3, false, 1.7);
             // Three rows, each with a bullet dot and a line.
             for (double y : {8.5, 12.0, 15.5}) {
                 c.circle(QPointF(6.8, y), 1.1, true);
                 c.line(QPointF(9.5, y), QPointF(17.5, y), 1.6);
             }
         }},
        {QStringLiteral("text.alignleft"),
         [](Canvas& c) {
             c.line(QPointF(3.5, 5.5), QPointF(20.5, 5.5), 2);
             c.line(QPointF(3.5, 10), QPointF(14.5, 10), 2);
             c.line(QPointF(3.5, 14.5), QPointF(20.5, 14.5), 2);
             c.line(QPointF(3.5, 19), QPointF(11.5, 19), 2);
         }},
        {QStringLiteral("textformat.abc"),
         [](Canvas& c) {
             // The text lies within y 1 to 21 at pixel size 13 after rounding, above an underline
             // at y 19.5.
             c.text(QRectF(0, 1, 24, 20), QStringLiteral("abc"), 12.5);
             c.line(QPointF(3, 19.5), QPointF(21, 19.5), 1.6);
         }},
        {QStringLiteral("checklist"),
         [](Canvas& c) {
             for (double y : {6.0, 12.0, 18.0}) {
                 // Each row has a small tick on the left and a line to the right.
                 c.polyline({QPointF(2.8, y), QPointF(4.5, y + 1.7), QPointF(7.8, y - 1.8)}, 1.7);
                 c.line(QPointF(11, y), QPointF(21, y), 1.8);
             }
         }},

        // Books.
        {QStringLiteral("book"), [](Canvas& c) { closedBook(c, false); }},
        {QStringLiteral("book.fill"), [](Canvas& c) { closedBook(c, true); }},
        {QStringLiteral("character.book.closed"),
         [](Canvas& c) {
             closedBook(c, false);
             // The letter is centred in the part of the cover right of the spine, x 8.5 to 19.5.
             c.text(QRectF(8.5, 3, 11, 17), QStringLiteral("A"), 10);
         }},
        {QStringLiteral("book.pages"),
         [](Canvas& c) {
             // One open path draws the left page, the right page, then climbs back to the top and
             // runs down the gutter as the spine.
             QPainterPath b;
             b.moveTo(12, 6);
             b.cubicTo(9, 4, 5, 4, 2.5, 5);
             b.lineTo(2.5, 19.5);
             b.cubicTo(5, 18.5, 9, 18.5, 12, 20.5);
             b.cubicTo(15, 18.5, 19, 18.5, 21.5, 19.5);
             b.lineTo(21.5, 5);
             b.cubicTo(19, 4, 15, 4, 12, 6);
             b.lineTo(12, 20.5);
             c.stroke(b, 1.7);
             for (double y : {9.0, 12.5}) {
                 c.line(QPointF(5, y), QPointF(9.5, y + 0.3), 1.3);
                 c.line(QPointF(14.5, y + 0.3), QPointF(19, y), 1.3);
             }
         }},
        {QStringLiteral("books.vertical"),
         [](Canvas& c) {
             c.rrect(QRectF(2.5, 5, 5, 16), 1.2, false, 1.6);
             c.line(QPointF(2.5, 8.5), QPointF(7.5, 8.5), 1.3);
             c.rrect(QRectF(8.5, 2.5, 5, 18.5), 1.2, false, 1.6);
             c.line(QPointF(8.5, 6.5), QPointF(13.5, 6.5), 1.3);
             c.line(QPointF(8.5, 17), QPointF(13.5, 17), 1.3);
             // The third book is drawn in a frame moved to the centre of its base and rotated
             // −14°, so it leans; save and restore confine that transform to this book.
             c.p.save();
             c.p.translate(17.5, 21);
             c.p.rotate(-14);
             c.rrect(QRectF(-2.3, -16, 4.8, 16), 1.2, false, 1.6);
             c.p.restore();
         }},

        // Chevrons and arrows.
        {QStringLiteral("chevron.right"),
         [](Canvas& c) {
             c.polyline({QPointF(9, 4.5), QPointF(16.5, 12), QPointF(9, 19.5)}, 2.2);
         }},
        {QStringLiteral("chevron.left"),
         [](Canvas& c) {
             c.polyline({QPointF(15, 4.5), QPointF(7.5, 12), QPointF(15, 19.5)}, 2.2);
         }},
        {QStringLiteral("chevron.down"),
         [](Canvas& c) {
             c.polyline({QPointF(4.5, 9), QPointF(12, 16.5), QPointF(19.5, 9)}, 2.2);
         }},
        {QStringLiteral("chevron.up.chevron.down"),
         [](Canvas& c) {
             c.polyline({QPointF(7, 9), QPointF(12, 4), QPointF(17, 9)}, 2);
             c.polyline({QPointF(7, 15), QPointF(12, 20), QPointF(17, 15)}, 2);
         }},
        {QStringLiteral("arrow.clockwise"),
         [](Canvas& c) {
             // Translating by 24 and scaling x by −1 maps x to 24 − x, mirroring the
             // counter-clockwise glyph into a clockwise one.
             c.p.save();
             c.p.translate(24, 0);
             c.p.scale(-1, 1);
             glyphArrowCounterclockwise(c);
             c.p.restore();
         }},
        {QStringLiteral("arrow.triangle.2.circlepath"),
         [](Canvas& c) {
             // Two 135° clockwise arcs on opposite sides of the circle, each followed by a filled
             // triangular head.
             c.arc(QPointF(12, 12), 7.5, 160, -135, 1.9);
             c.polygon({QPointF(16.5, 9.5), QPointF(22.5, 9.5), QPointF(19.5, 14)}, true);
             c.arc(QPointF(12, 12), 7.5, 340, -135, 1.9);
             c.polygon({QPointF(7.5, 14.5), QPointF(1.5, 14.5), QPointF(4.5, 10)}, true);
         }},
        {QStringLiteral("arrow.up.right"),
         [](Canvas& c) {
             // A diagonal shaft with a right-angled head at its top-right end.
             c.line(QPointF(5.5, 18.5), QPointF(18, 6), 2.1);
             c.polyline({QPointF(8.5, 6), QPointF(18, 6), QPointF(18, 15.5)}, 2.1);
         }},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"),
         [](Canvas& c) {
             // Two arrows pointing to opposite corners, each a short diagonal with an L-shaped
             // head.
             c.line(QPointF(4, 4), QPointF(10, 10), 1.9);
             c.polyline({QPointF(4, 10), QPointF(4, 4), QPointF(10, 4)}, 1.9);
             c.line(QPointF(20, 20), QPointF(14, 14), 1.9);
             c.polyline({QPointF(20, 14), QPointF(20, 20), QPointF(14, 20)}, 1.9);
         }},
        {QStringLiteral("arrow.left.arrow.right"),
         [](Canvas& c) {
             // Upper arrow points right and lower arrow points left, each a line with an arrowHead
             // at its end.
             c.line(QPointF(4, 8), QPointF(20, 8), 1.9);
             arrowHead(c, QPointF(20, 8), 0, 4);
             c.line(QPointF(20, 16), QPointF(4, 16), 1.9);
             arrowHead(c, QPointF(4, 16), 180, 4);
         }},
        {QStringLiteral("square.and.arrow.up"),
         [](Canvas& c) {
             // An open-topped box with gaps either side of the arrow, and a shaft rising out of it
             // to an upward head.
             c.polyline({QPointF(8.5, 9.5), QPointF(5, 9.5), QPointF(5, 21.5), QPointF(19, 21.5),
                         QPointF(19, 9.5), QPointF(15.5, 9.5)},
                        1.7);
             c.line(QPointF(12, 15), QPointF(12, 2.5), 1.8);
             arrowHead(c, QPointF(12, 2.5), -90, 3.8);
         }},
        {QStringLiteral("square.and.pencil"),
         [](Canvas& c) {
             // The frame leaves its top-right corner open for the pencil, drawn as a thick shaft
             // with a thin tip.
             c.polyline({QPointF(12, 4.5), QPointF(5.5, 4.5), QPointF(3.5, 6.5), QPointF(3.5, 18.5),
                         QPointF(5.5, 20.5), QPointF(17.5, 20.5), QPointF(19.5, 18.5), QPointF(19.5, 12)},
                        1.7);
             c.line(QPointF(10, 14), QPointF(19.5, 4.5), 2.4);
             c.line(QPointF(10, 14), QPointF(9, 15), 1.4);
         }},
        {QStringLiteral("square.and.arrow.down"),
         [](Canvas& c) {
             // The same open box, with the arrow pointing down into it.
             c.polyline({QPointF(8.5, 9.5), QPointF(5, 9.5), QPointF(5, 21.5), QPointF(19, 21.5),
                         QPointF(19, 9.5), QPointF(15.5, 9.5)},
                        1.7);
             c.line(QPointF(12, 2.5), QPointF(12, 15.5), 1.8);
             arrowHead(c, QPointF(12, 15.5), 90, 3.8);
         }},
        {QStringLiteral("rectangle.portrait.and.arrow.right"),
         [](Canvas& c) {
             // An open door frame with an arrow leaving it to the right.
             c.polyline({QPointF(14, 7), QPointF(14, 3), QPointF(3.5, 3), QPointF(3.5, 21), QPointF(14, 21),
                         QPointF(14, 17)},
                        1.7);
             c.line(QPointF(8.5, 12), QPointF(21, 12), 1.8);
             arrowHead(c, QPointF(21, 12), 0, 3.8);
         }},

        // Sound and media.
        {QStringLiteral("speaker.wave.2"),
         [](Canvas& c) {
             // A filled speaker cone plus two arcs from −45° to 45°, facing right.
             c.polygon({QPointF(3, 9), QPointF(7, 9), QPointF(12, 4.5), QPointF(12, 19.5), QPointF(7, 15),
                        QPointF(3, 15)},
                       true);
             c.arc(QPointF(12, 12), 4, -45, 90, 1.8);
             c.arc(QPointF(12, 12), 7.5, -45, 90, 1.8);
         }},
        {QStringLiteral("speaker.wave.3"),
         [](Canvas& c) {
             // A narrower cone with three arcs at radii 3.5, 7 and 10.5.
             c.polygon({QPointF(2, 9), QPointF(5.5, 9), QPointF(10, 4.5), QPointF(10, 19.5), QPointF(5.5, 15),
                        QPointF(2, 15)},
                       true);
             c.arc(QPointF(10, 12), 3.5, -45, 90, 1.7);
             c.arc(QPointF(10, 12), 7, -45, 90, 1.7);
             c.arc(QPointF(10, 12), 10.5, -45, 90, 1.7);
         }},
        {QStringLiteral("checkmark"), glyphCheckmark},
        {QStringLiteral("play.fill"), glyphPlay},
        {QStringLiteral("pause.fill"), glyphPause},
        {QStringLiteral("stop.fill"), glyphStop},
        {QStringLiteral("play.rectangle.fill"),
         [](Canvas& c) {
             // A filled rounded rectangle with a play triangle cut out of it.
             c.rrect(QRectF(2, 4.5, 20, 15), 4, true);
             c.hole([&] { c.polygon({QPointF(9.5, 8.5), QPointF(15.5, 12), QPointF(9.5, 15.5)}, true); });
         }},
        {QStringLiteral("music.note"), [](Canvas& c) { musicNote(c, QPointF(9.5, 18)); }},
        {QStringLiteral("music.note.list"),
         [](Canvas& c) {
             // Three list lines, then a single note whose stem ends in a short flag at the top.
             c.line(QPointF(2.5, 5), QPointF(12, 5), 1.8);
             c.line(QPointF(2.5, 9.5), QPointF(12, 9.5), 1.8);
             c.line(QPointF(2.5, 14), QPointF(7.5, 14), 1.8);
             c.ellipse(QRectF(10, 16, 6, 4.8), true);
             c.line(QPointF(15.3, 18), QPointF(15.3, 4), 1.8);
             c.line(QPointF(15.3, 4), QPointF(20.5, 5.5), 1.8);
         }},
        {QStringLiteral("music.mic"),
         [](Canvas& c) {
             // A filled capsule, a U-shaped stand arc through 270°, a stem and a foot.
             c.rrect(QRectF(8.5, 2.5, 7, 11.5), 3.5, true);
             c.arc(QPointF(12, 10), 6, 180, 180, 1.8);
             c.line(QPointF(12, 16), QPointF(12, 21), 1.8);
             c.line(QPointF(8.5, 21), QPointF(15.5, 21), 1.8);
         }},
        {QStringLiteral("headphones"),
         [](Canvas& c) {
             // A headband arc through 90° over the top and two filled ear cups.
             c.arc(QPointF(12, 13), 8.5, 0, 180, 1.9);
             c.rrect(QRectF(2.5, 13, 5, 8), 2, true);
             c.rrect(QRectF(16.5, 13, 5, 8), 2, true);
         }},
        {QStringLiteral("tv"),
         [](Canvas& c) {
             // A screen outline with a stand bar below it.
             c.rrect(QRectF(2.5, 4, 19, 13), 2.5, false, 1.8);
             c.line(QPointF(8, 20.5), QPointF(16, 20.5), 1.9);
         }},
        {QStringLiteral("sparkles.tv"),
         [](Canvas& c) {
             c.rrect(QRectF(2.5, 4, 19, 13), 2.5, false, 1.8);
             c.line(QPointF(8, 20.5), QPointF(16, 20.5), 1.9);
             // The same television with a four-point star inside the screen.
             c.fill(fourPointStar(QPointF(12, 10.5), 4.5));
         }},
        {QStringLiteral("film"),
         [](Canvas& c) {
             // A frame, two rails and a divider, with four sprocket ticks on each side.
             c.rrect(QRectF(3.5, 2.5, 17, 19), 2, false, 1.7);
             c.line(QPointF(7.5, 2.5), QPointF(7.5, 21.5), 1.5);
             c.line(QPointF(16.5, 2.5), QPointF(16.5, 21.5), 1.5);
             c.line(QPointF(7.5, 12), QPointF(16.5, 12), 1.5);
             for (double y : {6.0, 10.0, 14.0, 18.0}) {
                 c.line(QPointF(3.5, y), QPointF(7.5, y), 1.2);
                 c.line(QPointF(16.5, y), QPointF(20.5, y), 1.2);
             }
         }},

        // Feelings, marks and rewards.
        {QStringLiteral("heart.fill"), [](Canvas& c) { c.fill(heartPath()); }},
        {QStringLiteral("heart"), [](Canvas& c) { c.stroke(heartPath(), 1.8); }},
        {QStringLiteral("star.fill"),
         [](Canvas& c) {
             // A five-point star with outer radius 10.5 and inner radius 4.4, centred 0.8 below
             // the grid centre.
             QPainterPath s;
             s.addPolygon(starPolygon(QPointF(12, 12.8), 10.5, 4.4, 5));
             s.closeSubpath();
             c.fill(s);
         }},
        {QStringLiteral("bookmark.fill"),
         [](Canvas& c) {
             // A bookmark whose bottom edge notches up to (12, 16.5).
             c.polygon(
                 {QPointF(6, 2.5), QPointF(18, 2.5), QPointF(18, 21.5), QPointF(12, 16.5), QPointF(6, 21.5)},
                 true);
         }},
        {QStringLiteral("checkmark.seal.fill"),
         [](Canvas& c) {
             QPainterPath seal;
             // A 12-point star whose inner radius (9.2) is close to its outer one (11) makes a
             // scalloped disc; the tick is erased from it.
             seal.addPolygon(starPolygon(QPointF(12, 12), 11, 9.2, 12));
             seal.closeSubpath();
             c.fill(seal);
             c.hole([&] { c.polyline({QPointF(7.5, 12.3), QPointF(10.7, 15.5), QPointF(16.5, 8.8)}, 2.3); });
         }},
        {QStringLiteral("flame.fill"),
         [](Canvas& c) {
             QPainterPath f;
             // A single closed flame path from the top tip, with a small inner notch on the left.
             f.moveTo(12, 2);
             f.cubicTo(14, 7, 19, 9, 19, 15);
             f.cubicTo(19, 19, 16, 22, 12, 22);
             f.cubicTo(8, 22, 5, 19, 5, 15);
             f.cubicTo(5, 11, 8, 10, 9, 6.5);
             f.cubicTo(10.5, 9, 11, 10, 11.5, 11);
             f.cubicTo(12.5, 8, 12.5, 5, 12, 2);
             c.fill(f);
         }},
        {QStringLiteral("gift.fill"),
         [](Canvas& c) {
             // Lid and box are filled, a vertical ribbon strip is cut through both, and the bow
             // loops are outlined. The immediately invoked lambda builds a plain rectangle path,
             // which Canvas has no helper for.
             c.rrect(QRectF(3, 8, 18, 5), 1.5, true);
             c.rrect(QRectF(4.5, 13.5, 15, 8), 1.5, true);
             c.hole([&] {
                 c.fill([] {
                     QPainterPath r;
                     r.addRect(QRectF(11, 8, 2, 14));
                     return r;
                 }());
             });
             c.ellipse(QRectF(6.5, 3, 5.5, 5), false, 1.7);
             c.ellipse(QRectF(12, 3, 5.5, 5), false, 1.7);
         }},
        {QStringLiteral("gift"),
         [](Canvas& c) {
             // The outlined gift paints the ribbon as a line instead of cutting it.
             c.rrect(QRectF(3, 8, 18, 5), 1.5, false, 1.6);
             c.rrect(QRectF(4.5, 13, 15, 8.5), 1.5, false, 1.6);
             c.line(QPointF(12, 8), QPointF(12, 21.5), 1.6);
             c.ellipse(QRectF(6.5, 3, 5.5, 5), false, 1.6);
             c.ellipse(QRectF(12, 3, 5.5, 5), false, 1.6);
         }},
        {QStringLiteral("trophy.fill"),
         [](Canvas& c) {
             // Cup, stem and base are filled. Each handle is a half-circle arc: the left one runs
             // through 180°, the right one through 0°.
             c.rrect(QRectF(7, 3, 10, 9), 4, true);
             c.fill([] {
                 QPainterPath r;
                 r.addRect(QRectF(11, 11, 2, 6));
                 return r;
             }());
             c.rrect(QRectF(7.5, 17.5, 9, 3.5), 1, true);
             c.arc(QPointF(6, 7.5), 3, 90, 180, 1.7);
             c.arc(QPointF(18, 7.5), 3, 270, 180, 1.7);
         }},
        {QStringLiteral("sparkles"),
         [](Canvas& c) {
             // Three four-point stars of decreasing size.
             c.fill(fourPointStar(QPointF(10, 13), 8));
             c.fill(fourPointStar(QPointF(18.5, 5), 3.6));
             c.fill(fourPointStar(QPointF(19, 18.5), 2.8));
         }},
        {QStringLiteral("wand.and.stars"),
         [](Canvas& c) {
             // A thin shaft ending in a thicker tip, with three stars around it.
             c.line(QPointF(3.5, 20.5), QPointF(14.5, 9.5), 2.4);
             c.line(QPointF(14.5, 9.5), QPointF(16.5, 7.5), 3.2);
             c.fill(fourPointStar(QPointF(8, 5.5), 3.5));
             c.fill(fourPointStar(QPointF(19.5, 13.5), 3));
             c.fill(fourPointStar(QPointF(19.5, 3.5), 2.2));
         }},
        {QStringLiteral("lightbulb.fill"),
         [](Canvas& c) {
             // A filled bulb with two filled base bands.
             c.circle(QPointF(12, 9.5), 6.5, true);
             c.rrect(QRectF(9, 14, 6, 4), 1, true);
             c.rrect(QRectF(9.5, 19, 5, 2.5), 1.2, true);
         }},
        {QStringLiteral("lightbulb"),
         [](Canvas& c) {
             // A closed bulb outline that narrows to a neck, with two base lines below it.
             QPainterPath bulb;
             bulb.moveTo(9.3, 16);
             bulb.cubicTo(9.3, 13.5, 5.5, 12.5, 5.5, 9);
             bulb.cubicTo(5.5, 5.3, 8.5, 2.5, 12, 2.5);
             bulb.cubicTo(15.5, 2.5, 18.5, 5.3, 18.5, 9);
             bulb.cubicTo(18.5, 12.5, 14.7, 13.5, 14.7, 16);
             bulb.closeSubpath();
             c.stroke(bulb, 1.7);
             c.line(QPointF(9.5, 19), QPointF(14.5, 19), 1.7);
             c.line(QPointF(10.5, 21.5), QPointF(13.5, 21.5), 1.7);
         }},
        {QStringLiteral("target"),
         [](Canvas& c) {
             // Two rings and a filled centre dot.
             c.circle(QPointF(12, 12), 9.5, false, 1.8);
             c.circle(QPointF(12, 12), 5.5, false, 1.8);
             c.circle(QPointF(12, 12), 1.9, true);
         }},
        {QStringLiteral("graduationcap"),
         [](Canvas& c) {
             // A rhombus board, a curved cap base below it, and a tassel line at the right.
             c.polygon({QPointF(12, 4), QPointF(22.5, 9), QPointF(12, 14), QPointF(1.5, 9)}, false, 1.7);
             QPainterPath base;
             base.moveTo(6, 11.5);
             base.lineTo(6, 16);
             base.cubicTo(8, 18.5, 16, 18.5, 18, 16);
             base.lineTo(18, 11.5);
             c.stroke(base, 1.7);
             c.line(QPointF(21, 9.5), QPointF(21, 15.5), 1.5);
         }},
        {QStringLiteral("brain.head.profile"),
         [](Canvas& c) {
             // An open head outline with a jaw step at the right. The brain path has two subpaths:
             // a lobed curve, then a separate vertical stroke.
             QPainterPath head;
             head.moveTo(8, 21.5);
             head.lineTo(8, 17.5);
             head.cubicTo(4.5, 15.5, 3, 12.5, 3, 9.5);
             head.cubicTo(3, 5, 7, 2, 11.5, 2);
             head.cubicTo(16.5, 2, 20, 5.5, 20, 9.5);
             head.lineTo(21.5, 13);
             head.lineTo(19.5, 13.5);
             head.lineTo(19.5, 16.5);
             head.cubicTo(19.5, 17.5, 18.5, 18, 17.5, 18);
             head.lineTo(15.5, 18);
             head.lineTo(15.5, 21.5);
             c.stroke(head, 1.7);
             QPainterPath brain;
             brain.moveTo(8, 11);
             brain.cubicTo(6.5, 9, 8.5, 6, 10.5, 7);
             brain.cubicTo(11, 5, 14.5, 5, 15, 7.5);
             brain.cubicTo(17, 8, 16.5, 11.5, 14.5, 11.5);
             brain.moveTo(11.5, 7.5);
             brain.lineTo(11.5, 12.5);
             c.stroke(brain, 1.4);
         }},
        {QStringLiteral("hand.raised"),
         [](Canvas& c) {
             // One open path tracing four fingers with rounded tips, the palm and the thumb.
             QPainterPath hand;
             hand.moveTo(7, 13);
             hand.lineTo(7, 5.5);
             hand.cubicTo(7, 4, 9.3, 4, 9.3, 5.5);
             hand.lineTo(9.3, 11);
             hand.lineTo(9.3, 3.8);
             hand.cubicTo(9.3, 2.2, 11.7, 2.2, 11.7, 3.8);
             hand.lineTo(11.7, 11);
             hand.lineTo(11.7, 4.5);
             hand.cubicTo(11.7, 3, 14.1, 3, 14.1, 4.5);
             hand.lineTo(14.1, 11);
             hand.lineTo(14.1, 6.5);
             hand.cubicTo(14.1, 5, 16.5, 5, 16.5, 6.5);
             hand.lineTo(16.5, 15);
             hand.cubicTo(16.5, 19, 14, 21.5, 11, 21.5);
             hand.cubicTo(8.5, 21.5, 7.2, 20, 5.5, 17.5);
             hand.lineTo(3.6, 14.5);
             hand.cubicTo(2.8, 13.2, 4.5, 11.8, 5.6, 13);
             hand.lineTo(7, 14.5);
             c.stroke(hand, 1.5);
         }},

        // Speech and messages.
        {QStringLiteral("text.bubble"),
         [](Canvas& c) {
             // Bubble outline with two text lines inside it.
             c.stroke(bubblePath(), 1.7);
             c.line(QPointF(7, 8.5), QPointF(17, 8.5), 1.6);
             c.line(QPointF(7, 12), QPointF(14, 12), 1.6);
         }},
        {QStringLiteral("checkmark.bubble"),
         [](Canvas& c) {
             // Bubble outline with a tick inside it.
             c.stroke(bubblePath(), 1.7);
             c.polyline({QPointF(8, 10.3), QPointF(10.8, 13), QPointF(16, 7.5)}, 2);
         }},
        {QStringLiteral("questionmark.bubble"),
         [](Canvas& c) {
             c.stroke(bubblePath(), 1.7);
             // The rect is the bubble body's own rect, so the question mark is centred in the body
             // rather than the tail.
             c.text(QRectF(2.5, 3, 19, 14.5), QStringLiteral("?"), 12);
         }},
        {QStringLiteral("envelope"),
         [](Canvas& c) {
             // An envelope outline with a V-shaped flap.
             c.rrect(QRectF(2.5, 5, 19, 14), 2.5, false, 1.7);
             c.polyline({QPointF(3.5, 6.5), QPointF(12, 13), QPointF(20.5, 6.5)}, 1.7);
         }},
        {QStringLiteral("bell"), bell},
        {QStringLiteral("bell.badge"),
         [](Canvas& c) {
             bell(c);
             // Erases a disc of radius 4.9 (3.4 + 1.5), then fills the 3.4 dot in the same place,
             // so the dot stands free of the bell.
             badge(c, QPointF(18.5, 5.5), 3.4, [&] { c.circle(QPointF(18.5, 5.5), 3.4, true); });
         }},

        // Calendar and time.
        {QStringLiteral("calendar"),
         [](Canvas& c) {
             // A 3 × 2 grid of day dots below the header.
             calendarBody(c, QRectF(3, 4.5, 18, 16.5));
             for (double x : {7.5, 12.0, 16.5})
                 for (double y : {13.0, 17.0})
                     c.circle(QPointF(x, y), 1, true);
         }},
        {QStringLiteral("calendar.badge.plus"),
         [](Canvas& c) {
             calendarBody(c, QRectF(2.5, 4.5, 16.5, 15.5));
             // A plus with arms 3.8 long, centred on the badge.
             badge(c, QPointF(18, 18), 4.5, [&] {
                 c.line(QPointF(18, 14.2), QPointF(18, 21.8), 1.9);
                 c.line(QPointF(14.2, 18), QPointF(21.8, 18), 1.9);
             });
         }},
        {QStringLiteral("calendar.badge.clock"),
         [](Canvas& c) {
             calendarBody(c, QRectF(2.5, 4.5, 16.5, 15.5));
             // A clock face with hands, drawn inside a cleared disc of radius 6.5.
             badge(c, QPointF(17.5, 17.5), 5, [&] {
                 c.circle(QPointF(17.5, 17.5), 4.6, false, 1.5);
                 c.polyline({QPointF(17.5, 15), QPointF(17.5, 17.8), QPointF(19.5, 18.8)}, 1.4);
             });
         }},
        {QStringLiteral("timer"), glyphTimer},
        {QStringLiteral("timer.circle.fill"),
         [](Canvas& c) {
             // A filled disc with the hub, hand and four ticks erased. The ticks are at i = 0, 3,
             // 6 and 9, so a is 0, π/2, π and 3π/2. Measured clockwise from twelve o'clock (x uses
             // sin, y uses −cos), each tick runs from radius 6.5 to 8.
             c.circle(QPointF(12, 12), 10.5, true);
             c.hole([&] {
                 c.circle(QPointF(12, 12), 1.6, true);
                 c.line(QPointF(12, 12), QPointF(15.5, 7.5), 2);
                 for (int i = 0; i < 12; i += 3) {
                     const double a = i * kPi / 6;
                     c.line(QPointF(12 + 6.5 * std::sin(a), 12 - 6.5 * std::cos(a)),
                            QPointF(12 + 8 * std::sin(a), 12 - 8 * std::cos(a)), 1.6);
                 }
             });
         }},
        {QStringLiteral("hourglass"),
         [](Canvas& c) {
             // Top and bottom bars, two curved sides drawn as separate subpaths, and a filled sand
             // triangle.
             c.line(QPointF(5.5, 2.5), QPointF(18.5, 2.5), 1.9);
             c.line(QPointF(5.5, 21.5), QPointF(18.5, 21.5), 1.9);
             QPainterPath glass;
             glass.moveTo(7, 2.5);
             glass.cubicTo(7, 8, 10.5, 9.5, 10.5, 12);
             glass.cubicTo(10.5, 14.5, 7, 16, 7, 21.5);
             glass.moveTo(17, 2.5);
             glass.cubicTo(17, 8, 13.5, 9.5, 13.5, 12);
             glass.cubicTo(13.5, 14.5, 17, 16, 17, 21.5);
             c.stroke(glass, 1.7);
             c.polygon({QPointF(9, 20), QPointF(12, 16.5), QPointF(15, 20)}, true);
         }},

        // Pictures, scanning, the web.
        {QStringLiteral("photo.on.rectangle"),
         [](Canvas& c) {
             // The back frame is drawn only as the polyline of its visible corner; the front frame
             // holds a mountain and a sun dot.
             c.polyline(
                 {QPointF(5, 5.5), QPointF(5, 3), QPointF(21.5, 3), QPointF(21.5, 15), QPointF(19, 15)}, 1.6);
             c.rrect(QRectF(2.5, 7, 16, 13.5), 2, false, 1.7);
             c.polygon({QPointF(4.5, 18.5), QPointF(9.5, 12.5), QPointF(13, 16.5), QPointF(14.5, 15),
                        QPointF(16.5, 18.5)},
                       true);
             c.circle(QPointF(13.5, 11), 1.4, true);
         }},
        {QStringLiteral("photo.on.rectangle.angled"),
         [](Canvas& c) {
             // A back frame rotated 12° about (13, 10), then the front frame's area is erased and
             // the front frame drawn over it.
             c.p.save();
             c.p.translate(13, 10);
             c.p.rotate(12);
             c.rrect(QRectF(-7, -7, 15, 12), 2, false, 1.5);
             c.p.restore();
             c.hole([&] { c.rrect(QRectF(1.5, 8, 17, 14.5), 2.5, true); });
             c.rrect(QRectF(2.5, 9, 15, 12.5), 2, false, 1.7);
             c.polygon({QPointF(4.5, 19.5), QPointF(9, 14), QPointF(12.5, 17.5), QPointF(13.8, 16.3),
                        QPointF(15.5, 19.5)},
                       true);
         }},
        {QStringLiteral("text.viewfinder"),
         [](Canvas& c) {
             // Four corner brackets around three text lines.
             c.polyline({QPointF(2.5, 8), QPointF(2.5, 2.5), QPointF(8, 2.5)}, 1.8);
             c.polyline({QPointF(16, 2.5), QPointF(21.5, 2.5), QPointF(21.5, 8)}, 1.8);
             c.polyline({QPointF(21.5, 16), QPointF(21.5, 21.5), QPointF(16, 21.5)}, 1.8);
             c.polyline({QPointF(8, 21.5), QPointF(2.5, 21.5), QPointF(2.5, 16)}, 1.8);
             c.line(QPointF(7, 9), QPointF(17, 9), 1.7);
             c.line(QPointF(7, 12.5), QPointF(17, 12.5), 1.7);
             c.line(QPointF(7, 16), QPointF(13, 16), 1.7);
         }},
        {QStringLiteral("magnifyingglass"), [](Canvas& c) { magnifier(c, QPointF(10, 10), 6.5, 6.5); }},
        {QStringLiteral("globe"),
         [](Canvas& c) {
             // A ring, a meridian ellipse, the equator and two parallels.
             c.circle(QPointF(12, 12), 9.5, false, 1.7);
             c.ellipse(QRectF(8, 2.5, 8, 19), false, 1.5);
             c.line(QPointF(2.5, 12), QPointF(21.5, 12), 1.5);
             c.line(QPointF(4, 7.5), QPointF(20, 7.5), 1.3);
             c.line(QPointF(4, 16.5), QPointF(20, 16.5), 1.3);
         }},
        {QStringLiteral("globe.americas"),
         [](Canvas& c) {
             c.circle(QPointF(12, 12), 9.5, false, 1.7);
             // A ring with one filled land shape inside it.
             QPainterPath land;
             land.moveTo(7, 5.5);
             land.cubicTo(9.5, 4.5, 12.5, 5, 13, 7.5);
             land.cubicTo(13.3, 9.5, 10.5, 10, 11.5, 12);
             land.cubicTo(13, 12.5, 15, 13, 14.5, 15.5);
             land.cubicTo(14, 18, 12.5, 19.5, 11.5, 21);
             land.cubicTo(10.5, 18.5, 10.5, 16, 9, 14.5);
             land.cubicTo(7, 13.5, 5, 12, 4.5, 9.5);
             land.cubicTo(5, 8, 5.5, 6.5, 7, 5.5);
             c.fill(land);
         }},
        {QStringLiteral("wifi.slash"),
         [](Canvas& c) {
             // Three 80° arcs about (12, 18), from 50° to 130°, and a dot. A 4-unit line is erased
             // along the slash before the 1.9-unit slash is drawn, leaving a gap on each side of
             // it.
             c.arc(QPointF(12, 18), 13, 50, 80, 1.9);
             c.arc(QPointF(12, 18), 8.5, 50, 80, 1.9);
             c.arc(QPointF(12, 18), 4, 50, 80, 1.9);
             c.circle(QPointF(12, 18.5), 1.4, true);
             c.hole([&] { c.line(QPointF(4, 2.5), QPointF(20.5, 21.5), 4); });
             c.line(QPointF(4, 2.5), QPointF(20.5, 21.5), 1.9);
         }},
        {QStringLiteral("link"),
         [](Canvas& c) {
             // Two rounded links in a frame rotated −45° about the centre, overlapping between x
             // −1.5 and 1.5.
             c.p.save();
             c.p.translate(12, 12);
             c.p.rotate(-45);
             c.rrect(QRectF(-10, -3.6, 11.5, 7.2), 3.6, false, 1.9);
             c.rrect(QRectF(-1.5, -3.6, 11.5, 7.2), 3.6, false, 1.9);
             c.p.restore();
         }},

        // Settings and controls.
        {QStringLiteral("gearshape"),
         [](Canvas& c) {
             // 32 vertices, four per tooth: indices with i % 4 of 0 or 1 lie on radius 10.3, and 2
             // or 3 on 7.8. The step is 11.25°, and the −0.5 offset places i = 0 and 1 at −5.625°
             // and +5.625°, so one tooth is centred on 0°.
             QPainterPath gear;
             const int teeth = 8;
             for (int i = 0; i < teeth * 4; ++i) {
                 const double a = (i - 0.5) * 2 * kPi / (teeth * 4);
                 const double r = (i % 4 == 0 || i % 4 == 1) ? 10.3 : 7.8;
                 const QPointF pt(12 + r * std::cos(a), 12 + r * std::sin(a));
                 if (i == 0)
                     gear.moveTo(pt);
                 else
                     gear.lineTo(pt);
             }
             gear.closeSubpath();
             c.stroke(gear, 1.6);
             c.circle(QPointF(12, 12), 3.3, false, 1.7);
         }},
        {QStringLiteral("slider.horizontal.3"),
         [](Canvas& c) {
             // Rows at y 5.5, 12 and 18.5. Around each knob a disc of radius 3.3 is erased from
             // the track before the 2.2 ring is drawn, so the track stops short of the knob.
             const double knobs[] = {15.5, 7.5, 13};
             for (int i = 0; i < 3; ++i) {
                 const double y = 5.5 + i * 6.5;
                 c.line(QPointF(3, y), QPointF(21, y), 1.6);
                 c.hole([&] { c.circle(QPointF(knobs[i], y), 3.3, true); });
                 c.circle(QPointF(knobs[i], y), 2.2, false, 1.6);
             }
         }},
        {QStringLiteral("rectangle.on.rectangle"),
         [](Canvas& c) {
             // Back outline, erase the front's area plus a margin, then draw the front outline.
             c.rrect(QRectF(7, 3, 14.5, 11.5), 2.5, false, 1.7);
             c.hole([&] { c.rrect(QRectF(1.5, 8.5, 16.5, 13.5), 3, true); });
             c.rrect(QRectF(2.5, 9.5, 14.5, 11.5), 2.5, false, 1.7);
         }},
        {QStringLiteral("rectangle.on.rectangle.angled"),
         [](Canvas& c) {
             // Same as rectangle.on.rectangle, with the back rectangle rotated −12° about (14, 9).
             c.p.save();
             c.p.translate(14, 9);
             c.p.rotate(-12);
             c.rrect(QRectF(-7, -5.5, 14, 11), 2.5, false, 1.6);
             c.p.restore();
             c.hole([&] { c.rrect(QRectF(1.5, 9.5, 16.5, 13), 3, true); });
             c.rrect(QRectF(2.5, 10.5, 14.5, 11), 2.5, false, 1.7);
         }},
        {QStringLiteral("rectangle.split.2x1"),
         [](Canvas& c) {
             // A rounded rectangle split by a vertical line at x = 12.
             c.rrect(QRectF(2.5, 4.5, 19, 15), 2.5, false, 1.7);
             c.line(QPointF(12, 4.5), QPointF(12, 19.5), 1.7);
         }},
        {QStringLiteral("sportscourt"),
         [](Canvas& c) {
             // A field outline with a centre line, a centre circle and a goal box at each end.
             c.rrect(QRectF(2, 5, 20, 14), 1.5, false, 1.6);
             c.line(QPointF(12, 5), QPointF(12, 19), 1.5);
             c.circle(QPointF(12, 12), 2.8, false, 1.5);
             c.rrect(QRectF(2, 9, 3.5, 6), 0.5, false, 1.3);
             c.rrect(QRectF(18.5, 9, 3.5, 6), 0.5, false, 1.3);
         }},
        {QStringLiteral("paintpalette"),
         [](Canvas& c) {
             // A palette outline with a thumb notch at the lower right and four paint dots.
             QPainterPath palette;
             palette.moveTo(12, 2.5);
             palette.cubicTo(6.5, 2.5, 2.5, 6.5, 2.5, 11.5);
             palette.cubicTo(2.5, 17, 6.5, 21.5, 12, 21.5);
             palette.cubicTo(14, 21.5, 14.5, 19.5, 13.5, 18);
             palette.cubicTo(12.5, 16.5, 13.5, 14.5, 15.5, 14.5);
             palette.lineTo(17.5, 14.5);
             palette.cubicTo(19.8, 14.5, 21.5, 12.8, 21.5, 10.5);
             palette.cubicTo(21.5, 6, 17.3, 2.5, 12, 2.5);
             palette.closeSubpath();
             c.stroke(palette, 1.7);
             c.circle(QPointF(7, 11), 1.6, true);
             c.circle(QPointF(9.5, 6.8), 1.6, true);
             c.circle(QPointF(14.5, 6.5), 1.6, true);
             c.circle(QPointF(17.5, 10), 1.6, true);
         }},

        // Everyday things.
        {QStringLiteral("trash"),
         [](Canvas& c) {
             // A lid bar, a handle, a tapered can and two inner ribs.
             c.line(QPointF(3.5, 6), QPointF(20.5, 6), 1.8);
             c.polyline({QPointF(9, 6), QPointF(9, 3), QPointF(15, 3), QPointF(15, 6)}, 1.6);
             c.polyline({QPointF(5.5, 6), QPointF(6.7, 21), QPointF(17.3, 21), QPointF(18.5, 6)}, 1.7);
             c.line(QPointF(10, 10), QPointF(10, 17), 1.4);
             c.line(QPointF(14, 10), QPointF(14, 17), 1.4);
         }},
        {QStringLiteral("tray"),
         [](Canvas& c) {
             // A tray outline with a raised inner lip drawn as a polyline.
             c.polygon({QPointF(5.5, 4), QPointF(18.5, 4), QPointF(21.5, 13.5), QPointF(21.5, 20),
                        QPointF(2.5, 20), QPointF(2.5, 13.5)},
                       false, 1.7);
             c.polyline({QPointF(2.5, 13.5), QPointF(8, 13.5), QPointF(9, 16), QPointF(15, 16),
                         QPointF(16, 13.5), QPointF(21.5, 13.5)},
                        1.6);
         }},
        {QStringLiteral("cart"),
         [](Canvas& c) {
             // A handle and basket drawn as one polyline, with two wheels.
             c.polyline({QPointF(1.5, 3.5), QPointF(4.5, 3.5), QPointF(7, 15.5), QPointF(19, 15.5),
                         QPointF(21, 7), QPointF(5.5, 7)},
                        1.7);
             c.circle(QPointF(8.5, 19.5), 1.8, true);
             c.circle(QPointF(17.5, 19.5), 1.8, true);
         }},
        {QStringLiteral("bag"),
         [](Canvas& c) {
             // A trapezoid body with a handle arc over the top through 90°.
             c.polygon({QPointF(4, 8), QPointF(20, 8), QPointF(21, 21.5), QPointF(3, 21.5)}, false, 1.7);
             c.arc(QPointF(12, 8), 4, 0, 180, 1.7);
         }},

        // Circles and badges.
        {QStringLiteral("circle"), [](Canvas& c) { c.circle(QPointF(12, 12), 9.5, false, 1.8); }},
        {QStringLiteral("circle.fill"), [](Canvas& c) { c.circle(QPointF(12, 12), 10, true); }},
        {QStringLiteral("largecircle.fill.circle"),
         [](Canvas& c) {
             // A ring with a filled disc inside it.
             c.circle(QPointF(12, 12), 9.5, false, 1.8);
             c.circle(QPointF(12, 12), 5.5, true);
         }},
        {QStringLiteral("circlebadge.fill"), [](Canvas& c) { c.circle(QPointF(12, 12), 6, true); }},
        {QStringLiteral("circlebadge.2.fill"),
         [](Canvas& c) {
             // Back disc, a wider disc erased where the front one goes, then the front disc,
             // leaving a 1.5-unit gap between them.
             c.circle(QPointF(15, 10), 5.5, true);
             c.hole([&] { c.circle(QPointF(9, 14), 7, true); });
             c.circle(QPointF(9, 14), 5.5, true);
         }},
    };
    return d;
}

// "<glyph>.circle" and "<glyph>.circle.fill": a ring around, or a disc cut by, a drawn glyph.
std::optional<std::pair<Draw, bool>> composite(const QString& symbol) {
    static const QString fillSuffix = QStringLiteral(".circle.fill");
    static const QString ringSuffix = QStringLiteral(".circle");
    // The two suffixes never overlap, because a name ending in .circle.fill does not end in
    // .circle. For example, plus.circle.fill loses 12 characters to give plus, which yields
    // (glyphPlus, true). plus.circle loses 7 to give (glyphPlus, false). A stem that is not a
    // glyph key gets a null Draw from value(), so the function returns nullopt.
    if (symbol.endsWith(fillSuffix)) {
        if (const Draw g = glyphs().value(symbol.chopped(fillSuffix.size())))
            return std::make_pair(g, true);
    } else if (symbol.endsWith(ringSuffix)) {
        if (const Draw g = glyphs().value(symbol.chopped(ringSuffix.size())))
            return std::make_pair(g, false);
    }
    return std::nullopt;
}

// Filled: a disc of radius 10.5 with the glyph, scaled to 0.52 about the centre, erased from it.
// Ring: a circle of radius 9.8 with the glyph at 0.5. The ring's width is divided by penScale so
// it is still drawn 1.8 units wide. For example, a glyph stroke of 2.4 becomes 2.4 × 1.45 × 0.5 ≈
// 1.74 on the grid.
void drawComposite(Canvas& c, Draw glyph, bool filled) {
    c.penScale = 1.45;
    if (filled) {
        c.circle(QPointF(12, 12), 10.5, true);
        c.hole([&] { c.scaled(QPointF(12, 12), 0.52, [&] { glyph(c); }); });
    } else {
        c.circle(QPointF(12, 12), 9.8, false, 1.8 / c.penScale);
        c.scaled(QPointF(12, 12), 0.5, [&] { glyph(c); });
    }
}

// Maps the 24 × 24 grid onto rect with separate x and y scales, so a non-square rect stretches the
// symbol, and turns antialiasing on. Restore undoes the transform, the render hint and any
// composition mode left behind by cutting.
template <typename F> void onGrid(QPainter& painter, const QRectF& rect, F draw) {
    painter.save();
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    painter.setRenderHint(QPainter::Antialiasing);
    draw();
    painter.restore();
}

} // namespace

bool has(const QString& symbol) {
    // True for every exact name and for any glyph name followed by .circle or .circle.fill.
    return drawings().contains(symbol) || composite(symbol).has_value();
}

bool draw(QPainter& painter, const QString& symbol, const QRectF& rect, const QColor& color) {
    const Draw exact = drawings().value(symbol);
    // The composite name is parsed only when there is no exact entry. For an unknown name the
    // function returns false without touching the painter.
    const auto round = exact ? std::nullopt : composite(symbol);
    if (!exact && !round)
        return false;
    onGrid(painter, rect, [&] {
        // A fresh Canvas for each call, so every symbol starts with cut false and penScale 1.
        Canvas c{painter, color};
        if (exact)
            exact(c);
        else
            drawComposite(c, round->first, round->second);
    });
    return true;
}

void drawGenericTile(QPainter& painter, const QRectF& rect, const QColor& color) {
    onGrid(painter, rect, [&] {
        Canvas c{painter, color};
        c.rrect(QRectF(3.5, 3.5, 17, 17), 5, false, 1.7);
        c.circle(QPointF(12, 12), 2.5, true);
    });
}

QStringList names() {
    // Only exact names, sorted; composite names that has() and draw() accept are not listed.
    QStringList all = drawings().keys();
    all.sort();
    return all;
}

} // namespace DesignKit::SymbolDrawings
