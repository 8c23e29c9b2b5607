/*
 * Lets the student search for a university and pick one as their school. When the screen is shown
 * it first loads the current school from the profile, then an unfiltered list; each change of the
 * search text schedules a debounced search. m_scheduled counts scheduled searches, so a slower
 * load started earlier cannot overwrite results of newer typing. Tapping a result saves it to the
 * profile through a coroutine that outlives the view, then calls the onSaved callback and
 * dismisses the screen. render() rebuilds the three sections — current school, results, error —
 * from state on every change.
 */
#include "App/Profile/UniversityPickerView.h"

#include "App/Core/Log.h"
#include "App/Core/SessionScope.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/Color.h"
#include "DesignKit/FormSection.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/SearchField.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "NetworkKit/UserProfileRecords.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using DesignKit::Haptics;
using NetworkKit::University;

namespace {

// A function-local static shared by every picker; tests set it through setDebounceForTesting, and
// nullopt restores the default.
std::optional<std::chrono::milliseconds>& debounceOverride() {
    static std::optional<std::chrono::milliseconds> delay;
    return delay;
}

std::chrono::milliseconds debounce() {
    // Searches wait 300 ms after the last change unless an override is set.
    return debounceOverride().value_or(std::chrono::milliseconds(300));
}

// A plain-text, wrapping footnote label in the danger colour or the secondary foreground colour.
QLabel* makeNote(const QString& text, QWidget* parent, bool danger = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::footnote));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, danger ? DesignKit::Color::danger(parent)
                                              : DesignKit::Color::secondaryForeground(parent->palette()));
    label->setPalette(pal);
    return label;
}

// Reparents `content` into a new padded row so notes line up with the section's other rows.
QWidget* inset(QWidget* content) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(8);
    content->setParent(row);
    line->addWidget(content);
    return row;
}

} // namespace

UniversityPickerView::UniversityPickerView(std::shared_ptr<SessionScope> scope, OnSaved onSaved,
                                           QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)), m_onSaved(std::move(onSaved)) {
    setWindowTitle(tr("University"));
    setObjectName(QStringLiteral("universityPicker"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_field = new DesignKit::SearchField(tr("Search universities"), this);
    m_field->setObjectName(QStringLiteral("universitySearch"));
    auto* fieldRow = new QWidget(this);
    auto* fieldLine = new QVBoxLayout(fieldRow);
    fieldLine->setContentsMargins(16, 12, 16, 4);
    fieldLine->addWidget(m_field);
    // The search field sits outside the scroll area, so it stays in place while the results
    // scroll.
    outer->addWidget(DesignKit::pageLayout(fieldRow, DesignKit::PageWidth::standard));
    // Every change counts, typed or not: the clear button and Escape clear the field too.
    connect(m_field, &QLineEdit::textChanged, this, &UniversityPickerView::setQuery);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(16, 12, 16, 32);
    column->setSpacing(24);

    // Hidden by render() until a current school is known.
    m_currentSection = new FormSection(tr("Your school"));
    m_currentSection->setObjectName(QStringLiteral("section:Your school"));
    column->addWidget(m_currentSection);

    m_resultsSection = new FormSection(tr("Schools"), tr(kFooter));
    m_resultsSection->setObjectName(QStringLiteral("section:Results"));
    column->addWidget(m_resultsSection);

    m_errorSection = new FormSection;
    m_errorSection->setObjectName(QStringLiteral("section:Error"));
    m_error = makeNote({}, this, true);
    m_error->setObjectName(QStringLiteral("pickerError"));
    m_errorSection->addRow(inset(m_error));
    // The client's own words for what went wrong with a search.
    m_errorDetail = makeNote({}, this);
    m_errorDetail->setObjectName(QStringLiteral("pickerErrorDetail"));
    m_errorSection->addRow(inset(m_errorDetail));
    column->addWidget(m_errorSection);
    column->addStretch(1);

    scroll->setWidget(DesignKit::pageLayout(form, DesignKit::PageWidth::standard));

    DesignKit::useKitScrollBars(scroll);
    // Focusing the picker focuses the search field.
    setFocusProxy(m_field);
    render();
}

UniversityPickerView::~UniversityPickerView() = default;

void UniversityPickerView::setDebounceForTesting(std::optional<std::chrono::milliseconds> delay) {
    debounceOverride() = delay;
}

void UniversityPickerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each show starts the prefill and the initial load; hideEvent() cancels them through the stop
    // token.
    m_appearance.start([this](std::stop_token st) { return appear(st); });
}

void UniversityPickerView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_appearance.cancel();
}

