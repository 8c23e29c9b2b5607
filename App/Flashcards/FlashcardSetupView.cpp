/*
 * Builds the form that chooses what to study: a deck mode (due cards, one course's saved cards
 * plus its vocabulary, or vocabulary alone), a course, the side shown first, and buttons to import
 * notecards, request vocabulary generation and start. Every setter stores its value and calls
 * render(), which rewrites all widgets from the member state under `m_rendering` so the widgets'
 * own change signals don't write back, then emits stateChanged. Courses load each time the form is
 * shown. loadDeck() fetches the deck and hands a non-empty one to `m_onStart`; an empty one ends
 * in a notice, an error or a vocabulary generation request. Each coroutine re-checks a QPointer to
 * the form after every await before touching members.
 */
#include "App/Flashcards/FlashcardSetupView.h"

#include "App/Core/FirstOfEachId.h"
#include "App/Core/Log.h"
#include "App/Core/SessionScope.h"
#include "App/Flashcards/FlashcardSessionView.h"
#include "App/Flashcards/ImportNotecardsView.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Card.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/FormControls.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/InlineNoticeView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/SegmentedControl.h"
#include "DesignKit/SingleActivation.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "NetworkKit/DocumentRecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using DesignKit::LabelWrap;
using DesignKit::plainLabel;

using namespace DesignKit;
using NetworkKit::CourseSummary;
using NetworkKit::Flashcard;

namespace {

// Shown as an information notice, not an error, when the due list comes back empty.
const QString kNoDueCards =
    QStringLiteral("No cards due right now. Try “By course” or create flashcards on the web app.");

// Two absent ids never match: both must be present and equal, so a card with no course id is not
// pulled into a course that also has none.
bool sameId(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a && b && *a == *b;
}

} // namespace

// ---- free rules ---------------------------------------------------------------------------------

QString courseLabel(const CourseSummary& course) {
    // An empty name counts as missing, so both an absent and an empty course name give the
    // fallback title.
    if (course.courseName && !course.courseName->isEmpty())
        return *course.courseName;
    return QStringLiteral("Untitled course");
}

// Turns the outcome of a generation request into the sentence shown under the form. `noDetail` is
// the outcome with no failure behind it, so it reads as news: with subject "vocabulary" it gives
// "No vocabulary for this course yet. We've started preparing it — check back in a minute." A
// `message` outcome appends the server's text, or nothing when it has none, and passes the result
// through sentenceWithFullStop.
QString vocabularyGenerationMessage(const FriendlyError& result, const QString& subject) {
    switch (result.kind()) {
    case FriendlyError::Kind::noDetail:
        return QStringLiteral("No ") + subject +
               QStringLiteral(" for this course yet. We've started preparing it — check back in a minute.");
    case FriendlyError::Kind::signedOut:
        return QStringLiteral("Sign in to generate vocabulary for this course.");
    case FriendlyError::Kind::notFound:
        return DesignKit::desktopWords(
            "We couldn't find this course on the server. Try reopening it from the Library tab.");
    case FriendlyError::Kind::rateLimited:
        return QStringLiteral(
            "We're already preparing a lot of content for you. Try again in a few minutes.");
    case FriendlyError::Kind::message:
        return sentenceWithFullStop(QStringLiteral("Couldn't start vocabulary generation: ") +
                                    result.messageText().value_or(QString()));
    }
    // Reached only by a kind outside the five cases; the caller then shows an empty message.
    return {};
}

// These strings are both the segment titles in the deck picker and the keys deckModeFromRaw()
// matches against.
QString FlashcardSetupView::rawValue(DeckMode mode) {
    switch (mode) {
    case DeckMode::dueFirst:
        return QStringLiteral("Due soon");
    case DeckMode::byCourse:
        return QStringLiteral("By course");
    case DeckMode::vocabulary:
        return QStringLiteral("Vocabulary");
    }
    return {};
}

