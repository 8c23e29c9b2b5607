/*
 * Builds the FAQ screen from a fixed list of categories: a search field above a scroll area whose
 * page render rebuilds from scratch. Typing feeds setSearchText, which stores the text and
 * re-renders only when a search starts, changes or ends. render uses filter to pick the shown
 * items, chooses the error, no-matches, closed-disclosure or open-expanded layout, and records
 * that choice in m_kind. questionRows and isOpen read the rows back by object name and properties.
 */
#include "App/Profile/FAQView.h"

#include "App/Core/MakerWebsite.h"
#include "DesignKit/Color.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/FormSection.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/SearchField.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "DesignKit/ScrollBars.h"

#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QFont questionFont() {
    return DesignKit::AppFont::textStyle(DesignKit::TextStyle::subheadline, QFont::DemiBold);
}
QFont answerFont() {
    return DesignKit::AppFont::textStyle(DesignKit::TextStyle::subheadline);
}

// Both row kinds use this label. It is plain text so any markup in an answer shows literally, and
// its colour comes from parent's palette, so parent must not be null.
QLabel* answerLabel(const QString& text, QWidget* parent) {
    auto* answer = new QLabel(text, parent);
    answer->setObjectName(QStringLiteral("answer"));
    answer->setTextFormat(Qt::PlainText);
    answer->setWordWrap(true);
    answer->setFont(answerFont());
    answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette pal = answer->palette();
    pal.setColor(QPalette::WindowText, DesignKit::Color::secondaryForeground(parent->palette()));
    answer->setPalette(pal);
    return answer;
}

// A question that opens to show its answer; starts closed.
QWidget* disclosureRow(const FAQItem& item) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("faqRow"));
    row->setProperty("faqId", item.id);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(12, 4, 16, 4);
    column->setSpacing(0);
    auto* toggle = new QToolButton(row);
    toggle->setObjectName(QStringLiteral("question"));
    toggle->setCheckable(true);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setText(item.q);
    toggle->setFont(questionFont());
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toggle->setStyleSheet(QStringLiteral("QToolButton { text-align: left; border: none; padding: 6px 0; }"));
    const QColor chevron = DesignKit::Color::secondaryForeground(row->palette());
    toggle->setIcon(DesignKit::Symbols::icon(QStringLiteral("chevron.right"), chevron));
    column->addWidget(toggle);
    QLabel* answer = answerLabel(item.a, row);
    answer->setContentsMargins(22, 4, 0, 8);
    answer->hide();
    column->addWidget(answer);
    // The row owns the connection, so it goes away with the row. Opening shows the answer and
    // swaps the chevron, and the toggle's checked state is what isOpen reads.
    QObject::connect(toggle, &QToolButton::toggled, row, [toggle, answer, chevron](bool open) {
        answer->setVisible(open);
        toggle->setIcon(DesignKit::Symbols::icon(
            open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), chevron));
    });
    return row;
}

// A question above its answer, read as one element.
QWidget* expandedRow(const FAQItem& item) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("faqRow"));
    row->setProperty("faqId", item.id);
    // Marks the row so isOpen reports it open without a toggle to check.
    row->setProperty("expanded", true);
    auto* column = new QVBoxLayout(row);
    // The extra 6 on top and bottom mirrors the 6px vertical padding a disclosure row's toggle
    // gets from its style sheet.
    column->setContentsMargins(16, 4 + 6, 16, 4 + 6);
    column->setSpacing(4);
    auto* question = new QLabel(item.q, row);
    question->setObjectName(QStringLiteral("question"));
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    question->setFont(questionFont());
    column->addWidget(question);
    column->addWidget(answerLabel(item.a, row));
    // One accessible name carries both texts, and tab focus lets the keyboard reach this otherwise
    // passive row.
    row->setAccessibleName(item.q + QStringLiteral(". ") + item.a);
    row->setFocusPolicy(Qt::TabFocus);
    return row;
}

} // namespace

