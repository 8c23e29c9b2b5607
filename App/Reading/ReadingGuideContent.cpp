/*
 * Builds the reading guide page from a GuidedReadingTemplate: a header, then NotesSections in a
 * fixed order, each added only when its data is present. Lists are VirtualRows whose builders pass
 * each new row through coloured(). Bullet lists also get a height measurer based on a probe row,
 * so rows never built can still be sized. The study button turns the vocabulary into a
 * VocabFlashcardDeck handed to onStudy. Test helpers find sections by title and read the rows
 * built so far.
 */
#include "App/Reading/ReadingGuideContent.h"

#include "App/Reading/QuestionRow.h"
#include "App/Reading/WrappedText.h"
#include "App/Text/MarkdownText.h"
#include "App/Text/NotesSection.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Color.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "DesignKit/VirtualRows.h"
#include "NetworkKit/FlashcardRecords.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace DesignKit;
using namespace NetworkKit;

namespace {

bool isPresent(const std::optional<QString>& text) {
    // A string of only whitespace counts as absent.
    return text && !text->trimmed().isEmpty();
}

template <typename T> bool isPresent(const std::optional<QList<T>>& list) {
    // A missing list and an empty list both count as absent.
    return list && !list->isEmpty();
}

QLabel* selectableLabel(const QString& text, const QFont& font, QWidget* parent) {
    QLabel* label = DesignKit::plainLabel(text, font, parent, DesignKit::LabelWrap::yes);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A term's card: inside a notes section (itself on the secondary surface), so it takes the page's
// grouped background to stand out in both appearances.
class TermCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Radius::md, Radius::md);
        p.fillPath(path, Color::groupedBackground(this));
    }
};

} // namespace

QString headerMetaLine(const GuidedReadingTemplate& guide) {
    // With book title "Biology" and 12 minutes this gives "Biology · 12 min". A time of zero or
    // less is left out, and with neither piece the result is empty and the header shows no meta
    // line.
    QStringList pieces;
    if (isPresent(guide.bookTitle))
        pieces << *guide.bookTitle;
    if (guide.estimatedTime && *guide.estimatedTime > 0)
        pieces << QStringLiteral("%1 min").arg(*guide.estimatedTime);
    return pieces.join(QStringLiteral(" · "));
}

bool hasCornellNotes(const GuidedReadingTemplate& guide) {
    // One column is enough; cornellNotesContent shows only the columns present.
    return isPresent(guide.cornellLeftColumn) || isPresent(guide.cornellRightColumn);
}

