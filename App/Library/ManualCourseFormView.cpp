/*
 * Builds the "Add a course" sheet and runs the two network steps that create a course from it. The
 * constructor lays out the name card, the optional details card, the topics editor, a hidden error
 * row and a status overlay over the scrolling form. create() first saves the class facts to get a
 * course id, then asks for a study plan, and stops early on failure or if the sheet is destroyed
 * while waiting. Each of its state changes (m_isSubmitting, m_statusMessage, m_errorMessage) is
 * followed by render(), which derives the buttons, spinner, error row and overlay from those three
 * fields alone. The event filter keeps the overlay sized to the content widget.
 */
#include "App/Library/ManualCourseFormView.h"

#include "App/Core/SessionScope.h"
#include "App/Library/LibraryErrorText.h"
#include "DesignKit/AccessibilityAnnouncement.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/RowsCard.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using DesignKit::plainLabel;

using namespace DesignKit;

namespace {

// Sets the text colour through DesignKit::setTextColour.
void setForeground(QWidget* widget, const QColor& color) {
    DesignKit::setTextColour(widget, color);
}

// A section's header or footer: footnote text in the secondary colour, inset like the rows.
QLabel* sectionNote(const QString& text, QWidget* parent) {
    // Wraps, so long notes break inside the sheet's width instead of widening it.
    QLabel* label = plainLabel(text, AppFont::footnote(), parent);
    label->setWordWrap(true);
    label->setContentsMargins(int(Spacing::lg), 0, int(Spacing::lg), 0);
    setForeground(label, Color::secondaryForeground(parent->palette()));
    return label;
}

// A frameless, transparent line edit meant to sit as a row inside a RowsCard, with the card
// supplying the background and separators.
QLineEdit* formField(const QString& placeholder, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setFrame(false);
    field->setFont(AppFont::body());
    // Each text margin is two pixels less than the spacing token, on all four sides.
    field->setTextMargins(int(Spacing::lg) - 2, int(Spacing::md) - 2, int(Spacing::lg) - 2,
                          int(Spacing::md) - 2);
    // The placeholder is also the accessible name; callers such as the name field override it.
    field->setAccessibleName(placeholder);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    return field;
}

// The overlay while a creation runs: the page colour at 0.92 over the form, the status centred.
class StatusOverlay : public QWidget {
public:
    // Has no layout of its own here; the constructor gives it a spinner and status label, and
    // render() sets its geometry.
    explicit StatusOverlay(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor backdrop = palette().color(QPalette::Window);
        // Keeps the form faintly visible under the status instead of hiding it completely.
        backdrop.setAlphaF(0.92f);
        p.fillRect(rect(), backdrop);
    }
};

} // namespace

