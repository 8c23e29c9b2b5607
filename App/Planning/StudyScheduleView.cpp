#include "App/Planning/StudyScheduleView.h"

#include "App/Core/SessionScope.h"
#include "App/Planning/InsetGroup.h"
#include "App/Planning/MeasuredLabel.h"
#include "App/Planning/PlanningErrorText.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/Color.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/LineLimitedLabel.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/RefreshControl.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/Tokens.h"
#include "DesignKit/VirtualRows.h"
#include "NetworkKit/APIError.h"
#include "Platform/Clock.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using DesignKit::LabelWrap;
using DesignKit::plainLabel;

using NetworkKit::CalendarPreviewResponse;

namespace {

void paintSecondary(QLabel* label) {
    DesignKit::setTextColour(label, DesignKit::Color::secondaryForeground(label->palette()));
}

constexpr int kListMargin = 20; // around the list's column
constexpr int kListWidth = 760; // the list's column at most
constexpr int kRowInset = 16;   // a row's text within its group

// The band over the list: counts and time-zone note on the bar material, a hairline below.
class HeaderBand : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), DesignKit::Color::surfaceSecondary(this));
        p.setPen(DesignKit::Color::separator(this));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
};

// The space between two sections, and between a section's header and its box.
constexpr int kSectionGap = 22;
constexpr int kHeaderGap = 6;
constexpr int kRowPadding = 4 + 6; // above and below an event's texts
constexpr int kRowTextGap = 4;     // between an event's title and its description

// A section's header: its label over the space down to the section's box, and above it the space
// from the section before (none for the first).
QWidget* headerRow(const QString& label, bool first, const QColor& secondary) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("scheduleGroup"));
    auto* l = new QVBoxLayout(row);
    l->setContentsMargins(0, first ? 0 : kSectionGap, 0, kHeaderGap);
    l->setSpacing(0);
    auto* text = new MeasuredLabel(label, row);
    text->setObjectName(QStringLiteral("groupHeader"));
    // Section headers read as the settings form's do: small and semi-bold.
    text->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::footnote, QFont::DemiBold));
    text->setContentsMargins(int(DesignKit::Spacing::lg), 0, int(DesignKit::Spacing::lg), 0);
    text->setProperty("secondaryText", true);
    DesignKit::setTextColour(text, secondary);
    l->addWidget(text);
    return row;
}

// An event's row: its part of the section's rounded box (the top corners for the first row, the
// bottom ones for the last), a hairline above it when a row comes before it in the section.
class EventRow : public QWidget {
public:
    EventRow(bool first, bool last) : m_first(first), m_last(last) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = DesignKit::Radius::md;
        // The box's outline reaches past the row where the box goes on, so only its own corners round.
        const QRectF box = QRectF(rect()).adjusted(0, m_first ? 0 : -2 * r, 0, m_last ? 0 : 2 * r);
        QPainterPath path;
        path.addRoundedRect(box, r, r);
        p.setClipRect(rect());
        p.fillPath(path, DesignKit::Color::surfaceSecondary(this));
        if (!m_first) {
            p.setPen(QPen(DesignKit::Color::separator(this), 1));
            p.drawLine(QPointF(DesignKit::Spacing::lg, 0.5), QPointF(width(), 0.5));
        }
    }

private:
    bool m_first;
    bool m_last;
};

QWidget* eventRow(const NetworkKit::StudyEventSummary& event, bool first, bool last, const QColor& secondary) {
    auto* row = new EventRow(first, last);
    row->setObjectName(QStringLiteral("eventRow"));
    row->setFocusPolicy(Qt::TabFocus);
    auto* rl = new QVBoxLayout(row);
    rl->setContentsMargins(kRowInset, kRowPadding, kRowInset, kRowPadding);
    rl->setSpacing(kRowTextGap);
    auto* title = new MeasuredLabel(DesignKit::labelText(event.title), row);
    title->setFont(DesignKit::AppFont::headline());
    title->setObjectName(QStringLiteral("eventTitle"));
    rl->addWidget(title);
    QString accessible = event.title;
    if (const auto line = StudyScheduleView::firstLine(event.description)) {
        auto* desc = new DesignKit::LineLimitedLabel(*line, 2, row);
        desc->setObjectName(QStringLiteral("eventDescription"));
        desc->setFont(DesignKit::AppFont::footnote());
        desc->setProperty("secondaryText", true);
        DesignKit::setTextColour(desc, secondary);
        rl->addWidget(desc);
        accessible += QStringLiteral(", ") + *line;
    }
    row->setAccessibleName(accessible);
    return row;
}

