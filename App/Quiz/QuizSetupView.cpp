/*
 * A Qt widget where the user picks a course and quiz settings, sees the day's generation allowance
 * and whether a cached quiz exists, and starts a quiz generation that the server either answers at
 * once or hands back as a job to poll. All state lives in member fields: each setter changes a
 * field and calls render(), which works out every visibility, enabled flag and text from that
 * state and then emits stateChanged. Loading runs showEvent → appear → loadQuizCourses →
 * loadCacheStatus. Generation runs generateQuiz inside m_generationTask with a stop token:
 * cancelGeneration requests the stop and finishGeneration resets the state. The visible… accessors
 * report only what is on screen.
 */
#include "App/Quiz/QuizSetupView.h"

#include "App/Core/ErrorDescription.h"
#include "App/Core/NotificationRouting.h"
#include "App/Core/SessionScope.h"
#include "App/Quiz/FormGroup.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/FormControls.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/SegmentedControl.h"
#include "DesignKit/Skeleton.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "Platform/Clock.h"
#include "PushKit/NotificationManager.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

using DesignKit::plainLabel;

using namespace NetworkKit;
using DesignKit::TextStyle;
using DesignKit::AppFont::textStyle;

namespace {

// A function-local static shared by every instance: 2.0 seconds between job polls unless
// setPollIntervalForTesting has changed it.
double& pollInterval() {
    static double seconds = 2.0;
    return seconds;
}
// A static shared by every instance: the period of m_elapsedTimer (1000 ms by default), set when
// each generation starts.
std::chrono::milliseconds& tickInterval() {
    static std::chrono::milliseconds interval{1000};
    return interval;
}

// A row of a form group: a title at the leading edge and a control at the trailing one.
QWidget* labelledRow(const QString& title, QWidget* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    auto* label = plainLabel(title, textStyle(TextStyle::body), row);
    // With the label as its buddy, the label's mnemonic moves focus to the control.
    label->setBuddy(control);
    line->addWidget(label);
    line->addStretch(1);
    // The control is given to the row before it joins the layout, so the row owns it whatever
    // parent it was created with.
    control->setParent(row);
    line->addWidget(control);
    return row;
}

// Tells a cancellation apart from other failures by rethrowing and matching the type: only
// kv::Cancelled gives true. generateQuiz calls it only after checking that failure is non-null.
bool isCancellation(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const kv::Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// The timer is wired before build(), and render() runs last because it reads every widget that
// build() creates. The timer is coarse because the elapsed label only counts whole seconds.
QuizSetupView::QuizSetupView(std::shared_ptr<SessionScope> scope, OnStart onStart, QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)), m_onStart(std::move(onStart)) {
    setObjectName(QStringLiteral("quizSetup"));
    setWindowTitle(tr("Practice Test"));
    m_elapsedTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_elapsedTimer, &QTimer::timeout, this, &QuizSetupView::tick);
    build();
    render();
}

QuizSetupView::~QuizSetupView() {
    // Stops any running generation. The coroutines hold QPointer guards, so once the view is gone
    // they return without touching it.
    m_generationTask.cancel();
}

// --- Layout -------------------------------------------------------------------------------

