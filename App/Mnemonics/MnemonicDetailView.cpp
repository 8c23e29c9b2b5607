#include "App/Mnemonics/MnemonicDetailView.h"

#include "App/Mnemonics/MnemonicAccentStyle.h"
#include "App/Mnemonics/MnemonicGuideView.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/Color.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/ShadowPainter.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

using namespace DesignKit;

namespace {

// The reveal starts this long after the page first shows, at the earliest.
constexpr int kRevealDelayMs = 80;
// The time given in a turn to building the guide's cards that show, before the reveal.
constexpr int kPreparingMsPerTurn = 8;

// The platform's purple.
constexpr DynamicColor kPurple{0.749, 0.353, 0.949, 1, 0.686, 0.322, 0.871, 1};
const ShadowToken& detailCardShadow() {
    static const ShadowToken token{QColor(0, 0, 0, int(0.08 * 255)), 12, 0, 4};
    return token;
}

void keepColor(QLabel* label, QColor (*color)(const QPalette&)) {
    MnemonicAccentStyle::keepTextColor(label, color);
}

QColor purple(const QPalette& palette) {
    return kPurple(palette);
}
QColor secondary(const QPalette& palette) {
    return Color::secondaryForeground(palette);
}

QLabel* selectableLabel(const QString& text, const QFont& font, QWidget* parent) {
    QLabel* label = DesignKit::plainLabel(text, font, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The card: gradient from the surface to the secondary surface, a 2-point purple border at 20 %.
class DetailCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape(rect());
        QLinearGradient gradient(shape.topLeft(), shape.bottomLeft());
        gradient.setColorAt(0, Color::surface(palette()));
        gradient.setColorAt(1, Color::surfaceSecondary(palette()));
        QPainterPath path;
        path.addRoundedRect(shape, Radius::lg, Radius::lg);
        painter.fillPath(path, gradient);
        QColor border = kPurple(palette());
        border.setAlphaF(0.2f);
        QPen pen(border, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), Radius::lg - 1, Radius::lg - 1);
    }
};

// A thin line in the separator colour.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Color::separator(palette())); }
};