void UniversityPickerView::setQuery(const QString& text) {
    // Returning on equal text stops the loop between setText() below and the textChanged
    // connection.
    if (text == m_query)
        return;
    m_query = text;
    if (m_field->text() != text)
        m_field->setText(text);
    scheduleSearch(text);
    render();
}

QCoro::Task<> UniversityPickerView::appear(std::stop_token st) {
    QPointer<UniversityPickerView> self(this);
    // The prefill runs to completion before the unfiltered search, so the current school is known
    // when results get their checkmark.
    co_await prefillCurrent(st);
    if (!self || st.stop_requested())
        co_return;
    // Typing does not cancel this load; a search scheduled since it started has the last word.
    const quint64 scheduledAtStart = m_scheduled;
    std::function<bool()> stillWanted = [self, scheduledAtStart] {
        return self && self->m_scheduled == scheduledAtStart;
    };
    QString everything;
    co_await search(std::move(everything), st, std::move(stillWanted));
}

QCoro::Task<> UniversityPickerView::prefillCurrent(std::stop_token st) {
    // A school already known (from an earlier show or a save) is not fetched again.
    if (m_current)
        co_return;
    QPointer<UniversityPickerView> self(this);
    try {
        NetworkKit::APIClient client = m_scope->makeClient();
        // Two requests: the profile for the school id, then the school by that id; a missing or
        // empty id ends the prefill with no school shown.
        const NetworkKit::UserProfileDTO profile =
            co_await NetworkKit::fetchUserProfile(std::move(client), st);
        if (!self || st.stop_requested())
            co_return;
        const QString id = profile.universityId.value_or(QString());
        if (id.isEmpty())
            co_return;
        NetworkKit::UniversityAPI api(m_scope->makeClient());
        University school = co_await api.university(id, st);
        if (!self || st.stop_requested())
            co_return;
        self->m_current = std::move(school);
        self->render();
    } catch (const kv::Cancelled&) {
    } catch (...) {
        qCDebug(Logger::startup, "University pre-fill skipped: %s",
                qUtf8Printable(Logger::describeError(std::current_exception()).description));
    }
}

void UniversityPickerView::scheduleSearch(const QString& text) {
    // Counting here, before the debounce, is what makes an older appear() load stale at once.
    ++m_scheduled;
    m_searchTask.start([this, text](std::stop_token st) -> QCoro::Task<> {
        QPointer<UniversityPickerView> self(this);
        try {
            // A cancelled wait is swallowed and then caught by the stop check below, so a
            // superseded search makes no request.
            co_await kv::sleepFor(debounce(), st);
        } catch (const kv::Cancelled&) {
        }
        if (!self || st.stop_requested())
            co_return;
        // Typed searches pass a check that always holds and depend on the stop token alone.
        std::function<bool()> always = [] { return true; };
        QString typed = text;
        co_await search(std::move(typed), st, std::move(always));
    });
}

QCoro::Task<> UniversityPickerView::search(QString text, std::stop_token st,
                                           std::function<bool()> stillWanted) {
    QPointer<UniversityPickerView> self(this);
    // The loading flag only shows the spinner while there are no results; otherwise the previous
    // results stay visible during the request.
    m_isLoading = true;
    render();
    std::optional<QList<University>> answer;
    bool failed = false;
    QString failure;
    try {
        NetworkKit::UniversityAPI api(m_scope->makeClient());
        // At most kLimit schools are requested; an empty query lists schools without a filter.
        answer = co_await api.search(text, kLimit, st);
    } catch (const kv::Cancelled&) {
    } catch (...) {
        failed = true;
        failure = Logger::describeError(std::current_exception()).description;
    }
    if (!self)
        co_return;
    // A stopped or stale search changes neither results nor errors; a cancelled one leaves both
    // answer and failed unset, so nothing changes either.
    if (!st.stop_requested() && stillWanted()) {
        if (answer) {
            m_results = std::move(*answer);
            m_errorMessage.reset();
            m_errorDetailText.reset();
        } else if (failed) {
            // A failure clears the results and sets both the fixed message and the client's
            // description, which also suppresses the "no match" placeholder.
            m_results.clear();
            m_errorMessage = tr(kSearchFailed);
            m_errorDetailText = failure;
        }
    }
    // Loading ends on every path that still has a view, including stale and cancelled searches.
    m_isLoading = false;
    render();
}

