/*
 * Builds a one-card header from a GamificationSummary: a painted level badge, an XP caption over a
 * thin progress bar, and right-aligned streak and credit lines, each an icon plus a number. The
 * constructor clamps the summary once through displayed() and stores it. The static text and
 * fraction helpers clamp again, so they give the same results when called with a raw summary.
 * Colours are not fixed at construction: refreshColours() sets the label colours, symbol pixmaps
 * and the bar's style sheet from the current palette, and changeEvent() reruns it on every palette
 * change.
 */
#include "App/Rewards/ProgressHeaderView.h"

#include "DesignKit/Accessibility.h"
#include "DesignKit/Card.h"
#include "DesignKit/Color.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using NetworkKit::GamificationSummary;

namespace {

// The system orange of an active streak.
constexpr DesignKit::DynamicColor kStreakOrange{1.0, 0.624, 0.039, 1, 1.0, 0.584, 0.0, 1};
// The bar counts in thousandths, so the fraction keeps three decimals; e.g. 120 / 300 XP gives
// 0.4, shown as 400 of 1000.
constexpr int kBarSteps = 1000;
constexpr QSize kSymbolSize{12, 12};

// "LV" over the level number, white on a brand-coloured rounded square.
class LevelBadge : public QWidget {
public:
    // The level is fixed at construction; the badge is not told of any later change.
    LevelBadge(qint64 level, QWidget* parent) : QWidget(parent), m_level(level) {
        setObjectName(QStringLiteral("levelBadge"));
        setFixedSize(46, 46);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(shape, DesignKit::Color::brandPrimary(this));

        const QFont small = DesignKit::AppFont::textStyle(DesignKit::TextStyle::caption2, QFont::Bold);
        const QFont large = DesignKit::AppFont::textStyle(DesignKit::TextStyle::title3, QFont::Bold);
        const QFontMetricsF sm(small), lm(large);
        // The two lines are centred as one block; e.g. with line heights 13 and 25 in the 46-pixel
        // badge, top = (46 − 38) / 2 = 4, so "LV" starts at 4 and the number at 17.
        const double total = sm.height() + lm.height();
        const double top = (height() - total) / 2;
        QColor dim(Qt::white);
        dim.setAlphaF(0.85f);
        p.setFont(small);
        p.setPen(dim);
        p.drawText(QRectF(0, top, width(), sm.height()), Qt::AlignCenter, QStringLiteral("LV"));
        p.setFont(large);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, top + sm.height(), width(), lm.height()), Qt::AlignCenter,
                   QString::number(m_level));
    }

private:
    qint64 m_level;
};

QLabel* captionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(DesignKit::AppFont::captionBold());
    return label;
}

QString css(const QColor& c) {
    // In a Qt style sheet, rgba() reads the four integers as red, green, blue and an alpha from 0
    // to 255.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

void tint(QLabel* label, const QColor& colour) {
    DesignKit::setTextColour(label, colour);
}

} // namespace

GamificationSummary ProgressHeaderView::displayed(GamificationSummary s) {
    // Only these six counts are clamped, and other fields pass through unchanged; e.g. a streak of
    // −2 is shown as 0.
    for (qint64* count : {&s.totalXp, &s.level, &s.currentLevelXp, &s.nextLevelXp, &s.streak, &s.credits})
        *count = std::max<qint64>(*count, 0);
    return s;
}

