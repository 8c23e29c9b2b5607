/*
 * Builds shimmer placeholders. SkeletonShape fills a rounded rectangle and paints a band from its
 * own ShimmerClock, which runs only while the shape is shown. SkeletonRow stacks 12-pixel lines,
 * and SkeletonCard wraps one taller shape. StillLoadingLine is a label that stays blank until a
 * single-shot timer, restarted on every show, sets its message; the delay is one value shared by
 * every line.
 */
#include "DesignKit/Skeleton.h"

#include "DesignKit/PlainLabel.h"
#include "DesignKit/Color.h"
#include "DesignKit/Shimmer.h"
#include "DesignKit/Tokens.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace DesignKit {

SkeletonShape::SkeletonShape(double height, double radius, bool secondarySurface, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_secondary(secondarySurface), m_clock(new ShimmerClock(this)) {
    // The height is rounded to whole pixels and fixed, while the width expands with the layout.
    setFixedHeight(int(std::lround(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(tr("Loading"));
    connect(m_clock, &ShimmerClock::phaseChanged, this, qOverload<>(&QWidget::update));
}

QSize SkeletonShape::sizeHint() const {
    // 240 is only the preferred width; the Expanding policy lets layouts stretch it.
    return QSize(240, height());
}

void SkeletonShape::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_clock->start();
}

void SkeletonShape::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_clock->stop();
}

void SkeletonShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath path;
    // The radius is capped at half the height, so a short shape becomes a pill. For example, a
    // 12-pixel line with radius 8 uses 6.
    const double radius = std::min(m_radius, r.height() / 2);
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, m_secondary ? Color::surfaceSecondary(this) : Color::surfaceTertiary(this));
    ShimmerClock::paintBand(p, r, path, m_clock->phase());
}

// Fewer than one line is raised to one; each line is a 12-pixel shape on the tertiary surface.
SkeletonRow::SkeletonRow(int lines, QWidget* parent) : QWidget(parent), m_lines(std::max(1, lines)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(Spacing::sm));
    for (int i = 0; i < m_lines; ++i)
        layout->addWidget(new SkeletonShape(12, Radius::sm, false, this));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QList<SkeletonShape*> SkeletonRow::shapes() const {
    return findChildren<SkeletonShape*>(Qt::FindDirectChildrenOnly);
}

SkeletonCard::SkeletonCard(double height, QWidget* parent)
    : QWidget(parent), m_height(height),
      m_shape(new SkeletonShape(std::max(0.0, height), Radius::md, true, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shape);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

namespace {
// A function-local static, so every line reads, and setDelay writes, the same value.
std::chrono::milliseconds& stillLoadingDelay() {
    static std::chrono::milliseconds delay{4000};
    return delay;
}
} // namespace

StillLoadingLine::StillLoadingLine(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("stillLoading"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setFont(AppFont::footnote());
    setTextColour(this, Color::secondaryForeground(palette()));
    // Space for one text line plus 8 pixels is reserved while the label is empty, so the message
    // does not shift the layout when it appears.
    setMinimumHeight(fontMetrics().height() + 8);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { setText(stillLoadingText()); });
}

QString StillLoadingLine::stillLoadingText() {
    return tr("Still loading…");
}

std::chrono::milliseconds StillLoadingLine::delay() {
    return stillLoadingDelay();
}

void StillLoadingLine::setDelay(std::chrono::milliseconds delay) {
    stillLoadingDelay() = delay;
}

void StillLoadingLine::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    // Each show clears any earlier message and restarts the countdown from the full delay.
    clear();
    m_timer.start(stillLoadingDelay());
}

void StillLoadingLine::hideEvent(QHideEvent* event) {
    QLabel::hideEvent(event);
    m_timer.stop();
    clear();
}

} // namespace DesignKit