void UniversityPickerView::save(const University& school) {
    // A save in progress ignores further taps; render() also disables the result rows while
    // m_isSaving is set.
    if (m_isSaving)
        return;
    m_isSaving = true;
    render();
    runSave(QPointer<UniversityPickerView>(this), m_scope, school, m_onSaved);
}

// Static, taking its own copies of the scope, school and callback, so the profile update and
// onSaved still run after the view is destroyed.
QCoro::Task<> UniversityPickerView::runSave(QPointer<UniversityPickerView> self,
                                            std::shared_ptr<SessionScope> scope, University school,
                                            OnSaved onSaved) {
    bool saved = false;
    try {
        NetworkKit::UserProfileUpdateDTO update;
        update.universityId = school.id;
        NetworkKit::APIClient client = scope->makeClient();
        co_await NetworkKit::updateUserProfile(std::move(client), std::move(update));
        saved = true;
    } catch (...) {
    }
    // On failure the detail is reset so only the save message shows, and saving is re-enabled for
    // another try.
    if (!saved) {
        Haptics::error();
        if (self) {
            self->m_errorMessage = tr(kSaveFailed);
            self->m_errorDetailText.reset();
            self->m_isSaving = false;
            self->render();
        }
        co_return;
    }
    if (self) {
        // Moving m_current first makes the rendered checkmark and current row show the new school
        // before dismissal.
        self->m_current = school;
        self->render();
    }
    Haptics::success();
    // onSaved runs even when the view is already gone.
    if (onSaved)
        onSaved(school);
    if (self) {
        DesignKit::NavigationStack::dismiss(self);
        self->m_isSaving = false;
        self->render();
    }
}

QString UniversityPickerView::noMatchText(const QString& query) {
    // The query is isolated so right-to-left text does not reorder the surrounding quotes and full
    // stop.
    return tr("No schools matched “") + DesignKit::isolated(query) + QStringLiteral("”.");
}

QString UniversityPickerView::resultsHeader() const {
    return m_resultsSection->headerLabel()->text();
}

QString UniversityPickerView::placeholderText() const {
    // While the spinner row is shown the placeholder text reads "Searching…".
    if (m_loadingRow)
        return tr("Searching…");
    return m_placeholder ? m_placeholder->text() : QString();
}

QList<QAbstractButton*> UniversityPickerView::resultRows() const {
    QList<QAbstractButton*> rows;
    // Only school rows are listed; the spinner and placeholder rows are excluded by the cast.
    for (QWidget* w : m_resultsSection->rows())
        if (auto* b = qobject_cast<SchoolRow*>(w))
            rows << b;
    return rows;
}

QWidget* UniversityPickerView::currentRow() const {
    const QList<QWidget*> rows = m_currentSection->rows();
    // Null while no current school is shown.
    return m_currentSection->isHidden() || rows.isEmpty() ? nullptr : rows.first();
}

QLabel* UniversityPickerView::errorLabel() const {
    return m_errorSection->isHidden() ? nullptr : m_error;
}

