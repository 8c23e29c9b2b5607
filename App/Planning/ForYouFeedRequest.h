#pragma once
// One request for the For You feed, as Daily Study and the For You screen both make it.
#include "NetworkKit/APIClient.h"
#include "NetworkKit/ForYouRecords.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stop_token>

struct ForYouFeedAnswer {
    std::optional<NetworkKit::ForYouFeedResponse> feed; // set on success
    QString failure;                                    // the description quoted otherwise
};

// Asks `client` for at most `limit` cards. A request cut short through `st` is a failure like any other
// ("Network error: cancelled"); callers check their screen still exists before using the answer.
QCoro::Task<ForYouFeedAnswer> fetchForYouFeed(NetworkKit::APIClient client, int limit, std::stop_token st);