FAQView::FAQView(QList<FAQCategory> categories, QWidget* parent)
    : QWidget(parent), m_categories(std::move(categories)) {
    setWindowTitle(tr("FAQ"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QWidget(this);
    auto* topLine = new QVBoxLayout(top);
    topLine->setContentsMargins(16, 12, 16, 8);
    m_search = new DesignKit::SearchField(tr("Search questions"), top);
    m_search->setObjectName(QStringLiteral("faqSearch"));
    m_search->setFindShortcutEnabled(true);
    topLine->addWidget(m_search);
    column->addWidget(DesignKit::pageLayout(top, DesignKit::PageWidth::standard));

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    DesignKit::useKitScrollBars(m_scroll);
    column->addWidget(m_scroll, 1);

    // Each edit runs setSearchText. render then builds the first page with an empty search text,
    // so the closed list shows.
    connect(m_search, &QLineEdit::textChanged, this, &FAQView::setSearchText);
    render();
}

QString FAQView::loadFailureText() {
    return tr("We couldn't load the FAQ right now. Please reach out to ") + supportEmailAddress() +
           tr(" and we'll help.");
}

QString FAQView::noMatchesDescription() {
    return tr("Try a different word, or email ") + supportEmailAddress() + tr(" and we'll help.");
}

bool FAQView::isSearching(const QString& searchText) {
    return !searchText.trimmed().isEmpty();
}

// Example: the query " exam " trims to "exam". A category keeps only the items whose question or
// answer contains it in any case, keeps its id and title, and is dropped when no item matches.
QList<FAQCategory> FAQView::filter(const QList<FAQCategory>& categories, const QString& searchText) {
    const QString query = searchText.trimmed();
    if (query.isEmpty())
        return categories;
    QList<FAQCategory> kept;
    for (const FAQCategory& category : categories) {
        FAQCategory reduced{category.id, category.title, {}};
        for (const FAQItem& item : category.items)
            if (item.q.contains(query, Qt::CaseInsensitive) || item.a.contains(query, Qt::CaseInsensitive))
                reduced.items << item;
        if (!reduced.items.isEmpty())
            kept << reduced;
    }
    return kept;
}

void FAQView::setSearchText(const QString& text) {
    // Returning on equal text also ends the loop when setText below echoes back through
    // textChanged.
    if (text == m_searchText)
        return;
    const bool wasSearching = isSearching(m_searchText);
    m_searchText = text;
    // Programmatic calls update the field. When the field itself sent the text, the values already
    // agree and nothing is set.
    if (m_search->text() != text)
        m_search->setText(text);
    // Blank edits keep the closed list (and what the student opened in it) as it is.
    if (wasSearching || isSearching(text))
        render();
}

QList<QWidget*> FAQView::questionRows() const {
    QList<QWidget*> rows;
    // findChildren searches all descendants, so rows nested inside category sections are found;
    // with no page the list is empty.
    if (QWidget* content = m_scroll->widget())
        for (QWidget* w : content->findChildren<QWidget*>(QStringLiteral("faqRow")))
            rows << w;
    return rows;
}

// An expanded row counts as open. Otherwise the answer shows exactly when the disclosure toggle is
// checked, and a row with neither gives false.
bool FAQView::isOpen(const QWidget* row) {
    if (row->property("expanded").toBool())
        return true;
    const auto* toggle = row->findChild<QToolButton*>(QStringLiteral("question"));
    return toggle && toggle->isChecked();
}

void FAQView::render() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(20);

    // Having no categories at all is treated as a load failure, since read returns empty on any
    // failure. This case wins over any search text.
    if (m_categories.isEmpty()) {
        m_kind = QStringLiteral("error");
        column->addWidget(new DesignKit::InlineErrorView(loadFailureText(), {}, content));
        column->addStretch(1);
    } else {
        const QList<FAQCategory> shown = filter(m_categories, m_searchText);
        // Categories exist but the search kept none. The stretches 1 and 2 place the empty state
        // about a third of the way down.
        if (shown.isEmpty()) {
            m_kind = QStringLiteral("noMatches");
            column->addStretch(1);
            column->addWidget(new DesignKit::EmptyStateView(QStringLiteral("magnifyingglass"),
                                                            tr("No matches"), noMatchesDescription(), nullptr,
                                                            content));
            column->addStretch(2);
        } else {
            // A non-blank search shows every match open as an expandedRow; a blank one shows
            // closed disclosureRow rows.
            const bool searching = isSearching(m_searchText);
            m_kind = searching ? QStringLiteral("expanded") : QStringLiteral("disclosure");
            for (const FAQCategory& category : shown) {
                auto* section = new FormSection(category.title, {}, content);
                section->setProperty("faqCategoryId", category.id);
                for (const FAQItem& item : category.items)
                    section->addRow(searching ? expandedRow(item) : disclosureRow(item));
                column->addWidget(section);
            }
            column->addStretch(1);
        }
    }
    QWidget* page = DesignKit::pageLayout(content, DesignKit::PageWidth::standard);
    page->setObjectName(QStringLiteral("faqContent"));
    // takeWidget hands back the old page, which is deleted with all its rows and their open state.
    // setWidget then takes ownership of the new page.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(page);
}
