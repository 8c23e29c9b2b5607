/*
 * Forwards each calendar call to the APIClient. Feed issue and revoke are POSTs with an empty
 * body, and the preview is a GET. Each call passes its stop token straight through.
 */
#include "NetworkKit/CalendarAPI.h"

namespace NetworkKit {

// Each call returns the client's task as it is, so the request runs only as the caller awaits it.
QCoro::Task<CalendarFeedResponse> CalendarAPI::issueFeed(std::stop_token st) const {
    return client.post<CalendarFeedResponse>(QStringLiteral("/api/calendar/feed/issue"), EmptyBody{}, st);
}

QCoro::Task<CalendarFeedRevokeResponse> CalendarAPI::revokeFeed(std::stop_token st) const {
    return client.post<CalendarFeedRevokeResponse>(QStringLiteral("/api/calendar/feed/revoke"), EmptyBody{}, st);
}

QCoro::Task<CalendarPreviewResponse> CalendarAPI::preview(std::stop_token st) const {
    return client.get<CalendarPreviewResponse>(QStringLiteral("/api/calendar/preview"), st);
}

} // namespace NetworkKit
