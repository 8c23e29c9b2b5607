/*
 * Shows one reward as a card: a header above a body chosen by the reward's kind. The header holds
 * the kind's symbol, the name, an optional usage line and an Available/Used chip. The body is a
 * song player or its pending, unplayable or generate state, a clickable mnemonic preview, lyrics,
 * or a hint. render() discards and rebuilds header and body from m_reward, and runs from the
 * constructor and from setReward() when the reward differs. Builders register colour closures
 * through tintText() and tintSymbol() instead of colouring directly; refreshColours() runs them
 * after each build and on each palette change. The three actions given at construction are called
 * from the generate buttons and the preview, each only when set.
 */
#include "App/Rewards/RewardCard.h"

#include "App/Mnemonics/GuideTextLines.h"
#include "App/Rewards/Capsule.h"
#include "App/Rewards/RewardSongPlayer.h"
#include "App/Text/LyricsText.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Card.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/LayoutButton.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Skeleton.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "DesignKit/WidthMemo.h"
#include "MnemonicKit/MnemonicHTMLParser.h"
#include "NetworkKit/RemoteURL.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using DesignKit::withAlpha;

using NetworkKit::RewardFulfillmentData;
using NetworkKit::RewardKind;
using NetworkKit::UserRewardItem;

namespace {

// The platform's standard pink, purple, blue and orange.
constexpr DesignKit::DynamicColor kPink{1.0, 0.216, 0.373, 1, 1.0, 0.176, 0.333, 1};
constexpr DesignKit::DynamicColor kPurple{0.749, 0.353, 0.949, 1, 0.686, 0.322, 0.871, 1};
constexpr DesignKit::DynamicColor kBlue{0.039, 0.518, 1.0, 1, 0.0, 0.478, 1.0, 1};
constexpr DesignKit::DynamicColor kOrange{1.0, 0.624, 0.039, 1, 1.0, 0.584, 0.0, 1};

struct KindLook {
    const char* symbol;
    const DesignKit::DynamicColor* colour;
    const char* label;
};

// Each kind maps to a symbol, a colour and a label. The labels are only marked for translation
// here and are translated in summary() under the RewardCard context. Any kind not listed,
// including other, gets the gift look.
KindLook look(RewardKind kind) {
    switch (kind) {
    case RewardKind::song:
        return {"music.note", &kPink, QT_TRANSLATE_NOOP("RewardCard", "Song reward")};
    case RewardKind::mnemonic:
        return {"brain.head.profile", &kPurple, QT_TRANSLATE_NOOP("RewardCard", "Mnemonic reward")};
    case RewardKind::lyrics:
        return {"text.alignleft", &kBlue, QT_TRANSLATE_NOOP("RewardCard", "Lyrics reward")};
    case RewardKind::other:
        break;
    }
    return {"gift.fill", &kOrange, QT_TRANSLATE_NOOP("RewardCard", "Reward")};
}

// Present and at least one character long.
bool nonEmpty(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

// Reads one optional field of the fulfilment data through a pointer to member; a reward without
// fulfilment data yields nullopt for every field.
std::optional<QString> field(const UserRewardItem& reward,
                             std::optional<QString> RewardFulfillmentData::*member) {
    if (!reward.fulfillmentData)
        return std::nullopt;
    return (*reward.fulfillmentData).*member;
}

// Missing or empty parts are skipped; e.g. genre "Pop" with an empty style gives "Pop", both
// present give "Pop • Acoustic", and neither gives nullopt, so no subtitle line is added.
std::optional<QString> joinedNonEmpty(const std::optional<QString>& a, const std::optional<QString>& b) {
    QStringList parts;
    if (nonEmpty(a))
        parts.append(*a);
    if (nonEmpty(b))
        parts.append(*b);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" \u2022 "));
}

