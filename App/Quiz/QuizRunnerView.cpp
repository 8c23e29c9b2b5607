/*
 * Runs one quiz on screen: a header with a progress bar, a "Question n of m" counter and a
 * difficulty capsule, a scrolling question card, and a bar with "Previous" and "Next". `m_answers`
 * holds one text per question and is the only record of what was answered. showQuestion() rebuilds
 * the inputs for `m_currentIndex`, and render() then sets every control from `m_answers`. choose()
 * and setTypedAnswer() write into `m_answers` and call render(). goForward() on the last question,
 * or cancel(), sets `m_ended`, which blocks any later edit or move, and then calls the matching
 * callback.
 */
#include "App/Quiz/QuizRunnerView.h"

#include "App/Quiz/QuizOptionRow.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/Color.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/HeldKeys.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/Tokens.h"
#include "Platform/Clock.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace NetworkKit;
using DesignKit::TextStyle;
using DesignKit::AppFont::textStyle;

namespace {

// The question card: a rounded, slightly lifted surface.
class QuestionCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        p.fillPath(path, DesignKit::Color::surfaceSecondary(this));
    }
};

// The difficulty capsule.
class CapsuleLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Fills a pill behind the text: the brand colour at 15% opacity, with corner radius half the
    // height. The painter is ended before QLabel::paintEvent because that opens its own QPainter
    // on the same widget, and only one painter may be active on a device at a time.
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = DesignKit::Color::brandPrimary(this);
        fill.setAlphaF(0.15f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.fillPath(path, fill);
        p.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

// The start time is taken in the initialiser list, so the elapsed time counts from the runner's
// creation, including the time spent building the widgets.
QuizRunnerView::QuizRunnerView(CourseSummary course, GenerateQuizRequest request,
                               GenerateQuizResponse response, OnFinish onFinish, OnCancel onCancel,
                               QWidget* parent)
    : QWidget(parent), m_course(std::move(course)), m_request(std::move(request)),
      m_response(std::move(response)), m_onFinish(std::move(onFinish)), m_onCancel(std::move(onCancel)),
      m_startTime(kv::MonotonicClock::now()) {
    setObjectName(QStringLiteral("quizRunner"));
    setWindowTitle(m_course.displayName());
    // One empty text per question; empty means unanswered, and render() keeps the forward button
    // disabled while the current answer is empty and the question is answerable.
    for (qsizetype i = 0; i < m_response.questions.size(); ++i)
        m_answers.append(QString());

    // Made without a parent so the flow can place it in its own bar; the destructor deletes it
    // only if nothing has adopted it.
    m_cancelButton = new QPushButton(tr("Cancel"));
    m_cancelButton->setObjectName(QStringLiteral("cancelQuiz"));
    m_cancelButton->setFlat(true);
    m_cancelButton->setToolTip(tr("Leave this quiz"));
    connect(m_cancelButton.data(), &QPushButton::clicked, this, &QuizRunnerView::cancel);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 16, 0, 0);
    outer->setSpacing(16);

    // Header: progress, "Question n of m" and the difficulty, read as one element.
    auto* headerContent = new QWidget;
    auto* header = new QVBoxLayout(headerContent);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    m_progress = new QProgressBar(headerContent);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    header->addWidget(m_progress);
    auto* line = new QHBoxLayout;
    m_counter = new QLabel(headerContent);
    m_counter->setTextFormat(Qt::PlainText);
    QFont counterFont = textStyle(TextStyle::footnote);
    m_counter->setFont(counterFont);
    line->addWidget(m_counter);
    line->addStretch(1);
    m_difficulty = new CapsuleLabel(difficultyLabel(m_request.difficulty), headerContent);
    m_difficulty->setTextFormat(Qt::PlainText);
    m_difficulty->setFont(textStyle(TextStyle::caption1, QFont::DemiBold));
    m_difficulty->setContentsMargins(8, 4, 8, 4);
    line->addWidget(m_difficulty);
    header->addLayout(line);
    // Made with an empty name; render() sets the heading text to headerText() on every update, so
    // the counter and the difficulty are read as one element.
    m_header = DesignKit::Accessibility::headingContainer(headerContent, QString());
    m_header->setParent(this);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(20, 0, 20, 0);
    headerRow->addWidget(m_header);
    outer->addLayout(headerRow);

    // The question card; only this part scrolls.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    DesignKit::useKitScrollBars(scroll);
    // The page shows through (a rule for every widget inside would also restyle the scroll bars).
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // With no fill on the viewport, the page background painted by paintEvent shows through behind
    // the card.
    scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(20, 0, 20, 0);
    m_card = new QuestionCard(holder);
    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(20, 20, 20, 20);
    card->setSpacing(16);
    m_question = new QLabel(m_card);
    m_question->setTextFormat(Qt::PlainText);
    m_question->setWordWrap(true);
    m_question->setFont(textStyle(TextStyle::title3, QFont::DemiBold));
    m_question->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card->addWidget(m_question);
    m_inputs = new QVBoxLayout;
    m_inputs->setSpacing(10);
    card->addLayout(m_inputs);
    m_unanswerable = new QLabel(
        tr("This question came without answer choices, so it can't be answered. It counts as unanswered."),
        m_card);
    m_unanswerable->setObjectName(QStringLiteral("unanswerableNotice"));
    m_unanswerable->setTextFormat(Qt::PlainText);
    m_unanswerable->setWordWrap(true);
    m_unanswerable->setFont(textStyle(TextStyle::subheadline));
    m_unanswerable->hide();
    card->addWidget(m_unanswerable);
    holderLayout->addWidget(m_card);
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    holder->setAutoFillBackground(false); // setWidget() turns it on
    outer->addWidget(scroll, 1);

    // Bottom bar.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 0, 20, 20);
    bar->setSpacing(12);
    m_previous = DesignKit::makeSecondaryButton(tr("Previous"), true, this);
    m_previous->setObjectName(QStringLiteral("previousQuestion"));
    m_forward = DesignKit::makePrimaryButton(tr("Next"), true, this);
    m_forward->setObjectName(QStringLiteral("nextQuestion"));
    // Both buttons get stretch 1, so they split the bar's width equally.
    for (QPushButton* b : {m_previous, m_forward}) {
        b->setMinimumHeight(48);
        bar->addWidget(b, 1);
    }
    connect(m_previous, &QPushButton::clicked, this, &QuizRunnerView::goBack);
    connect(m_forward, &QPushButton::clicked, this, &QuizRunnerView::goForward);
    outer->addLayout(bar);

    // Has to run after the counter, capsule, progress bar and cancel button exist, because it sets
    // each of their palettes or style sheets.
    refreshColours();
    showQuestion();
}

