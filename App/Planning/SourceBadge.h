#pragma once
// What the study cards of the Study and For You sections share: where a card comes from (the
// source badge), why it is trending (the trend block) and the link to its video.
//
//     const SourceBadge badge = sourceBadge(card.cardSource);     // "personal" → "Yours"
//     row->addWidget(new SourceBadgeChip(badge));
//     if (TrendBlock::shows(card.trendReference))
//         column->addWidget(new TrendBlock(*card.trendReference, 10));
//     if (const auto url = card.videoURL())
//         column->addWidget(new VideoLinkButton(*url, card.videoTitle, 10));
//
// Every text from the backend is shown as plain text. Colours resolve from the widget's palette
// when painted, so a change of appearance needs no rebuild.
#include "DesignKit/Color.h"

#include <QAbstractButton>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;

// The platform's standard named colours a badge can take.
enum class SourceBadgeTint : std::uint8_t { green, blue, orange, indigo, gray };

struct SourceBadge {
    QString label;
    QString symbol;
    SourceBadgeTint tint = SourceBadgeTint::gray;
    bool operator==(const SourceBadge&) const = default;
};

// The badge of a card's source, compared exactly: "personal" Yours, "community" Community,
// "trend_bridge" Trending, "course" Course; anything else is shown capitalised with "sparkles"
// in gray.
SourceBadge sourceBadge(const QString& cardSource);

// Each word (delimited by spaces, tabs or line ends only) with its first letter in title case and
// the rest in lower case: "study tip" → "Study Tip", "study_tip" → "Study_tip".
QString capitalizedWords(const QString& text);

DesignKit::DynamicColor sourceBadgeColor(SourceBadgeTint tint);

// Standard named colours the card faces draw with.
namespace CardColors {
inline constexpr DesignKit::DynamicColor orange{1.0, 0.624, 0.039, 1, 1.0, 0.584, 0.0, 1};
inline constexpr DesignKit::DynamicColor red{1.0, 0.271, 0.227, 1, 1.0, 0.231, 0.188, 1};
inline constexpr DesignKit::DynamicColor pink{1.0, 0.216, 0.373, 1, 1.0, 0.176, 0.333, 1};
} // namespace CardColors

// The badge as a capsule: its symbol and label in semibold caption, in the badge's colour on that
// colour at 18 %. Read out as one element, "Source: " followed by the label.
class SourceBadgeChip : public QWidget {
    Q_OBJECT
public:
    explicit SourceBadgeChip(SourceBadge badge, QWidget* parent = nullptr);

    const SourceBadge& badge() const { return m_badge; }
    QString text() const;
    QColor color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SourceBadge m_badge;
};

// Why a card is trending: an orange flame beside the reference (footnote, medium weight) on
// orange at 10 % in a rounded rectangle of radius 8, as wide as offered.
class TrendBlock : public QWidget {
    Q_OBJECT
public:
    // Whether a card with this reference shows the block (present and not empty).
    static bool shows(const std::optional<QString>& trendReference);

    // `padding` on every edge (the daily card uses 10, the feed card 8).
    TrendBlock(const QString& reference, int padding, QWidget* parent = nullptr);

    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshColours();
    QLabel* m_flame;
    QLabel* m_text;
};

// The link to a card's video: a red play symbol, the video's title (or "Watch on YouTube" when it
// has none) over "YouTube", and an arrow, on the tertiary background in a rounded rectangle.
// A click opens the link in the browser through DesignKit::ExternalLinks.
class VideoLinkButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr auto kFallbackTitle = "Watch on YouTube";

    // `radius`: 10 on the daily card, 8 on the feed card; `spacing` between symbol and texts.
    VideoLinkButton(QUrl url, const std::optional<QString>& videoTitle, double radius, int spacing = 10,
                    QWidget* parent = nullptr);

    QUrl url() const { return m_url; }
    QString titleText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refreshColours();
    QUrl m_url;
    double m_radius;
    QLabel* m_play;
    QLabel* m_title;
    QLabel* m_service;
    QLabel* m_arrow;
};