ManualCourseFormView::ManualCourseFormView(QWidget* over, std::shared_ptr<SessionScope> scope,
                                           OnCreated onCreated)
    : Sheet(over), m_scope(std::move(scope)), m_onCreated(std::move(onCreated)) {
    setObjectName(QStringLiteral("manualCourseForm"));
    setTitle(tr("Add a course"));
    addCancelButton(tr("Cancel"));
    // The returned button is used both for the click connection and as a trailing bar item next to
    // the spinner.
    QPushButton* create = setPrimaryButton(tr("Create"));
    // The returned task is not kept; create() guards itself with a QPointer, so the sheet may be
    // closed or destroyed while it runs.
    connect(create, &QPushButton::clicked, this, [this] { this->create(); });
    // Starts without a parent and goes into the bar's trailing items with Create; render() shows
    // it only while submitting.
    m_barSpinner = new ActivitySpinner(nullptr, 20);
    m_barSpinner->setAccessibleName(tr("Creating your course"));
    bar()->setTrailingItems({create, m_barSpinner});

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("formContent"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);

    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("form"));
    auto* column = new QVBoxLayout(m_form);
    column->setContentsMargins(int(Spacing::lg), int(Spacing::md), int(Spacing::lg), int(Spacing::lg));
    column->setSpacing(int(Spacing::sm));

    // Course.
    column->addWidget(sectionNote(tr("Course"), m_form));
    // Separators start at the lg inset so they line up with the fields' text.
    auto* courseCard = new RowsCard(m_form, {.separatorLeading = int(Spacing::lg)});
    m_name = formField(tr("e.g. BIOL 201 — Cell Biology"), courseCard);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setAccessibleName(tr("Course name"));
    courseCard->addRow(m_name);
    column->addWidget(courseCard);
    column->addWidget(
        sectionNote(tr("The only thing we need. Everything below makes your plan better."), m_form));
    column->addSpacing(int(Spacing::md));

    // Details.
    column->addWidget(sectionNote(tr("Details"), m_form));
    auto* details = new RowsCard(m_form, {.separatorLeading = int(Spacing::lg)});
    m_code = formField(tr("Course code (optional)"), details);
    m_code->setObjectName(QStringLiteral("codeField"));
    details->addRow(m_code);
    m_instructor = formField(tr("Instructor (optional)"), details);
    m_instructor->setObjectName(QStringLiteral("instructorField"));
    details->addRow(m_instructor);
    m_meets = formField(tr("Meets (optional) — e.g. Mon/Wed 10am"), details);
    m_meets->setObjectName(QStringLiteral("meetsField"));
    details->addRow(m_meets);
    column->addWidget(details);
    column->addSpacing(int(Spacing::md));

    // Topics.
    column->addWidget(sectionNote(tr("Topics"), m_form));
    // No separator options, since this card holds a single row.
    auto* topicsCard = new RowsCard(m_form, {});
    m_topics = new QPlainTextEdit(topicsCard);
    m_topics->setObjectName(QStringLiteral("topicsField"));
    m_topics->setFrameShape(QFrame::NoFrame);
    m_topics->setFont(AppFont::body());
    // Gives the topics box room for several lines before it scrolls.
    m_topics->setMinimumHeight(140);
    // Without this, Tab would insert a tab character instead of moving to the next control.
    m_topics->setTabChangesFocus(true);
    m_topics->setAccessibleName(tr("Topics"));
    m_topics->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // Sets the text inset through the document margin, matching the line edits' padding.
    m_topics->document()->setDocumentMargin(int(Spacing::md));
    m_topics->setContentsMargins(int(Spacing::xs), 0, int(Spacing::xs), 0);
    topicsCard->addRow(m_topics);
    column->addWidget(topicsCard);
    column->addWidget(sectionNote(
        tr("One per line. These become the weeks of your study plan, so a few is plenty to start."), m_form));

    // The error row, only while there is a message.
    m_errorSection = new QWidget(m_form);
    m_errorSection->setObjectName(QStringLiteral("errorSection"));
    {
        auto* errorColumn = new QVBoxLayout(m_errorSection);
        errorColumn->setContentsMargins(0, int(Spacing::md), 0, 0);
        auto* card = new RowsCard(m_errorSection, {});
        m_errorLabel = plainLabel({}, AppFont::footnote(), card);
        m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
        m_errorLabel->setWordWrap(true);
        m_errorLabel->setContentsMargins(int(Spacing::lg), int(Spacing::md), int(Spacing::lg),
                                         int(Spacing::md));
        // Uses the danger colour taken from this sheet, while the notes use the secondary colour
        // from the parent's palette.
        setForeground(m_errorLabel, Color::danger(this));
        card->addRow(m_errorLabel);
        errorColumn->addWidget(card);
    }
    column->addWidget(m_errorSection);
    // Pushes spare height below the sections so short forms stay at the top.
    column->addStretch(1);

    scroll->setWidget(m_form);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // With the viewport and form not filling their backgrounds, the sheet's own background shows
    // through the scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    m_form->setAutoFillBackground(false);
    contentLayout->addWidget(scroll);

    // A child of content, not of the scroll area, so it covers the whole form area regardless of
    // scroll position.
    m_overlay = new StatusOverlay(content);
    m_overlay->setObjectName(QStringLiteral("statusOverlay"));
    {
        auto* overlayColumn = new QVBoxLayout(m_overlay);
        overlayColumn->setContentsMargins(int(Spacing::xl), 0, int(Spacing::xl), 0);
        overlayColumn->setSpacing(int(Spacing::md));
        overlayColumn->addStretch(1);
        // This spinner has no stored pointer; it is only shown while the overlay is.
        overlayColumn->addWidget(new ActivitySpinner(m_overlay), 0, Qt::AlignHCenter);
        m_statusLabel = plainLabel({}, AppFont::textStyle(TextStyle::subheadline), m_overlay);
        m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
        m_statusLabel->setAlignment(Qt::AlignCenter);
        m_statusLabel->setWordWrap(true);
        setForeground(m_statusLabel, Color::secondaryForeground(palette()));
        overlayColumn->addWidget(m_statusLabel);
        overlayColumn->addStretch(1);
    }
    // The filter receives content's resize events so the overlay can follow the content size while
    // it is shown.
    content->installEventFilter(this);

    setContent(content);
    resize(520, 640);

    // Re-renders on every name edit so Create turns enabled or disabled as the name becomes
    // non-blank or blank.
    connect(m_name, &QLineEdit::textChanged, this, &ManualCourseFormView::render);
    // The first render hides the error row, the overlay and the bar spinner, and disables Create
    // while the name is empty.
    render();
}