// The list's column (`column`, or a new widget): at most kListWidth wide, centred in `host` (whose
// layout it becomes), with the given space above and below. The header band and the list share
// it, so their texts line up.
QWidget* centredListColumn(QWidget* host, int top, int bottom, QWidget* column = nullptr) {
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(kListMargin, top, kListMargin, bottom);
    if (!column)
        column = new QWidget(host);
    column->setParent(host);
    column->setMaximumWidth(kListWidth);
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);
    return column;
}

} // namespace

// ---- grouping and labels ------------------------------------------------------------------------

std::optional<QDateTime> StudyScheduleView::parseEventDate(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    // Qt reads at most milliseconds; cut longer fractions so it accepts them.
    QString normalised = text;
    const qsizetype dot = normalised.indexOf(u'.');
    if (dot >= 0) {
        qsizetype end = dot + 1;
        while (end < normalised.size() && normalised.at(end).isDigit())
            ++end;
        if (end - dot - 1 > 3)
            normalised.remove(dot + 4, end - dot - 4);
    }
    const QDateTime parsed = QDateTime::fromString(normalised, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

bool StudyScheduleView::containsNow(const QDateTime& now, const StudyEventSummary& event) {
    const auto start = parseEventDate(event.startsAt);
    const auto end = parseEventDate(event.endsAt);
    if (!start || !end || *end < *start)
        return false;
    return *start <= now && now <= *end;
}

std::optional<QString> StudyScheduleView::rangeLabel(const StudyEventSummary& event,
                                                     const ScheduleFormatters& formatters,
                                                     const QDateTime& now) {
    const auto start = parseEventDate(event.startsAt);
    if (!start)
        return std::nullopt;
    const QString startDay = formatters.dayText(*start, now);
    const auto end = parseEventDate(event.endsAt);
    if (!end)
        return startDay;
    if (event.allDay.value_or(false)) {
        // The last day is the calendar day before the end's day in the labels' zone (a fixed 24 h
        // would name the Saturday in a week when clocks go forward), never before the first day.
        QDateTime last = formatters.calendarDayBefore(*end);
        if (last < *start)
            last = *start;
        const QString endDay = formatters.dayText(last, now);
        return endDay == startDay ? startDay : startDay + QStringLiteral(" – ") + endDay;
    }
    const QString startTime = startDay + QStringLiteral(", ") + formatters.timeText(*start);
    // An end before the start is no end a student could use: the event shows where it starts.
    if (*end < *start)
        return startTime;
    return startTime + QStringLiteral(" – ") + formatters.timeText(*end);
}

QList<StudyScheduleView::ScheduleGroup>
StudyScheduleView::groupedEvents(const QList<StudyEventSummary>& events, const ScheduleFormatters& formatters,
                                 const QDateTime& now) {
    QStringList order;
    QHash<QString, QList<StudyEventSummary>> buckets;
    for (const StudyEventSummary& event : events) {
        const QString key = event.startsAt + u'|' + event.endsAt;
        auto it = buckets.find(key);
        if (it == buckets.end()) {
            order.append(key);
            it = buckets.insert(key, {});
        }
        it->append(event);
    }
    QList<ScheduleGroup> groups;
    bool marked = false;
    for (const QString& key : std::as_const(order)) {
        const QList<StudyEventSummary>& bucket = buckets[key];
        if (bucket.isEmpty())
            continue;
        const StudyEventSummary& first = bucket.first();
        QString label;
        if (const auto range = rangeLabel(first, formatters, now)) {
            label = *range;
            if (!marked && containsNow(now, first)) {
                label = QString::fromUtf8(kThisWeekPrefix) + label;
                marked = true;
            }
        } else {
            label = QString::fromUtf8(kUpcoming);
        }
        groups.append(ScheduleGroup{key, label, bucket});
    }
    return groups;
}

std::optional<QString> StudyScheduleView::countsLine(const CalendarPreviewResponse& preview) {
    if (!preview.counts)
        return std::nullopt;
    std::optional<qint64> weeks = preview.counts->total;
    if (!weeks && preview.events)
        weeks = preview.events->size();
    if (!weeks || *weeks < 1)
        return std::nullopt;
    QString line =
        *weeks == 1 ? QStringLiteral("1 study week") : QStringLiteral("%1 study weeks").arg(*weeks);
    if (const auto courses = preview.counts->courses; courses && *courses >= 1)
        line += *courses == 1 ? QStringLiteral(" · 1 course") : QStringLiteral(" · %1 courses").arg(*courses);
    return line;
}

std::optional<QString> StudyScheduleView::timeZoneNote(const CalendarPreviewResponse& preview) {
    if (preview.timezoneSource != QStringLiteral("default") || !preview.timezone)
        return std::nullopt;
    return QStringLiteral("Times shown in ") + DesignKit::isolated(*preview.timezone) +
           QStringLiteral(" until your device timezone syncs.");
}

std::optional<QString> StudyScheduleView::firstLine(const std::optional<QString>& description) {
    if (!description)
        return std::nullopt;
    for (const QString& piece : description->split(u'\n', Qt::SkipEmptyParts))
        return piece;
    return std::nullopt;
}

// ---- the screen -----------------------------------------------------------------------------------

StudyScheduleView::StudyScheduleView(std::shared_ptr<SessionScope> scope, QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)) {
    setWindowTitle(QString::fromUtf8(kTitle));
    setObjectName(QStringLiteral("studySchedule"));
    m_stackLayout = new QStackedLayout(this);
    m_refresh = new DesignKit::RefreshControl(this, [this]() -> QCoro::Task<> { co_await load(); });
    DesignKit::NavigationStack::setToolbarItems(this, QList<QWidget*>{m_refresh->button()});
    render();
}

StudyScheduleView::~StudyScheduleView() = default;

QList<StudyScheduleView::ScheduleGroup> StudyScheduleView::groupedEvents() const {
    if (!m_preview || !m_preview->events)
        return {};
    return groupedEvents(*m_preview->events, m_formatters, kv::Clock::now());
}

void StudyScheduleView::applyTimeZone(const std::optional<QString>& identifier) {
    m_formatters.applyTimeZone(identifier);
}

StudyScheduleView::Content StudyScheduleView::content() const {
    if (m_isLoading && !m_preview)
        return Content::progress;
    if (m_errorMessage && !m_preview)
        return Content::error;
    if (m_preview && m_preview->events && !m_preview->events->isEmpty())
        return Content::list;
    if (m_preview)
        return Content::empty;
    return Content::progress;
}

void StudyScheduleView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    m_firstLoad.start([this](std::stop_token) -> QCoro::Task<> { co_await load(); });
}

