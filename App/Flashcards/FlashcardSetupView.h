#pragma once
// The Cards section's setup form: where the cards come from (due soon, a course's saved cards
// with its vocabulary, or a course's vocabulary alone), the course, which side shows first, and
// "Start studying", which loads the deck and hands title, cards and the graded flag to the owner.
// Due and saved cards come one per id (a review names its card by id), the first where one repeats.
//
// When a course has nothing to study the form asks the backend to build its vocabulary and tells
// the student to come back in a minute; it does not follow the job. The course list loads each
// time the form comes on screen. Failures appear in one message line; every path leaves the form
// idle again.
#include "App/Core/FriendlyError.h"
#include "NetworkKit/CourseSummary.h"
#include "NetworkKit/FlashcardRecords.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class SessionScope;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class ActivitySpinner;
namespace DesignKit {
class SegmentedControl;
class InlineErrorView;
} // namespace DesignKit

// The course label of the picker rows and deck titles: the name when present and not empty, else
// "Untitled course" (never the id).
QString courseLabel(const NetworkKit::CourseSummary& course);

// The outcome line of a vocabulary build request for `result` (of friendlyErrorMessage) and the
// subject word ("vocabulary", or "flashcards or vocabulary").
QString vocabularyGenerationMessage(const FriendlyError& result, const QString& subject);

class FlashcardSetupView : public QWidget {
    Q_OBJECT

public:
    enum class DeckMode { dueFirst, byCourse, vocabulary };
    static constexpr DeckMode allDeckModes[] = {DeckMode::dueFirst, DeckMode::byCourse, DeckMode::vocabulary};
    // "Due soon", "By course", "Vocabulary": the raw value, which is also the picker's label.
    static QString rawValue(DeckMode mode);
    static std::optional<DeckMode> deckModeFromRaw(const QString& raw);
    static bool needsCourse(DeckMode mode) { return mode != DeckMode::dueFirst; }
    static QString footer(DeckMode mode);

    using OnStart = std::function<void(QString title, QList<NetworkKit::Flashcard> cards, bool reviewable)>;

    FlashcardSetupView(std::shared_ptr<SessionScope> scope, OnStart onStart, QWidget* parent = nullptr);
    ~FlashcardSetupView() override;

    // State.
    const QList<NetworkKit::CourseSummary>& courses() const { return m_courses; }
    std::optional<QString> selectedCourseId() const { return m_selectedCourseId; }
    void setSelectedCourseId(std::optional<QString> id);
    DeckMode deckMode() const { return m_deckMode; }
    void setDeckMode(DeckMode mode);
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool showImport() const { return m_showImport; }
    std::optional<QString> importedMessage() const { return m_importedMessage; }
    // The result line of the last notecard import.
    void setImportedMessage(std::optional<QString> message);
    bool offerVocabGeneration() const { return m_offerVocabGeneration; }
    bool isGeneratingVocab() const { return m_isGeneratingVocab; }
    std::optional<QString> vocabFetchFailure() const { return m_vocabFetchFailure; }
    bool promptWithBack() const { return m_promptWithBack; }
    void setPromptWithBack(bool promptWithBack);

    // Derived values.
    std::optional<NetworkKit::CourseSummary> selectedCourse() const;
    bool canStart() const;
    QString vocabularyGenerationSubject() const;
    // The deck title for `mode` and `course`.
    static QString deckTitle(DeckMode mode, const std::optional<NetworkKit::CourseSummary>& course);
    // The by-course deck: the saved cards of `course` (by course id or source document, either
    // way round), then each vocabulary card whose id is not one of theirs.
    static QList<NetworkKit::Flashcard> courseDeck(const QList<NetworkKit::Flashcard>& saved,
                                                   const NetworkKit::CourseSummary& course,
                                                   const QList<NetworkKit::Flashcard>& vocabulary);

    // Operations.
    QCoro::Task<> loadCourses();
    QCoro::Task<> loadDeck();
    // The course vocabulary as cards, or no cards and a failure phrase; never throws.
    QCoro::Task<std::pair<QList<NetworkKit::Flashcard>, std::optional<QString>>>
    fetchCourseVocabularyCards(QString courseId);
    QCoro::Task<> generateVocabulary(QString subject);
    // "Load notecards": pushes the import screen with the courses and the selected course.
    void openImport();
    // The import screen's completion: the result line, and the saved cards' mode when the form
    // was on the due cards (where freshly imported cards would not show up).
    void handleImported(qint64 count);
    // "Added 1 card to your deck.", "Added 12 cards to your deck."
    static QString importedMessageText(qint64 count);

    // Parts, for tests and tooling.
    DesignKit::SegmentedControl* deckPicker() const { return m_deckPicker; }
    QComboBox* coursePicker() const { return m_coursePicker; }
    QLabel* noCoursesLabel() const { return m_noCourses; }
    QLabel* deckFooter() const { return m_deckFooter; }
    QCheckBox* promptSwitch() const { return m_promptSwitch; }
    QLabel* promptFooter() const { return m_promptFooter; }
    // The message line: an InlineErrorView for a failure, an InlineNoticeView for an outcome that
    // is not one (no cards due, vocabulary being prepared, no course picked).
    QWidget* messageView() const { return m_messageView; }
    DesignKit::InlineErrorView* errorView() const;
    QWidget* generationSection() const { return m_generationSection; }
    QPushButton* generateButton() const { return m_generateButton; }
    QPushButton* startButton() const { return m_startButton; }
    QPushButton* importButton() const { return m_importButton; }
    QLabel* importedLabel() const { return m_importedLabel; }

Q_SIGNALS:
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void render();
    void applyColours();
    enum class MessageTone { information, error };
    // `retry`, when given, repeats what failed; the message shows a Retry button only then.
    void setErrorMessage(std::optional<QString> message, MessageTone tone = MessageTone::error,
                         std::function<void()> retry = {});
    QWidget* section(const QString& header, QWidget* body, QLabel* footer);

    std::shared_ptr<SessionScope> m_scope;
    OnStart m_onStart;
    QList<NetworkKit::CourseSummary> m_courses;
    // Whether the course list has answered: before that (and after a failed load) there is no
    // "add a course first", since the courses are unknown, not absent.
    bool m_coursesKnown = false;
    std::optional<QString> m_selectedCourseId;
    DeckMode m_deckMode = DeckMode::dueFirst;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    bool m_showImport = false;
    std::optional<QString> m_importedMessage;
    bool m_offerVocabGeneration = false;
    bool m_isGeneratingVocab = false;
    std::optional<QString> m_vocabFetchFailure;
    bool m_promptWithBack = true;
    bool m_rendering = false;

    DesignKit::SegmentedControl* m_deckPicker = nullptr;
    QWidget* m_courseRow = nullptr;
    QComboBox* m_coursePicker = nullptr;
    QLabel* m_noCourses = nullptr;
    QLabel* m_deckFooter = nullptr;
    QPushButton* m_importButton = nullptr;
    QLabel* m_importedLabel = nullptr;
    QCheckBox* m_promptSwitch = nullptr;
    QLabel* m_promptFooter = nullptr;
    QWidget* m_messageHolder = nullptr;
    QWidget* m_messageView = nullptr;
    QWidget* m_generationSection = nullptr;
    QPushButton* m_generateButton = nullptr;
    ActivitySpinner* m_generateSpinner = nullptr;
    QPushButton* m_startButton = nullptr;
    ActivitySpinner* m_startSpinner = nullptr;
    QList<QLabel*> m_footers;
};