void QuizSetupView::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The column is created without a parent. setWidget on the scroll area below takes ownership
    // of it.
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("quizSetupColumn"));
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(20, 20, 20, 24);
    stack->setSpacing(22);

    // Loading: a spinner and "Loading courses…".
    m_loading = new FormGroup({}, column);
    {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        line->addWidget(new ActivitySpinner(row, 18));
        auto* text = plainLabel(tr("Loading courses…"), textStyle(TextStyle::body), row);
        text->setObjectName(QStringLiteral("secondaryText"));
        line->addWidget(text);
        // Takes the row's remaining stretch, after the spinner and the text.
        auto* still = new DesignKit::StillLoadingLine(row);
        still->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        line->addWidget(still, 1);
        static_cast<FormGroup*>(m_loading)->addRow(row);
    }
    stack->addWidget(m_loading);

    // Empty: no courses yet.
    m_empty = new FormGroup({}, column);
    {
        auto* box = new QWidget;
        auto* lines = new QVBoxLayout(box);
        lines->setContentsMargins(0, 8, 0, 8);
        lines->setSpacing(8);
        lines->addWidget(plainLabel(tr("No courses yet"), textStyle(TextStyle::headline), box));
        auto* hint =
            plainLabel(DesignKit::desktopWords(
                           tr("Upload a syllabus or lecture notes from the Library tab to start studying.")),
                       textStyle(TextStyle::footnote), box);
        hint->setWordWrap(true);
        hint->setObjectName(QStringLiteral("secondaryText"));
        lines->addWidget(hint);
        // Shows m_errorMessage while the form is hidden. render() fills it in, and m_message
        // carries the same text while the form is shown.
        m_emptyMessage = plainLabel({}, textStyle(TextStyle::footnote), box);
        m_emptyMessage->setObjectName(QStringLiteral("errorText"));
        m_emptyMessage->setWordWrap(true);
        m_emptyMessage->setContentsMargins(0, 4, 0, 0);
        lines->addWidget(m_emptyMessage);
        static_cast<FormGroup*>(m_empty)->addRow(box);
    }
    stack->addWidget(m_empty);

    // The course load failed with nothing held: its error and Retry (built in render()).
    m_loadFailed = new QWidget(column);
    m_loadFailed->setObjectName(QStringLiteral("courseLoadFailed"));
    {
        // Only the layout is made here. render() creates, replaces and deletes the InlineErrorView
        // inside it.
        auto* lines = new QVBoxLayout(m_loadFailed);
        lines->setContentsMargins(0, 0, 0, 0);
    }
    stack->addWidget(m_loadFailed);

    // The form.
    m_form = new QWidget(column);
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(22);

    auto* courseGroup = new FormGroup(tr("Course"), m_form);
    m_courseCombo = new QComboBox;
    m_courseCombo->setAccessibleName(tr("Course"));
    m_courseCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_courseCombo->setMinimumWidth(220);
    DesignKit::useKitStyle(m_courseCombo);
    courseGroup->addRow(labelledRow(tr("Course"), m_courseCombo, courseGroup));
    // activated fires only on user choice, not on the setCurrentIndex calls in render(), so
    // selection does not loop. Each item's data is the course id.
    connect(m_courseCombo, &QComboBox::activated, this,
            [this](int index) { setSelectedCourseId(m_courseCombo->itemData(index).toString()); });
    form->addWidget(courseGroup);

    auto* settings = new FormGroup(tr("Quiz settings"), m_form);
    m_typeCombo = new QComboBox;
    m_typeCombo->setAccessibleName(tr("Question type"));
    DesignKit::useKitStyle(m_typeCombo);
    // Each item's data is the enum as an int. It is read back below and looked up with findData in
    // render().
    for (QuizQuestionType type : Quiz::allQuestionTypes())
        m_typeCombo->addItem(Quiz::title(type), int(type));
    connect(m_typeCombo, &QComboBox::activated, this,
            [this](int index) { setQuestionType(QuizQuestionType(m_typeCombo->itemData(index).toInt())); });
    settings->addRow(labelledRow(tr("Question type"), m_typeCombo, settings));

    {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        m_countLabel = plainLabel({}, textStyle(TextStyle::body), row);
        line->addWidget(m_countLabel);
        line->addStretch(1);
        m_fewer = new QToolButton(row);
        m_fewer->setText(QStringLiteral("−"));
        m_fewer->setToolTip(tr("Fewer questions"));
        m_fewer->setAccessibleName(tr("Fewer questions"));
        m_more = new QToolButton(row);
        m_more->setText(QStringLiteral("+"));
        m_more->setToolTip(tr("More questions"));
        m_more->setAccessibleName(tr("More questions"));
        for (QToolButton* b : {m_fewer, m_more}) {
            b->setFixedSize(36, 28);
            b->setFont(textStyle(TextStyle::headline));
            b->setAutoRepeat(true);
            line->addWidget(b);
        }
        // setNumQuestions clamps to 1…20, and auto-repeat lets a held button step again and again.
        // render() disables each button at its bound.
        connect(m_fewer, &QToolButton::clicked, this, [this] { setNumQuestions(m_numQuestions - 1); });
        connect(m_more, &QToolButton::clicked, this, [this] { setNumQuestions(m_numQuestions + 1); });
        settings->addRow(row);
    }

    m_difficultyPicker = new DesignKit::SegmentedControl;
    m_difficultyPicker->setAccessibleName(tr("Difficulty"));
    for (QuizDifficulty d : Quiz::allDifficulties())
        m_difficultyPicker->addSegment(Quiz::title(d));
    m_difficultyPicker->setMinimumWidth(260);
    connect(m_difficultyPicker, &DesignKit::SegmentedControl::activated, this, [this](int index) {
        // An index outside the list falls back to medium instead of failing.
        setDifficulty(Quiz::allDifficulties().value(index, QuizDifficulty::medium));
    });
    settings->addRow(labelledRow(tr("Difficulty"), m_difficultyPicker, settings));

    m_topicField = new QLineEdit;
    m_topicField->setPlaceholderText(tr("Topic (optional)"));
    m_topicField->setAccessibleName(tr("Topic (optional)"));
    m_topicField->setFrame(false);
    m_topicField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; padding: 0; }"));
    m_topicField->setFont(textStyle(TextStyle::body));
    m_topicField->setMinimumHeight(32);
    // textEdited fires only on user edits, so render() writing the field with setText does not
    // call setTopic again.
    connect(m_topicField, &QLineEdit::textEdited, this, &QuizSetupView::setTopic);
    settings->addRow(m_topicField);
    form->addWidget(settings);

    // Cache status and the day's allowance.
    m_statusGroup = new FormGroup({}, m_form);
    // The status row has no parent until addRow places it in the group.
    m_statusRow = new QWidget;
    {
        auto* line = new QHBoxLayout(m_statusRow);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(12);
        m_statusIcon = new QLabel(m_statusRow);
        m_statusIcon->setFixedSize(22, 22);
        line->addWidget(m_statusIcon, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_allowance = plainLabel({}, textStyle(TextStyle::subheadline), m_statusRow);
        m_cached = plainLabel(tr("Cached quiz available"), textStyle(TextStyle::caption1), m_statusRow);
        m_cached->setObjectName(QStringLiteral("secondaryText"));
        texts->addWidget(m_allowance);
        texts->addWidget(m_cached);
        line->addLayout(texts);
        line->addStretch(1);
        m_statusSpinner = new ActivitySpinner(m_statusRow, 16);
        line->addWidget(m_statusSpinner, 0, Qt::AlignVCenter);
    }
    m_statusGroup->addRow(m_statusRow);
    form->addWidget(m_statusGroup);

    m_message = plainLabel({}, textStyle(TextStyle::footnote), m_form);
    m_message->setObjectName(QStringLiteral("errorText"));
    m_message->setWordWrap(true);
    m_message->setContentsMargins(16, 0, 16, 0);
    form->addWidget(m_message);

    // Start, or the progress of the running generation.
    m_start = DesignKit::makePrimaryButton(tr("Start Practice Test"), true, m_form);
    m_start->setObjectName(QStringLiteral("startButton"));
    connect(m_start, &QPushButton::clicked, this, &QuizSetupView::startGeneration);
    DesignKit::ignoreCarriedClick(m_start); // back in its place after "Cancel"
    form->addWidget(m_start);

    m_progress = new QWidget(m_form);
    m_progress->setObjectName(QStringLiteral("generationProgress"));
    m_progress->setAttribute(Qt::WA_StyledBackground);
    {
        auto* block = new QVBoxLayout(m_progress);
        block->setContentsMargins(16, 14, 16, 14);
        block->setSpacing(8);
        m_progressLine = new QWidget(m_progress);
        // Tab can reach the progress line. render() gives it an accessible name that joins the
        // status and the elapsed seconds.
        m_progressLine->setFocusPolicy(Qt::TabFocus);
        auto* line = new QHBoxLayout(m_progressLine);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addStretch(1);
        line->addWidget(new ActivitySpinner(m_progressLine, 20));
        m_progressText = plainLabel({}, textStyle(TextStyle::body, QFont::Medium), m_progressLine);
        line->addWidget(m_progressText);
        line->addStretch(1);
        block->addWidget(m_progressLine);
        m_elapsedLabel = plainLabel({}, textStyle(TextStyle::caption1), m_progress);
        m_elapsedLabel->setObjectName(QStringLiteral("secondaryText"));
        QFont mono = m_elapsedLabel->font();
        m_elapsedLabel->setFont(mono);
        m_elapsedLabel->setAlignment(Qt::AlignHCenter);
        block->addWidget(m_elapsedLabel);
        m_cancel = new QPushButton(tr("Cancel"), m_progress);
        m_cancel->setObjectName(QStringLiteral("cancelGeneration"));
        m_cancel->setFlat(true);
        m_cancel->setCursor(Qt::PointingHandCursor);
        m_cancel->setFont(textStyle(TextStyle::footnote, QFont::DemiBold));
        m_cancel->setAccessibleDescription(tr("Stops the in-progress quiz generation."));
        m_cancel->setToolTip(tr("Stops the in-progress quiz generation."));
        block->addSpacing(4);
        block->addWidget(m_cancel, 0, Qt::AlignHCenter);
        connect(m_cancel, &QPushButton::clicked, this, &QuizSetupView::cancelGeneration);
        // "Start Practice Test" and "Cancel" take turns: a double-click on one leaves the other alone.
        DesignKit::ignoreCarriedClick(m_cancel);
    }
    form->addWidget(m_progress);
    stack->addWidget(m_form);
    stack->addStretch(1);

    // The scroll area never scrolls sideways; the page width comes from DesignKit::pageLayout
    // around it.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(column);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(DesignKit::pageLayout(scroll, DesignKit::PageWidth::standard));

    // Return starts (when Start is enabled); Escape stops a running generation.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        // Return and the keypad's Enter both start. The shortcut is live only while focus is
        // inside this view.
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(false); // a held key acts once
        connect(shortcut, &QShortcut::activated, this, [this] {
            // A shortcut does not care that the button is disabled, so it checks the same
            // conditions itself.
            if (!m_isGenerating && canStart())
                startGeneration();
        });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    escape->setAutoRepeat(false);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_isGenerating)
            cancelGeneration();
    });
    // Runs last because it styles m_cancel, m_statusIcon, m_progress and the steppers, which exist
    // only from here on.
    refreshColours();
}