QCoro::Task<> StudyScheduleView::load() {
    if (m_isLoading)
        co_return;
    QPointer<StudyScheduleView> self(this);
    m_isLoading = true;
    m_errorMessage.reset();
    render();
    std::optional<CalendarPreviewResponse> answer;
    std::exception_ptr failure;
    try {
        NetworkKit::CalendarAPI api(m_scope->makeClient());
        answer = co_await api.preview();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (answer) {
        m_preview = std::move(answer);
        ++m_renderSerial;
        applyTimeZone(m_preview->timezone);
    } else {
        m_errorMessage = QString::fromUtf8(kErrorPrefix) + planningErrorText(failure);
    }
    m_isLoading = false;
    render();
}

void StudyScheduleView::retry() {
    m_retryTask.emplace(load());
}

void StudyScheduleView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_current && content() == Content::list)
        recolourList(); // in place: the scroll position and the focus stay
}

void StudyScheduleView::recolourList() {
    const QColor secondary = DesignKit::Color::secondaryForeground(palette());
    for (QLabel* label : m_current->findChildren<QLabel*>())
        if (label->property("secondaryText").toBool())
            DesignKit::setTextColour(label, secondary);
    if (m_scroll && m_scroll->widget()) {
        QWidget* body = m_scroll->widget();
        QPalette pal = body->palette();
        pal.setColor(QPalette::Window, DesignKit::Color::groupedBackground(this));
        body->setPalette(pal);
    }
}

// ---- the list -------------------------------------------------------------------------------------

