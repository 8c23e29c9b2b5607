#include "App/Planning/StudyScheduleView.h"

#include "App/Core/BackendClient.h"
#include "App/Planning/InsetGroup.h"
#include "App/Planning/MeasuredLabel.h"
#include "App/Planning/PlanningErrorText.h"
#include "App/Planning/SectionColumn.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/Color.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/RefreshControl.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/Tokens.h"
#include "NetworkKit/APIError.h"
#include "Platform/Clock.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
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

// A description cut to its first two lines with an ellipsis.
class TwoLineLabel : public MeasuredLabel {
public:
    TwoLineLabel(const QString& text, QWidget* parent) : MeasuredLabel(text, parent), m_full(text) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Cut once per width: a new height (from the cut itself) changes nothing.
        if (event->size().width() == event->oldSize().width() && m_cutFont == font())
            return;
        m_cutFont = font();
        const QFontMetrics fm(font());
        const int w = qMax(1, contentsRect().width());
        QString shown = m_full;
        if (fm.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap, m_full).height() >
            2 * fm.lineSpacing()) {
            // Keep the longest prefix that fits two lines with an ellipsis.
            int lo = 0, hi = int(m_full.size());
            while (lo < hi) {
                const int mid = (lo + hi + 1) / 2;
                const QString candidate = m_full.left(mid).trimmed() + QStringLiteral("…");
                if (fm.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap, candidate).height() <=
                    2 * fm.lineSpacing())
                    lo = mid;
                else
                    hi = mid - 1;
            }
            shown = m_full.left(lo).trimmed() + QStringLiteral("…");
        }
        setShownText(shown);
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    QString m_full;
    QFont m_cutFont;
};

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

StudyScheduleView::StudyScheduleView(QWidget* parent) : QWidget(parent) {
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
        NetworkKit::CalendarAPI api(makeClient());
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
    if (event->type() == QEvent::PaletteChange && m_current && content() == Content::list) {
        // Colours are read when the list is built; build it again in the new palette.
        ++m_renderSerial;
        render();
    }
}

void StudyScheduleView::render() {
    const Content kind = content();
    // The list is only rebuilt when what it shows changes, so a refresh keeps the scroll position.
    static const char* kKindProperty = "scheduleContent";
    if (m_current && m_current->property(kKindProperty).toInt() == int(kind)) {
        if (kind == Content::progress)
            return;
        if (kind == Content::list && m_current->property("previewSerial").toULongLong() == m_renderSerial)
            return;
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
    if (const auto counts = countsLine(*m_preview)) {
        auto* label = plainLabel(*counts, DesignKit::AppFont::headline(), bandColumn, LabelWrap::yes);
        label->setObjectName(QStringLiteral("countsLine"));
        bandLayout->addWidget(label);
    }
    if (const auto note = timeZoneNote(*m_preview)) {
        auto* label = plainLabel(*note, DesignKit::AppFont::footnote(), bandColumn, LabelWrap::yes);
        label->setObjectName(QStringLiteral("timeZoneNote"));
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
    auto* column = new SectionColumn(22);
    centredListColumn(body, 20, 24, column);
    auto* closing = new InsetGroup(QString(), column);
    closing->setObjectName(QStringLiteral("closingFooter"));
    closing->setFooter(QString::fromUtf8(kFooter));
    column->setClosingSection(closing);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    m_groups = groupedEvents();
    m_listColumn = column;
    m_openSection = nullptr;
    m_nextGroup = m_nextEvent = m_builtRows = 0;
    appendRows();
    QPointer<QWidget> shown(page);
    DesignKit::whenNearEnd(scroll, page, [this, shown] {
        if (shown && shown == m_current)
            appendRows();
    });
    return page;
}

void StudyScheduleView::appendRows() {
    // A group cut by a page's end goes on in the same section.
    for (qsizetype built = 0; built < rowsPerPage && m_nextGroup < m_groups.size();) {
        const ScheduleGroup& group = m_groups.at(m_nextGroup);
        if (!m_openSection) {
            m_openSection = new InsetGroup(group.label, m_listColumn);
            m_openSection->setObjectName(QStringLiteral("scheduleGroup"));
            m_listColumn->addSection(m_openSection);
        }
        for (; built < rowsPerPage && m_nextEvent < group.events.size();
             ++built, ++m_nextEvent, ++m_builtRows)
            m_openSection->addRow(eventRow(group.events.at(m_nextEvent), m_openSection));
        if (m_nextEvent >= group.events.size()) {
            ++m_nextGroup;
            m_nextEvent = 0;
            m_openSection = nullptr;
        }
    }
}

QWidget* StudyScheduleView::eventRow(const StudyEventSummary& event, QWidget* parent) const {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("eventRow"));
    row->setFocusPolicy(Qt::TabFocus);
    auto* rl = new QVBoxLayout(row);
    rl->setContentsMargins(kRowInset, 4 + 6, kRowInset, 4 + 6);
    rl->setSpacing(4);
    auto* title = new MeasuredLabel(DesignKit::labelText(event.title), row);
    title->setFont(DesignKit::AppFont::headline());
    title->setObjectName(QStringLiteral("eventTitle"));
    rl->addWidget(title);
    QString accessible = event.title;
    if (const auto line = firstLine(event.description)) {
        auto* desc = new TwoLineLabel(*line, row);
        desc->setObjectName(QStringLiteral("eventDescription"));
        desc->setFont(DesignKit::AppFont::footnote());
        paintSecondary(desc);
        rl->addWidget(desc);
        accessible += QStringLiteral(", ") + *line;
    }
    row->setAccessibleName(accessible);
    return row;
}