ProgressHeaderView::ProgressHeaderView(GamificationSummary summary, QWidget* parent)
    : QWidget(parent), m_summary(displayed(summary)) {
    setObjectName(QStringLiteral("progressHeader"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    m_badge = new LevelBadge(m_summary.level, body);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);

    auto* xpColumn = new QVBoxLayout;
    xpColumn->setSpacing(5);
    m_xp = captionLabel(xpText(m_summary), body);
    m_xp->setObjectName(QStringLiteral("xpText"));
    m_bar = new QProgressBar(body);
    m_bar->setObjectName(QStringLiteral("xpProgress"));
    m_bar->setRange(0, kBarSteps);
    // lround rounds the scaled fraction to the nearest step; e.g. 2/3 gives 666.67, which becomes
    // 667.
    m_bar->setValue(int(std::lround(progressFraction(m_summary) * kBarSteps)));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    m_bar->setMinimumWidth(120);
    xpColumn->addWidget(m_xp);
    xpColumn->addWidget(m_bar);
    row->addLayout(xpColumn, 1);
    row->addSpacing(8);
    row->addStretch(0);

    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(5);
    // A leading stretch pushes each trailing line to the right; the icon is left empty here and
    // drawn by refreshColours().
    const auto line = [&](const char* name, qint64 value, QLabel*& icon, QLabel*& text) {
        auto* l = new QHBoxLayout;
        l->setSpacing(4);
        l->addStretch(1);
        icon = new QLabel(body);
        icon->setFixedSize(kSymbolSize);
        text = captionLabel(QString::number(value), body);
        text->setObjectName(QLatin1String(name));
        l->addWidget(icon, 0, Qt::AlignVCenter);
        l->addWidget(text, 0, Qt::AlignVCenter);
        trailing->addLayout(l);
    };
    line("streakText", m_summary.streak, m_streakIcon, m_streakText);
    line("creditsText", m_summary.credits, m_creditsIcon, m_creditsText);
    row->addLayout(trailing);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(DesignKit::card(body, 16, 12, false));

    setAccessibleName(accessibilityText(m_summary));
    // The children are folded into one static-text element, so a screen reader reads the
    // accessible name rather than each label.
    DesignKit::Accessibility::combine(this, QAccessible::StaticText);
    // Must run after every label and the bar exist, because it dereferences all of them.
    refreshColours();
}

double ProgressHeaderView::progressFraction(const GamificationSummary& summary) {
    // A next-level target of 0 or below gives 0 instead of dividing by it; a current value past
    // the target, e.g. 350 / 300, is held at 1.
    if (summary.nextLevelXp < 1)
        return 0;
    const double fraction = double(summary.currentLevelXp) / double(summary.nextLevelXp);
    return std::clamp(fraction, 0.0, 1.0);
}

QString ProgressHeaderView::accessibilityText(const GamificationSummary& summary) {
    const GamificationSummary s = displayed(summary);
    return tr("Level %1, %2 of %3 XP to next level, %4 day streak, %5 credits")
        .arg(QString::number(s.level), QString::number(s.currentLevelXp), QString::number(s.nextLevelXp),
             QString::number(s.streak), QString::number(s.credits));
}

QString ProgressHeaderView::xpText(const GamificationSummary& summary) {
    const GamificationSummary s = displayed(summary);
    return QStringLiteral("%1 / %2 XP")
        .arg(QString::number(s.currentLevelXp), QString::number(s.nextLevelXp));
}

QColor ProgressHeaderView::streakColor() const {
    // Uses the stored, already clamped streak, so a negative streak reads as not started.
    return m_summary.streak >= 1 ? kStreakOrange(this) : DesignKit::Color::secondaryForeground(palette());
}

void ProgressHeaderView::refreshColours() {
    const QColor secondary = DesignKit::Color::secondaryForeground(palette());
    // Symbol pixmaps are drawn at the device pixel ratio so they stay sharp on high-density
    // screens.
    const qreal dpr = devicePixelRatioF();
    tint(m_xp, secondary);
    const QColor streak = streakColor();
    tint(m_streakText, streak);
    m_streakIcon->setPixmap(
        DesignKit::Symbols::pixmap(QStringLiteral("flame.fill"), kSymbolSize, streak, dpr));
    tint(m_creditsText, secondary);
    m_creditsIcon->setPixmap(
        DesignKit::Symbols::pixmap(QStringLiteral("circlebadge.fill"), kSymbolSize, secondary, dpr));

    const QColor brand = DesignKit::Color::brandPrimary(this);
    // The track is the text colour at 12% opacity, so it follows the palette.
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.12f);
    // The bar is drawn by a style sheet, which palette changes do not reach, so both colours are
    // written into it here and rewritten on each palette change.
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 2px; background: %1; }"
                                        "QProgressBar::chunk { border-radius: 2px; background: %2; }")
                             .arg(css(track), css(brand)));
}

void ProgressHeaderView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}
