#pragma once
// The private calendar feed (issue, re-issue, revoke) and the schedule preview of study events.
#include "NetworkKit/APIClient.h"

#include <QList>
#include <QString>

#include <optional>

namespace NetworkKit {

struct CalendarFeedResponse {
    QString webcalUrl; // the subscription link (webcal scheme)
    QString httpsUrl;  // the same feed over https
    std::optional<QString> refreshNote;
    bool operator==(const CalendarFeedResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(CalendarFeedResponse, (), (webcalUrl, httpsUrl, refreshNote))

struct CalendarFeedRevokeResponse {
    std::optional<bool> revoked;
    bool operator==(const CalendarFeedRevokeResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(CalendarFeedRevokeResponse, (), (revoked))

struct CalendarPreviewCounts {
    std::optional<qint64> total;
    std::optional<qint64> skippedFinished;
    std::optional<qint64> courses;
    std::optional<qint64> studyBlocks;
    std::optional<qint64> planWeeks;
    bool operator==(const CalendarPreviewCounts&) const = default;
};
BOOST_DESCRIBE_STRUCT(CalendarPreviewCounts, (), (total, skippedFinished, courses, studyBlocks, planWeeks))

// One scheduled study event; identity is eventKey. Times are ISO-8601 text.
struct StudyEventSummary {
    QString eventKey;
    std::optional<QString> courseId;
    std::optional<QString> kind;
    QString title;
    std::optional<QString> description;
    QString startsAt;
    QString endsAt;
    std::optional<bool> allDay;

    const QString& id() const { return eventKey; }
    bool operator==(const StudyEventSummary&) const = default;
};
BOOST_DESCRIBE_STRUCT(StudyEventSummary, (),
                      (eventKey, courseId, kind, title, description, startsAt, endsAt, allDay))

struct CalendarPreviewResponse {
    std::optional<QString> timezone;
    std::optional<QString> timezoneSource; // "default": not yet synced from the device
    std::optional<CalendarPreviewCounts> counts;
    std::optional<QList<StudyEventSummary>> events; // in the backend's order
    bool operator==(const CalendarPreviewResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(CalendarPreviewResponse, (), (timezone, timezoneSource, counts, events))

class CalendarAPI {
public:
    explicit CalendarAPI(APIClient client) : client(std::move(client)) {}

    // POST /api/calendar/feed/issue with "{}"; issuing again replaces the old link.
    QCoro::Task<CalendarFeedResponse> issueFeed(std::stop_token st = {}) const;
    // POST /api/calendar/feed/revoke with "{}"
    QCoro::Task<CalendarFeedRevokeResponse> revokeFeed(std::stop_token st = {}) const;
    // GET /api/calendar/preview
    QCoro::Task<CalendarPreviewResponse> preview(std::stop_token st = {}) const;

    APIClient client;
};

} // namespace NetworkKit