// Linear search over allDeckModes comparing with rawValue(), exact and case-sensitive: "By course"
// gives byCourse, "by course" gives nullopt.
std::optional<FlashcardSetupView::DeckMode> FlashcardSetupView::deckModeFromRaw(const QString& raw) {
    for (DeckMode mode : allDeckModes)
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

// The line shown under the deck section, refreshed by render() whenever the mode changes.
QString FlashcardSetupView::footer(DeckMode mode) {
    switch (mode) {
    case DeckMode::dueFirst:
        return QStringLiteral("Shows cards due for review across all courses.");
    case DeckMode::byCourse:
        return QStringLiteral("Your saved flashcards for this course, plus its vocabulary.");
    case DeckMode::vocabulary:
        return QStringLiteral(
            "Study this course's vocabulary as notecards — term on the front, definition on the back.");
    }
    return {};
}

// The title handed to `m_onStart` with the deck. The two course-based modes give an empty string
// when there is no course; the vocabulary mode passes the course label through DesignKit::isolated
// before appending " · Vocabulary".
QString FlashcardSetupView::deckTitle(DeckMode mode, const std::optional<CourseSummary>& course) {
    switch (mode) {
    case DeckMode::dueFirst:
        return QStringLiteral("Due cards");
    case DeckMode::byCourse:
        return course ? courseLabel(*course) : QString();
    case DeckMode::vocabulary:
        return course ? DesignKit::isolated(courseLabel(*course)) + QStringLiteral(" · Vocabulary")
                      : QString();
    }
    return {};
}

// Keeps every saved card whose course id or document id equals either the course's id or its
// document id, in their given order, then appends each vocabulary card whose id is not among the
// kept saved cards. Only saved ids are tracked, so duplicate ids within `vocabulary` all stay;
// loadDeck passes `saved` already reduced to the first of each id.
QList<Flashcard> FlashcardSetupView::courseDeck(const QList<Flashcard>& saved, const CourseSummary& course,
                                                const QList<Flashcard>& vocabulary) {
    const std::optional<QString> courseId = course.courseId;
    QList<Flashcard> deck;
    QSet<QString> keptIds;
    for (const Flashcard& card : saved) {
        if (sameId(card.courseId, courseId) || sameId(card.courseId, course.documentId) ||
            sameId(card.documentId, courseId) || sameId(card.documentId, course.documentId)) {
            deck.append(card);
            keptIds.insert(card.id);
        }
    }
    for (const Flashcard& card : vocabulary)
        if (!keptIds.contains(card.id))
            deck.append(card);
    return deck;
}

// ---- the form -------------------------------------------------------------------------------------

FlashcardSetupView::FlashcardSetupView(std::shared_ptr<SessionScope> scope, OnStart onStart, QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)), m_onStart(std::move(onStart)) {
    setObjectName(QStringLiteral("flashcardSetup"));
    // Read before build() and render() so the first render already shows the stored side order.
    m_promptWithBack = FlashcardSessionView::storedPromptWithBack();
    build();
    render();
}

FlashcardSetupView::~FlashcardSetupView() = default;

// Returns the first listed course with the stored id. A stored id no longer in `m_courses` gives
// nullopt, which loadDeck() and generateVocabulary() treat as no course.
std::optional<CourseSummary> FlashcardSetupView::selectedCourse() const {
    if (!m_selectedCourseId)
        return std::nullopt;
    for (const CourseSummary& course : m_courses)
        if (course.courseId == *m_selectedCourseId)
            return course;
    return std::nullopt;
}

// Due cards need no course. The other modes need a selected id and a non-empty course list; a
// stale id still passes here and is caught in loadDeck().
bool FlashcardSetupView::canStart() const {
    if (m_deckMode == DeckMode::dueFirst)
        return true;
    return m_selectedCourseId.has_value() && !m_courses.isEmpty();
}

// The word used in the generation message; "Generate vocabulary" clicks pass it, so the message
// matches the mode shown.
QString FlashcardSetupView::vocabularyGenerationSubject() const {
    return m_deckMode == DeckMode::byCourse ? QStringLiteral("flashcards or vocabulary")
                                            : QStringLiteral("vocabulary");
}

void FlashcardSetupView::setSelectedCourseId(std::optional<QString> id) {
    m_selectedCourseId = std::move(id);
    render();
}