// Colours are set through palettes and style sheets derived from the current palette. Labels are
// found by the object names "secondaryText" and "errorText" given in build(). changeEvent runs
// this again on every palette change.
void QuizSetupView::refreshColours() {
    const QPalette base = palette();
    QPalette secondary = base;
    secondary.setColor(QPalette::WindowText, DesignKit::Color::secondaryForeground(base));
    QPalette danger = base;
    danger.setColor(QPalette::WindowText, DesignKit::Color::danger(this));
    danger.setColor(QPalette::ButtonText, DesignKit::Color::danger(this));
    // findChildren searches recursively, so a named label anywhere under this view is recoloured,
    // including ones added after build.
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("secondaryText")))
        label->setPalette(secondary);
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("errorText")))
        label->setPalette(danger);
    m_cancel->setPalette(danger);
    // Cancel gets its colour from its style sheet as well as its palette, together with its flat
    // border and padding.
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 10px; }")
                                .arg(DesignKit::Color::danger(this).name()));
    m_statusIcon->setPixmap(DesignKit::Symbols::pixmap(QStringLiteral("calendar.badge.clock"), QSize(22, 22),
                                                       DesignKit::Color::brandPrimary(this),
                                                       devicePixelRatioF()));
    m_progress->setStyleSheet(QStringLiteral("#generationProgress { background: %1; border-radius: 12px; }")
                                  .arg(DesignKit::Color::surfaceSecondary(this).name()));
    // The count's − and + on the same rounded fill as the difficulty picker beside them.
    const QColor track = DesignKit::Color::surfaceTertiary(this);
    const QColor ink = base.color(QPalette::WindowText);
    QColor faded = ink;
    faded.setAlphaF(0.3f);
    // Hover and pressed shades follow the theme: on a dark palette the track is lightened to 125%
    // and 145%, on a light one darkened to 106% and 112%. Disabled text is the ink at 30% opacity,
    // written as #AARRGGBB so the alpha survives.
    const QString stepper =
        QStringLiteral(
            "QToolButton { background: %1; color: %2; border: 2px solid transparent; border-radius: 8px; }"
            "QToolButton:hover { background: %3; }"
            "QToolButton:pressed { background: %4; }"
            "QToolButton:disabled { color: %5; }")
            .arg(track.name(), ink.name(),
                 (DesignKit::isDark(base) ? track.lighter(125) : track.darker(106)).name(),
                 (DesignKit::isDark(base) ? track.lighter(145) : track.darker(112)).name(),
                 faded.name(QColor::HexArgb));
    for (QToolButton* b : {m_fewer, m_more}) {
        b->setStyleSheet(stepper);
        // The focus ring is drawn on the same track colour with the buttons' 8-pixel radius.
        DesignKit::useKitFocusRing(b, track, 8);
    }
}

