#pragma once
// The study schedule: a preview of the study weeks the private calendar subscription would add,
// built by the backend from the syllabuses in the student's library. Pushed by the calendar
// section's "Study schedule" row; titled "Study schedule".
//
// The screen loads the preview when first shown and keeps the last good answer: a later failed
// load keeps the list (the error waits unseen until the next load clears it). It shows a progress
// state while nothing is loaded, an inline error with "Try again" after a failed first load, an
// empty state for a preview without events, and otherwise a header band (counts, time-zone note),
// one section per group of events sharing a start and an end, and a closing footer. Refresh
// (button, F5) reloads. The screen writes nothing. The section headers and the event rows are the
// rows of one DesignKit::VirtualRows: only those near the view exist as widgets, the others are
// measured in the background, so a schedule of thousands of events scrolls to its end in one drag.
// A reload that brings the same schedule keeps the list as it stands (scroll position, focus); one
// that changes it keeps the row at the top of the view where it was, found by its key.
//
// Grouping and labels are static so they can be checked on their own: events that share the
// exact `startsAt|endsAt` text form one group, in first-appearance order; each group is labelled
// with its day or time range in the formatters' zone, and the first group running now gets
// "This week · " before its label.
#include "App/Planning/ScheduleFormatters.h"
#include "NetworkKit/CalendarAPI.h"
#include "Platform/Async.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QScrollArea;
class SessionScope;
class QStackedLayout;
namespace DesignKit {
class RefreshControl;
class VirtualRows;
}

class StudyScheduleView : public QWidget {
    Q_OBJECT
public:
    using StudyEventSummary = NetworkKit::StudyEventSummary;

    struct ScheduleGroup {
        QString id;    // the events' shared "startsAt|endsAt" text, as sent
        QString label; // the section header
        QList<StudyEventSummary> events;
        bool operator==(const ScheduleGroup&) const = default;
    };

    // What the screen shows, chosen from the state on every change.
    enum class Content { progress, error, list, empty };

    static constexpr auto kTitle = "Study schedule";
    static constexpr auto kProgressText = "Building your schedule…";
    static constexpr auto kErrorPrefix = "Couldn't load your schedule: ";
    static constexpr auto kRetryTitle = "Try again";
    static constexpr auto kEmptyTitle = "No study weeks yet";
    static constexpr auto kEmptyMessage =
        "Add a syllabus from your library and we'll lay out its weeks here automatically.";
    static constexpr auto kFooter =
        "Built from the syllabuses in your library. Add another and its weeks appear here.";
    static constexpr auto kUpcoming = "Upcoming";
    static constexpr auto kThisWeekPrefix = "This week · ";

    // ---- grouping and labels ----
    // A full internet date-time only: date, "T", time with seconds, an optional fraction, then "Z"
    // or ±HH:MM. Anything else (a date alone, no offset, no seconds) gives nothing.
    static std::optional<QDateTime> parseEventDate(const QString& text);
    // The groups in display order; `now` decides the "This week · " prefix.
    static QList<ScheduleGroup> groupedEvents(const QList<StudyEventSummary>& events,
                                              const ScheduleFormatters& formatters, const QDateTime& now);
    // The day or time range of one event, or nothing when its start does not parse. A day outside
    // the year of `now` carries its year; a timed event that ends before it starts shows its start.
    static std::optional<QString> rangeLabel(const StudyEventSummary& event,
                                             const ScheduleFormatters& formatters, const QDateTime& now);
    // Start and end both inclusive; false when either does not parse or the end is before the start.
    static bool containsNow(const QDateTime& now, const StudyEventSummary& event);
    // The counts line of the header band, or nothing.
    static std::optional<QString> countsLine(const NetworkKit::CalendarPreviewResponse& preview);
    // The time-zone note of the header band, or nothing.
    static std::optional<QString> timeZoneNote(const NetworkKit::CalendarPreviewResponse& preview);
    // The first non-empty line of a description, or nothing.
    static std::optional<QString> firstLine(const std::optional<QString>& description);

    explicit StudyScheduleView(std::shared_ptr<SessionScope> scope, QWidget* parent = nullptr);
    ~StudyScheduleView() override;

    // The groups of the loaded preview, labelled now (kv::Clock).
    QList<ScheduleGroup> groupedEvents() const;
    // Sets the zone of both formatters (the preview's zone after every successful load).
    void applyTimeZone(const std::optional<QString>& identifier);
    const ScheduleFormatters& formatters() const { return m_formatters; }

    const std::optional<NetworkKit::CalendarPreviewResponse>& preview() const { return m_preview; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    Content content() const;

    // Loads the preview unless a load is running (then returns at once).
    QCoro::Task<> load();

    DesignKit::RefreshControl* refreshControl() const { return m_refresh; }

    // The rows of the list being shown (section headers and events, in order), or null.
    DesignKit::VirtualRows* listRows() const;
    // What row `index` of listRows() shows: the index of its group and of its event in the group
    // (-1 for the group's header).
    struct ListItem {
        qsizetype group = 0;
        qsizetype event = -1;
    };
    std::optional<ListItem> listItem(qsizetype index) const;

Q_SIGNALS:
    // After every render (tests wait on it).
    void rendered();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::shared_ptr<SessionScope> m_scope;
    struct ShownList;
    // Where the view stood in a list: the key of the row at its top and that row's distance below
    // the view's top.
    struct Place {
        QString key;
        int offset = 0;
    };

    void render();
    QWidget* buildList();
    // The list the loaded preview gives, with its header band's lines.
    std::shared_ptr<const ShownList> currentList() const;
    std::optional<Place> placeInList() const;
    // Brings the row keyed `place.key` back to its distance below the view's top, over a few turns
    // while the new list settles.
    void returnTo(const Place& place, int turnsLeft);
    void recolourList();
    void retry();

    std::optional<NetworkKit::CalendarPreviewResponse> m_preview;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    ScheduleFormatters m_formatters;

    bool m_started = false;
    kv::TaskHandle m_firstLoad;
    std::optional<QCoro::Task<>> m_retryTask;
    DesignKit::RefreshControl* m_refresh = nullptr;
    QStackedLayout* m_stackLayout = nullptr;
    QWidget* m_current = nullptr;
    quint64 m_renderSerial = 0; // bumped with every new preview

    // The list being shown, its rows and its scroll area.
    std::shared_ptr<const ShownList> m_list;
    QPointer<DesignKit::VirtualRows> m_rows;
    QPointer<QScrollArea> m_scroll;
    bool m_heldAtEnd = false; // the view is at the list's end, put there at this viewport width
    int m_endWidth = -1;
};