// `m_cancelButton` is a QPointer, so it is null if the button was already destroyed. A button that
// has a parent is left for that parent to delete. Only one that was never placed anywhere is
// deleted here.
QuizRunnerView::~QuizRunnerView() {
    if (m_cancelButton && !m_cancelButton->parent())
        delete m_cancelButton;
}

// Keypad Enter carries Qt::KeypadModifier, so that modifier is masked out before checking that no
// other modifier is held. The event is accepted even when the forward button is hidden or
// disabled, so it does not reach parent widgets.
void QuizRunnerView::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        // Auto-repeats of a held key are dropped so that holding Enter cannot skip through several
        // questions. click() runs the same goForward() path as a mouse press.
        if (!DesignKit::isHeldKeyRepeat(event) && m_forward->isVisible() && m_forward->isEnabled())
            m_forward->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QuizRunnerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), DesignKit::Color::groupedBackground(this));
}

QString QuizRunnerView::difficultyLabel(QuizDifficulty difficulty) {
    return Quiz::title(difficulty);
}

// For example, at index 0 of 5 questions with the difficulty label "Medium", this gives "Question
// 1 of 5, Medium difficulty".
QString QuizRunnerView::headerText() const {
    return tr("Question %1 of %2, %3 difficulty")
        .arg(m_currentIndex + 1)
        .arg(count())
        .arg(difficultyLabel(m_request.difficulty));
}

// True/false and fill-in-the-blank questions are always answerable. Only a multiple-choice
// question with an empty `options` list is not.
bool QuizRunnerView::canAnswer(int index) const {
    if (index < 0 || index >= count())
        return false;
    return m_request.questionType != QuizQuestionType::multipleChoice ||
           !m_response.questions.at(index).options.isEmpty();
}

QString QuizRunnerView::questionText() const {
    return m_question->text();
}