void FlashcardSetupView::setDeckMode(DeckMode mode) {
    m_deckMode = mode;
    render();
}

void FlashcardSetupView::setPromptWithBack(bool promptWithBack) {
    m_promptWithBack = promptWithBack;
    // Persisted at once so the session view, which reads the same stored value, starts with this
    // side order.
    FlashcardSessionView::storePromptWithBack(promptWithBack);
    render();
}

void FlashcardSetupView::setImportedMessage(std::optional<QString> message) {
    m_importedMessage = std::move(message);
    render();
}

// Replaces any shown message: the old view is deleted, then an information tone builds a notice
// with no retry and any other tone an error view carrying `retry`. This does not render; the
// holder's visibility follows `m_errorMessage` only on the next render(), which every caller runs
// afterwards.
void FlashcardSetupView::setErrorMessage(std::optional<QString> message, MessageTone tone,
                                         std::function<void()> retry) {
    m_errorMessage = std::move(message);
    delete m_messageView;
    m_messageView = nullptr;
    if (m_errorMessage) {
        if (tone == MessageTone::information)
            m_messageView = new InlineNoticeView(*m_errorMessage, m_messageHolder);
        else
            m_messageView = new InlineErrorView(*m_errorMessage, std::move(retry), m_messageHolder);
        m_messageView->setObjectName(QStringLiteral("setupMessage"));
        m_messageHolder->layout()->addWidget(m_messageView);
    }
}

// Null both when no message is shown and when the message is an information notice.
InlineErrorView* FlashcardSetupView::errorView() const {
    return qobject_cast<InlineErrorView*>(m_messageView);
}

// ---- building -------------------------------------------------------------------------------------

QWidget* FlashcardSetupView::section(const QString& header, QWidget* body, QLabel* footer) {
    auto* wrap = new QWidget(this);
    auto* column = new QVBoxLayout(wrap);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!header.isEmpty()) {
        QLabel* title =
            plainLabel(header.toUpper(), AppFont::textStyle(TextStyle::footnote), wrap, LabelWrap::yes);
        title->setContentsMargins(16, 0, 16, 0);
        m_footers.append(title);
        column->addWidget(title);
    }
    if (body) {
        Card* surface = card(body, 14, 12, false);
        surface->setParent(wrap);
        surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        column->addWidget(surface);
    }
    if (footer) {
        footer->setParent(wrap);
        footer->setContentsMargins(16, 0, 16, 0);
        m_footers.append(footer);
        column->addWidget(footer);
    }
    return wrap;
}

