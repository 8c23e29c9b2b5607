#pragma once
// One card of the For You feed: its source badge (and author, for community cards), difficulty
// chip, title, trend note, text, mnemonic guide, video link, and two controls, the heart with the
// like count and Listen/Stop.
//
//     auto* card = new ForYouCardView(item, feed->likeState(item), false,
//                                     [=] { feed->toggleLike(item); }, [=] { feed->toggleListening(item); });
//     card->setLike({true, 13});   // a like answer: only the heart changes
//     card->setSpeaking(true);     // Listen becomes Stop
//
// The card keeps no state of its own and never talks to the backend; the only thing it does by
// itself is open the video link. A click on Stop never starts a reading: when the reading ended
// between the press and the release, the click does nothing. Every text from the backend is shown as plain
// text.
#include "NetworkKit/ForYouRecords.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

// The like state of one feed card, as the feed keeps it per card id and the card shows it.
struct CardLikeState {
    bool liked = false;
    qint64 count = 0;
    friend bool operator==(const CardLikeState&, const CardLikeState&) = default;
};

class ForYouCardView : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    ForYouCardView(NetworkKit::ForYouFeedItem card, CardLikeState like, bool isSpeaking, Action onLike,
                   Action onListen, QWidget* parent = nullptr);

    // "Intro" below 2, "Core", "Advanced", "Expert" from 4; none without a tier.
    static std::optional<QString> difficultyLabel(std::optional<qint64> tier);
    // "Unlike. 12 likes" / "Like. 1 likes".
    static QString heartAccessibleName(const CardLikeState& like);

    const NetworkKit::ForYouFeedItem& card() const { return m_card; }
    const CardLikeState& like() const { return m_like; }
    bool isSpeaking() const { return m_speaking; }
    void setLike(const CardLikeState& like);
    void setSpeaking(bool speaking);

    QToolButton* heartButton() const { return m_heart; }
    QPushButton* listenButton() const { return m_listen; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void recolour();
    void renderHeart();
    void renderListen();

    NetworkKit::ForYouFeedItem m_card;
    CardLikeState m_like;
    bool m_speaking = false;
    bool m_pressedAsStop = false; // the Listen button went down while it read "Stop"
    QLabel* m_author = nullptr;
    QLabel* m_body = nullptr;
    QToolButton* m_heart = nullptr;
    QPushButton* m_listen = nullptr;
};
