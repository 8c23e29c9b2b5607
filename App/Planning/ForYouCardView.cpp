/*
 * Builds one For You card from a feed item. The header row holds the source badge, an author line
 * for community cards and an optional difficulty chip. Below it come the title, an optional trend
 * block, the body, an optional mnemonic guide, an optional video link and a row with the heart and
 * Listen buttons. The like state and the speaking flag are pushed in from outside through setLike
 * and setSpeaking. Each of these returns early when nothing changed and otherwise redraws only its
 * own control. recolour() sets every palette-derived colour again, once at construction and on
 * each palette change. Taps are handed to the onLike and onListen callbacks.
 */
#include "App/Planning/ForYouCardView.h"

#include "App/Planning/MnemonicGuideBlock.h"
#include "App/Planning/SourceBadge.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/Color.h"
#include "DesignKit/FormControls.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/SingleActivation.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using DesignKit::LabelWrap;
using DesignKit::plainLabel;
using DesignKit::setTextColour;
using DesignKit::withAlpha;

using DesignKit::TextStyle;
using DesignKit::AppFont::textStyle;
using NetworkKit::ForYouFeedItem;

namespace {

// How hard the card is: semibold caption 2 in the secondary colour on the tertiary background in
// a capsule.
class DifficultyChip : public QLabel {
public:
    // Plain-text format and a Maximum width keep the chip exactly as wide as its label plus the 8
    // px side margins.
    DifficultyChip(const QString& label, QWidget* parent) : QLabel(label, parent) {
        setObjectName(QStringLiteral("difficultyChip"));
        setTextFormat(Qt::PlainText);
        setFont(textStyle(TextStyle::caption2, QFont::DemiBold));
        setContentsMargins(8, 3, 8, 3);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("Difficulty: ") + label);
    }

protected:
    // The painter lives in its own block so it ends before QLabel::paintEvent opens its own
    // painter on the same widget. The text colour is taken from the parent's palette on every
    // paint.
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath capsule;
            capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
            p.fillPath(capsule, DesignKit::Color::surfaceTertiary(this));
        }
        setTextColour(this, DesignKit::Color::secondaryForeground(parentWidget()->palette()));
        QLabel::paintEvent(event);
    }
};

} // namespace