void FlashcardSetupView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(22);

    // 1. Deck.
    auto* deck = new QWidget;
    auto* deckRows = new QVBoxLayout(deck);
    deckRows->setContentsMargins(0, 0, 0, 0);
    deckRows->setSpacing(12);
    // Segments are added in allDeckModes order, so segment i stands for allDeckModes[i]; the
    // activation handler maps back that way and ignores an index outside the array.
    m_deckPicker = new SegmentedControl(deck);
    m_deckPicker->setObjectName(QStringLiteral("deckPicker"));
    m_deckPicker->setAccessibleName(tr("Deck"));
    for (DeckMode mode : allDeckModes)
        m_deckPicker->addSegment(rawValue(mode));
    connect(m_deckPicker, &SegmentedControl::activated, this, [this](int index) {
        if (index >= 0 && index < int(std::size(allDeckModes)))
            setDeckMode(allDeckModes[index]);
    });
    deckRows->addWidget(m_deckPicker);
    m_courseRow = new QWidget(deck);
    auto* courseRow = new QHBoxLayout(m_courseRow);
    courseRow->setContentsMargins(0, 0, 0, 0);
    courseRow->setSpacing(12);
    auto* courseTitle = plainLabel(tr("Course"), AppFont::body(), m_courseRow);
    courseRow->addWidget(courseTitle);
    m_coursePicker = new QComboBox(m_courseRow);
    m_coursePicker->setObjectName(QStringLiteral("coursePicker"));
    m_coursePicker->setAccessibleName(tr("Course"));
    m_coursePicker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_coursePicker->setMinimumContentsLength(18);
    m_coursePicker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    DesignKit::useKitStyle(m_coursePicker);
    courseTitle->setBuddy(m_coursePicker);
    courseRow->addWidget(m_coursePicker, 1);
    // `activated` fires on user choice; the `m_rendering` check also covers render(), which clears
    // and refills this picker on every pass.
    connect(m_coursePicker, &QComboBox::activated, this, [this](int index) {
        if (m_rendering || index < 0)
            return;
        setSelectedCourseId(m_coursePicker->itemData(index).toString());
    });
    deckRows->addWidget(m_courseRow);
    // Takes the course row's place once the course list is known to be empty; render() shows one
    // or the other, never both.
    m_noCourses =
        plainLabel(DesignKit::desktopWords(tr("Add a course from the Library tab first.")), AppFont::footnote(), deck, LabelWrap::yes);
    m_noCourses->setObjectName(QStringLiteral("noCourses"));
    m_footers.append(m_noCourses);
    deckRows->addWidget(m_noCourses);
    // Created without a parent; section() reparents it into the deck section.
    m_deckFooter = plainLabel(QString(), AppFont::footnote(), nullptr, LabelWrap::yes);
    m_deckFooter->setObjectName(QStringLiteral("deckFooter"));
    column->addWidget(section(tr("Deck"), deck, m_deckFooter));

    // 2. Import: opens the notecard import; the last import's result line sits under the button.
    auto* import = new QWidget;
    auto* importRows = new QVBoxLayout(import);
    importRows->setContentsMargins(0, 0, 0, 0);
    importRows->setSpacing(6);
    m_importButton = new QPushButton(tr("Load notecards"), import);
    m_importButton->setObjectName(QStringLiteral("loadNotecards"));
    m_importButton->setFlat(true);
    m_importButton->setCursor(Qt::PointingHandCursor);
    m_importButton->setFont(AppFont::body());
    connect(m_importButton, &QPushButton::clicked, this, &FlashcardSetupView::openImport);
    auto* importButtonRow = new QHBoxLayout;
    importButtonRow->setContentsMargins(0, 0, 0, 0);
    importButtonRow->addWidget(m_importButton);
    importButtonRow->addStretch(1);
    importRows->addLayout(importButtonRow);
    m_importedLabel = plainLabel(QString(), AppFont::footnote(), import, LabelWrap::yes);
    m_importedLabel->setObjectName(QStringLiteral("importedMessage"));
    m_footers.append(m_importedLabel);
    importRows->addWidget(m_importedLabel);
    auto* importFooter =
        plainLabel(tr("Bring a deck over from Quizlet — paste the export or pick a .txt, .csv or .tsv file."),
                   AppFont::footnote(), nullptr, LabelWrap::yes);
    QWidget* importBox = section(QString(), import, importFooter);
    importBox->setObjectName(QStringLiteral("importSection"));
    column->addWidget(importBox);

    // 3. Side shown first.
    auto* side = new QWidget;
    auto* sideRow = new QHBoxLayout(side);
    sideRow->setContentsMargins(0, 0, 0, 0);
    m_promptSwitch = new QCheckBox(tr("Definition first"), side);
    m_promptSwitch->setObjectName(QStringLiteral("definitionFirst"));
    m_promptSwitch->setFont(AppFont::body());
    DesignKit::useKitStyle(m_promptSwitch);
    // render() calls setChecked, which emits `toggled`; the `m_rendering` check and the comparison
    // with the stored value keep that from storing the same side order again.
    connect(m_promptSwitch, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_rendering && on != m_promptWithBack)
            setPromptWithBack(on);
    });
    sideRow->addWidget(m_promptSwitch);
    m_promptFooter = plainLabel(QString(), AppFont::footnote(), nullptr, LabelWrap::yes);
    m_promptFooter->setObjectName(QStringLiteral("promptFooter"));
    column->addWidget(section(tr("Side shown first"), side, m_promptFooter));

    // 4. Message.
    m_messageHolder = new QWidget(this);
    auto* message = new QVBoxLayout(m_messageHolder);
    message->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_messageHolder);

    // 5. Vocabulary generation.
    auto* generate = new QWidget;
    auto* generateRow = new QHBoxLayout(generate);
    generateRow->setContentsMargins(0, 0, 0, 0);
    m_generateButton = new QPushButton(generate);
    m_generateButton->setObjectName(QStringLiteral("generateVocabulary"));
    m_generateButton->setFlat(true);
    m_generateButton->setCursor(Qt::PointingHandCursor);
    m_generateButton->setFont(AppFont::body());
    // The spinner lives inside the button at its leading edge and is shown only while a generation
    // request is out.
    auto* generateInner = new QHBoxLayout(m_generateButton);
    generateInner->setContentsMargins(8, 0, 8, 0);
    m_generateSpinner = new ActivitySpinner(m_generateButton, 16);
    generateInner->addWidget(m_generateSpinner);
    generateInner->addStretch(1);
    // A quick answer enables the button again before a double-click's second press: it starts
    // one build.
    DesignKit::activateOncePerClick(m_generateButton);
    connect(m_generateButton, &QPushButton::clicked, this,
            [this] { generateVocabulary(vocabularyGenerationSubject()); });
    generateRow->addWidget(m_generateButton);
    generateRow->addStretch(1);
    auto* generateFooter = plainLabel(tr("Builds this course's key terms from its syllabus and documents. It "
                                         "runs in the background and takes a "
                                         "minute or two."),
                                      AppFont::footnote(), nullptr, LabelWrap::yes);
    m_generationSection = section(QString(), generate, generateFooter);
    m_generationSection->setObjectName(QStringLiteral("generationSection"));
    column->addWidget(m_generationSection);

    // 6. Start.
    m_startButton = makePrimaryButton(tr("Start studying"), true, this);
    m_startButton->setObjectName(QStringLiteral("startStudying"));
    auto* startInner = new QHBoxLayout(m_startButton);
    startInner->setContentsMargins(14, 0, 14, 0);
    m_startSpinner = new ActivitySpinner(m_startButton, 18);
    m_startSpinner->setColor(Qt::white);
    startInner->addWidget(m_startSpinner);
    startInner->addStretch(1);
    connect(m_startButton, &QPushButton::clicked, this, [this] { loadDeck(); });
    column->addWidget(m_startButton);
    column->addStretch(1);

    // Return starts, as the form's default button.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(false); // a held key acts once
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_startButton->isEnabled())
                m_startButton->click();
        });
    }
    setTabOrder(m_deckPicker, m_coursePicker);
    setTabOrder(m_coursePicker, m_importButton);
    setTabOrder(m_importButton, m_promptSwitch);
    applyColours();
}