ReadingGuideContent::ReadingGuideContent(GuidedReadingTemplate guide, DocumentItem document, OnStudy onStudy,
                                         QWidget* parent)
    : QWidget(parent), m_guide(std::move(guide)), m_document(std::move(document)),
      m_onStudy(std::move(onStudy)) {
    setObjectName(QStringLiteral("readingGuideContent"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(int(Spacing::lg));

    const GuidedReadingTemplate& g = m_guide;
    // The header is always first; each section after it appears only when its data is present, in
    // this order.
    m_stack->addWidget(templateHeader());
    if (isPresent(g.learningObjectives))
        addSection(tr("Learning objectives"), QStringLiteral("target"), bulletList(*g.learningObjectives));
    if (isPresent(g.contentSummary)) {
        auto* summary = new MarkdownText(*g.contentSummary);
        summary->setObjectName(QStringLiteral("summaryText"));
        addSection(tr("Summary"), QStringLiteral("doc.text"), summary);
    }
    if (isPresent(g.keyConcepts))
        addSection(tr("Key concepts"), QStringLiteral("lightbulb"), bulletList(*g.keyConcepts));
    if (hasCornellNotes(g))
        addSection(tr("Cornell notes"), QStringLiteral("rectangle.split.2x1"), cornellNotesContent());
    if (isPresent(g.vocabulary))
        addSection(tr("Vocabulary"), QStringLiteral("character.book.closed"),
                   vocabularyContent(*g.vocabulary));
    if (isPresent(g.beforeReadingQuestions))
        addSection(tr("Before you read"), QStringLiteral("questionmark.circle"),
                   questionRows(*g.beforeReadingQuestions));
    if (isPresent(g.comprehensionQuestions))
        addSection(tr("Check your understanding"), QStringLiteral("checkmark.circle"),
                   questionRows(*g.comprehensionQuestions));
    if (isPresent(g.afterReadingQuestions))
        addSection(tr("After you read"), QStringLiteral("questionmark.circle.fill"),
                   questionRows(*g.afterReadingQuestions));
    if (isPresent(g.connections))
        addSection(tr("Connections"), QStringLiteral("link"), connectionsContent(*g.connections));
    if (isPresent(g.actionItems))
        addSection(tr("Action items"), QStringLiteral("checklist"), bulletList(*g.actionItems));
    if (isPresent(g.readingTips))
        addSection(tr("Reading tips"), QStringLiteral("sparkles"), bulletList(*g.readingTips));
    // Colours the labels built so far. VirtualRows rows built later are coloured by their own
    // builders.
    refreshColours();
}

// --- Pieces ---------------------------------------------------------------------------------------

QWidget* ReadingGuideContent::column(int spacing) {
    // The box has no parent; adding it to a layout gives it one. Its layout is a margin-free
    // QVBoxLayout, which callers reach through layout().
    auto* box = new QWidget;
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(spacing);
    return box;
}

QWidget* ReadingGuideContent::templateHeader() {
    QWidget* header = column(int(Spacing::xs));
    header->setObjectName(QStringLiteral("guideHeader"));
    m_title = selectableLabel(m_guide.chapterTitle, AppFont::title(), header);
    m_title->setObjectName(QStringLiteral("chapterTitle"));
    header->layout()->addWidget(m_title);
    const QString meta = headerMetaLine(m_guide);
    if (!meta.isEmpty()) {
        m_meta = selectableLabel(meta, AppFont::caption(), header);
        m_meta->setObjectName(QStringLiteral("secondaryText"));
        header->layout()->addWidget(m_meta);
    }
    return header;
}

void ReadingGuideContent::addSection(const QString& title, const QString& symbol, QWidget* content) {
    auto* section = new NotesSection(title, symbol, content, this);
    // Sections are recorded in the order added; section(), sectionTitles() and the test helpers
    // read this list.
    m_sections << section;
    m_stack->addWidget(section);
}

QWidget* ReadingGuideContent::bulletList(const QStringList& items) {
    // Rows are built on demand; each built row is passed through coloured() to get the brand
    // bullet colour.
    auto* rows = new VirtualRows(
        items.size(), [this, items](qsizetype i) { return coloured(bulletRow(items.at(i))); },
        int(Spacing::xs));
    // Rows far from the view are measured on the text label of one row of the same make, its
    // text swapped: the mark keeps its width and the item takes the rest (see bulletRow).
    std::shared_ptr<QWidget> probe(bulletRow(QString()));
    probe->ensurePolished();
    auto* probeText = probe->findChild<WrappedText*>(QStringLiteral("bulletItem"));
    auto* probeMark = probe->findChild<QLabel*>(QStringLiteral("bulletMark"));
    probeText->ensurePolished();
    probeMark->ensurePolished();
    const QSize mark = probeMark->sizeHint();
    const int gap = probe->layout()->spacing();
    // The text width is the row width less the mark and the gap, at least 1. With a 300 width, an
    // 8-pixel mark and an 8-pixel gap, the text is measured at 284. The row height is the larger
    // of the mark and the text.
    rows->setMeasure([items, probe, probeText, mark, gap](qsizetype i, int width, QDeadlineTimer deadline) {
        // Laid out as the row's own text will be (it finds this layout), a piece at a time.
        const std::optional<int> h =
            probeText->heightShowing(items.at(i), std::max(1, width - mark.width() - gap), deadline);
        // No height before the deadline is reported as -1.
        if (!h)
            return -1;
        return std::max(mark.height(), *h);
    });
    return rows;
}

QWidget* ReadingGuideContent::bulletRow(const QString& item) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(int(Spacing::sm));
    // Same font for mark and item, both top-aligned: they share the first baseline.
    auto* mark = selectableLabel(QStringLiteral("\u2022"), AppFont::body(), row);
    // This object name and "bulletItem" below are what the probe lookup, coloured() and bullets()
    // search for.
    mark->setObjectName(QStringLiteral("bulletMark"));
    mark->setWordWrap(false);
    auto* text = new WrappedText(item, AppFont::body(), row);
    text->setObjectName(QStringLiteral("bulletItem"));
    line->addWidget(mark, 0, Qt::AlignTop);
    line->addWidget(text, 1, Qt::AlignTop);
    // The row is announced as the item's text.
    row->setAccessibleName(item);
    return row;
}

QWidget* ReadingGuideContent::cornellNotesContent() {
    QWidget* groups = column(int(Spacing::md));
    if (isPresent(m_guide.cornellLeftColumn))
        groups->layout()->addWidget(cornellGroup(tr("Cues & questions"), *m_guide.cornellLeftColumn));
    if (isPresent(m_guide.cornellRightColumn))
        groups->layout()->addWidget(cornellGroup(tr("Notes"), *m_guide.cornellRightColumn));
    return groups;
}

QWidget* ReadingGuideContent::cornellGroup(const QString& label, const QStringList& items) {
    QWidget* group = column(int(Spacing::xs));
    auto* title = selectableLabel(label, AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold), group);
    // Named secondaryText so coloured() gives the group title the secondary foreground.
    title->setObjectName(QStringLiteral("secondaryText"));
    title->setProperty("cornellGroup", true);
    group->layout()->addWidget(title);
    group->layout()->addWidget(bulletList(items));
    return group;
}