QString ManualCourseFormView::title() const {
    return m_name->text();
}
QString ManualCourseFormView::code() const {
    return m_code->text();
}
QString ManualCourseFormView::instructor() const {
    return m_instructor->text();
}
QString ManualCourseFormView::meetingTimes() const {
    return m_meets->text();
}
QString ManualCourseFormView::topicsText() const {
    return m_topics->toPlainText();
}

// A name of only spaces, such as "   ", trims to empty and keeps Create disabled; a running
// creation disables it too.
bool ManualCourseFormView::canCreate() const {
    return !title().trimmed().isEmpty() && !m_isSubmitting;
}

// Carries only title, instructor and meeting time; the code and topics go in the study-plan
// request instead.
NetworkKit::ClassInfoRequest ManualCourseFormView::classInfoRequest() const {
    NetworkKit::ClassInfoRequest request;
    request.classTitle = title().trimmed();
    // Instructor and meeting time pass through nonEmptyTrimmed, while the title is only trimmed,
    // since canCreate() already requires it to be non-blank.
    request.classInstructor = NetworkKit::nonEmptyTrimmed(instructor());
    request.classTime = NetworkKit::nonEmptyTrimmed(meetingTimes());
    return request;
}

NetworkKit::SyllabusInfoRequest ManualCourseFormView::syllabusInfoRequest() const {
    NetworkKit::SyllabusInfoRequest request;
    request.courseName = title().trimmed();
    request.courseCode = NetworkKit::nonEmptyTrimmed(code());
    request.instructor = NetworkKit::nonEmptyTrimmed(instructor());
    request.meetingTimes = NetworkKit::nonEmptyTrimmed(meetingTimes());
    // The topics text goes in whole; objectivesFromTopics turns it into the learning objectives.
    request.learningObjectives = NetworkKit::SyllabusInfoRequest::objectivesFromTopics(topicsText());
    return request;
}