// Builds the input for the current question (question changes are not animated).
void QuizRunnerView::showQuestion() {
    // The old inputs are scheduled for deletion and dropped from `m_rows` and `m_field`, so the
    // code below and render() only see the inputs of the new question.
    for (QuizOptionRow* row : m_rows)
        row->deleteLater();
    m_rows.clear();
    if (m_field) {
        m_field->deleteLater();
        m_field = nullptr;
    }
    // With no questions, the card stays empty and render() disables the forward button because `n`
    // is 0.
    if (m_response.questions.isEmpty()) {
        m_question->setText({});
        m_unanswerable->hide();
        render();
        return;
    }
    const QuizQuestion& q = m_response.questions.at(m_currentIndex);
    m_question->setText(q.question);
    m_question->setAccessibleName(q.question);
    m_unanswerable->setVisible(!canAnswer(m_currentIndex));

    QStringList options;
    // True/false always shows its own two labels and ignores `q.options`, so the stored answer is
    // "0" for True and "1" for False. Fill in the blank has no options and gets a text field below
    // instead.
    switch (m_request.questionType) {
    case QuizQuestionType::multipleChoice:
        options = q.options;
        break;
    case QuizQuestionType::trueFalse:
        options = {tr("True"), tr("False")};
        break;
    case QuizQuestionType::fillInBlank:
        break;
    }
    if (m_request.questionType == QuizQuestionType::fillInBlank) {
        m_field = new QLineEdit(m_card);
        m_field->setPlaceholderText(tr("Type your answer"));
        m_field->setAccessibleName(tr("Your answer"));
        m_field->setFont(textStyle(TextStyle::body));
        m_field->setMinimumHeight(36);
        // The field starts with the stored answer, so going back to a question shows what was
        // typed there.
        m_field->setText(m_answers.value(m_currentIndex));
        // textEdited fires only for user edits, not for setText(). The restoring setText above and
        // the one in setTypedAnswer therefore do not write back into `m_answers`.
        connect(m_field, &QLineEdit::textEdited, this, &QuizRunnerView::setTypedAnswer);
        m_inputs->addWidget(m_field);
    } else {
        QWidget* previous = nullptr;
        for (qsizetype i = 0; i < options.size(); ++i) {
            // Each row's value is its position `i`. choose() stores it as a decimal text, and
            // render() marks a row as selected by comparing that text with the current answer.
            auto* row = new QuizOptionRow(options.at(i), int(i), m_card);
            connect(row, &QAbstractButton::clicked, this, [this, i] { choose(int(i)); });
            m_inputs->addWidget(row);
            m_rows.append(row);
            if (previous)
                setTabOrder(previous, row);
            previous = row;
        }
    }
    // Tab goes from the last answer to "Previous" and "Next", not round the window first: the
    // inputs are made after the buttons, so they come last in the window's order.
    if (QWidget* last = m_field ? static_cast<QWidget*>(m_field) : m_rows.value(m_rows.size() - 1)) {
        // Runs only when the question has at least one input; a question with no options keeps the
        // window's default tab order.
        setTabOrder(last, m_previous);
        setTabOrder(m_previous, m_forward);
    }
    render();
}

// A new question starts on its first answer (or the answer field), not on the button that brought
// it nor on the rows it replaced.
void QuizRunnerView::focusFirstInput() {
    QWidget* first = m_field ? static_cast<QWidget*>(m_field) : m_rows.value(0);
    if (!first)
        return;
    first->show(); // just laid out: it would show only on the next turn of the event loop
    first->setFocus(Qt::OtherFocusReason);
}

// The range is at least 0..1, because a QProgressBar with minimum and maximum both 0 shows a busy
// indicator instead of a value. For example, index 2 of 5 questions shows 3 of 5.
void QuizRunnerView::render() {
    const int n = count();
    m_progress->setRange(0, std::max(n, 1));
    m_progress->setValue(std::min(m_currentIndex + 1, std::max(n, 1)));
    m_counter->setText(tr("Question %1 of %2").arg(m_currentIndex + 1).arg(n));
    DesignKit::Accessibility::markHeading(m_header, headerText());
    const QString current = currentAnswer();
    // Selection is always derived from the stored answer, so it is correct again after moving back
    // and forth between questions.
    for (QuizOptionRow* row : m_rows)
        row->setSelected(current == QString::number(row->value()));
    // With no questions, `n - 1` is -1, so this is true. The forward button still stays disabled
    // because `n > 0` fails.
    const bool last = m_currentIndex >= n - 1;
    DesignKit::setRoleText(m_forward, last ? tr("Finish quiz") : tr("Next"));
    m_forward->setAccessibleDescription(last ? tr("Submits your quiz and shows your score.")
                                             : tr("Moves to the next question."));
    m_forward->setToolTip(m_forward->accessibleDescription());
    // A question that cannot be answered is passed with no answer, so the quiz can always be finished.
    m_forward->setEnabled(n > 0 && (!current.isEmpty() || !canAnswer(m_currentIndex)));
    m_previous->setEnabled(m_currentIndex > 0);
}

