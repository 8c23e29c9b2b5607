#pragma once
// The FAQ screen: the app's questions grouped by category, with a "Search questions" field that
// narrows them to the questions and answers holding the typed text. Questions show as closed
// disclosure rows; while searching, every match shows open. An empty FAQ (the resource could not
// be read) shows the load-failure text instead. No network, nothing written.
#include "App/Profile/FAQContent.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;
namespace DesignKit {
class SearchField;
}

class FAQView : public QWidget {
    Q_OBJECT
public:
    explicit FAQView(QList<FAQCategory> categories, QWidget* parent = nullptr);

    // The categories to show for `searchText`: all of them for a blank query; otherwise each
    // category's items whose question or answer holds the trimmed query (case-insensitive), and
    // only the categories that keep an item. Titles are not searched.
    static QList<FAQCategory> filter(const QList<FAQCategory>& categories, const QString& searchText);
    static bool isSearching(const QString& searchText);

    // "We couldn't load the FAQ right now. Please reach out to <address> and we'll help."
    static QString loadFailureText();
    static QString noMatchesDescription();

    const QList<FAQCategory>& categories() const { return m_categories; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);

    DesignKit::SearchField* searchField() const { return m_search; }
    // What the content shows now: "error", "noMatches", "disclosure" or "expanded".
    QString contentKind() const { return m_kind; }
    // The question rows shown now (each a disclosure row or an expanded row).
    QList<QWidget*> questionRows() const;
    // Whether the question row `row` shows its answer.
    static bool isOpen(const QWidget* row);

private:
    void render();

    QList<FAQCategory> m_categories;
    QString m_searchText;
    QString m_kind;
    DesignKit::SearchField* m_search;
    QScrollArea* m_scroll;
};