// The type badge: a capsule on the tertiary surface with a faint outline.
class Badge : public QLabel {
public:
    Badge(const QString& text, QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setText(text);
        setFont(AppFont::textStyle(TextStyle::caption2, QFont::DemiBold));
        setContentsMargins(8, 3, 8, 3);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        keepColor(this, secondary);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF shape = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
            const double radius = shape.height() / 2;
            QPainterPath path;
            path.addRoundedRect(shape, radius, radius);
            painter.fillPath(path, Color::surfaceTertiary(palette()));
            QColor outline = palette().color(QPalette::WindowText);
            outline.setAlphaF(outline.alphaF() * 0.25f);
            painter.setPen(QPen(outline, 0.5));
            painter.drawPath(path);
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

// The brand header, one line ("KESTROVA | Mnemonic Notes") when it fits the width, otherwise the
// two words stacked without the bar. Read as one heading.
class MnemonicBrandHeader : public QWidget {
public:
    explicit MnemonicBrandHeader(QWidget* parent) : QWidget(parent) {
        const QFont caption = AppFont::textStyle(TextStyle::caption2);
        QFont brandFont = AppFont::textStyle(TextStyle::caption2, QFont::Bold);
        brandFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        const QFont notesFont = AppFont::textStyle(TextStyle::caption2, QFont::Medium);
        auto brand = [&](QWidget* parent) {
            auto* l = selectableLabel(tr("KESTROVA"), brandFont, parent);
            keepColor(l, purple);
            return l;
        };
        auto notes = [&](QWidget* parent) {
            auto* l = selectableLabel(tr("Mnemonic Notes"), notesFont, parent);
            keepColor(l, secondary);
            return l;
        };

        m_wide = new QWidget(this);
        auto* row = new QHBoxLayout(m_wide);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(brand(m_wide), 0, Qt::AlignVCenter);
        auto* bar = selectableLabel(tr("|"), caption, m_wide);
        bar->setTextInteractionFlags(Qt::NoTextInteraction);
        keepColor(bar, secondary);
        Accessibility::hide(bar);
        row->addWidget(bar, 0, Qt::AlignVCenter);
        row->addWidget(notes(m_wide), 0, Qt::AlignVCenter);
        row->addStretch(1);

        m_narrow = new QWidget(this);
        auto* column = new QVBoxLayout(m_narrow);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(brand(m_narrow));
        column->addWidget(notes(m_narrow));

        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        Accessibility::markHeading(this, tr("KESTROVA") + QLatin1Char(' ') + tr("Mnemonic Notes"));
        place();
    }

    bool isStacked() const { return m_stacked; }

    QSize sizeHint() const override { return m_wide->sizeHint(); }
    // As narrow as the stacked words and as low as the one line: the height at a given width
    // comes from heightForWidth, so a wide page is not held at the stacked height.
    QSize minimumSizeHint() const override {
        return {m_narrow->sizeHint().width(),
                std::min(m_wide->sizeHint().height(), m_narrow->sizeHint().height())};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return (fitsWide(width) ? m_wide : m_narrow)->sizeHint().height();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }

private:
    bool fitsWide(int width) const { return width >= m_wide->minimumSizeHint().width(); }

    void place() {
        const bool stacked = !fitsWide(width());
        m_wide->setVisible(!stacked);
        m_narrow->setVisible(stacked);
        (stacked ? m_narrow : m_wide)->setGeometry(rect());
        if (stacked != m_stacked) {
            m_stacked = stacked;
            updateGeometry();
        }
    }

    QWidget* m_wide;
    QWidget* m_narrow;
    bool m_stacked = false;
};

// Holds the card with room for its shadow. During the reveal it paints a picture of the card,
// scaled from 92 % around its centre and fading in, while the live card waits hidden in place.
class MnemonicRevealFrame : public QWidget {
public:
    using QWidget::QWidget;

    void setSnapshot(const QPixmap& snapshot, const QRect& area) {
        m_snapshot = snapshot;
        m_area = area;
        update();
    }
    void setProgress(double progress) {
        m_progress = progress;
        update();
    }
    // The card with its shadow, as far as the view shows it: a long guide's card runs far below the
    // view, and only what shows is pictured for the reveal (whatever shows on screen at the moment:
    // the page may still be sliding in, partly outside the window).
    QRect shadowedArea(const QWidget* card) const {
        QRect area = card->geometry().marginsAdded(shadowMargins(detailCardShadow())).intersected(rect());
        if (const QWidget* viewport = parentWidget())
            area = area.intersected(QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size()));
        return area;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_snapshot.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(std::clamp(m_progress, 0.0, 1.0));
        const double scale = 0.92 + 0.08 * m_progress;
        const QPointF centre = QRectF(m_area).center();
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        painter.drawPixmap(m_area, m_snapshot);
    }

private:
    QPixmap m_snapshot;
    QRect m_area;
    double m_progress = 0;
};

MnemonicDetailView::MnemonicDetailView(const QString& mnemonic, const std::optional<QString>& explanation,
                                       const std::optional<QString>& type, QWidget* parent)
    : QWidget(parent), m_mnemonic(mnemonic), m_explanation(explanation), m_type(type) {
    setWindowTitle(tr("Mnemonic Device"));

    m_frame = new MnemonicRevealFrame;
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(20, 20, 20, 20);

    m_card = new DetailCard(m_frame);
    m_card->setObjectName(QStringLiteral("mnemonicDetailCard"));
    auto* stack = new QVBoxLayout(m_card);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(14);

    m_header = new MnemonicBrandHeader(m_card);
    stack->addWidget(m_header);
    stack->addWidget(new Divider(m_card));
    if (type && !type->isEmpty()) {
        m_badge = new Badge(capitalizedType(*type), m_card);
        stack->addWidget(m_badge, 0, Qt::AlignLeading);
    }
    m_guideView = new MnemonicGuideView(mnemonic, m_card);
    stack->addWidget(m_guideView);
    if (explanation && !explanation->isEmpty()) {
        QFont italic = AppFont::footnote();
        italic.setItalic(true);
        m_explanationLabel = selectableLabel(*explanation, italic, m_card);
        m_explanationLabel->setWordWrap(true);
        m_explanationLabel->setContentsMargins(0, 2, 0, 0);
        keepColor(m_explanationLabel, secondary);
        stack->addWidget(m_explanationLabel);
    }
    // Text can be selected within each label (Qt selects one label at a time), in the guide's
    // cards built later too.
    m_guideView->setTextSelectable();
    for (QLabel* label : m_card->findChildren<QLabel*>()) {
        if (!Accessibility::isHidden(label))
            label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
    }
    RoundedShadow::cast(m_card, detailCardShadow(), Radius::lg);
    QSizePolicy keep = m_card->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_card->setSizePolicy(keep);
    frameLayout->addWidget(m_card);
    frameLayout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_frame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pageLayout(scroll, PageWidth::standard));
}