void QuizSetupView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The m_cancel check skips recolouring until build() has made the widgets.
    if (event->type() == QEvent::PaletteChange && m_cancel)
        refreshColours();
}

void QuizSetupView::fillCourseCombo() {
    // The list is rebuilt with signals blocked. render() then sets the current index from
    // m_selectedCourseId.
    QSignalBlocker block(m_courseCombo);
    m_courseCombo->clear();
    for (const CourseSummary& course : m_courses)
        m_courseCombo->addItem(courseLabel(course), course.courseId);
}

void QuizSetupView::render() {
    // A render reached from inside another render returns at once, and the outer pass draws the
    // final state.
    if (m_rendering)
        return;
    m_rendering = true;
    const bool hasCourses = !m_courses.isEmpty();
    // Courses held always win. If a reload fails while courses are shown, loadFailed stays false,
    // the form stays up and the error shows in m_message. The full failure view appears only when
    // loading has ended with no courses and an error.
    const bool loadFailed = !m_isLoadingCourses && !hasCourses && m_courseLoadError;
    m_loading->setVisible(m_isLoadingCourses && !hasCourses);
    m_empty->setVisible(!m_isLoadingCourses && !hasCourses && !loadFailed);
    const QString failure = m_courseLoadError.value_or(QString());
    // The error view is rebuilt when the failed state ends, when none exists yet, or when its
    // message differs. An unchanged failure keeps the existing view and its focus.
    if (!loadFailed || !m_loadFailedError || m_loadFailedError->message() != failure) {
        if (m_loadFailedError) {
            m_loadFailedError->hide();
            m_loadFailedError->deleteLater(); // its Retry may be what led here
        }
        if (loadFailed) {
            m_loadFailedError = new DesignKit::InlineErrorView(
                failure, [this] { loadQuizCourses(); }, m_loadFailed);
            m_loadFailed->layout()->addWidget(m_loadFailedError);
        }
    }
    m_loadFailed->setVisible(loadFailed);
    m_form->setVisible(hasCourses);
    m_emptyMessage->setText(m_errorMessage.value_or(QString()));
    m_emptyMessage->setVisible(m_errorMessage.has_value());

    {
        QSignalBlocker block(m_courseCombo);
        // An index of -1 leaves the combo blank when nothing is selected or the id is not in the
        // list.
        const int index = m_selectedCourseId ? m_courseCombo->findData(*m_selectedCourseId) : -1;
        m_courseCombo->setCurrentIndex(index);
    }
    {
        QSignalBlocker block(m_typeCombo);
        m_typeCombo->setCurrentIndex(m_typeCombo->findData(int(m_questionType)));
    }
    m_countLabel->setText(tr("Questions: %1").arg(m_numQuestions));
    // These bounds match the clamp in setNumQuestions, so a button is never enabled when pressing
    // it would do nothing.
    m_fewer->setEnabled(m_numQuestions > 1);
    m_more->setEnabled(m_numQuestions < 20);
    {
        QSignalBlocker block(m_difficultyPicker);
        m_difficultyPicker->setCurrentIndex(int(Quiz::allDifficulties().indexOf(m_difficulty)));
    }
    // The text is written only when it differs, so typing (already stored by setTopic) is not
    // overwritten and the cursor is not moved.
    if (m_topicField->text() != m_topic)
        m_topicField->setText(m_topic);

    m_statusGroup->setVisible(m_cacheStatus.has_value());
    if (m_cacheStatus) {
        // Counts below zero are impossible and read 0.
        m_allowance->setText(tr("%1 of %2 generations left today")
                                 .arg(std::max<qint64>(m_cacheStatus->dailyGenerationsRemaining, 0))
                                 .arg(std::max<qint64>(m_cacheStatus->maxDailyGenerations, 0)));
        m_cached->setVisible(m_cacheStatus->hasCachedQuiz);
        m_statusSpinner->setVisible(isLoadingCacheStatus());
        // Screen readers hear both lines as one, for example "3 of 5 generations left today,
        // Cached quiz available".
        m_statusRow->setAccessibleName(m_allowance->text() + (m_cacheStatus->hasCachedQuiz
                                                                  ? QStringLiteral(", ") + m_cached->text()
                                                                  : QString()));
        // The footer shows only when no new generation is allowed and the server sent a formatted
        // cooldown. Otherwise it is cleared.
        m_statusGroup->setFooter(
            !m_cacheStatus->canRegenerate && m_cacheStatus->cooldownRemainingFormatted
                ? tr("Daily limit reached. Resets in %1.")
                      .arg(DesignKit::isolated(*m_cacheStatus->cooldownRemainingFormatted))
                : QString());
    }

    m_message->setText(m_errorMessage.value_or(QString()));
    m_message->setVisible(m_errorMessage.has_value());

    const bool startable = canStart();
    // The progress (with its "Cancel") takes the place of the start button while a quiz is made: the
    // form holds the focus meanwhile, not "Cancel", and the button takes it back if the quiz is not
    // made; a focused "Cancel" hands it to the button back in its place.
    m_start->setEnabled(startable);
    if (m_isGenerating) {
        m_progress->setVisible(true);
        DesignKit::setVisibleKeepingFocus(m_start, false);
    } else {
        // Start is shown before the progress is hidden, so Start exists to take focus from a
        // focused Cancel.
        DesignKit::setVisibleKeepingFocus(m_start, true);
        DesignKit::setVisibleKeepingFocus(m_progress, false, m_start);
    }
    const QString status = generationStatusText();
    m_progressText->setText(status);
    // For example, "Writing questions…, 12 seconds elapsed" for the accessible name, while the
    // label reads "12s".
    m_progressLine->setAccessibleName(tr("%1, %2 seconds elapsed").arg(status).arg(m_elapsedSeconds));
    m_elapsedLabel->setText(QStringLiteral("%1s").arg(m_elapsedSeconds));
    m_rendering = false;
    // Emitted once after every full pass, never from a pass the guard above stopped.
    Q_EMIT stateChanged();
}