// What the list shows: the header band's lines, the groups, and the rows they make (each section's
// header, then its events), each row with a key that finds it again in the next list.
struct StudyScheduleView::ShownList {
    std::optional<QString> counts;
    std::optional<QString> timeZoneNote;
    QList<ScheduleGroup> groups;
    QList<ListItem> items;
    QStringList keys;

    bool sameAs(const ShownList& other) const {
        return counts == other.counts && timeZoneNote == other.timeZoneNote && groups == other.groups;
    }
};

std::shared_ptr<const StudyScheduleView::ShownList> StudyScheduleView::currentList() const {
    auto list = std::make_shared<ShownList>();
    if (!m_preview)
        return list;
    list->counts = countsLine(*m_preview);
    list->timeZoneNote = timeZoneNote(*m_preview);
    list->groups = groupedEvents();
    for (qsizetype g = 0; g < list->groups.size(); ++g) {
        const ScheduleGroup& group = list->groups.at(g);
        list->items.append({g, -1});
        list->keys.append(QStringLiteral("group\n") + group.id);
        for (qsizetype e = 0; e < group.events.size(); ++e) {
            list->items.append({g, e});
            list->keys.append(group.id + QStringLiteral("\n") + group.events.at(e).eventKey);
        }
    }
    return list;
}

DesignKit::VirtualRows* StudyScheduleView::listRows() const {
    return m_rows;
}

std::optional<StudyScheduleView::ListItem> StudyScheduleView::listItem(qsizetype index) const {
    if (!m_list || index < 0 || index >= m_list->items.size())
        return std::nullopt;
    return m_list->items.at(index);
}

std::optional<StudyScheduleView::Place> StudyScheduleView::placeInList() const {
    if (!m_rows || !m_scroll || !m_list || m_scroll->verticalScrollBar()->value() == 0)
        return std::nullopt;
    QWidget* viewport = m_scroll->viewport();
    for (qsizetype i = std::max<qsizetype>(m_rows->firstShown(), 0); i <= m_rows->lastShown(); ++i) {
        QWidget* row = m_rows->builtRow(i);
        if (!row || !row->isVisible())
            continue;
        const int top = row->mapTo(viewport, QPoint(0, 0)).y();
        if (top + row->height() > 0)
            return Place{m_list->keys.at(i), top};
    }
    return std::nullopt;
}

void StudyScheduleView::returnTo(const Place& place, int turnsLeft) {
    if (!m_rows || !m_scroll || !m_list || turnsLeft <= 0)
        return;
    m_heldAtEnd = false;
    const qsizetype index = m_list->keys.indexOf(place.key);
    if (index < 0)
        return;
    const auto again = [this, place, turnsLeft] {
        QTimer::singleShot(0, m_rows, [this, place, turnsLeft] { returnTo(place, turnsLeft - 1); });
    };
    if (!m_rows->isVisible() || m_rows->width() <= 0) {
        again();
        return;
    }
    QScrollBar* bar = m_scroll->verticalScrollBar();
    if (QWidget* row = m_rows->builtRow(index); row && row->isVisible()) {
        const int delta = row->mapTo(m_scroll->viewport(), QPoint(0, 0)).y() - place.offset;
        if (delta == 0)
            return; // from here on the rows keep the view on it
        const int before = bar->value();
        bar->setValue(before + delta);
        if (bar->value() == before && bar->value() == bar->maximum())
            return; // as far as the list goes
    } else {
        // Not built yet: where the rows' average height puts it, then exactly once it is.
        const int listTop = m_rows->mapTo(m_scroll->widget(), QPoint(0, 0)).y();
        const int average = m_rows->height() / int(std::max<qsizetype>(m_list->items.size(), 1));
        bar->setValue(listTop + int(index) * average - place.offset);
    }
    again();
}