MnemonicDetailView::~MnemonicDetailView() = default;

MnemonicDetailView* MnemonicDetailView::forReward(const NetworkKit::UserRewardItem& reward, QWidget* parent) {
    if (!reward.fulfillmentData || !reward.fulfillmentData->mnemonic)
        return nullptr;
    const NetworkKit::RewardFulfillmentData& data = *reward.fulfillmentData;
    return new MnemonicDetailView(*data.mnemonic, data.explanation, data.effectiveMnemonicType(), parent);
}

QString MnemonicDetailView::capitalizedType(const QString& type) {
    QString result;
    result.reserve(type.size());
    bool wordStart = true;
    for (QChar c : type) {
        const bool separator = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
        result += separator ? c : (wordStart ? c.toUpper() : c.toLower());
        wordStart = separator;
    }
    return result;
}

bool MnemonicDetailView::isHeaderStacked() const {
    return static_cast<const MnemonicBrandHeader*>(m_header)->isStacked();
}

void MnemonicDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    if (ReducedMotion::isOn()) {
        finishReveal();
        return;
    }
    m_card->hide();
    m_revealAt = QDeadlineTimer(kRevealDelayMs);
    QTimer::singleShot(0, this, &MnemonicDetailView::prepareReveal);
}

void MnemonicDetailView::prepareReveal() {
    if (m_revealed || ReducedMotion::isOn()) {
        finishReveal();
        return;
    }
    // The guide's cards that show first are built a few per turn while the card waits: it shows for a
    // moment in each turn (laid out at the page's width as it is then) and hides again before anything
    // paints.
    m_card->show();
    const bool ready = m_guideView->prepareCardsShown(QDeadlineTimer(kPreparingMsPerTurn, Qt::PreciseTimer));
    m_card->hide();
    if (ready)
        QTimer::singleShot(std::max<qint64>(m_revealAt.remainingTime(), 0), this, &MnemonicDetailView::startReveal);
    else
        QTimer::singleShot(0, this, &MnemonicDetailView::prepareReveal);
}

void MnemonicDetailView::startReveal() {
    if (m_revealed || ReducedMotion::isOn()) {
        finishReveal();
        return;
    }
    m_card->show();
    // The picture holds the guide's cards that show, built already; they place themselves only once
    // they show.
    m_guideView->placeCardsNow();
    const QRect area = m_frame->shadowedArea(m_card);
    const QPixmap snapshot = m_frame->grab(area);
    m_card->hide();
    m_frame->setSnapshot(snapshot, area);
    m_frame->setProgress(0);

    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    Motion::apply(animation, Motion::spring());
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_frame->setProgress(value.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, &MnemonicDetailView::finishReveal);
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MnemonicDetailView::finishReveal() {
    if (m_revealed)
        return;
    m_revealed = true;
    if (m_animation)
        m_animation->stop();
    m_frame->setSnapshot({}, {});
    m_card->show();
    Q_EMIT revealFinished();
}
