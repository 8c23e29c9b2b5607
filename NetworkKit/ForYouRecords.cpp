#include "NetworkKit/ForYouRecords.h"

#include "NetworkKit/PathEncoding.h"

namespace NetworkKit {

namespace {
QString& watchHost() {
    static QString host = QStringLiteral("www.youtube.com");
    return host;
}
} // namespace

QString ForYouFeedItem::videoWatchHost() { return watchHost(); }
void ForYouFeedItem::setVideoWatchHost(const QString& host) { watchHost() = host; }

std::optional<QUrl> ForYouFeedItem::videoURL() const {
    if (!videoId || videoId->isEmpty()) return std::nullopt;
    // A text that would not even make a link as it stands is no video id.
    const QString plain = QStringLiteral("https://") + watchHost() + QStringLiteral("/watch?v=") + *videoId;
    if (!QUrl(plain, QUrl::StrictMode).isValid()) return std::nullopt;
    // Encoded, so that an id cannot add keys of its own ("x&list=…") or a fragment.
    QUrl url(QStringLiteral("https://") + watchHost() + QStringLiteral("/watch?v=") + queryValue(*videoId),
             QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    return url;
}

namespace ForYouPaths {
QString feed(int limit) { return QStringLiteral("/api/courses/foryou/feed?limit=%1").arg(limit); }
QString like(const QString& cardId, const QString& conceptId) {
    return QStringLiteral("/api/courses/foryou/cards/") + pathSegment(cardId) + QStringLiteral("/like?concept_id=") +
           queryValue(conceptId);
}
} // namespace ForYouPaths

} // namespace NetworkKit