void UniversityPickerView::render() {
    // Your school.
    m_currentSection->clearRows();
    // The current school's row is rebuilt each render and is display-only: no focus and no mouse
    // input.
    m_currentSection->setHidden(!m_current);
    if (m_current) {
        auto* row = new SchoolRow(*m_current, true);
        row->setEnabled(true);
        row->setFocusPolicy(Qt::NoFocus); // shown, not tapped
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_currentSection->addRow(row);
    }

    // Results.
    m_resultsSection->setHeader(m_query.isEmpty() ? tr("Schools") : tr("Results"));
    // clearRows() destroys the rows, including one that may have focus, so focus is returned to
    // the search field below.
    const bool hadFocus = m_resultsSection->isAncestorOf(QApplication::focusWidget());
    m_resultsSection->clearRows();
    m_placeholder = nullptr;
    m_loadingRow = nullptr;
    if (m_isLoading && m_results.isEmpty()) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(8);
        line->addWidget(new ActivitySpinner(row, 18), 0, Qt::AlignVCenter);
        auto* text = makeNote(tr("Searching…"), row);
        text->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::body));
        line->addWidget(text, 1, Qt::AlignVCenter);
        row->setObjectName(QStringLiteral("loadingRow"));
        m_loadingRow = row;
        m_resultsSection->addRow(row);
    } else if (!m_results.isEmpty()) {
        for (const University& school : std::as_const(m_results)) {
            // The row matching the current school's id gets the checkmark.
            auto* row = new SchoolRow(school, m_current && m_current->id == school.id);
            row->setEnabled(!m_isSaving);
            connect(row, &QAbstractButton::clicked, this, [this, school] { save(school); });
            m_resultsSection->addRow(row);
        }
    } else if (!m_errorDetailText) {
        // A search that failed found nothing out: no "no match" under its error.
        m_placeholder = makeNote(m_query.isEmpty() ? tr(kHint) : noMatchText(m_query), this);
        m_placeholder->setObjectName(QStringLiteral("resultsPlaceholder"));
        m_resultsSection->addRow(inset(m_placeholder));
    }
    if (hadFocus)
        m_field->setFocus();

    // The last failure.
    m_errorSection->setHidden(!m_errorMessage);
    m_error->setText(m_errorMessage.value_or(QString()));
    m_errorDetail->setText(m_errorDetailText.value_or(QString()));
    // The detail label's parent is the inset row, so the whole padded row disappears when there is
    // no detail.
    m_errorDetail->parentWidget()->setHidden(!m_errorDetailText);
    Q_EMIT changed();
}

// ---- SchoolRow -----------------------------------------------------------------------------------

SchoolRow::SchoolRow(const University& school, bool selected, QWidget* parent)
    : QAbstractButton(parent), m_id(school.id), m_selected(selected) {
    // The object name carries the school's id, which tests can look rows up by.
    setObjectName(QStringLiteral("school:") + school.id);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setText(school.name);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 8, 16, 8);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    QLabel* name = DesignKit::plainLabel(school.name, DesignKit::AppFont::textStyle(DesignKit::TextStyle::body), this,
                                         DesignKit::LabelWrap::yes);
    name->setObjectName(QStringLiteral("schoolName"));
    column->addWidget(name);
    // The accessible name joins the name, the location when present, and "Selected" for the
    // checked row, e.g. "Name, Location, Selected".
    QString accessible = school.name;
    if (const std::optional<QString> where = school.location()) {
        QLabel* location =
            DesignKit::plainLabel(*where, DesignKit::AppFont::textStyle(DesignKit::TextStyle::caption1), this);
        location->setObjectName(QStringLiteral("schoolLocation"));
        QPalette pal = location->palette();
        pal.setColor(QPalette::WindowText, DesignKit::Color::secondaryForeground(palette()));
        location->setPalette(pal);
        column->addWidget(location);
        accessible += QStringLiteral(", ") + *where;
    }
    line->addLayout(column, 1);
    if (selected) {
        auto* check = new QLabel(this);
        check->setObjectName(QStringLiteral("checkmark"));
        check->setPixmap(DesignKit::Symbols::pixmap(QStringLiteral("checkmark"), QSize(16, 16),
                                                    DesignKit::Color::brandPrimary(this)));
        check->setAccessibleName(tr("Selected"));
        check->setToolTip(tr("Selected"));
        line->addWidget(check, 0, Qt::AlignVCenter);
        accessible += QStringLiteral(", ") + tr("Selected");
    }
    // Labels pass mouse events through so clicks anywhere on the row reach the button.
    for (QLabel* label : findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(accessible);
}

QSize SchoolRow::sizeHint() const {
    // The row's size comes from its layout, since a QAbstractButton has no size hint of its own
    // for child widgets.
    return layout()->sizeHint();
}

void SchoolRow::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SchoolRow::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SchoolRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Hover draws a 5% wash and pressing 10%; rows that ignore the mouse, such as the current
    // school's row, get no hover wash.
    if ((m_hovered && isEnabled() && !testAttribute(Qt::WA_TransparentForMouseEvents)) || isDown()) {
        QColor wash = palette().color(QPalette::WindowText);
        wash.setAlphaF(isDown() ? 0.10 : 0.05);
        p.fillRect(rect(), wash);
    }
    // Keyboard focus is shown as a 2-pixel rounded ring inset by 2 pixels.
    if (hasFocus()) {
        QPen pen(DesignKit::Color::brandPrimary(this), 2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
    }
}
