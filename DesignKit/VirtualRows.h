#pragma once
// A column of rows for a list of thousands inside a longer page (a guide's key concepts): it is
// as tall as all of its rows together, so the scroll area it sits in knows the whole extent and a
// scroll bar dragged to the end reaches the end, but only the rows near what that scroll area
// shows exist as widgets. A row is built when it first comes near the view and kept from then on
// (hidden while far from it), so what the student did to it stays.
//
// Each row's height is measured once per width: the rows that show from their widgets, the rest
// in the background (every list of the thread together, a few milliseconds per turn of the event
// loop), by a throwaway row or by the list's own measure. Until a row is measured it counts as the
// average of those that are. A row's height at a width is found once: the list's measure of a row
// that is not built and the row's own texts, once built, share their layouts (see VirtualRowsText),
// and a measure given a deadline (MeasureRowBefore) lays a long row out in pieces, a turn's budget
// at a time, so a costly row does not hold the window.
//
// The lists of one scroll area keep one place for the view between them: the row at the top of the
// view (or, below a list, that list's end), at its distance from the view's top. A scroll by the
// student sets it; a new width, rows measured at last or a list above growing move the view back
// onto it. A row the focus is in stays shown while the view moves away from it, at its own place
// and the column's width, and hides once the focus leaves it.
#include <QDeadlineTimer>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QAbstractScrollArea;
class QScrollBar;
class QElapsedTimer;

namespace DesignKit {

class VirtualRowsPage;

class VirtualRows : public QWidget {
    Q_OBJECT
public:
    using MakeRow = std::function<QWidget*(qsizetype index)>;
    // The height row `index` takes at `width`, found without building the row.
    using MeasureRow = std::function<int(qsizetype index, int width)>;
    // The same, stopping once `deadline` has passed: -1 when it did, and the row is asked again in
    // a later turn (the measure keeps what it has done).
    using MeasureRowBefore = std::function<int(qsizetype index, int width, QDeadlineTimer deadline)>;

    // Rows built at once, before the column first shows (a list of a few shows whole).
    static constexpr qsizetype firstRows = 20;

    // `count` rows, made by `make` (parent-less; the column adopts them), `spacing` apart; the first
    // `builtAtOnce` built before the column first shows (fewer for rows that are costly to build
    // and tall, such as a guide's cards: those in view are built as the column is placed).
    VirtualRows(qsizetype count, MakeRow make, int spacing, QWidget* parent = nullptr,
                qsizetype builtAtOnce = firstRows);
    ~VirtualRows() override;

    // Measures rows that are not built (without it, a throwaway row is built and measured).
    void setMeasure(MeasureRow measure);
    void setMeasure(MeasureRowBefore measure);
    // The height `row` takes at `width`, as the column measures the rows it builds.
    static int heightOf(QWidget* row, int width);

    // For rows costly to build (a guide's cards): until its rows are first placed, the column builds
    // those that show a turn's budget at a time, and places them together once every one is built.
    void setBuildsInTurns(bool inTurns) { m_buildsInTurns = inTurns; }
    // Builds and measures, until `deadline` has passed (one row at least), the rows that show of the
    // column where it stands in its scroll area, hidden too (a page that takes a picture of its first
    // screen before it shows); true once every one of them is.
    bool prepareShown(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // Places the rows that show now rather than a turn later, built and measured first where they are
    // not (for a picture of the column taken as it first shows); those beyond the view follow in a turn
    // of their own.
    void placeShownNow();

    qsizetype count() const { return m_count; }
    qsizetype builtCount() const { return m_built; }
    // The row's widget, or null while it is not built.
    QWidget* builtRow(qsizetype index) const {
        return index >= 0 && index < m_count ? m_rows.at(index) : nullptr;
    }
    // The built rows in their order.
    QList<QWidget*> builtRows() const;
    // The rows placed now, first and last (-1, -1 when none): those that show and half a view's
    // worth on either side (built a turn later than the ones that show).
    qsizetype firstShown() const { return m_firstShown; }
    qsizetype lastShown() const { return m_lastShown; }
    // Whether every row's height is known at the current width.
    bool isMeasured() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // After rows were built (tests and tooling wait on it).
    void rowsBuilt(qsizetype builtCount);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The row heights at one width: -1 while not measured.
    struct Heights {
        int width = -1;
        QList<int> rows;
        qint64 knownSum = 0;
        qsizetype known = 0;
        qint64 lastUse = 0;
    };

    Heights& heightsFor(int width) const;
    int estimate(const Heights& heights) const;
    void setHeight(Heights& heights, qsizetype index, int height) const;
    int total(const Heights& heights) const;
    void forgetHeights();
    // What shows of the column, in its own coordinates, before the view follows an anchor.
    QRect shownArea() const;
    // The first row that shows and is not built or not measured; -1 when there is none.
    qsizetype nextToPrepare();
    // -1 when `deadline` passed first.
    int measureUnbuilt(qsizetype index, int width,
                       QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    QWidget* build(qsizetype index);
    void fitIntoTabOrder(qsizetype index);
    void ensureTops();
    qsizetype rowAt(int y) const;
    // The top of row `index` in the column at its current width (its height for `count()`).
    int topOf(qsizetype index);
    // Hides a row out of reach, or keeps it where it belongs while the focus is in it; true when kept.
    bool leaveOutOfReach(qsizetype index, int width, const QWidget* focus);
    // Builds, measures, places and shows the rows in the view (`nearby`: and half a view beyond
    // it on either side); hides the others.
    enum class Reach { view, nearby };
    void placeRows(Reach reach = Reach::view);
    void placeSoon();
    // Measures rows until `clock` passes `budgetNs`; false when every row is measured (true also while
    // it waits for its first rows to be placed).
    bool measureSome(const QElapsedTimer& clock, qint64 budgetNs);
    void startMeasuring();
    void stopMeasuring();
    friend class VirtualRowsMeasuring;
    friend class VirtualRowsPage;
    void watch();

    qsizetype m_count;
    MakeRow m_make;
    MeasureRowBefore m_measure;
    int m_spacing;
    QList<QWidget*> m_rows;
    qsizetype m_built = 0;
    mutable std::array<Heights, 3> m_heights;
    mutable qint64 m_uses = 0;
    QList<int> m_tops; // at m_topsWidth
    int m_topsWidth = -1;
    bool m_topsDirty = true;
    qsizetype m_firstShown = -1;
    qsizetype m_lastShown = -1;
    QList<qsizetype> m_kept; // rows shown outside that range because the focus is in them
    qsizetype m_nextToMeasure = 0;
    bool m_placeQueued = false;
    bool m_buildsInTurns = false;
    bool m_placedOnce = false;
    bool m_placing = false;
    QPointer<QAbstractScrollArea> m_area;
    QPointer<QScrollBar> m_bar; // m_area's, while the list follows it
    QPointer<VirtualRowsPage> m_page;
};

} // namespace DesignKit