// --- Texts on screen ----------------------------------------------------------------------------

QString QuizSetupView::visibleMessage() const {
    // Checks the load-failure view first, then whichever error label sits in the shown container.
    // isHidden reads each widget's own hidden flag, so the answers hold even before the window is
    // shown.
    if (!m_loadFailed->isHidden() && m_loadFailedError)
        return m_loadFailedError->message();
    if (!m_errorMessage)
        return {};
    return m_form->isHidden() ? m_emptyMessage->text() : m_message->text();
}
QPushButton* QuizSetupView::retryButton() const {
    // Null unless the load-failure view is showing.
    return !m_loadFailed->isHidden() && m_loadFailedError ? m_loadFailedError->retryButton() : nullptr;
}
QString QuizSetupView::visibleStatusLine() const {
    // Empty whenever the progress block is hidden, that is, whenever no generation is running.
    return m_progress->isHidden() ? QString() : m_progressText->text();
}
QString QuizSetupView::visibleAllowance() const {
    // The allowance counts only when both the form and the status group are shown.
    return m_form->isHidden() || m_statusGroup->isHidden() ? QString() : m_allowance->text();
}
QString QuizSetupView::visibleFooter() const {
    return m_statusGroup->isHidden() ? QString() : m_statusGroup->footer();
}
bool QuizSetupView::showsCachedQuiz() const {
    // True only when a status is held and it reports a cached quiz.
    return !m_statusGroup->isHidden() && !m_cached->isHidden();
}

