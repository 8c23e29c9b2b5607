#pragma once
// The reading guide of one document, "Reading guide", pushed from the document's notes screen.
//
// The student picks one of five styles from a menu; the screen loads the backend's plan for that
// style (GET …/plan), or asks for a new one (POST …/regenerate with "{}"), follows a queued job
// every 2 s for at most 240 s, and shows exactly one of: the generating view, a loading
// placeholder, the guide (every template of the plan, then "Regenerate guide"), the empty state
// with "Generate reading guide", or nothing beyond the error row with Retry.
//
// One request at a time: a trigger that arrives while one is in flight is dropped. The plan and
// the style it was loaded for change only together, on success; a failure keeps the plan held and
// shows "Couldn't load the reading guide: …" below it. The style is fixed when a request starts,
// so a plan that arrives after the picker moved on is recorded for the style it was asked for.
//
// The load the screen starts when it appears is cancelled when it disappears (silently, leaving
// the screen ready to load again); loads started by buttons and the menu run to their end and
// touch the screen only while it exists; a queued job is followed only while its student is signed
// in (the poll stops, silently, when their session scope ends). "Study as flashcards" opens the vocabulary deck in a
// sheet; leaving the sheet clears the deck.
#include "App/Flashcards/VocabFlashcardDeck.h"
#include "App/Reading/ReadingTemplateType.h"
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/ReadingGuideRecords.h"
#include "Platform/Async.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ReadingGuideContent;
class SessionScope;
namespace DesignKit {
class EmptyStateView;
class InlineErrorView;
class Sheet;
} // namespace DesignKit

class ReadingGuideView : public QWidget {
    Q_OBJECT
public:
    // The body of the regenerate request: the empty JSON object.
    using EmptyBody = NetworkKit::EmptyBody;

    enum class Region { generating, loading, guide, empty, nothing };

    ReadingGuideView(std::shared_ptr<SessionScope> scope, NetworkKit::DocumentItem document,
                     QWidget* parent = nullptr);
    ~ReadingGuideView() override;

    // --- State ---
    const NetworkKit::DocumentItem& document() const { return m_document; }
    ReadingTemplateType selectedType() const { return m_selectedType; }
    const std::optional<NetworkKit::GuidedReadingPlan>& plan() const { return m_plan; }
    std::optional<ReadingTemplateType> loadedType() const { return m_loadedType; }
    bool isLoading() const { return m_isLoading; }
    bool isGenerating() const { return m_isGenerating; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<VocabFlashcardDeck>& vocabDeck() const { return m_vocabDeck; }

    // The state region: the first that matches of generating, loading, a plan with templates,
    // no message (empty), else nothing.
    Region region() const;
    static Region region(bool generating, bool loading,
                         const std::optional<NetworkKit::GuidedReadingPlan>& plan,
                         const std::optional<QString>& errorMessage);

    // --- Operations ---
    QCoro::Task<> loadPlan(bool regenerate, std::stop_token st = {});
    QCoro::Task<> loadIfNeeded(std::stop_token st = {});
    void selectType(ReadingTemplateType type);
    void requestGeneration();
    void retryLoad();
    // Sets the deck and shows it in the study sheet (a new deck replaces the one shown).
    void setVocabDeck(VocabFlashcardDeck deck);

    // --- Parts, for tests and tooling ---
    QToolButton* stylePicker() const { return m_picker; }
    QMenu* styleMenu() const { return m_menu; }
    QLabel* headerTitle() const { return m_headerTitle; }
    QWidget* generatingView() const { return m_generating; }
    QLabel* generatingText() const { return m_generatingText; }
    QWidget* loadingPlaceholder() const { return m_loading; }
    QWidget* guideView() const { return m_guide; }
    DesignKit::EmptyStateView* emptyState() const { return m_empty; }
    QPushButton* generateButton() const { return m_generate; }
    QPushButton* regenerateButton() const { return m_regenerate; }
    DesignKit::InlineErrorView* errorView() const { return m_errorView; } // null without a message
    QList<ReadingGuideContent*> contents() const { return m_contents; }
    DesignKit::Sheet* vocabSheet() const;

    // Queued jobs are followed every `interval` seconds for at most `timeout` (2 and 240 in the app).
    static void setPollTimingForTesting(double interval, double timeout);

Q_SIGNALS:
    // After every change of the state above.
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void startLoad(bool regenerate);
    void applyPlan(NetworkKit::GuidedReadingPlan plan, ReadingTemplateType type);
    void build();
    void render();
    void rebuildGuide();
    void rebuildMenu();
    void refreshColours();
    QWidget* templateContent(const NetworkKit::GuidedReadingTemplate& guide);

    std::shared_ptr<SessionScope> m_scope;
    NetworkKit::DocumentItem m_document;
    ReadingTemplateType m_selectedType = ReadingTemplateType::comprehensive;
    std::optional<NetworkKit::GuidedReadingPlan> m_plan;
    std::optional<ReadingTemplateType> m_loadedType;
    bool m_isLoading = false;
    bool m_isGenerating = false;
    std::optional<QString> m_errorMessage;
    std::optional<VocabFlashcardDeck> m_vocabDeck;
    kv::TaskHandle m_appearance;
    bool m_guideStale = true;

    QLabel* m_headerTitle = nullptr;
    QToolButton* m_picker = nullptr;
    QMenu* m_menu = nullptr;
    QLabel* m_pickerIcon = nullptr;
    QLabel* m_pickerTitle = nullptr;
    QLabel* m_pickerChevron = nullptr;
    QWidget* m_generating = nullptr;
    QLabel* m_generatingText = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_guide = nullptr;
    QVBoxLayout* m_guideTemplates = nullptr;
    QPushButton* m_regenerate = nullptr;
    DesignKit::EmptyStateView* m_empty = nullptr;
    QPushButton* m_generate = nullptr;
    QVBoxLayout* m_errorSlot = nullptr;
    DesignKit::InlineErrorView* m_errorView = nullptr;
    QList<ReadingGuideContent*> m_contents;
    QPointer<DesignKit::Sheet> m_vocabSheet;
};