QWidget* ReadingGuideContent::vocabularyContent(const QList<GRVocabularyTerm>& terms) {
    QWidget* box = column(int(Spacing::sm));
    // Term cards are built on demand and coloured like other rows. The study button below sits
    // after the whole list, with a small top gap.
    box->layout()->addWidget(new VirtualRows(
        terms.size(), [this, terms](qsizetype i) { return coloured(vocabularyCard(terms.at(i))); },
        int(Spacing::sm)));
    auto* buttonBox = new QWidget(box);
    auto* pad = new QVBoxLayout(buttonBox);
    pad->setContentsMargins(0, int(Spacing::xs), 0, 0);
    pad->addWidget(studyVocabularyButton(terms));
    box->layout()->addWidget(buttonBox);
    return box;
}

QWidget* ReadingGuideContent::vocabularyCard(const GRVocabularyTerm& term) {
    auto* card = new TermCard;
    card->setObjectName(QStringLiteral("vocabularyCard"));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* lines = new QVBoxLayout(card);
    const int pad = int(Spacing::md);
    lines->setContentsMargins(pad, pad, pad, pad);
    lines->setSpacing(2);
    auto* name =
        new WrappedText(term.term, AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold), card);
    name->setObjectName(QStringLiteral("vocabularyTerm"));
    lines->addWidget(name);
    // The definition is shown after textBeforeInContext; studyVocabulary uses the full definition
    // instead.
    auto* definition = new WrappedText(textBeforeInContext(term.definition),
                                       AppFont::textStyle(TextStyle::subheadline), card);
    // Takes the secondary colour through coloured().
    definition->setObjectName(QStringLiteral("secondaryText"));
    definition->setProperty("vocabularyDefinition", true);
    lines->addWidget(definition);
    return card;
}

QPushButton* ReadingGuideContent::studyVocabularyButton(const QList<GRVocabularyTerm>& terms) {
    m_studyButton = makePrimaryButton(tr("Study as flashcards"), true);
    m_studyButton->setObjectName(QStringLiteral("studyVocabulary"));
    m_studyButton->setFont(AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold));
    m_studyButton->setIcon(Symbols::icon(QStringLiteral("rectangle.on.rectangle.angled"), Qt::white));
    m_studyButton->setAccessibleDescription(tr("Study this vocabulary as flippable flashcards."));
    m_studyButton->setToolTip(m_studyButton->accessibleDescription());
    // The terms are captured by value, so the deck is built from the list this button was made
    // for.
    connect(m_studyButton, &QPushButton::clicked, this, [this, terms] { studyVocabulary(terms); });
    return m_studyButton;
}