void StudyScheduleView::render() {
    const Content kind = content();
    // The list is only rebuilt when what it shows changes, so a refresh keeps the scroll position.
    static const char* kKindProperty = "scheduleContent";
    std::shared_ptr<const ShownList> list;
    std::optional<Place> place;
    if (m_current && m_current->property(kKindProperty).toInt() == int(kind)) {
        if (kind == Content::progress)
            return;
        if (kind == Content::list) {
            if (m_current->property("previewSerial").toULongLong() == m_renderSerial)
                return;
            // A reload that brings the same schedule keeps the list as it stands.
            list = currentList();
            if (m_list && list->sameAs(*m_list)) {
                m_current->setProperty("previewSerial", QVariant::fromValue<qulonglong>(m_renderSerial));
                return;
            }
            place = placeInList();
        }
    }
    QWidget* next = nullptr;
    switch (kind) {
    case Content::progress: {
        next = new QWidget;
        auto* l = new QVBoxLayout(next);
        l->setSpacing(12);
        l->addStretch(1);
        auto* spinner = new ActivitySpinner(next);
        l->addWidget(spinner, 0, Qt::AlignHCenter);
        auto* text = plainLabel(QString::fromUtf8(kProgressText),
                                DesignKit::AppFont::textStyle(DesignKit::TextStyle::subheadline), next,
                                LabelWrap::yes);
        text->setObjectName(QStringLiteral("progressText"));
        text->setAlignment(Qt::AlignCenter);
        paintSecondary(text);
        l->addWidget(text);
        l->addStretch(1);
        break;
    }
    case Content::error: {
        next = new QWidget;
        auto* l = new QVBoxLayout(next);
        const int pad = int(DesignKit::Spacing::lg);
        l->setContentsMargins(pad, pad, pad, pad);
        l->setSpacing(12);
        l->addStretch(1);
        auto* text =
            plainLabel(*m_errorMessage, DesignKit::AppFont::textStyle(DesignKit::TextStyle::subheadline),
                       next, LabelWrap::yes);
        text->setObjectName(QStringLiteral("errorText"));
        text->setAlignment(Qt::AlignCenter);
        paintSecondary(text);
        l->addWidget(text);
        auto* button = new QPushButton(QString::fromUtf8(kRetryTitle), next);
        button->setObjectName(QStringLiteral("retryButton"));
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this, [this] { retry(); });
        l->addWidget(button, 0, Qt::AlignHCenter);
        l->addStretch(1);
        break;
    }
    case Content::empty:
        next = new DesignKit::EmptyStateView(QStringLiteral("calendar"), QString::fromUtf8(kEmptyTitle),
                                             QString::fromUtf8(kEmptyMessage));
        break;
    case Content::list:
        m_list = list ? list : currentList();
        next = buildList();
        next->setProperty("previewSerial", QVariant::fromValue<qulonglong>(m_renderSerial));
        break;
    }
    next->setProperty(kKindProperty, int(kind));
    m_stackLayout->addWidget(next);
    m_stackLayout->setCurrentWidget(next);
    if (m_current) {
        m_stackLayout->removeWidget(m_current);
        m_current->deleteLater();
    }
    m_current = next;
    if (kind != Content::list) {
        m_list.reset();
        m_rows = nullptr;
        m_scroll = nullptr;
    }
    if (place)
        returnTo(*place, 40);
    Q_EMIT rendered();
}