// Ignored when there are no questions, after the quiz has ended, or on a question that cannot be
// answered. The selection haptic plays only when the choice actually changes, so clicking the
// chosen row again is silent.
void QuizRunnerView::choose(int optionValue) {
    if (m_response.questions.isEmpty() || m_ended || !canAnswer(m_currentIndex))
        return;
    const QString value = QString::number(optionValue);
    if (m_answers[m_currentIndex] != value)
        DesignKit::Haptics::selection();
    m_answers[m_currentIndex] = value;
    render();
}

// Stores the text exactly as typed, untrimmed; scoring normalises it later. The field is updated
// only when it differs, so a user's own edit never calls setText(), which would reset the cursor.
void QuizRunnerView::setTypedAnswer(const QString& text) {
    if (m_response.questions.isEmpty() || m_ended)
        return;
    m_answers[m_currentIndex] = text;
    if (m_field && m_field->text() != text)
        m_field->setText(text);
    render();
}

void QuizRunnerView::goBack() {
    if (m_currentIndex <= 0 || m_ended)
        return;
    DesignKit::Haptics::impact(DesignKit::HapticImpactStyle::light);
    // Read before showQuestion(), because render() disables "Previous" at the first question, and
    // a disabled widget loses its focus.
    const bool hadFocus = m_previous->hasFocus();
    --m_currentIndex;
    showQuestion();
    // "Previous" keeps the focus while there is a question before; at the first it goes to the answers.
    if (hadFocus && !m_previous->isEnabled())
        focusFirstInput();
}

void QuizRunnerView::goForward() {
    // Checking the button's enabled state makes direct calls obey the same rule as the button: the
    // answer must be non-empty, or the question must be unanswerable.
    if (m_ended || !m_forward->isEnabled())
        return;
    if (m_currentIndex < count() - 1) {
        DesignKit::Haptics::impact(DesignKit::HapticImpactStyle::light);
        ++m_currentIndex;
        showQuestion();
        focusFirstInput();
        return;
    }
    DesignKit::Haptics::success();
    // Set before the callback, so a second press or call during or after onFinish does nothing.
    m_ended = true;
    const double elapsed = kv::MonotonicClock::secondsSince(m_startTime);
    if (m_onFinish)
        m_onFinish(m_answers, elapsed);
}

void QuizRunnerView::cancel() {
    // Does nothing after the quiz has finished or was already cancelled, so `onCancel` runs at
    // most once and never after `onFinish`.
    if (m_ended)
        return;
    m_ended = true;
    if (m_onCancel)
        m_onCancel();
}

void QuizRunnerView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Palette changes that arrive before the constructor has built the labels are skipped, because
    // refreshColours() dereferences them.
    if (event->type() == QEvent::PaletteChange && m_counter)
        refreshColours();
}

// Colours are derived from the current palette each time, so a palette change recolours the
// counter, the capsule text, the progress fill and the cancel button. The cancel button's colour
// goes in as a style sheet with the colour's name.
void QuizRunnerView::refreshColours() {
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, DesignKit::Color::secondaryForeground(palette()));
    m_counter->setPalette(secondary);
    QPalette accent = palette();
    accent.setColor(QPalette::WindowText, DesignKit::Color::brandPrimary(this));
    m_difficulty->setPalette(accent);
    QPalette bar = palette();
    bar.setColor(QPalette::Highlight, DesignKit::Color::brandPrimary(this));
    m_progress->setPalette(bar);
    const QColor danger = DesignKit::Color::danger(this);
    m_cancelButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 10px; }").arg(danger.name()));
}