QCoro::Task<> ManualCourseFormView::create() {
    // Returns right away while a creation runs, so a second click or call cannot start a parallel
    // one.
    if (m_isSubmitting)
        co_return;
    // Taken before the first co_await; every resume point checks it before touching members,
    // because the sheet may be destroyed while waiting.
    QPointer<ManualCourseFormView> self(this);
    m_isSubmitting = true;
    m_errorMessage.reset();
    const QString name = title().trimmed();
    // The name is wrapped with isolated() so right-to-left text does not reorder the surrounding
    // quotes and ellipsis.
    m_statusMessage = tr("Creating “%1”…").arg(DesignKit::isolated(name));
    // This render shows the overlay, hides Create and disables dismissal before the request is
    // sent.
    render();

    std::optional<QString> courseId;
    std::optional<QString> failure;
    try {
        const NetworkKit::ClassInfoRequest request = classInfoRequest();
        const NetworkKit::CourseAPI api(m_scope->makeClient());
        const NetworkKit::ClassInfoResponse answer = co_await api.submitClassInfo(request);
        courseId = answer.resolvedCourseId();
        // The class was saved but no id came back, so the study plan cannot be requested; this
        // counts as a failure the student can recover from by refreshing.
        if (!courseId)
            failure = DesignKit::desktopWords(tr("Your course was saved, but we couldn't start its study "
                                                 "plan. Pull to refresh in a moment — it may already be "
                                                 "there."));
    } catch (...) {
        // Every exception from building or sending the request ends here; the prefix plus
        // libraryErrorText makes the message, so create() never throws.
        failure = tr("Couldn't create your course: ") + libraryErrorText(std::current_exception());
    }
    // The sheet was destroyed during the request: stop without reading or writing any member.
    if (!self)
        co_return;
    // On failure the fields keep their contents, submitting ends so Create comes back, and the
    // message is both announced and shown in the error row.
    if (failure) {
        m_errorMessage = failure;
        m_isSubmitting = false;
        announceForAccessibility(*m_errorMessage);
        render();
        co_return;
    }

    // Only the overlay text changes here; m_isSubmitting stays true, so the sheet still cannot be
    // dismissed.
    m_statusMessage = tr("Building your study plan…");
    render();
    try {
        const NetworkKit::SyllabusInfoRequest info = syllabusInfoRequest();
        // courseId is set here, because the failure branch above returned whenever it was empty.
        const QString id = *courseId;
        const NetworkKit::CourseAPI api(m_scope->makeClient());
        co_await api.generateStudyPlan(id, info);
    } catch (...) {
        // The course exists; its plan can still come later.
    }
    // Checked again because the study-plan request is a second suspension point.
    if (!self)
        co_return;
    // Reached whether or not the study plan succeeded, since the course already exists.
    Haptics::success();
    // Submitting ends before the callback, so the owner sees a settled form; the overlay hides
    // even though m_statusMessage keeps its last text.
    m_isSubmitting = false;
    render();
    // The form stays open; closing it is left to the callback's owner.
    if (m_onCreated)
        m_onCreated(*courseId);
}

void ManualCourseFormView::render() {
    // Blocks Cancel, Escape and window close for exactly as long as a creation runs.
    setDismissDisabled(m_isSubmitting);
    if (QPushButton* create = primaryButton()) {
        // The spinner takes the place of "Create" while it runs: the sheet holds the focus (not
        // "Cancel"), and the button takes it back if the course could not be made.
        DesignKit::setVisibleKeepingFocus(create, !m_isSubmitting);
        // Enabled only when the name is non-blank and no creation runs, so it is already disabled
        // when it reappears after a blank name.
        create->setEnabled(canCreate());
    }
    m_barSpinner->setVisible(m_isSubmitting);

    // An empty optional clears the label, so no earlier message lingers once the error row is
    // hidden again.
    m_errorLabel->setText(m_errorMessage.value_or(QString()));
    m_errorSection->setVisible(m_errorMessage.has_value());

    // Both conditions are needed: after success m_statusMessage still holds text but
    // m_isSubmitting is false, so the overlay hides.
    const bool overlay = m_isSubmitting && m_statusMessage;
    m_statusLabel->setText(m_statusMessage.value_or(QString()));
    if (overlay) {
        // The geometry is refreshed on every render in case content was resized while the overlay
        // was hidden; raise() keeps it above the scroll area.
        m_overlay->setGeometry(m_overlay->parentWidget()->rect());
        m_overlay->raise();
    }
    m_overlay->setVisible(overlay);
}

void ManualCourseFormView::showEvent(QShowEvent* event) {
    Sheet::showEvent(event);
    QPointer<QLineEdit> name = m_name;
    // Deferred to the next event-loop turn so the focus request comes after the sheet is actually
    // shown; the QPointer skips it if the field is gone by then.
    QTimer::singleShot(0, this, [name] {
        if (name)
            name->setFocus(Qt::OtherFocusReason);
    });
}

bool ManualCourseFormView::eventFilter(QObject* watched, QEvent* event) {
    // Only content's resizes matter; the overlay's geometry follows them even while it is hidden.
    if (m_overlay && watched == m_overlay->parentWidget() && event->type() == QEvent::Resize)
        m_overlay->setGeometry(m_overlay->parentWidget()->rect());
    return Sheet::eventFilter(watched, event);
}
