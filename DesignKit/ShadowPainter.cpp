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
void boxBlurPass(QImage& img, int r, bool horizontal) {
    if (r <= 0)
        return;
    const int w = img.width(), h = img.height();
    const int outer = horizontal ? h : w;
    const int inner = horizontal ? w : h;
    std::vector<int> line(inner);
    for (int o = 0; o < outer; ++o) {
        auto px = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(img.scanLine(o))[i]
                              : reinterpret_cast<QRgb*>(img.scanLine(i))[o];
        };
        for (int i = 0; i < inner; ++i)
            line[i] = qAlpha(px(i));
        int sum = 0;
        const int window = 2 * r + 1;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < inner) ? line[i] : 0;
        for (int i = 0; i < inner; ++i) {
            const int a = sum / window;
            px(i) = qRgba(0, 0, 0, a);
            const int out = i - r, in = i + r + 1;
            if (out >= 0)
                sum -= line[out];
            if (in < inner)
                sum += line[in];
        }
    }
}
} // namespace

void blurImage(QImage& image, double radius) {
    // Three box passes of width w approximate a Gaussian of sigma = radius / 2.
    const double sigma = radius / 2.0;
    const int r = std::max(0, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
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

void paintShadow(QPainter& painter, const QRectF& shape, double radius, const ShadowToken& token) {
    if (shape.isEmpty() || token.color.alpha() == 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int pad = int(std::ceil(token.radius * 1.5));
    const QSize logical(int(std::ceil(shape.width())) + 2 * pad, int(std::ceil(shape.height())) + 2 * pad);
    const QString key = QStringLiteral("kvshadow:%1x%2:%3:%4:%5:%6")
                            .arg(logical.width())
                            .arg(logical.height())
                            .arg(radius)
                            .arg(token.radius)
                            .arg(token.color.rgba(), 0, 16)
                            .arg(dpr);
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        QImage img(logical * dpr, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            const double r = std::min(radius, std::min(shape.width(), shape.height()) / 2);
            p.drawRoundedRect(QRectF(pad, pad, shape.width(), shape.height()), r, r);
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
        coloured.setDevicePixelRatio(dpr);
        pm = QPixmap::fromImage(coloured);
        QPixmapCache::insert(key, pm);
    }
    painter.drawPixmap(QPointF(shape.left() - pad + token.x, shape.top() - pad + token.y), pm);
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