// Plain text format, so markup in reward data is shown as typed rather than interpreted.
QLabel* textLabel(const QString& text, const QFont& font, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

// A plain text cut to at most `maxLines` lines at the width it is given, the last one ending in
// an ellipsis when text was left out. Its height is measured once per width (and font): a relayout
// of the list around it costs nothing.
class ClampedText : public QLabel {
public:
    // The label starts with the full text; the cut version is set only once it has a width, in
    // resizeEvent().
    ClampedText(QString text, int maxLines, QWidget* parent = nullptr)
        : QLabel(parent), m_full(std::move(text)), m_laidOut(m_full), m_maxLines(maxLines) {
        // QTextLayout breaks lines only at line separators.
        m_laidOut.replace(u'\n', QChar::LineSeparator);
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        QLabel::setText(m_full);
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Re-cut only on a width change, because a height-only resize cannot move the line breaks.
        if (width() == m_clampedWidth)
            return;
        m_clampedWidth = width();
        const QString shown = clamp(width());
        if (shown != text())
            QLabel::setText(shown);
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            // Measured and cut anew in the new font: now when showing, else at the next resize.
            m_heights.clear();
            m_clampedWidth = -1;
            if (isVisible()) {
                m_clampedWidth = width();
                QLabel::setText(clamp(width()));
            }
        }
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // A layout pass asks at more than one width (the card's own, the minimum ones).
        const int* known = m_heights.find(width);
        // Measures with the same wrapping and line cap as clamp(), so the reported height matches
        // what is drawn: at most m_maxLines lines, plus the margins.
        if (!known) {
            QTextLayout layout(m_laidOut, font());
            known = &m_heights.remember(width, lines(layout, width).second);
        }
        return *known + contentsMargins().top() + contentsMargins().bottom();
    }

private:
    std::pair<int, int> lines(QTextLayout& layout, int width) const {
        // Breaks at word boundaries, or inside a word that is wider than the line, so a long
        // unbroken string still fits the width.
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        double height = 0;
        // Layout stops after m_maxLines lines, so lineCount() afterwards is at most m_maxLines and
        // the summed height, rounded up, is that of the clamped text.
        while (count < m_maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            height += line.height();
            ++count;
        }
        layout.endLayout();
        return {count, int(std::ceil(height))};
    }
    QString clamp(int width) const {
        // Before the label has a width (0 or less), nothing is cut.
        if (width <= 0)
            return m_full;
        QTextLayout layout(m_laidOut, font());
        lines(layout, width);
        // Fewer lines than the cap means the whole text fits.
        if (layout.lineCount() < m_maxLines)
            return m_full;
        const QTextLine last = layout.lineAt(m_maxLines - 1);
        const int end = last.textStart() + last.textLength();
        // If the last allowed line reaches the end of the text, it fits exactly and there is
        // nothing to elide.
        if (end >= m_full.size())
            return m_full;
        // What follows the last line's start, as much as a line could ever hold, on one line.
        const QString rest =
            m_full.mid(last.textStart(), 4 * qMax(1, last.textLength()) + 64).replace(u'\n', u' ');
        const QString tail =
            QFontMetrics(font()).elidedText(rest + QStringLiteral("…"), Qt::ElideRight, width);
        // Lines before the last are kept as written, newlines included, so only the final line is
        // rebuilt.
        return m_full.left(last.textStart()) + tail;
    }

    QString m_full;
    QString m_laidOut;
    int m_maxLines;
    int m_clampedWidth = -1;
    // Mutable because heightForWidth() is const but caches its measurements.
    mutable DesignKit::WidthMemo<int, 4> m_heights;
};

// The preview shows at most a heading and four lines: far fewer characters than this at any width
// a card takes, and far fewer lines.
constexpr qsizetype kPreviewCharacters = 2000;
// The preview counts as having enough once more than six lines have been read.
constexpr qsizetype kPreviewLines = 6;
// The part of a mnemonic's HTML read first for its preview; more when that holds too little text.
constexpr qsizetype kPreviewSourceStart = 16 * 1024;

