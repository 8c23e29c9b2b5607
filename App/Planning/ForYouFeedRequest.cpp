#include "App/Planning/ForYouFeedRequest.h"

#include "App/Planning/PlanningErrorText.h"
#include "NetworkKit/APIClient.h"
#include "Platform/Async.h"

QCoro::Task<ForYouFeedAnswer> fetchForYouFeed(NetworkKit::APIClient client, int limit, std::stop_token st) {
    ForYouFeedAnswer answer;
    try {
        const QString path = NetworkKit::ForYouPaths::feed(limit);
        answer.feed = co_await client.get<NetworkKit::ForYouFeedResponse>(path, st);
        // At most what was asked for: a longer answer never builds more cards than the limit.
        if (limit >= 0 && answer.feed->items.size() > limit)
            answer.feed->items.resize(limit);
    } catch (const kv::Cancelled&) {
        // Cut short by the screen going out of view: a failed load like any other.
        answer.failure = QStringLiteral("Network error: cancelled");
    } catch (...) {
        answer.failure = planningErrorText(std::current_exception());
    }
    co_return answer;
}