ForYouCardView::ForYouCardView(ForYouFeedItem card, CardLikeState like, bool isSpeaking, Action onLike,
                               Action onListen, QWidget* parent)
    : QWidget(parent), m_card(std::move(card)), m_like(like), m_speaking(isSpeaking) {
    setObjectName(QStringLiteral("forYouCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new SourceBadgeChip(sourceBadge(m_card.cardSource), this), 0, Qt::AlignVCenter);
    // The author line appears only for community cards that carry an author name. m_author stays
    // null otherwise, and recolour checks for that.
    if (m_card.cardSource == u"community" && m_card.authorName) {
        auto* author = plainLabel(QStringLiteral("by ") + DesignKit::isolated(*m_card.authorName),
                                  DesignKit::AppFont::caption(), this);
        author->setObjectName(QStringLiteral("authorLine"));
        m_author = author;
        header->addWidget(author, 0, Qt::AlignVCenter);
    }
    header->addStretch(1);
    // No chip is added when the item has no tier.
    if (const auto label = difficultyLabel(m_card.difficultyTier))
        header->addWidget(new DifficultyChip(*label, this), 0, Qt::AlignVCenter);
    l->addLayout(header);

    auto* title = plainLabel(m_card.title, DesignKit::AppFont::headline(), this, LabelWrap::yes);
    title->setObjectName(QStringLiteral("cardTitle"));
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DesignKit::Accessibility::markHeading(title, m_card.title);
    l->addWidget(title);

    if (TrendBlock::shows(m_card.trendReference))
        l->addWidget(new TrendBlock(*m_card.trendReference, 8, this));

    auto* body = plainLabel(m_card.body, DesignKit::AppFont::body(), this, LabelWrap::yes);
    body->setObjectName(QStringLiteral("cardBody"));
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_body = body;
    l->addWidget(body);

    // The 2 px spacing comes on top of the layout's 8 px spacing, to set the guide a little
    // further from the body.
    if (showsMnemonicGuide(m_card.mnemonicHtml)) {
        l->addSpacing(2);
        l->addWidget(mnemonicGuideBlock(*m_card.mnemonicHtml, this));
    }
    if (const std::optional<QUrl> url = m_card.videoURL())
        l->addWidget(new VideoLinkButton(*url, m_card.videoTitle, 8, 8, this));

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 4, 0, 0);
    controls->setSpacing(16);
    m_heart = new QToolButton(this);
    m_heart->setObjectName(QStringLiteral("heartButton"));
    m_heart->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_heart->setAutoRaise(true);
    m_heart->setFont(textStyle(TextStyle::subheadline));
    DesignKit::useRoundFocusRing(m_heart);
    DesignKit::activateOncePerClick(m_heart); // a double-click likes once
    // onLike is moved into the slot. A null callback makes the click do nothing.
    connect(m_heart, &QToolButton::clicked, this, [onLike = std::move(onLike)] {
        if (onLike)
            onLike();
    });
    controls->addWidget(m_heart);
    controls->addStretch(1);
    m_listen = new QPushButton(this);
    m_listen->setObjectName(QStringLiteral("listenButton"));
    DesignKit::SecondaryButtonStyle{}.apply(m_listen);
    // A click does what the button showed as it went down: a reading that ends by itself between the
    // press and the release turns "Stop" into "Listen" under the pointer, and that Stop must not
    // start the reading again.
    connect(m_listen, &QPushButton::pressed, this, [this] { m_pressedAsStop = m_speaking; });
    // The flag is cleared on each click so it cannot carry over. For example, a press while
    // speaking sets it true; if the reading ends before release, m_speaking is false and the click
    // returns. If the reading is still going, onListen runs and stops it.
    connect(m_listen, &QPushButton::clicked, this, [this, onListen = std::move(onListen)] {
        const bool pressedAsStop = std::exchange(m_pressedAsStop, false);
        if (pressedAsStop && !m_speaking)
            return; // already stopped
        if (onListen)
            onListen();
    });
    controls->addWidget(m_listen);
    l->addLayout(controls);
    // As wide as its wider label, so it keeps its place when "Listen" turns into "Stop".
    for (const QString& text : {tr("Stop"), tr("Listen")}) {
        m_listen->setText(text);
        m_listen->setMinimumWidth(std::max(m_listen->minimumWidth(), m_listen->sizeHint().width()));
    }

    recolour();
}

// 0, 1 and any negative tier give "Intro", 2 gives "Core", 3 gives "Advanced", and 4 or more gives
// "Expert".
std::optional<QString> ForYouCardView::difficultyLabel(std::optional<qint64> tier) {
    if (!tier)
        return std::nullopt;
    if (*tier < 2)
        return QStringLiteral("Intro");
    if (*tier == 2)
        return QStringLiteral("Core");
    if (*tier == 3)
        return QStringLiteral("Advanced");
    return QStringLiteral("Expert");
}

// A negative count reads as 0. For example, {false, -1} gives "Like. 0 likes".
QString ForYouCardView::heartAccessibleName(const CardLikeState& like) {
    return (like.liked ? QStringLiteral("Unlike. ") : QStringLiteral("Like. ")) +
           QString::number(std::max<qint64>(like.count, 0)) + QStringLiteral(" likes");
}

// The equality compares both liked and count, so an identical answer leaves the heart untouched.
void ForYouCardView::setLike(const CardLikeState& like) {
    if (like == m_like)
        return;
    m_like = like;
    renderHeart();
}

void ForYouCardView::setSpeaking(bool speaking) {
    if (speaking == m_speaking)
        return;
    m_speaking = speaking;
    renderListen();
}

// The body text is drawn at 85% of the palette's text colour. The author line uses the secondary
// foreground only when it exists.
void ForYouCardView::recolour() {
    if (m_author)
        setTextColour(m_author, DesignKit::Color::secondaryForeground(palette()));
    setTextColour(m_body, withAlpha(palette().color(QPalette::Text), 0.85));
    renderHeart();
    renderListen();
}

// The icon and the count share one colour: pink when liked, secondary otherwise. The count is
// shown through the button's ButtonText palette role.
void ForYouCardView::renderHeart() {
    const QColor colour =
        m_like.liked ? CardColors::pink(this) : DesignKit::Color::secondaryForeground(palette());
    m_heart->setText(QString::number(std::max<qint64>(m_like.count, 0)));
    m_heart->setIcon(DesignKit::Symbols::icon(
        m_like.liked ? QStringLiteral("heart.fill") : QStringLiteral("heart"), colour));
    QPalette p = m_heart->palette();
    p.setColor(QPalette::ButtonText, colour);
    m_heart->setPalette(p);
    const QString name = heartAccessibleName(m_like);
    m_heart->setAccessibleName(name);
    m_heart->setToolTip(m_like.liked ? tr("Unlike") : tr("Like"));
}

void ForYouCardView::renderListen() {
    // Listen and Stop share one spot: the second press of the double-click that started a reading
    // does not stop it.
    DesignKit::setRoleText(m_listen, m_speaking ? tr("Stop") : tr("Listen"));
    m_listen->setIcon(
        DesignKit::Symbols::icon(m_speaking ? QStringLiteral("stop.fill") : QStringLiteral("speaker.wave.3"),
                                 DesignKit::Color::brandSecondary(this)));
    m_listen->setAccessibleName(m_speaking ? tr("Stop reading") : tr("Listen to this card"));
}

void ForYouCardView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // recolour is called only once the heart exists, since it touches controls the constructor
    // builds. A palette change arriving before that is skipped, and the constructor's own recolour
    // covers it.
    if (event->type() == QEvent::PaletteChange && m_heart)
        recolour(); // colours and symbols are set from the palette; set them again
}

void ForYouCardView::paintEvent(QPaintEvent*) {
    // The thin material: a rounded rectangle of radius 16.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    // This is the same fill as MaterialPanel, so real cards match the loading placeholders.
    p.fillPath(shape, withAlpha(DesignKit::Color::surfaceSecondary(this), 0.85));
}