// --- State changes ------------------------------------------------------------------------------

void QuizSetupView::setSelectedCourseId(const std::optional<QString>& id) {
    // A new course drops the old status before rendering, which hides the status row. With no
    // status, canStart allows starting until the new answer arrives. Clearing the selection loads
    // nothing.
    if (id == m_selectedCourseId)
        return;
    m_selectedCourseId = id;
    m_cacheStatus.reset();
    render();
    if (m_selectedCourseId)
        loadCacheStatus();
}

// Unlike a course change, the old status stays shown until the new one arrives. loadCacheStatus
// drops any answer that no longer matches the course and type.
void QuizSetupView::setQuestionType(QuizQuestionType type) {
    if (type == m_questionType)
        return;
    m_questionType = type;
    render();
    loadCacheStatus();
}

void QuizSetupView::setNumQuestions(int count) {
    // Out-of-range requests are pulled to a bound, for example 0 → 1 and 25 → 20. A request
    // already at that bound then changes nothing.
    count = std::clamp(count, 1, 20);
    if (count == m_numQuestions)
        return;
    m_numQuestions = count;
    render();
}

// Difficulty is not part of the cache status request, so no status load follows.
void QuizSetupView::setDifficulty(QuizDifficulty difficulty) {
    if (difficulty == m_difficulty)
        return;
    m_difficulty = difficulty;
    render();
}

// The stored topic keeps its spaces; generateQuiz trims it only when building the request.
void QuizSetupView::setTopic(const QString& topic) {
    if (topic == m_topic)
        return;
    m_topic = topic;
    render();
}

// --- Derived values -----------------------------------------------------------------------------

std::optional<CourseSummary> QuizSetupView::selectedCourse() const {
    // A selected id that is no longer among the courses, for example after a reload, gives
    // nullopt.
    if (!m_selectedCourseId)
        return std::nullopt;
    for (const CourseSummary& c : m_courses)
        if (c.courseId == *m_selectedCourseId)
            return c;
    return std::nullopt;
}

// Fallback order is the course name, then the filename of the matching document (its documentId,
// or the course id when there is none), then "Untitled course". The search stops at the first
// document with that id, even if its filename is empty.
QString QuizSetupView::courseLabel(const CourseSummary& course) const {
    if (course.courseName && !course.courseName->isEmpty())
        return *course.courseName;
    const QString documentId = course.documentId.value_or(course.courseId);
    for (const DocumentItem& d : m_documents) {
        if (d.id != documentId)
            continue;
        if (d.filename && !d.filename->isEmpty())
            return *d.filename;
        break;
    }
    return tr("Untitled course");
}

// No status yet counts as startable. With a status, either a new generation or a cached quiz is
// enough: canRegenerate false with hasCachedQuiz true still gives true.
bool QuizSetupView::canStart(bool generating, const std::optional<QString>& selectedCourseId,
                             const std::optional<QuizCacheStatusResponse>& status) {
    if (generating || !selectedCourseId)
        return false;
    return !status || status->canRegenerate || status->hasCachedQuiz;
}

bool QuizSetupView::canStart() const {
    // Also counts the task as busy while it runs outside the m_isGenerating window, before
    // generateQuiz sets the flag and after finishGeneration clears it.
    return canStart(m_isGenerating || m_generationTask.isRunning(), m_selectedCourseId, m_cacheStatus);
}

// nullopt covers the time before the first job update and the inline answer case.
QString QuizSetupView::generationStatusText(std::optional<GenerationJobStatus> status) {
    if (!status)
        return tr("Generating…");
    switch (*status) {
    case GenerationJobStatus::queued:
        return tr("Queued… waiting in line");
    case GenerationJobStatus::processing:
        return tr("Writing questions…");
    case GenerationJobStatus::complete:
        return tr("Almost done…");
    case GenerationJobStatus::failed:
        return tr("Generation failed");
    }
    // Reached only by a status value outside the cases above.
    return tr("Generating…");
}

QString QuizSetupView::generationStatusText() const {
    return generationStatusText(m_jobStatus);
}

// --- Loading ------------------------------------------------------------------------------------

void QuizSetupView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only non-spontaneous shows, from show() or setVisible, trigger loading. A spontaneous show
    // coming from the window system does not reload.
    if (!event->spontaneous())
        appear();
}