// Re-run on every palette change, so the secondary text and the brand-coloured icons and titles
// follow a theme switch.
void FlashcardSetupView::applyColours() {
    const QColor secondary = Color::secondaryForeground(palette());
    for (QLabel* l : std::as_const(m_footers)) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, secondary);
        l->setPalette(p);
    }
    m_generateButton->setIcon(Symbols::icon(QStringLiteral("sparkles"), Color::brandPrimary(this)));
    m_importButton->setIcon(
        Symbols::icon(QStringLiteral("square.and.arrow.down"), Color::brandPrimary(this)));
    for (QPushButton* button : {m_generateButton, m_importButton}) {
        QPalette p = button->palette();
        p.setColor(QPalette::ButtonText, Color::brandPrimary(this));
        button->setPalette(p);
    }
}

void FlashcardSetupView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

// Rewrites every widget from state. The flag is raised first so picker and switch updates made
// here don't feed back into the setters.
void FlashcardSetupView::render() {
    m_rendering = true;
    const bool needsCourse = FlashcardSetupView::needsCourse(m_deckMode);
    m_deckPicker->setCurrentIndex(int(m_deckMode));
    // "No courses" is claimed only once a bootstrap answer has arrived and nothing is loading;
    // before that, or after a failed load, the course row shows with an empty picker.
    const bool noCourses = m_courses.isEmpty() && !m_isLoading && m_coursesKnown;
    m_noCourses->setVisible(needsCourse && noCourses);
    m_courseRow->setVisible(needsCourse && !noCourses);
    m_coursePicker->clear();
    int selected = -1;
    for (const CourseSummary& course : std::as_const(m_courses)) {
        m_coursePicker->addItem(courseLabel(course), course.courseId);
        // The first item with the stored id is selected; with no match the index stays -1 and the
        // picker shows nothing selected.
        if (m_selectedCourseId && course.courseId == *m_selectedCourseId && selected < 0)
            selected = m_coursePicker->count() - 1;
    }
    m_coursePicker->setCurrentIndex(selected);
    m_deckFooter->setText(footer(m_deckMode));

    m_importedLabel->setVisible(m_importedMessage.has_value());
    m_importedLabel->setText(m_importedMessage.value_or(QString()));

    m_promptSwitch->setChecked(m_promptWithBack);
    m_promptFooter->setText(
        m_promptWithBack
            ? tr("You'll see the definition (or answer) and recall the term. Turn off to see the "
                 "term first.")
            : tr("You'll see the term first, then flip for the definition."));

    m_messageHolder->setVisible(m_errorMessage.has_value());

    // The generation section appears only after a load or a request offered it, and never in the
    // due mode.
    m_generationSection->setVisible(m_offerVocabGeneration && m_deckMode != DeckMode::dueFirst);
    m_generateButton->setText(m_isGeneratingVocab ? tr("Starting…") : tr("Generate vocabulary"));
    m_generateButton->setIcon(
        m_isGeneratingVocab ? QIcon() : Symbols::icon(QStringLiteral("sparkles"), Color::brandPrimary(this)));
    m_generateSpinner->setVisible(m_isGeneratingVocab);
    // Generation needs a course id and no request already running.
    DesignKit::setEnabledKeepingFocus(m_generateButton, !m_isGeneratingVocab && m_selectedCourseId.has_value());

    m_startButton->setText(m_isLoading ? tr("Loading…") : tr("Start studying"));
    m_startSpinner->setVisible(m_isLoading);
    // Start stays disabled while a deck loads, which with the Return shortcut's enabled check
    // keeps a second load from starting.
    DesignKit::setEnabledKeepingFocus(m_startButton, !m_isLoading && canStart());
    m_rendering = false;
    Q_EMIT stateChanged();
}

