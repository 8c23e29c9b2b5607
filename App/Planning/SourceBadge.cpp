/*
 * Maps a card's source string to a badge and draws the three shared card widgets. sourceBadge
 * picks label, symbol and tint from four exact strings, else capitalises the source;
 * sourceBadgeColor turns the tint into a DynamicColor that is resolved against a widget each time
 * it is used. SourceBadgeChip measures and paints its capsule itself from one font. TrendBlock and
 * VideoLinkButton build rows of labels whose symbol pixmaps and text colours are rebuilt by
 * refreshColours on every palette change; the button opens its URL on click through ExternalLinks.
 */
#include "App/Planning/SourceBadge.h"

#include "DesignKit/Accessibility.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/ExternalLinks.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using DesignKit::setTextColour;
using DesignKit::withAlpha;

using DesignKit::DynamicColor;

namespace {

bool isWordDelimiter(char32_t c) {
    // Spaces, tabs and line ends only: punctuation such as "_" or "-" stays inside a word.
    switch (c) {
    case U' ':
    case U'\t':
    case U'\n':
    case U'\r':
    case U'\v':
    case U'\f':
    // Next line, line separator and paragraph separator also start a word; other white space, such
    // as a no-break space, does not.
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QPixmap symbolPixmap(const QString& symbol, int size, const QColor& colour, const QWidget* on) {
    // Rendered at the widget's device pixel ratio so the symbol stays sharp on high-density
    // screens.
    return DesignKit::Symbols::pixmap(symbol, QSize(size, size), colour, on->devicePixelRatioF());
}

} // namespace

// ---- the rule ------------------------------------------------------------------------------------

QString capitalizedWords(const QString& text) {
    // Whole code points, so a character outside the basic plane is mapped once rather than as two
    // surrogate halves.
    const QList<uint> points = text.toUcs4();
    QString out;
    out.reserve(text.size());
    bool atWordStart = true;
    for (const uint point : points) {
        const char32_t c = point;
        if (isWordDelimiter(c)) {
            atWordStart = true;
            // Delimiters are copied unchanged, so spacing survives: "  a b" becomes "  A B".
            out.append(QString::fromUcs4(&c, 1));
            continue;
        }
        // Title case rather than upper case matters for digraphs such as "ǆ" → "ǅ". Any character
        // ends the word start, so "(study" stays "(study" and "STUDY" becomes "Study".
        const char32_t mapped = atWordStart ? QChar::toTitleCase(c) : QChar::toLower(c);
        atWordStart = false;
        out.append(QString::fromUcs4(&mapped, 1));
    }
    return out;
}

SourceBadge sourceBadge(const QString& cardSource) {
    // Comparisons are case-sensitive: "Personal" gets the default branch and shows as "Personal"
    // with sparkles in gray; an empty source gives an empty label.
    if (cardSource == u"personal")
        return {QStringLiteral("Yours"), QStringLiteral("bookmark.fill"), SourceBadgeTint::green};
    if (cardSource == u"community")
        return {QStringLiteral("Community"), QStringLiteral("person.2.fill"), SourceBadgeTint::blue};
    if (cardSource == u"trend_bridge")
        return {QStringLiteral("Trending"), QStringLiteral("flame.fill"), SourceBadgeTint::orange};
    if (cardSource == u"course")
        return {QStringLiteral("Course"), QStringLiteral("book.fill"), SourceBadgeTint::indigo};
    return {capitalizedWords(cardSource), QStringLiteral("sparkles"), SourceBadgeTint::gray};
}

DynamicColor sourceBadgeColor(SourceBadgeTint tint) {
    switch (tint) {
    case SourceBadgeTint::green:
        return {0.188, 0.820, 0.345, 1, 0.204, 0.780, 0.349, 1};
    case SourceBadgeTint::blue:
        return {0.039, 0.518, 1.0, 1, 0.0, 0.478, 1.0, 1};
    case SourceBadgeTint::orange:
        return CardColors::orange;
    case SourceBadgeTint::indigo:
        return {0.369, 0.361, 0.902, 1, 0.345, 0.337, 0.839, 1};
    case SourceBadgeTint::gray:
        // Gray breaks out to the shared return below, which also covers any tint value outside the
        // enum.
        break;
    }
    return {0.557, 0.557, 0.576, 1, 0.557, 0.557, 0.576, 1};
}

// ---- the badge chip ----------------------------------------------------------------------------

namespace {
constexpr int kChipPadH = 10;
constexpr int kChipPadV = 5;
constexpr int kChipGap = 4;

QFont chipFont() {
    // Shared by sizeHint and paintEvent, so the measured size matches what is drawn.
    return DesignKit::AppFont::textStyle(DesignKit::TextStyle::caption1, QFont::DemiBold);
}
} // namespace

SourceBadgeChip::SourceBadgeChip(SourceBadge badge, QWidget* parent)
    : QWidget(parent), m_badge(std::move(badge)) {
    setObjectName(QStringLiteral("sourceBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Source: ") + DesignKit::isolated(m_badge.label));
    DesignKit::Accessibility::combine(this, QAccessible::StaticText);
}

QString SourceBadgeChip::text() const {
    return m_badge.label;
}

QColor SourceBadgeChip::color() const {
    // Resolved against this widget on every call, so it follows the current appearance without a
    // rebuild.
    return sourceBadgeColor(m_badge.tint)(this);
}

QSize SourceBadgeChip::sizeHint() const {
    const QFontMetrics fm(chipFont());
    const int icon = fm.height();
    // Padding, a square icon as tall as the font's line, the gap, then the label: a 16 px line and
    // 50 px label give 90 × 26.
    return {kChipPadH * 2 + icon + kChipGap + fm.horizontalAdvance(m_badge.label),
            kChipPadV * 2 + fm.height()};
}

void SourceBadgeChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = color();
    QPainterPath capsule;
    const QRectF box(rect());
    // A radius of half the height gives fully round ends at any width.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(capsule, withAlpha(colour, 0.18));
    const QFont font = chipFont();
    const QFontMetrics fm(font);
    const int icon = fm.height();
    const int x = kChipPadH;
    // Centres the icon vertically in whatever height the chip was given.
    const int y = (height() - icon) / 2;
    p.drawPixmap(x, y, symbolPixmap(m_badge.symbol, icon, colour, this));
    p.setFont(font);
    p.setPen(colour);
    // The text box starts after the icon and gap and takes the remaining width, centred
    // vertically.
    p.drawText(QRect(x + icon + kChipGap, 0, width() - x - icon - kChipGap, height()),
               Qt::AlignVCenter | Qt::AlignLeft, m_badge.label);
}

// ---- the trend block ------------------------------------------------------------------------------

bool TrendBlock::shows(const std::optional<QString>& trendReference) {
    // An empty reference counts as absent, so no empty orange block appears.
    return trendReference && !trendReference->isEmpty();
}

TrendBlock::TrendBlock(const QString& reference, int padding, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trendBlock"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(8);
    const QFont footnote = DesignKit::AppFont::textStyle(DesignKit::TextStyle::footnote);
    m_flame = new QLabel(this);
    // The size must be set before refreshColours, which renders the flame at this label's width.
    m_flame->setFixedSize(QFontMetrics(footnote).height(), QFontMetrics(footnote).height());
    DesignKit::Accessibility::hide(m_flame);
    m_text = new QLabel(reference, this);
    m_text->setObjectName(QStringLiteral("trendText"));
    // Plain text, so a reference from the backend is never read as rich-text markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::footnote, QFont::Medium));
    // Top alignment keeps the flame beside the first line when the reference wraps.
    row->addWidget(m_flame, 0, Qt::AlignTop);
    row->addWidget(m_text, 1, Qt::AlignTop);
    refreshColours();
}

QString TrendBlock::text() const {
    return m_text->text();
}

void TrendBlock::refreshColours() {
    m_flame->setPixmap(
        symbolPixmap(QStringLiteral("flame.fill"), m_flame->width(), CardColors::orange(this), this));
    // The text uses the palette's text colour at 75 % alpha.
    setTextColour(m_text, withAlpha(palette().color(QPalette::Text), 0.75));
}

void TrendBlock::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The pixmaps carry their colour, so a palette change has to render them again.
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}

void TrendBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    // Fill only, with no outline.
    p.fillPath(shape, withAlpha(CardColors::orange(this), 0.1));
}

// ---- the video link ---------------------------------------------------------------------------------

VideoLinkButton::VideoLinkButton(QUrl url, const std::optional<QString>& videoTitle, double radius,
                                 int spacing, QWidget* parent)
    : QAbstractButton(parent), m_url(std::move(url)), m_radius(radius) {
    setObjectName(QStringLiteral("videoLink"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without a title the fallback text serves both as shown title and in the accessible name.
    const QString title = videoTitle.value_or(QString::fromUtf8(kFallbackTitle));
    setAccessibleName(DesignKit::isolated(title) + QStringLiteral(", YouTube"));
    // The tooltip shows the full address that a click opens.
    setToolTip(m_url.toString());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(spacing);
    const int playSize = QFontMetrics(DesignKit::AppFont::textStyle(DesignKit::TextStyle::title3)).height();
    m_play = new QLabel(this);
    m_play->setFixedSize(playSize, playSize);
    row->addWidget(m_play, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("videoTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::footnote, QFont::DemiBold));
    // At most two lines.
    m_title->setMaximumHeight(QFontMetrics(m_title->font()).lineSpacing() * 2 + 2);
    m_service = new QLabel(QStringLiteral("YouTube"), this);
    m_service->setTextFormat(Qt::PlainText);
    m_service->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::caption2));
    texts->addWidget(m_title);
    texts->addWidget(m_service);
    row->addLayout(texts, 1);

    // The arrow is 2 px smaller than the caption font's line height.
    const int arrowSize = QFontMetrics(DesignKit::AppFont::caption()).height() - 2;
    m_arrow = new QLabel(this);
    m_arrow->setFixedSize(arrowSize, arrowSize);
    row->addWidget(m_arrow, 0, Qt::AlignVCenter);
    // Clicks and hover pass through the labels, so the whole row acts as the button.
    for (QLabel* l : {m_play, m_title, m_service, m_arrow})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);

    refreshColours();
    connect(this, &QAbstractButton::clicked, this, [this] { DesignKit::ExternalLinks::open(m_url); });
}

QString VideoLinkButton::titleText() const {
    return m_title->text();
}

void VideoLinkButton::refreshColours() {
    const QColor secondary = DesignKit::Color::secondaryForeground(palette());
    m_play->setPixmap(
        symbolPixmap(QStringLiteral("play.rectangle.fill"), m_play->width(), CardColors::red(this), this));
    m_arrow->setPixmap(symbolPixmap(QStringLiteral("arrow.up.right"), m_arrow->width(), secondary, this));
    setTextColour(m_title, palette().color(QPalette::Text));
    setTextColour(m_service, secondary);
}

void VideoLinkButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}

// Repaints so the hover shade in paintEvent follows the pointer.
void VideoLinkButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    update();
}

// Repaints to drop the hover shade.
void VideoLinkButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}

void VideoLinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 px so the 2 px focus outline is not clipped at the edges.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, m_radius, m_radius);
    QColor fill = DesignKit::Color::surfaceTertiary(this);
    if (isDown())
        fill = fill.darker(110);
    else if (underMouse())
        fill = DesignKit::isDark(this) ? fill.lighter(115) : fill.darker(104);
    p.fillPath(shape, fill);
    if (hasFocus()) {
        // The focus ring follows the same rounded shape, in the palette's highlight colour.
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.drawPath(shape);
    }
}