QCoro::Task<> QuizSetupView::appear() {
    // The view may be destroyed while the task waits, so self is checked after each await.
    QPointer<QuizSetupView> self(this);
    co_await loadQuizCourses();
    if (!self)
        co_return;
    // A course a notification asked for is taken whether or not it is one of ours.
    if (const std::optional<QString> pending = NotificationRouting::takePendingQuizCourseID()) {
        for (const CourseSummary& c : m_courses) {
            if (c.courseId == *pending) {
                setSelectedCourseId(*pending);
                break;
            }
        }
    }
    auto& notifications = PushKit::NotificationManager::shared();
    // The deep link is cleared before starting so it fires once. With no courses it is still
    // cleared, and nothing starts.
    if (notifications.pendingDeepLink() == PushKit::NotificationManager::quizAutoStartDeepLink) {
        notifications.setPendingDeepLink(std::nullopt);
        if (!m_courses.isEmpty())
            startGeneration();
    }
}

QCoro::Task<> QuizSetupView::loadQuizCourses() {
    // A second call while a load runs returns at once without waiting for it.
    if (m_isLoadingCourses)
        co_return;
    QPointer<QuizSetupView> self(this);
    // Set before rendering so the loading row appears, but only when no courses are held yet.
    m_isLoadingCourses = true;
    render();
    try {
        const APIClient client = m_scope->makeClient();
        QString path = LibraryPaths::bootstrap();
        BootstrapResponse library = co_await client.get<BootstrapResponse>(std::move(path));
        // The view may have been destroyed during the request.
        if (!self)
            co_return;
        m_courses = library.courses;
        m_documents = library.documents;
        // The earlier failure is over: its message goes with it.
        if (m_courseLoadError && m_errorMessage == m_courseLoadError)
            m_errorMessage.reset();
        m_courseLoadError.reset();
        fillCourseCombo();
        // The first selection is made here, and its status loaded below (not twice).
        if (!m_selectedCourseId && !m_courses.isEmpty())
            m_selectedCourseId = m_courses.first().courseId;
        render();
        // Awaited while m_isLoadingCourses is still true, so another load cannot begin until the
        // status has arrived as well.
        if (m_selectedCourseId)
            co_await loadCacheStatus();
        if (!self)
            co_return;
    } catch (...) {
        if (!self)
            co_return;
        m_errorMessage =
            tr("Couldn't load courses: %1").arg(QuizErrors::localizedDescription(std::current_exception()));
        // Saving the same text lets a later successful load recognise this message as its own and
        // clear it.
        m_courseLoadError = m_errorMessage;
    }
    // Reached on success and on failure alike, so the loading flag is always cleared.
    m_isLoadingCourses = false;
    render();
}

QCoro::Task<> QuizSetupView::loadCacheStatus() {
    // With no course selected, nothing is loaded and the counter stays unchanged.
    if (!m_selectedCourseId)
        co_return;
    QPointer<QuizSetupView> self(this);
    // The course and type are captured before the await, so the answer can be matched to the
    // selection that asked for it.
    const QString courseId = *m_selectedCourseId;
    const QuizQuestionType type = m_questionType;
    // Counts loads in flight. Each one that completes with the view still alive decrements it, and
    // render() shows the row's spinner from it.
    ++m_cacheLoads;
    render();
    std::optional<QuizCacheStatusResponse> answer;
    try {
        const APIClient client = m_scope->makeClient();
        QString path = QuizPaths::cacheStatus(courseId, type);
        answer = co_await client.get<QuizCacheStatusResponse>(std::move(path));
    } catch (...) {
        // A status that cannot be had just hides the row.
    }
    if (!self)
        co_return;
    --m_cacheLoads;
    // A stale answer is dropped. For example, if the user picks course A and then B, A's answer
    // arrives while B is selected and is discarded. A failed load leaves answer empty, which hides
    // the row when it is current.
    if (m_selectedCourseId == courseId && m_questionType == type)
        m_cacheStatus = answer;
    render();
}

// --- Generation ---------------------------------------------------------------------------------

void QuizSetupView::startGeneration() {
    // A second start while one is pending or running does nothing.
    if (m_isGenerating || m_generationTask.isRunning())
        return;
    QPointer<QuizSetupView> self(this);
    // The task holds a QPointer rather than this, so it does nothing once the view is gone.
    m_generationTask.start([self](std::stop_token st) -> QCoro::Task<> {
        if (self)
            co_await self->generateQuiz(st);
        // The handle counts the job as running until this returns, so the last render inside it
        // still saw Start blocked: draw once more when it has ended.
        if (self)
            QTimer::singleShot(0, self.data(), [self] {
                if (self)
                    self->render();
            });
    });
}