// The first `length` characters of `text` at most, never cut inside a surrogate pair.
QString opening(const QString& text, qsizetype length) {
    if (length >= text.size())
        return text;
    // E.g. cutting at 5 when index 4 holds the first half of a surrogate pair keeps 4 characters,
    // so the pair is not split.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

// The preview's lines of a mnemonic, read from as little of its HTML as they need.
struct PreviewLines {
    QStringList lines; // the non-empty lines, each made plain
    bool opensWithHeading = false;
    QString plain;    // the opening made plain, for the accessible name
    bool cut = false; // more text follows what `lines` and `plain` hold
};

PreviewLines previewLines(const QString& html) {
    // Each pass reads four times more of the HTML: 16K, 64K, 256K characters and so on. The loop
    // ends once a pass has enough lines or characters, or at the latest when the opening covers
    // the whole text, since that pass always returns.
    for (qsizetype length = kPreviewSourceStart;; length *= 4) {
        // A tag, comment or script the cut leaves open is dropped whole with the markup.
        const QString source = opening(html, length);
        const bool whole = source.size() == html.size();
        // The preview is rebuilt from scratch on each pass, so nothing from a shorter opening
        // carries over.
        PreviewLines preview;
        qsizetype characters = 0;
        for (const GuideTextLine& line : guideTextLines(source)) {
            QString shown = RewardCard::plainText(line.text);
            if (shown.isEmpty())
                continue;
            // Whether the first non-empty line is a heading decides the preview's layout; empty
            // lines before it are skipped.
            if (preview.lines.isEmpty())
                preview.opensWithHeading = line.heading;
            if (characters + shown.size() > kPreviewCharacters) {
                // Only as much of this line as the 2000-character budget allows is kept, and
                // reading stops; e.g. with 1950 characters used, a 120-character line keeps 50.
                shown = opening(shown, kPreviewCharacters - characters);
                preview.cut = true;
            }
            characters += shown.size();
            // A line cut to nothing because the budget was already spent is not added.
            if (!shown.isEmpty())
                preview.lines.append(shown);
            if (preview.cut || preview.lines.size() > kPreviewLines)
                break;
        }
        // A cut source may end inside a line (or an entity): that last line is dropped, unless
        // it is the only one.
        const bool enough = preview.cut || preview.lines.size() > kPreviewLines;
        // A partial opening that has not yet yielded enough lines or characters is read again at
        // four times the length.
        if (!whole && !enough)
            continue;
        if (!whole && !preview.cut && preview.lines.size() > 1)
            preview.lines.removeLast();
        // An opening shorter than the HTML always counts as cut, so the accessible name ends with
        // an ellipsis.
        preview.cut = preview.cut || !whole;
        // The accessible name is taken from the whole opening, not only from the preview lines,
        // and held to the same 2000 characters.
        preview.plain = RewardCard::plainText(source);
        if (preview.cut && preview.plain.size() > kPreviewCharacters)
            preview.plain = opening(preview.plain, kPreviewCharacters);
        if (preview.cut)
            preview.plain += QStringLiteral("…");
        return preview;
    }
}

// A layout-sized button that draws only a focus ring around its content.
class FocusRingButton : public DesignKit::LayoutButton {
public:
    using DesignKit::LayoutButton::LayoutButton;

protected:
    // No bezel: the content is the look. Keyboard focus shows as a ring around it.
    void paintEvent(QPaintEvent*) override {
        // When unfocused, nothing is painted, and the child widgets are the only visible content.
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // Inset by one pixel so that the 2-pixel pen stays inside the widget's rectangle.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
};

using ColourOf = std::function<QColor(const QWidget*)>;

// The secondary text colour of the widget's current palette, read each time a closure runs, so it
// follows palette changes.
QColor secondaryOf(const QWidget* w) {
    return DesignKit::Color::secondaryForeground(w->palette());
}

} // namespace

// The actions are stored as given; an empty one makes its button or preview do nothing when
// clicked.
RewardCard::RewardCard(UserRewardItem reward, Action onGenerateMnemonic, Action onGenerateSong,
                       Action onShowMnemonicDetail, QWidget* parent)
    : QWidget(parent), m_reward(std::move(reward)), m_onGenerateMnemonic(std::move(onGenerateMnemonic)),
      m_onGenerateSong(std::move(onGenerateSong)), m_onShowMnemonicDetail(std::move(onShowMnemonicDetail)) {
    setObjectName(QStringLiteral("rewardCard"));
    auto* inner = new QWidget;
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = DesignKit::card(inner, 14, 14, false);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    outer->addWidget(card);
    render();
}

void RewardCard::setReward(UserRewardItem reward) {
    // An equal reward keeps the current widgets, and with them the player and the lyrics' open
    // state; only a changed reward is rebuilt.
    if (reward == m_reward)
        return;
    m_reward = std::move(reward);
    render();
}

void RewardCard::setLyricsExpanded(bool expanded) {
    // Stored before any widget is touched so that a rebuild can restore it: lyricsDisclosure()
    // reapplies m_lyricsExpanded, and a card without lyrics just keeps the value.
    m_lyricsExpanded = expanded;
    if (m_lyricsToggle) {
        m_lyricsToggle->setChecked(expanded);
        // The chevron is tinted with the current text colour, which is why refreshColours() calls
        // this again on palette changes.
        m_lyricsToggle->setIcon(DesignKit::Symbols::icon(expanded ? QStringLiteral("chevron.down")
                                                                  : QStringLiteral("chevron.right"),
                                                         palette().color(QPalette::WindowText)));
    }
    if (m_lyricsContent)
        m_lyricsContent->setVisible(expanded);
}

void RewardCard::render() {
    // The closures for the old widgets are dropped; the new build registers its own.
    m_recolour.clear();
    for (QWidget* old : {m_header, m_body}) {
        if (!old)
            continue;
        m_column->removeWidget(old);
        old->hide();
        // Deleted later rather than at once, because a widget inside them may be emitting the
        // signal being handled.
        old->deleteLater();
    }
    // Cleared before building, because the builders set only the pointers their body uses, and
    // leftover pointers would refer to widgets queued for deletion.
    m_player = nullptr;
    m_action = nullptr;
    m_lyricsToggle = nullptr;
    m_lyricsContent = nullptr;
    m_header = buildHeader();
    m_body = buildBody();
    m_column->addWidget(m_header);
    m_column->addWidget(m_body);
    // The builders only register tints, so colours are first applied here, after both parts exist.
    refreshColours();
}

QWidget* RewardCard::buildHeader() {
    using DesignKit::TextStyle;
    using DesignKit::AppFont::textStyle;
    const KindLook kind = look(m_reward.kind());
    const bool used = m_reward.isUsedUp();

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("rewardHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    auto* symbol = new QLabel(header);
    // The symbol box is as tall as a title3 line and 28 pixels wide, and the pixmap is drawn
    // square at that height.
    const int symbolSide = QFontMetrics(textStyle(TextStyle::title3)).height();
    symbol->setFixedSize(28, symbolSide);
    symbol->setAlignment(Qt::AlignCenter);
    const DesignKit::DynamicColor* colour = kind.colour;
    tintSymbol(symbol, QString::fromLatin1(kind.symbol), QSize(symbolSide, symbolSide),
               [colour](const QWidget* w) { return (*colour)(w); });
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* name = textLabel(displayName(m_reward), textStyle(TextStyle::headline), header);
    name->setObjectName(QStringLiteral("rewardName"));
    titles->addWidget(name);
    if (const std::optional<QString> usage = usageText(m_reward)) {
        auto* usageLabel = textLabel(*usage, DesignKit::AppFont::caption(), header);
        usageLabel->setObjectName(QStringLiteral("usageText"));
        tintText(usageLabel, secondaryOf);
        titles->addWidget(usageLabel);
    }
    row->addLayout(titles, 1);

    // Both the chip's text and its 12%-alpha background come from this one status colour: muted
    // when used, success when available.
    const auto status = [used](const QWidget* w) {
        return used ? DesignKit::Color::textMuted(w) : DesignKit::Color::success(w);
    };
    auto* chip = new Capsule(
        used ? tr("Used") : tr("Available"), status,
        [status](const QWidget* w) { return withAlpha(status(w), 0.12); }, 8, 4,
        DesignKit::AppFont::captionBold(), header);
    chip->setObjectName(QStringLiteral("statusChip"));
    row->addWidget(chip, 0, Qt::AlignTop);

    // The header becomes a heading whose accessible text is summary(), e.g. "Song reward, Focus
    // Beats, 1 use left, available".
    DesignKit::Accessibility::markHeading(header, summary(m_reward));
    return header;
}

QWidget* RewardCard::buildBody() {
    switch (m_reward.kind()) {
    case RewardKind::song:
        return songSection();
    case RewardKind::mnemonic:
        return mnemonicSection();
    case RewardKind::lyrics:
        return lyricsSection();
    case RewardKind::other:
        break;
    }
    // Every kind not handled above gets a plain text hint without the info symbol.
    return hint(tr("This reward type is best used on the web app."), false);
}

QWidget* RewardCard::songSection() {
    using DesignKit::TextStyle;
    using DesignKit::AppFont::textStyle;
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);

    // Both helpers capture section and column by reference and are called only within this
    // function, while those objects still exist.
    const auto title = [&] {
        auto* label = new ClampedText(songTitle(m_reward), 2, section);
        label->setObjectName(QStringLiteral("songTitle"));
        label->setFont(textStyle(TextStyle::headline));
        column->addWidget(label);
    };

    // The lyrics under a "Lyrics" disclosure, when the song has any.
    const auto lyricsDisclosure = [&] {
        const std::optional<QString> lyrics = field(m_reward, &RewardFulfillmentData::lyrics);
        if (nonEmpty(lyrics)) {
            auto* toggle = new QToolButton(section);
            toggle->setObjectName(QStringLiteral("lyricsToggle"));
            toggle->setText(tr("Lyrics"));
            toggle->setCheckable(true);
            toggle->setAutoRaise(true);
            toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            toggle->setFont(textStyle(TextStyle::subheadline, QFont::Medium));
            toggle->setCursor(Qt::PointingHandCursor);
            connect(toggle, &QToolButton::clicked, this, [this](bool on) { setLyricsExpanded(on); });
            m_lyricsToggle = toggle;
            column->addWidget(toggle, 0, Qt::AlignLeft);
            auto* text = new LyricsText(*lyrics, section);
            text->setObjectName(QStringLiteral("songLyrics"));
            text->setFont(textStyle(TextStyle::footnote));
            text->setContentsMargins(0, 6, 0, 0);
            QPalette p = text->palette();
            p.setColor(QPalette::WindowText, withAlpha(palette().color(QPalette::WindowText), 0.85));
            text->setPalette(p);
            m_lyricsContent = text;
            column->addWidget(text);
            // Applies the stored state to the new toggle and text, so a rebuilt card keeps the
            // lyrics open or closed as before.
            setLyricsExpanded(m_lyricsExpanded);
        }
    };

    switch (songBody(m_reward)) {
    case SongBody::player: {
        section->setObjectName(QStringLiteral("songPlayerBlock"));
        column->setSpacing(10);
        title();
        if (const std::optional<QString> subtitle = songSubtitle(m_reward)) {
            auto* label = textLabel(*subtitle, DesignKit::AppFont::caption(), section);
            label->setObjectName(QStringLiteral("songSubtitle"));
            tintText(label, secondaryOf);
            column->addWidget(label);
        }
        // songBody() returns player only when songAudioURL() has a value, so this dereference
        // holds.
        const QUrl url = *songAudioURL(m_reward);
        const QString trackTitle = tr("Study song");
        // Created without a parent and then reparented to the section, so it is deleted with the
        // body on the next render().
        m_player = new RewardSongPlayer(url, trackTitle);
        m_player->setParent(section);
        column->addWidget(m_player);

        lyricsDisclosure();
        break;
    }
    case SongBody::unplayable: {
        // The song exists but its audio address is one the player may not load: say so, and keep
        // what can still be read.
        section->setObjectName(QStringLiteral("songUnplayableBlock"));
        column->setSpacing(10);
        title();
        auto* notice =
            textLabel(tr("The audio of this song can't be played."), textStyle(TextStyle::footnote), section);
        notice->setObjectName(QStringLiteral("unplayableNotice"));
        tintText(notice, secondaryOf);
        column->addWidget(notice);
        lyricsDisclosure();
        break;
    }
    case SongBody::pending: {
        section->setObjectName(QStringLiteral("songPendingBlock"));
        column->setSpacing(8);
        title();
        // A one-line placeholder stands in for the player while the audio is generated.
        column->addWidget(new DesignKit::SkeletonRow(1, section));
        auto* notice = textLabel(tr("Generating audio… check back in a minute."),
                                 textStyle(TextStyle::footnote), section);
        notice->setObjectName(QStringLiteral("pendingNotice"));
        tintText(notice, secondaryOf);
        column->addWidget(notice);
        break;
    }
    case SongBody::generate: {
        section->setObjectName(QStringLiteral("songGenerate"));
        auto* button = DesignKit::makeSecondaryButton(tr("Generate Song"), true, section);
        button->setObjectName(QStringLiteral("generateSong"));
        button->setIcon(
            DesignKit::Symbols::icon(QStringLiteral("sparkles"), DesignKit::Color::brandSecondary(this)));
        connect(button, &QPushButton::clicked, this, [this] {
            if (m_onGenerateSong)
                m_onGenerateSong();
        });
        // m_action points at the body's main control, here the generate button.
        m_action = button;
        column->addWidget(button);
        break;
    }
    }
    return section;
}

QWidget* RewardCard::mnemonicSection() {
    using DesignKit::TextStyle;
    using DesignKit::AppFont::textStyle;
    const std::optional<QString> mnemonic = field(m_reward, &RewardFulfillmentData::mnemonic);
    // A missing or empty mnemonic offers generation instead of a preview.
    if (!nonEmpty(mnemonic)) {
        auto* section = new QWidget;
        section->setObjectName(QStringLiteral("mnemonicGenerate"));
        auto* column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        auto* button = DesignKit::makeSecondaryButton(tr("Generate Mnemonic"), true, section);
        button->setObjectName(QStringLiteral("generateMnemonic"));
        button->setIcon(
            DesignKit::Symbols::icon(QStringLiteral("sparkles"), DesignKit::Color::brandSecondary(this)));
        connect(button, &QPushButton::clicked, this, [this] {
            if (m_onGenerateMnemonic)
                m_onGenerateMnemonic();
        });
        m_action = button;
        column->addWidget(button);
        return section;
    }

    // The preview is one button: a click (or Return/Space) opens the mnemonic in full.
    auto* preview = new FocusRingButton;
    preview->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    preview->setObjectName(QStringLiteral("mnemonicPreview"));
    preview->setFlat(true);
    preview->setAutoDefault(false);
    preview->setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(preview);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    const QString chipText = mnemonicChipText(m_reward);
    if (!chipText.isEmpty()) {
        auto* chip = new Capsule(
            chipText, [](const QWidget* w) { return DesignKit::Color::brandSecondary(w); },
            [](const QWidget* w) { return withAlpha(DesignKit::Color::brandSecondary(w), 0.15); }, 8, 3,
            DesignKit::AppFont::captionBold(), preview);
        chip->setObjectName(QStringLiteral("mnemonicChip"));
        top->addWidget(chip);
    }
    top->addStretch(1);
    auto* expand = new QLabel(preview);
    const int side = QFontMetrics(DesignKit::AppFont::captionBold()).height();
    expand->setFixedSize(side, side);
    tintSymbol(expand, QStringLiteral("arrow.up.left.and.arrow.down.right"), QSize(side, side), secondaryOf);
    top->addWidget(expand, 0, Qt::AlignTop);
    column->addLayout(top);

    // The guide's first lines; when it opens with a heading, that line is set as one. Only the
    // opening of a long guide is read: the preview never shows more.
    PreviewLines shown = previewLines(*mnemonic);
    QStringList& lines = shown.lines;
    const bool opensWithHeading = shown.opensWithHeading;
    if (opensWithHeading) {
        // takeFirst() removes the heading, so the text below starts at the second line; with a
        // heading, the text gets three lines instead of four.
        auto* heading = new ClampedText(lines.takeFirst(), 2, preview);
        heading->setObjectName(QStringLiteral("mnemonicHeading"));
        heading->setFont(DesignKit::AppFont::headline());
        column->addWidget(heading);
    }
    // Without a heading, the text label is added even when there are no lines, leaving it empty;
    // with a heading and nothing after it, the label is left out.
    if (!opensWithHeading || !lines.isEmpty()) {
        auto* text = new ClampedText(lines.join(u'\n'), opensWithHeading ? 3 : 4, preview);
        text->setObjectName(QStringLiteral("mnemonicText"));
        text->setFont(textStyle(TextStyle::body));
        column->addWidget(text);
    }

    const std::optional<QString> explanation = field(m_reward, &RewardFulfillmentData::explanation);
    if (nonEmpty(explanation)) {
        auto* label = textLabel(*explanation, textStyle(TextStyle::footnote), preview);
        label->setObjectName(QStringLiteral("mnemonicExplanation"));
        tintText(label, secondaryOf);
        column->addWidget(label);
    }
    auto* more = textLabel(DesignKit::desktopWords(tr("Tap to expand")),
                           textStyle(TextStyle::caption2, QFont::Medium), preview);
    more->setObjectName(QStringLiteral("tapToExpand"));
    tintText(more, [](const QWidget* w) { return DesignKit::Color::brandSecondary(w); });
    column->addWidget(more);
    // Every label and chip lets mouse events through, so a click anywhere on the preview reaches
    // the button; this must run after all children have been added.
    for (QLabel* label : preview->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (Capsule* chip : preview->findChildren<Capsule*>())
        chip->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The accessible name is the plain opening of the guide, ending in an ellipsis when it was
    // cut.
    preview->setAccessibleName(shown.plain);
    preview->setAccessibleDescription(tr("Opens the mnemonic in full-screen view."));
    DesignKit::Accessibility::combine(preview, QAccessible::Button);
    connect(preview, &QPushButton::clicked, this, [this] {
        DesignKit::Haptics::impact(DesignKit::HapticImpactStyle::light);
        if (m_onShowMnemonicDetail)
            m_onShowMnemonicDetail();
    });
    m_action = preview;
    return preview;
}

QWidget* RewardCard::lyricsSection() {
    using DesignKit::TextStyle;
    using DesignKit::AppFont::textStyle;
    const std::optional<QString> lyrics = field(m_reward, &RewardFulfillmentData::lyrics);
    // Without lyrics text, the body is a hint with the info symbol that points to the web app.
    if (!nonEmpty(lyrics))
        return hint(QStringLiteral("Open the web app to pick a document and generate lyrics."), true);
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("lyricsBlock"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (const std::optional<QString> subtitle = lyricsSubtitle(m_reward)) {
        auto* label = textLabel(*subtitle, DesignKit::AppFont::caption(), section);
        label->setObjectName(QStringLiteral("lyricsSubtitle"));
        tintText(label, secondaryOf);
        column->addWidget(label);
    }
    auto* text = new LyricsText(*lyrics, section);
    text->setObjectName(QStringLiteral("lyricsText"));
    text->setFont(textStyle(TextStyle::footnote));
    QPalette p = text->palette();
    p.setColor(QPalette::WindowText, withAlpha(palette().color(QPalette::WindowText), 0.9));
    text->setPalette(p);
    // Each line label inside the lyrics widget becomes selectable by mouse and keyboard, so the
    // lyrics can be copied.
    for (QLabel* line : text->findChildren<QLabel*>())
        line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(text);
    return section;
}

QWidget* RewardCard::hint(const QString& text, bool withSymbol) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("rewardHint"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QFont font = DesignKit::AppFont::footnote();
    // One colour closure, copied into both tints below.
    const auto secondary = secondaryOf;
    if (withSymbol) {
        auto* symbol = new QLabel(row);
        const int side = QFontMetrics(font).height();
        symbol->setFixedSize(side, side);
        tintSymbol(symbol, QStringLiteral("info.circle"), QSize(side, side), secondary);
        layout->addWidget(symbol, 0, Qt::AlignTop);
    }
    auto* label = textLabel(text, font, row);
    label->setObjectName(QStringLiteral("hintText"));
    tintText(label, secondary);
    layout->addWidget(label, 1);
    return row;
}

void RewardCard::refreshColours() {
    // Runs every registered tint, then redraws the lyrics chevron, whose colour
    // setLyricsExpanded() takes from the palette.
    for (const auto& recolour : std::as_const(m_recolour))
        recolour();
    if (m_lyricsToggle)
        setLyricsExpanded(m_lyricsExpanded);
}

void RewardCard::tintText(QLabel* label, std::function<QColor(const QWidget*)> colour) {
    // The label is held through a QPointer, so a tint whose label has been deleted does nothing;
    // the colour is evaluated against this card, not the label.
    m_recolour.append([this, label = QPointer<QLabel>(label), colour = std::move(colour)] {
        if (!label)
            return;
        DesignKit::setTextColour(label, colour(this));
    });
}

void RewardCard::tintSymbol(QLabel* label, const QString& symbol, QSize size,
                            std::function<QColor(const QWidget*)> colour) {
    m_recolour.append([this, label = QPointer<QLabel>(label), symbol, size, colour = std::move(colour)] {
        // The pixmap is redrawn at the card's current device pixel ratio each time.
        if (label)
            label->setPixmap(DesignKit::Symbols::pixmap(symbol, size, colour(this), devicePixelRatioF()));
    });
}

void RewardCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}

RewardCard::SongBody RewardCard::songBody(const UserRewardItem& reward) {
    // A usable audio address wins even without a song id. Otherwise a song id with a non-blank but
    // unacceptable address is unplayable, and one with a missing or blank address is still
    // pending. Without a song id, the card offers generation.
    if (songAudioURL(reward))
        return SongBody::player;
    if (field(reward, &RewardFulfillmentData::songId)) {
        // An address that arrived but cannot be played will not turn playable by waiting.
        const std::optional<QString> audio = field(reward, &RewardFulfillmentData::audioUrl);
        return audio && !audio->trimmed().isEmpty() ? SongBody::unplayable : SongBody::pending;
    }
    return SongBody::generate;
}

std::optional<QUrl> RewardCard::songAudioURL(const UserRewardItem& reward) {
    const std::optional<QString> audio = field(reward, &RewardFulfillmentData::audioUrl);
    if (!audio)
        return std::nullopt;
    // Whether an address is accepted is left to acceptableRemoteURL(); nullopt here keeps
    // songBody() from choosing the player.
    return NetworkKit::acceptableRemoteURL(*audio);
}

// remainingUses takes precedence over usageLimit: 1 gives "1 use left" and −3 gives "0 uses left".
// Without remainingUses, a count of 2 and a limit of 5 give "2 / 5 uses"; with neither, there is
// no usage line.
std::optional<QString> RewardCard::usageText(const UserRewardItem& reward) {
    // Counts below zero are impossible and read 0.
    if (reward.remainingUses) {
        const qint64 r = std::max<qint64>(*reward.remainingUses, 0);
        return r == 1 ? tr("%1 use left").arg(QString::number(r))
                      : tr("%1 uses left").arg(QString::number(r));
    }
    if (reward.usageLimit)
        return tr("%1 / %2 uses")
            .arg(QString::number(std::max<qint64>(reward.usageCount, 0)),
                 QString::number(std::max<qint64>(*reward.usageLimit, 0)));
    return std::nullopt;
}

QString RewardCard::summary(const UserRewardItem& reward) {
    // Parts in order: kind label, name, usage when present, then status.
    QStringList parts{tr(look(reward.kind()).label), displayName(reward)};
    if (const std::optional<QString> usage = usageText(reward))
        parts.append(*usage);
    parts.append(reward.isUsedUp() ? tr("used") : tr("available"));
    return parts.join(QStringLiteral(", "));
}

QString RewardCard::displayName(const UserRewardItem& reward) {
    return reward.rewardName ? *reward.rewardName : tr("Reward");
}

QString RewardCard::songTitle(const UserRewardItem& reward) {
    // displayName is tried before title; a blank value counts as absent, and the fallback is the
    // same text as the player's track title.
    for (auto member : {&RewardFulfillmentData::displayName, &RewardFulfillmentData::title}) {
        const std::optional<QString> value = field(reward, member);
        if (value && !value->trimmed().isEmpty())
            return *value;
    }
    return tr("Study song");
}

std::optional<QString> RewardCard::songSubtitle(const UserRewardItem& reward) {
    return joinedNonEmpty(field(reward, &RewardFulfillmentData::genre),
                          field(reward, &RewardFulfillmentData::style));
}

std::optional<QString> RewardCard::lyricsSubtitle(const UserRewardItem& reward) {
    return joinedNonEmpty(field(reward, &RewardFulfillmentData::genre),
                          field(reward, &RewardFulfillmentData::length));
}

QString RewardCard::mnemonicChipText(const UserRewardItem& reward) {
    const std::optional<QString> kind =
        reward.fulfillmentData ? reward.fulfillmentData->effectiveMnemonicType() : std::nullopt;
    // No mnemonic type means no chip, because mnemonicSection() adds a chip only for non-empty
    // text.
    if (!kind)
        return {};
    // Word capitalisation: the first letter of each word upper-cased, the others lower-cased.
    QString out = kind->toLower();
    bool wordStart = true;
    // E.g. "ACRONYM method" becomes "acronym method" and then "Acronym Method"; any whitespace
    // starts a new word.
    for (QChar& c : out) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return out;
}

QString RewardCard::plainText(const QString& html) {
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    static const QRegularExpression blankLines(QStringLiteral("\\n[ \\t]*\\n+"));
    static const std::pair<const char*, const char16_t*> entities[] = {
        {"&nbsp;", u" "},       {"&amp;", u"&"},         {"&lt;", u"<"},         {"&gt;", u">"},
        {"&quot;", u"\""},      {"&#39;", u"'"},         {"&apos;", u"'"},       {"&rsquo;", u"\u2019"},
        {"&lsquo;", u"\u2018"}, {"&ldquo;", u"\u201C"},  {"&rdquo;", u"\u201D"}, {"&mdash;", u"\u2014"},
        {"&ndash;", u"\u2013"}, {"&hellip;", u"\u2026"},
    };
    // Tags go whole (a quoted ">" included), and scripts and styles with their bodies.
    QString text = MnemonicKit::MnemonicHTMLParser::withoutMarkup(html, true);
    // "&amp;" goes last so that an escaped entity ("&amp;lt;") comes out as written ("&lt;").
    for (const auto& [entity, replacement] : entities)
        if (qstrcmp(entity, "&amp;") != 0)
            text.replace(QLatin1String(entity), QString::fromUtf16(replacement));
    text.replace(QLatin1String("&amp;"), QStringLiteral("&"));
    // Runs of spaces and tabs become one space, then any run of blank lines, including ones with
    // stray spaces, collapses to a single newline; e.g. "a\n \n\nb" becomes "a\nb", and trimmed()
    // drops whitespace at both ends.
    text.replace(blanks, QStringLiteral(" "));
    text.replace(blankLines, QStringLiteral("\n"));
    return text.trimmed();
}

QString RewardCard::statusText() const {
    // The chip is found by its object name in the current header; before a header exists, the text
    // is empty.
    const Capsule* chip = m_header ? m_header->findChild<Capsule*>(QStringLiteral("statusChip")) : nullptr;
    return chip ? chip->text() : QString();
}

QStringList RewardCard::visibleTexts() const {
    // Collects the texts of labels visible within the card, skipping labels whose parent is a
    // LyricsText; then every chip's text whatever its visibility; then the texts of visible
    // buttons.
    QStringList out;
    for (const QLabel* label : findChildren<QLabel*>())
        if (!label->text().isEmpty() && label->isVisibleTo(this) && !label->parent()->inherits("LyricsText"))
            out.append(label->text());
    for (const Capsule* capsule : findChildren<Capsule*>())
        out.append(capsule->text());
    for (const QAbstractButton* button : findChildren<QAbstractButton*>())
        if (!button->text().isEmpty() && button->isVisibleTo(this))
            out.append(button->text());
    return out;
}