QWidget* StudyScheduleView::buildList() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("scheduleList"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* band = new HeaderBand(page);
    band->setObjectName(QStringLiteral("headerBand"));
    // The band's lines start where the rows' texts below start: the same centred column, the
    // rows' own inset within it.
    QWidget* bandColumn = centredListColumn(band, 8, 8);
    auto* bandLayout = new QVBoxLayout(bandColumn);
    bandLayout->setContentsMargins(kRowInset, 0, kRowInset, 0);
    bandLayout->setSpacing(2);
    if (m_list->counts) {
        auto* label = plainLabel(*m_list->counts, DesignKit::AppFont::headline(), bandColumn, LabelWrap::yes);
        label->setObjectName(QStringLiteral("countsLine"));
        bandLayout->addWidget(label);
    }
    if (m_list->timeZoneNote) {
        auto* label = plainLabel(*m_list->timeZoneNote, DesignKit::AppFont::footnote(), bandColumn, LabelWrap::yes);
        label->setObjectName(QStringLiteral("timeZoneNote"));
        label->setProperty("secondaryText", true);
        paintSecondary(label);
        bandLayout->addWidget(label);
    }
    band->setMinimumHeight(16);
    outer->addWidget(band);

    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("scheduleScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    DesignKit::useKitScrollBars(scroll);
    auto* body = new QWidget;
    body->setAutoFillBackground(true);
    QPalette pal = body->palette();
    pal.setColor(QPalette::Window, DesignKit::Color::groupedBackground(this));
    body->setPalette(pal);
    auto* column = centredListColumn(body, 20, 24);
    auto* sections = new QVBoxLayout(column);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(kSectionGap);

    // Every section's header and event is a row of one list; each section's spacing and box are
    // drawn by its own rows.
    const std::shared_ptr<const ShownList> list = m_list;
    QPointer<StudyScheduleView> self(this);
    const auto secondary = [self] {
        return DesignKit::Color::secondaryForeground(self ? self->palette() : QApplication::palette());
    };
    auto* rows = new DesignKit::VirtualRows(
        list->items.size(),
        [list, secondary](qsizetype i) -> QWidget* {
            const ListItem item = list->items.at(i);
            const ScheduleGroup& group = list->groups.at(item.group);
            if (item.event < 0)
                return headerRow(group.label, item.group == 0, secondary());
            return eventRow(group.events.at(item.event), item.event == 0,
                            item.event == group.events.size() - 1, secondary());
        },
        0, column);
    rows->setObjectName(QStringLiteral("scheduleRows"));
    // Rows far from the view are measured on the labels of one row of each make, their texts
    // swapped: the same fonts, margins and spacing as the rows themselves.
    std::shared_ptr<QWidget> headerProbe(headerRow(QString(), true, QColor()));
    NetworkKit::StudyEventSummary described;
    described.description = QStringLiteral("-");
    std::shared_ptr<QWidget> eventProbe(eventRow(described, true, true, QColor()));
    headerProbe->ensurePolished();
    eventProbe->ensurePolished();
    auto* headerText = headerProbe->findChild<MeasuredLabel*>(QStringLiteral("groupHeader"));
    auto* titleText = eventProbe->findChild<MeasuredLabel*>(QStringLiteral("eventTitle"));
    auto* descriptionText = eventProbe->findChild<DesignKit::LineLimitedLabel*>(QStringLiteral("eventDescription"));
    for (QWidget* label : std::initializer_list<QWidget*>{headerText, titleText, descriptionText})
        label->ensurePolished();
    rows->setMeasure([list, headerProbe, eventProbe, headerText, titleText, descriptionText](qsizetype i,
                                                                                             int width) {
        const ListItem item = list->items.at(i);
        const ScheduleGroup& group = list->groups.at(item.group);
        if (item.event < 0) {
            headerText->setShownText(group.label);
            return (item.group == 0 ? 0 : kSectionGap) + headerText->heightForWidth(width) + kHeaderGap;
        }
        const StudyEventSummary& event = group.events.at(item.event);
        const int inner = std::max(1, width - 2 * kRowInset);
        titleText->setShownText(DesignKit::labelText(event.title));
        int height = 2 * kRowPadding + titleText->heightForWidth(inner);
        if (const auto line = firstLine(event.description)) {
            // At its width first, so the lines are laid out once, for that width.
            descriptionText->resize(inner, descriptionText->height());
            descriptionText->setFullText(*line);
            height += kRowTextGap + descriptionText->heightForWidth(inner);
        }
        return height;
    });
    sections->addWidget(rows);
    auto* closing = new InsetGroup(QString(), column);
    closing->setObjectName(QStringLiteral("closingFooter"));
    closing->setFooter(QString::fromUtf8(kFooter));
    sections->addWidget(closing);
    sections->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Put at its end by the student (a drag, the wheel, a key), the list stays at its end while the
    // rows that show and those above them take their measured heights, so a drag to the bottom
    // shows the last event and keeps showing it. (A new width keeps the row at the top instead, as
    // everywhere.) Connected before the rows watch the bar: the view is at the end again before
    // they keep it on their anchor.
    QScrollBar* bar = scroll->verticalScrollBar();
    m_heldAtEnd = false;
    connect(bar, &QScrollBar::actionTriggered, scroll, [this, bar, scroll] {
        m_heldAtEnd = bar->maximum() > 0 && bar->sliderPosition() >= bar->maximum();
        m_endWidth = scroll->viewport()->width();
    });
    connect(bar, &QScrollBar::rangeChanged, scroll, [this, bar, scroll](int, int maximum) {
        if (m_heldAtEnd && maximum > 0 && scroll->viewport()->width() == m_endWidth && bar->value() != maximum)
            bar->setValue(maximum);
    });

    m_rows = rows;
    m_scroll = scroll;
    return page;
}
