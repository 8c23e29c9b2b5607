#pragma once
// What the reading-guide screen shows for one guide (template) of a plan: a header (chapter title
// and meta line) and up to eleven titled sections in a fixed order, each only when the guide
// carries data for it:
//
//   Learning objectives · Summary · Key concepts · Cornell notes · Vocabulary · Before you read ·
//   Check your understanding · After you read · Connections · Action items · Reading tips
//
// A list is present when it holds at least one element (shown as they are: "" still gives a
// bullet); a text when it is not blank (shown untrimmed). Only the summary and the connections
// are markdown; every other text is plain. Vocabulary cards show a definition cut before its
// "In context:" example; "Study as flashcards" hands a deck of the whole definitions, titled
// "<document> · Vocabulary", to `onStudy`. Rows are widgets of their own, so duplicate items each
// show, and each question row keeps its own revealed answer. Every list builds only the rows near
// what the page shows (DesignKit::VirtualRows), and measures the others' heights once per width
// in the background, so the page knows its whole length from the start.
#include "App/Flashcards/VocabFlashcardDeck.h"
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/ReadingGuideRecords.h"

#include <QWidget>

#include <functional>

class MarkdownText;
class NotesSection;
class QLabel;
class QPushButton;
class QuestionRow;
class QVBoxLayout;

// The header's second line: the book title (when not blank) and "<n> min" (when above 0), joined
// by " · "; empty when there is neither.
QString headerMetaLine(const NetworkKit::GuidedReadingTemplate& guide);
// True when either Cornell column holds an element.
bool hasCornellNotes(const NetworkKit::GuidedReadingTemplate& guide);

class ReadingGuideContent : public QWidget {
    Q_OBJECT
public:
    using OnStudy = std::function<void(VocabFlashcardDeck)>;

    ReadingGuideContent(NetworkKit::GuidedReadingTemplate guide, NetworkKit::DocumentItem document,
                        OnStudy onStudy, QWidget* parent = nullptr);

    const NetworkKit::GuidedReadingTemplate& guide() const { return m_guide; }

    // Builds a deck from the terms (the whole definitions) and hands it on; plays the selection
    // feedback.
    void studyVocabulary(const QList<NetworkKit::GRVocabularyTerm>& terms);

    // Parts, for tests and tooling.
    QLabel* titleLabel() const { return m_title; }
    QLabel* metaLabel() const { return m_meta; } // null when the meta line is empty
    QList<NotesSection*> sections() const { return m_sections; }
    NotesSection* section(const QString& title) const;
    QStringList sectionTitles() const;
    QList<QuestionRow*> questionRows(const QString& sectionTitle) const;
    QPushButton* studyButton() const { return m_studyButton; }
    // The bullet texts of a section in order (for Cornell notes, both groups).
    QStringList bullets(const QString& sectionTitle) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* templateHeader();
    void addSection(const QString& title, const QString& symbol, QWidget* content);
    QWidget* bulletList(const QStringList& items);
    QWidget* bulletRow(const QString& item);
    QWidget* cornellNotesContent();
    QWidget* cornellGroup(const QString& label, const QStringList& items);
    QWidget* vocabularyContent(const QList<NetworkKit::GRVocabularyTerm>& terms);
    QWidget* vocabularyCard(const NetworkKit::GRVocabularyTerm& term);
    QPushButton* studyVocabularyButton(const QList<NetworkKit::GRVocabularyTerm>& terms);
    QWidget* questionRows(const QList<NetworkKit::GRComprehensionQuestion>& questions);
    QWidget* connectionsContent(const QString& connections);
    static QWidget* column(int spacing);
    void refreshColours();
    // Gives the labels under `root` the appearance's secondary and brand colours; returns `root`
    // (rows built later, a page at a time, are coloured as they are made).
    QWidget* coloured(QWidget* root) const;

    NetworkKit::GuidedReadingTemplate m_guide;
    NetworkKit::DocumentItem m_document;
    OnStudy m_onStudy;
    QVBoxLayout* m_stack = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_meta = nullptr;
    QList<NotesSection*> m_sections;
    QPushButton* m_studyButton = nullptr;
};