QWidget* ReadingGuideContent::questionRows(const QList<GRComprehensionQuestion>& questions) {
    // One QuestionRow per question, built on demand.
    return new VirtualRows(
        questions.size(), [questions](qsizetype i) { return new QuestionRow(questions.at(i)); },
        int(Spacing::sm));
}

QWidget* ReadingGuideContent::connectionsContent(const QString& connections) {
    QWidget* box = column(int(Spacing::sm));
    auto* text = new MarkdownText(connections);
    text->setObjectName(QStringLiteral("connectionsText"));
    box->layout()->addWidget(text);
    // Exploration questions follow the connections text as bullets, only when present.
    if (isPresent(m_guide.questionsForExploration))
        box->layout()->addWidget(bulletList(*m_guide.questionsForExploration));
    return box;
}

// --- The study action -----------------------------------------------------------------------------

void ReadingGuideContent::studyVocabulary(const QList<GRVocabularyTerm>& terms) {
    // Each term is paired with its full definition, and the deck is titled with the
    // direction-isolated document name plus " · Vocabulary". Without an onStudy callback only the
    // haptic happens.
    Haptics::selection();
    QList<std::pair<QString, QString>> pairs;
    for (const GRVocabularyTerm& term : terms)
        pairs.append({term.term, term.definition});
    VocabFlashcardDeck deck(isolated(m_document.displayName()) + QStringLiteral(" · Vocabulary"), pairs);
    if (m_onStudy)
        m_onStudy(std::move(deck));
}

// --- For tests and tooling ---------------------------------------------------------------------------

NotesSection* ReadingGuideContent::section(const QString& title) const {
    // Returns the first section whose title matches, or null.
    for (NotesSection* s : m_sections)
        if (s->title() == title)
            return s;
    return nullptr;
}

QStringList ReadingGuideContent::sectionTitles() const {
    QStringList titles;
    for (NotesSection* s : m_sections)
        titles << s->title();
    return titles;
}

QList<QuestionRow*> ReadingGuideContent::questionRows(const QString& sectionTitle) const {
    // Only rows the VirtualRows have built so far are seen; rows not yet built are not returned.
    QList<QuestionRow*> rows;
    if (NotesSection* s = section(sectionTitle))
        for (VirtualRows* list : s->findChildren<VirtualRows*>())
            for (QWidget* row : list->builtRows())
                if (auto* question = qobject_cast<QuestionRow*>(row))
                    rows << question;
    return rows;
}

QStringList ReadingGuideContent::bullets(const QString& sectionTitle) const {
    // Like questionRows, this reads only built rows, taking each one's bulletItem text.
    QStringList items;
    if (NotesSection* s = section(sectionTitle))
        for (VirtualRows* list : s->findChildren<VirtualRows*>())
            for (QWidget* row : list->builtRows())
                if (auto* label = row->findChild<QLabel*>(QStringLiteral("bulletItem")))
                    items << label->text();
    return items;
}

// --- Colours -------------------------------------------------------------------------------------------

void ReadingGuideContent::refreshColours() {
    // Recolours every matching label under this widget.
    coloured(this);
}

QWidget* ReadingGuideContent::coloured(QWidget* root) const {
    // Both palettes are derived from this widget's palette, so rows built later get the colours
    // current at build time. The root is returned so builders can wrap a new row in one call.
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, Color::secondaryForeground(palette()));
    for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("secondaryText")))
        label->setPalette(secondary);
    QPalette brand = palette();
    brand.setColor(QPalette::WindowText, Color::brandPrimary(this));
    for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("bulletMark")))
        label->setPalette(brand);
    return root;
}

void ReadingGuideContent::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The guard skips palette changes that arrive before the constructor has created the layout.
    if (event->type() == QEvent::PaletteChange && m_stack)
        refreshColours();
}