// ---- loading --------------------------------------------------------------------------------------

void FlashcardSetupView::showEvent(QShowEvent* event) {
    // Runs on every show, not only the first, so returning to the form refreshes the course list.
    QWidget::showEvent(event);
    loadCourses();
}

// Fetches the course list; any exception is kept rather than rethrown. The form may be destroyed
// while the request is out, so `self` is checked before any member is touched.
QCoro::Task<> FlashcardSetupView::loadCourses() {
    QPointer<FlashcardSetupView> self(this);
    std::optional<NetworkKit::BootstrapResponse> answer;
    std::exception_ptr failure;
    try {
        const QString path = NetworkKit::LibraryPaths::bootstrap();
        const NetworkKit::APIClient client = m_scope->makeClient();
        answer = co_await client.get<NetworkKit::BootstrapResponse>(path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (answer) {
        m_courses = answer->courses;
        m_coursesKnown = true;
        // An existing selection is kept even when it is not in the new list; only a missing one
        // falls back to the first course.
        if (!m_selectedCourseId && !m_courses.isEmpty())
            m_selectedCourseId = m_courses.first().courseId;
    } else {
        // The retry holds its own guard, so pressing it after the form is gone does nothing.
        QPointer<FlashcardSetupView> guard(this);
        setErrorMessage(tr("Couldn't load courses: ") + Logger::describeError(failure).description,
                        MessageTone::error, [guard] {
                            if (guard)
                                guard->loadCourses();
                        });
    }
    render();
}

// Never throws: a failure yields an empty list and the error's standard text, so the by-course
// load can still go on with the saved cards alone.
QCoro::Task<std::pair<QList<Flashcard>, std::optional<QString>>>
FlashcardSetupView::fetchCourseVocabularyCards(QString courseId) {
    std::exception_ptr failure;
    try {
        const QString path = NetworkKit::VocabularyPaths::vocabulary(courseId);
        const NetworkKit::APIClient client = m_scope->makeClient();
        const auto answer = co_await client.get<NetworkKit::VocabularyResponse>(path);
        QList<Flashcard> cards;
        for (const NetworkKit::VocabularyTerm& term : answer.vocabulary)
            cards.append(Flashcard::fromVocabularyTerm(term, courseId));
        co_return std::pair{cards, std::optional<QString>()};
    } catch (...) {
        failure = std::current_exception();
    }
    co_return std::pair{QList<Flashcard>(), friendlyErrorMessage(failure).standardText()};
}

// Clears the previous message, generation offer and vocabulary failure, then renders the
// "Loading…" state. The mode and course are captured now; the empty-deck branch below reads the
// mode chosen by then.
QCoro::Task<> FlashcardSetupView::loadDeck() {
    m_isLoading = true;
    setErrorMessage(std::nullopt);
    m_offerVocabGeneration = false;
    m_vocabFetchFailure.reset();
    render();

    QPointer<FlashcardSetupView> self(this);
    const DeckMode mode = m_deckMode;
    const std::optional<CourseSummary> course = selectedCourse();
    if (needsCourse(mode) && !course) {
        // A selection that is no longer listed: nothing to load, nothing to say.
        m_isLoading = false;
        render();
        co_return;
    }
    QList<Flashcard> deck;
    std::exception_ptr failure;
    try {
        const NetworkKit::APIClient client = m_scope->makeClient();
        switch (mode) {
        case DeckMode::dueFirst: {
            const QString path = NetworkKit::FlashcardPaths::due();
            const auto answer = co_await client.get<NetworkKit::DueFlashcardsResponse>(path);
            // A review names its card by id: a repeated id is one card, studied and graded once.
            deck = firstOfEachId(answer.flashcards);
            break;
        }
        case DeckMode::byCourse: {
            const QString path = NetworkKit::FlashcardPaths::all();
            const auto saved = co_await client.get<NetworkKit::FlashcardListResponse>(path);
            // Checked between the two requests because the vocabulary fetch reads `m_scope` from
            // the form.
            if (!self)
                co_return;
            const auto vocabulary = co_await fetchCourseVocabularyCards(course->courseId);
            if (!self)
                co_return;
            // A failed vocabulary fetch does not fail the load: it is recorded and surfaces only
            // if the merged deck turns out empty.
            deck = courseDeck(firstOfEachId(saved.flashcards), *course, vocabulary.first);
            m_vocabFetchFailure = vocabulary.second;
            break;
        }
        // Unlike the by-course mode, a vocabulary fetch failure here reaches the catch below and
        // becomes the load's error.
        case DeckMode::vocabulary: {
            const QString path = NetworkKit::VocabularyPaths::vocabulary(course->courseId);
            const auto answer = co_await client.get<NetworkKit::VocabularyResponse>(path);
            for (const NetworkKit::VocabularyTerm& term : answer.vocabulary)
                deck.append(Flashcard::fromVocabularyTerm(term, course->courseId));
            break;
        }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The error offers a retry that runs the whole load again for the mode and course selected
        // at that time.
        setErrorMessage(Logger::describeError(failure).description, MessageTone::error, [self] {
            if (self)
                self->loadDeck();
        });
        m_isLoading = false;
        render();
        co_return;
    }

    // A non-empty deck goes straight to the host. `self` is checked again after the callback,
    // which covers one that leaves the form destroyed.
    if (!deck.isEmpty()) {
        if (m_onStart)
            m_onStart(deckTitle(mode, course), deck, true);
        if (self) {
            m_isLoading = false;
            render();
        }
        co_return;
    }
    // Nothing to study: what follows depends on the mode chosen now.
    switch (m_deckMode) {
    // No due cards is not an error: an information notice with no retry.
    case DeckMode::dueFirst:
        setErrorMessage(kNoDueCards, MessageTone::information);
        break;
    case DeckMode::byCourse:
        // A vocabulary fetch failure is shown and the Generate button offered so the student can
        // request vocabulary by hand.
        if (m_vocabFetchFailure) {
            setErrorMessage(sentenceWithFullStop(QStringLiteral("Couldn't load this course's vocabulary: ") +
                                                 *m_vocabFetchFailure));
            m_offerVocabGeneration = true;
        } else {
            // With no failure and nothing to study, a generation request starts at once and its
            // outcome becomes the message.
            co_await generateVocabulary(QStringLiteral("flashcards or vocabulary"));
            if (!self)
                co_return;
        }
        break;
    case DeckMode::vocabulary:
        co_await generateVocabulary(QStringLiteral("vocabulary"));
        if (!self)
            co_return;
        break;
    }
    m_isLoading = false;
    render();
}

// Requests vocabulary generation for the selected course, and always sets the generation offer, so
// the section stays shown after the outcome (except in the due mode, which hides it).
QCoro::Task<> FlashcardSetupView::generateVocabulary(QString subject) {
    m_offerVocabGeneration = true;
    const std::optional<CourseSummary> course = selectedCourse();
    if (!course) {
        // Without a course nothing is sent; the notice asks for one.
        setErrorMessage(tr("Pick a course first."), MessageTone::information);
        render();
        co_return;
    }
    // Disables Generate and shows its spinner for the whole request.
    m_isGeneratingVocab = true;
    render();
    QPointer<FlashcardSetupView> self(this);
    std::exception_ptr failure;
    try {
        const QString path = NetworkKit::VocabularyPaths::generate(course->courseId);
        const NetworkKit::EmptyBody body;
        const NetworkKit::APIClient client = m_scope->makeClient();
        co_await client.post<NetworkKit::VocabularyGenerateResponse>(path, body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The backend took the request (or answered without a word): vocabulary is on its way, which is
    // news, not a failure. Failures keep the Generate button beside them to try again.
    const FriendlyError result = friendlyErrorMessage(failure);
    // A request that went through gives the information notice; every other outcome gives an error
    // view, with Generate still beside it to try again.
    setErrorMessage(vocabularyGenerationMessage(result, subject),
                    result.kind() == FriendlyError::Kind::noDetail ? MessageTone::information
                                                                   : MessageTone::error);
    m_isGeneratingVocab = false;
    render();
}

// ---- notecard import ------------------------------------------------------------------------------

QString FlashcardSetupView::importedMessageText(qint64 count) {
    // Singular only for exactly one: 1 gives "Added 1 card to your deck.", 0 and 3 give "Added 0
    // cards…" and "Added 3 cards…".
    return QStringLiteral("Added ") + QString::number(count) + QStringLiteral(" card") +
           (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" to your deck.");
}

// Pushes the import screen onto the enclosing navigation stack. It does nothing without a stack or
// while an import screen is already open.
void FlashcardSetupView::openImport() {
    DesignKit::NavigationStack* stack = DesignKit::NavigationStack::of(this);
    if (!stack || m_showImport)
        return;
    QPointer<FlashcardSetupView> self(this);
    auto* screen = new ImportNotecardsView(m_scope, m_courses, m_selectedCourseId, [self](qint64 count) {
        // An add that finishes after the student went back still lands here while the form exists.
        if (self)
            self->handleImported(count);
    });
    // Two routes can report the screen closed, its pop and its destruction; the `m_showImport`
    // check makes the second a no-op. Both connections use the form as context, so neither calls
    // this once the form is gone.
    const auto closed = [this] {
        if (!m_showImport)
            return;
        m_showImport = false;
        render();
    };
    connect(stack, &DesignKit::NavigationStack::popped, this, [screen, closed](QWidget* page) {
        if (page == screen)
            closed();
    });
    connect(screen, &QObject::destroyed, this, closed);
    m_showImport = true;
    stack->push(screen);
    render();
}

// An import moves the form off the due mode to the by-course mode and shows the count under the
// import button.
void FlashcardSetupView::handleImported(qint64 count) {
    m_importedMessage = importedMessageText(count);
    if (m_deckMode == DeckMode::dueFirst)
        m_deckMode = DeckMode::byCourse;
    render();
}