void QuizSetupView::cancelGeneration() {
    // The haptic plays even when nothing is running.
    DesignKit::Haptics::impact(DesignKit::HapticImpactStyle::light);
    // The running generation notices at its next wait and finishes without a message.
    if (m_generationTask.isRunning())
        m_generationTask.cancel();
}

QCoro::Task<> QuizSetupView::generateQuiz(std::stop_token st) {
    QPointer<QuizSetupView> self(this);
    // The course is copied up front, so later changes to the selection or the course list do not
    // affect this run.
    const std::optional<CourseSummary> course = selectedCourse();
    if (!course)
        co_return;

    // Every run starts from a clean slate: no error, no job status, zero seconds, and a fresh
    // monotonic start for tick().
    m_isGenerating = true;
    m_errorMessage.reset();
    m_jobStatus.reset();
    m_elapsedSeconds = 0;
    m_generationStart = kv::MonotonicClock::now();
    m_elapsedTimer.start(tickInterval());
    render();

    GenerateQuizRequest request;
    // A topic of only spaces is left unset in the request.
    const QString topic = m_topic.trimmed();
    if (!topic.isEmpty())
        request.topic = topic;
    request.numQuestions = m_numQuestions;
    request.difficulty = m_difficulty;
    request.questionType = m_questionType;
    request.forceRegenerate = false;

    std::optional<GenerateQuizResponse> quiz;
    std::exception_ptr failure;
    try {
        // A cancel made before the request is sent stops it from ever being sent.
        kv::throwIfCancelled(st);
        const APIClient client = m_scope->makeClient();
        QString path = QuizPaths::generate(course->courseId);
        // The request is copied into the body because the original goes to m_onStart with the
        // quiz.
        GenerateQuizRequest body = request;
        InlineOrEnqueued<GenerateQuizResponse> answer =
            co_await client.post<InlineOrEnqueued<GenerateQuizResponse>>(std::move(path), std::move(body),
                                                                         st);
        if (!self)
            co_return;
        // The server either returns the quiz inline or enqueues a job whose id is then polled
        // until it yields the quiz.
        if (const GenerateQuizResponse* inlineQuiz = answer.inlineResult()) {
            quiz = *inlineQuiz;
        } else {
            QString jobId = answer.enqueued()->jobId;
            const JobsAPI jobs(m_scope->makeClient());
            // Updates that arrive after a cancel or after the view is gone are ignored.
            JobsAPI::StatusCallback onStatus = [self, st](GenerationJobStatus status) {
                if (!self || st.stop_requested())
                    return;
                self->m_jobStatus = status;
                self->render();
            };
            GenerateQuizResponse polled = co_await jobs.poll<GenerateQuizResponse>(
                std::move(jobId), pollInterval(), 240.0, std::move(onStatus), st);
            if (!self)
                co_return;
            quiz = std::move(polled);
        }
        // A cancel that lands as the answer arrives still counts as a cancel, and the quiz is
        // dropped.
        kv::throwIfCancelled(st);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    if (failure) {
        // A cancellation, whether through the token or as kv::Cancelled, ends without a message or
        // haptic.
        if (!st.stop_requested() && !isCancellation(failure)) {
            m_errorMessage = tr("Couldn't generate quiz: %1").arg(QuizErrors::localizedDescription(failure));
            DesignKit::Haptics::error();
        }
        finishGeneration();
        co_return;
    }
    // Here quiz is set, since every path without a failure assigns it.
    if (quiz->questions.isEmpty()) {
        m_errorMessage = tr("Quiz came back empty. Try a different topic or course.");
        DesignKit::Haptics::error();
        finishGeneration();
        co_return;
    }
    DesignKit::Haptics::success();
    // The callback may hide or destroy this view, which is why self is checked again before
    // finishing.
    if (m_onStart)
        m_onStart(*course, request, *quiz);
    if (self)
        finishGeneration();
}

void QuizSetupView::finishGeneration() {
    // The elapsed seconds and any error message are kept. The next run resets them.
    m_elapsedTimer.stop();
    m_isGenerating = false;
    m_jobStatus.reset();
    render();
}

void QuizSetupView::tick() {
    if (!m_isGenerating)
        return;
    // Elapsed time comes from the monotonic start rather than from counting ticks, so late ticks
    // do not drift. Truncation shows 2.9 s as 2.
    m_elapsedSeconds = int(kv::MonotonicClock::secondsSince(m_generationStart));
    render();
}

void QuizSetupView::setPollIntervalForTesting(double seconds) {
    // A value that is not positive restores the default: 0 or -1 gives 2.0. The setting is shared
    // by every view.
    pollInterval() = seconds > 0 ? seconds : 2.0;
}

void QuizSetupView::setTickIntervalForTesting(std::chrono::milliseconds interval) {
    // A zero or negative interval restores 1000 ms. It takes effect when the next generation
    // starts the timer.
    tickInterval() = interval.count() > 0 ? interval : std::chrono::milliseconds(1000);
}
