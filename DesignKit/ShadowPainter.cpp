#include "DesignKit/ShadowPainter.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>
#include <vector>

namespace DesignKit {

namespace {
// One box pass over the alpha of every row (or column): pixels outside the image count as clear.
void boxBlurPass(QImage& img, int r, bool horizontal) {
    if (r <= 0)
        return;
    const int w = img.width(), h = img.height();
    const int outer = horizontal ? h : w;
    const int inner = horizontal ? w : h;
    // Raw pixel steps: QImage::scanLine per pixel checks for sharing every time.
    QRgb* const bits = reinterpret_cast<QRgb*>(img.bits());
    const qsizetype stride = img.bytesPerLine() / qsizetype(sizeof(QRgb));
    const qsizetype outerStep = horizontal ? stride : 1;
    const qsizetype innerStep = horizontal ? 1 : stride;
    std::vector<int> line(inner);
    const int window = 2 * r + 1;
    for (int o = 0; o < outer; ++o) {
        QRgb* const first = bits + o * outerStep;
        for (int i = 0; i < inner; ++i)
            line[i] = qAlpha(first[i * innerStep]);
        int sum = 0;
        for (int i = 0; i <= r && i < inner; ++i)
            sum += line[i];
        for (int i = 0; i < inner; ++i) {
            first[i * innerStep] = qRgba(0, 0, 0, sum / window);
            const int out = i - r, in = i + r + 1;
            if (out >= 0)
                sum -= line[out];
            if (in < inner)
                sum += line[in];
        }
    }
}

// The box radius of each of the three passes that stand in for a Gaussian blur of `radius`.
int boxRadius(double radius) {
    const double sigma = radius / 2.0;
    return std::max(0, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
}

// The shadow of a rounded rectangle `shapeSize` (logical) drawn at `pad` inside an image of
// `imageSize` device pixels, blurred and coloured.
QImage renderShadow(QSize imageSize, QSizeF shapeSize, double pad, double radius, const ShadowToken& token,
                    qreal dpr) {
    QImage img(imageSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const double r = std::min(radius, std::min(shapeSize.width(), shapeSize.height()) / 2);
        p.drawRoundedRect(QRectF(QPointF(pad, pad), shapeSize), r, r);
    }
    blurImage(img, token.radius * dpr);
    // Colour the blurred alpha with the token's colour and opacity.
    QImage coloured(img.size(), QImage::Format_ARGB32_Premultiplied);
    coloured.fill(Qt::transparent);
    {
        QPainter p(&coloured);
        p.drawImage(0, 0, img);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(coloured.rect(), token.color);
    }
    return coloured;
}

// Device pixels a long side can give up: the blurred shadow along a straight stretch of the
// shape is the same in every column (or row) whose blur window sees neither corner, so a wide
// shadow is a narrow one with its middle column repeated. Blurring only the narrow one keeps a
// card's first paint from costing a blur of its whole area.
int removableSpan(double sideDevice, double cornerDevice, int blurReach) {
    const double keep = 2 * std::ceil(cornerDevice) + 2 * blurReach + 8;
    return std::max(0, int(std::floor(sideDevice - keep)));
}

// What tells two shadow pictures apart, but for the picture's own size.
QString shadowKey(QSizeF shape, double radius, const ShadowToken& token, qreal dpr) {
    return QStringLiteral("%1x%2:%3:%4:%5:%6")
        .arg(shape.width())
        .arg(shape.height())
        .arg(radius)
        .arg(token.radius)
        .arg(token.color.rgba(), 0, 16)
        .arg(dpr);
}

// Widens `narrow` by `extraX` columns and `extraY` rows, repeating its column `splitX` and row
// `splitY`.
QImage stretchShadow(const QImage& narrow, int splitX, int extraX, int splitY, int extraY) {
    QImage wide(narrow.width() + extraX, narrow.height() + extraY, narrow.format());
    const int nw = narrow.width();
    for (int y = 0; y < wide.height(); ++y) {
        const int sy = y < splitY ? y : (y <= splitY + extraY ? splitY : y - extraY);
        const QRgb* from = reinterpret_cast<const QRgb*>(narrow.constScanLine(sy));
        QRgb* to = reinterpret_cast<QRgb*>(wide.scanLine(y));
        std::copy(from, from + splitX, to);
        std::fill(to + splitX, to + splitX + extraX + 1, from[splitX]);
        std::copy(from + splitX + 1, from + nw, to + splitX + extraX + 1);
    }
    return wide;
}
} // namespace

void blurImage(QImage& image, double radius) {
    // Three box passes of width w approximate a Gaussian of sigma = radius / 2.
    const int r = boxRadius(radius);
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurPass(image, r, true);
        boxBlurPass(image, r, false);
    }
}

QMargins shadowMargins(const ShadowToken& token) {
    const int blur = int(std::ceil(token.radius * 1.5));
    return QMargins(std::max(0, blur - int(std::floor(token.x))),
                    std::max(0, blur - int(std::floor(token.y))), std::max(0, blur + int(std::ceil(token.x))),
                    std::max(0, blur + int(std::ceil(token.y))));
}

namespace {

// A shadow picture as a narrow one and how far to widen it (see stretchShadow).
struct NarrowShadow {
    QImage narrow;
    int splitX = 0;
    int extraX = 0;
    int splitY = 0;
    int extraY = 0;
};

NarrowShadow narrowShadow(const QSizeF& shape, double radius, const ShadowToken& token, qreal dpr) {
    const int pad = int(std::ceil(token.radius * 1.5));
    const QSize logical(int(std::ceil(shape.width())) + 2 * pad, int(std::ceil(shape.height())) + 2 * pad);
    const QSize full = logical * dpr;
    const int reach = 3 * boxRadius(token.radius * dpr);
    const double corner = std::min(radius, std::min(shape.width(), shape.height()) / 2) * dpr;
    NarrowShadow out;
    out.extraX = removableSpan(shape.width() * dpr, corner, reach);
    out.extraY = removableSpan(shape.height() * dpr, corner, reach);
    const QSizeF narrowShape(shape.width() - out.extraX / dpr, shape.height() - out.extraY / dpr);
    const QSize narrowSize(full.width() - out.extraX, full.height() - out.extraY);

    // The narrow shadow depends on the shape only through what is left of it: many cards share one.
    const QString key =
        QStringLiteral("kvshadow:%1x%2:").arg(narrowSize.width()).arg(narrowSize.height()) +
        shadowKey(narrowShape, radius, token, dpr);
    // A shape too small to shorten is its own narrow shadow: paintShadow keeps the whole picture.
    const bool stretched = out.extraX > 0 || out.extraY > 0;
    QPixmap cached;
    if (stretched && QPixmapCache::find(key, &cached)) {
        out.narrow = cached.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        out.narrow = renderShadow(narrowSize, narrowShape, pad, radius, token, dpr);
        if (stretched)
            QPixmapCache::insert(key, QPixmap::fromImage(out.narrow));
    }
    out.splitX = int(std::floor((pad * dpr + shape.width() * dpr / 2 - out.extraX / 2.0)));
    out.splitY = int(std::floor((pad * dpr + shape.height() * dpr / 2 - out.extraY / 2.0)));
    return out;
}

// Device pixels above which a shadow is drawn from its narrow picture piece by piece instead of
// being widened into one picture (a card thousands of rows long would need hundreds of megabytes, and
// a tall card of a few thousand rows a new picture of several megabytes each time its size changes).
constexpr qint64 widenedPictureLimit = 1'000'000;

// Draws the widened picture of `shadow` with its top left at `origin` (logical), a piece at a time:
// the narrow picture's corners and sides as they are, its split row and column repeated.
void paintStretched(QPainter& painter, const QPointF& origin, const NarrowShadow& shadow, qreal dpr) {
    const QImage& n = shadow.narrow;
    // Source spans (device pixels of the narrow picture) and their widened lengths.
    const int xs[4] = {0, shadow.splitX, shadow.splitX + 1, n.width()};
    const int ys[4] = {0, shadow.splitY, shadow.splitY + 1, n.height()};
    const int xLen[3] = {shadow.splitX, shadow.extraX + 1, n.width() - shadow.splitX - 1};
    const int yLen[3] = {shadow.splitY, shadow.extraY + 1, n.height() - shadow.splitY - 1};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    double y = 0;
    for (int row = 0; row < 3; ++row) {
        double x = 0;
        for (int col = 0; col < 3; ++col) {
            const QRect source(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
            const QRectF target(origin.x() + x / dpr, origin.y() + y / dpr, xLen[col] / dpr, yLen[row] / dpr);
            if (!source.isEmpty() && !target.isEmpty())
                painter.drawImage(target, n, source);
            x += xLen[col];
        }
        y += yLen[row];
    }
    painter.restore();
}

} // namespace

QImage shadowImage(const QSizeF& shape, double radius, const ShadowToken& token, qreal dpr) {
    NarrowShadow shadow = narrowShadow(shape, radius, token, dpr);
    QImage result =
        shadow.extraX == 0 && shadow.extraY == 0
            ? shadow.narrow
            : stretchShadow(shadow.narrow, shadow.splitX, shadow.extraX, shadow.splitY, shadow.extraY);
    result.setDevicePixelRatio(dpr);
    return result;
}

void paintShadow(QPainter& painter, const QRectF& shape, double radius, const ShadowToken& token) {
    if (shape.isEmpty() || token.color.alpha() == 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int pad = int(std::ceil(token.radius * 1.5));
    const QPointF origin(shape.left() - pad + token.x, shape.top() - pad + token.y);
    const qint64 devicePixels = qint64(std::ceil((shape.width() + 2 * pad) * dpr)) *
                                qint64(std::ceil((shape.height() + 2 * pad) * dpr));
    if (devicePixels > widenedPictureLimit) {
        const NarrowShadow shadow = narrowShadow(shape.size(), radius, token, dpr);
        if (shadow.extraX > 0 || shadow.extraY > 0) {
            paintStretched(painter, origin, shadow, dpr);
            return;
        }
    }
    const QString key = QStringLiteral("kvshadowfull:") + shadowKey(shape.size(), radius, token, dpr);
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        pm = QPixmap::fromImage(shadowImage(shape.size(), radius, token, dpr));
        QPixmapCache::insert(key, pm);
    }
    painter.drawPixmap(origin, pm);
}

namespace {
// Owned by the target, so the shadow goes when the target does, whichever parent holds it.
class ShadowOwner : public QObject {
public:
    ShadowOwner(QWidget* target, RoundedShadow* shadow) : QObject(target), m_shadow(shadow) {
        setObjectName(QStringLiteral("roundedShadowOwner"));
    }
    ~ShadowOwner() override { delete m_shadow.data(); }
    RoundedShadow* shadow() const { return m_shadow; }

private:
    QPointer<RoundedShadow> m_shadow;
};

ShadowOwner* ownerOf(const QWidget* target) {
    for (QObject* child : target->children())
        if (child->objectName() == QLatin1String("roundedShadowOwner"))
            if (auto* owner = dynamic_cast<ShadowOwner*>(child))
                return owner;
    return nullptr;
}
} // namespace

RoundedShadow* RoundedShadow::cast(QWidget* target, const ShadowToken& token, double radius) {
    delete ownerOf(target);
    auto* shadow = new RoundedShadow(target, token, radius);
    new ShadowOwner(target, shadow);
    return shadow;
}

RoundedShadow* RoundedShadow::of(const QWidget* target) {
    const ShadowOwner* owner = ownerOf(target);
    return owner ? owner->shadow() : nullptr;
}

RoundedShadow::RoundedShadow(QWidget* target, const ShadowToken& token, double radius)
    : QWidget(target->parentWidget()), m_target(target), m_token(token), m_radius(radius) {
    setObjectName(QStringLiteral("roundedShadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    target->installEventFilter(this);
    follow();
}

RoundedShadow::~RoundedShadow() {
    if (m_target)
        m_target->removeEventFilter(this);
}

void RoundedShadow::setToken(const ShadowToken& token) {
    m_token = token;
    follow();
    update();
}

bool RoundedShadow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    return false;
}

void RoundedShadow::follow() {
    QWidget* target = m_target;
    if (!target)
        return;
    QWidget* parent = target->isWindow() ? nullptr : target->parentWidget();
    if (!parent) {
        // A window casts no shadow of ours; never become a window ourselves.
        hide();
        return;
    }
    if (parentWidget() != parent)
        setParent(parent);
    setGeometry(target->geometry().marginsAdded(shadowMargins(m_token)));
    stackUnder(target);
    setVisible(target->isVisibleTo(parent));
}

void RoundedShadow::paintEvent(QPaintEvent*) {
    if (!m_target)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QMargins m = shadowMargins(m_token);
    paintShadow(painter, QRectF(m.left(), m.top(), m_target->width(), m_target->height()), m_radius, m_token);
}

} // namespace DesignKit
