#pragma once
// The For You feed: short study cards the backend assembles for the student, engagement events,
// the like toggle, and the watch-page link of a card's video.
#include "NetworkKit/WireCodec.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace NetworkKit {

struct ForYouFeedItem {
    QString cardId; // identity in lists
    QString conceptId;
    QString cardType;
    QString cardSource; // "personal", "community", "trend_bridge", "course", or anything else
    QString title;
    QString body;
    std::optional<QString> topic;
    std::optional<qint64> difficultyTier;
    std::optional<QString> authorName;
    std::optional<QString> mnemonicHtml;
    std::optional<QString> trendReference;
    std::optional<QString> videoId;
    std::optional<QString> videoTitle;
    std::optional<qint64> likesCount;

    // The host of the video service's watch pages. A setting of the app, changeable for tests
    // and for builds that point elsewhere.
    static QString videoWatchHost();
    static void setVideoWatchHost(const QString& host);

    // https://<host>/watch?v=<id> with the id encoded as a query value; absent when there is no
    // id, or when the id does not make a valid link (blanks, for instance).
    std::optional<QUrl> videoURL() const;

    friend bool operator==(const ForYouFeedItem&, const ForYouFeedItem&) = default;
};
BOOST_DESCRIBE_STRUCT(ForYouFeedItem, (),
                      (cardId, conceptId, cardType, cardSource, title, body, topic, difficultyTier, authorName,
                       mnemonicHtml, trendReference, videoId, videoTitle, likesCount))

struct ForYouFeedResponse {
    std::optional<QString> userId;
    QList<ForYouFeedItem> items;
    friend bool operator==(const ForYouFeedResponse&, const ForYouFeedResponse&) = default;
};
BOOST_DESCRIBE_STRUCT(ForYouFeedResponse, (), (userId, items))

struct ForYouEventCreate {
    QString cardId;
    QString conceptId;
    QString eventType; // "engaged" or "skipped"

    static QString engaged() { return QStringLiteral("engaged"); }
    static QString skipped() { return QStringLiteral("skipped"); }
};
BOOST_DESCRIBE_STRUCT(ForYouEventCreate, (), (cardId, conceptId, eventType))

struct ForYouEventView {
    std::optional<QString> eventId;
    std::optional<QString> eventType;
};
BOOST_DESCRIBE_STRUCT(ForYouEventView, (), (eventId, eventType))

struct CardLikeResponse {
    QString cardId;
    bool liked = false; // the state after the call
    qint64 likesCount = 0;
};
BOOST_DESCRIBE_STRUCT(CardLikeResponse, (), (cardId, liked, likesCount))

namespace ForYouPaths {
// GET; the daily study session asks for 10 cards, the For You screen for 20.
QString feed(int limit);
inline QString events() { return QStringLiteral("/api/courses/foryou/events"); }
// POST with an empty object; toggles the like and answers the state after the call.
QString like(const QString& cardId, const QString& conceptId);
} // namespace ForYouPaths

} // namespace NetworkKit
