#pragma once
// A column of rows built a page at a time, for a list that sits inside a longer page (a section of
// notes, a guide's key concepts): the first page at once, the next one whenever the end of what is
// built comes within one view height of what the scroll area it sits in shows. A list of
// thousands of items thus costs the GUI thread a page of rows per turn of the event loop, and only
// as the student scrolls towards it.
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QVBoxLayout;

namespace DesignKit {

class PagedRows : public QWidget {
    Q_OBJECT
public:
    using MakeRow = std::function<QWidget*(qsizetype index)>;

    // Rows built per page.
    static constexpr qsizetype rowsPerPage = 20;

    // `count` rows, made by `make` (parent-less; the column adopts them), `spacing` apart.
    PagedRows(qsizetype count, MakeRow make, int spacing, QWidget* parent = nullptr);

    qsizetype count() const { return m_count; }
    qsizetype builtCount() const { return m_built; }

Q_SIGNALS:
    // After every page added (tests and tooling wait on it).
    void pageBuilt(qsizetype builtCount);

protected:
    bool event(QEvent* event) override;

private:
    void appendPage();
    void checkSoon();
    void check();

    qsizetype m_count;
    MakeRow m_make;
    QVBoxLayout* m_column;
    qsizetype m_built = 0;
    bool m_queued = false;
    QPointer<QAbstractScrollArea> m_area;
};

} // namespace DesignKit
