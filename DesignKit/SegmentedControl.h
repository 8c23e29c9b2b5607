#pragma once
// Exclusive segments in one rounded track: the desktop counterpart of a segmented picker.
//
//     auto* picker = new DesignKit::SegmentedControl(this);
//     picker->setAccessibleName(tr("Question type"));
//     picker->addSegment(tr("Multiple choice"));
//     picker->addSegment(tr("True or false"));
//     picker->addSegment({}, QStringLiteral("list.bullet"), tr("List"));  // symbol only
//     picker->setCurrentIndex(0);
//     connect(picker, &DesignKit::SegmentedControl::currentIndexChanged, this, &QuizSetupView::render);
//
// One segment is selected at a time (the first one added is selected to begin with). Tab reaches
// the selected segment; Left/Right (and Up/Down) move the selection to the previous or next
// enabled segment, Home/End to the first and last (no wrap-around). Each segment is its own
// accessible element (a radio button named by its text or accessible name, checked when
// selected) inside a grouping named by the control's accessible name. The looks come from the
// design tokens and follow the light or dark palette; the selection slides with Motion::quick.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QVariantAnimation;

namespace DesignKit {

class SegmentButton;

class SegmentedControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)

public:
    explicit SegmentedControl(QWidget* parent = nullptr);
    SegmentedControl(const QStringList& segments, QWidget* parent = nullptr);

    // Adds a segment with a text and/or a symbol; returns its index. A symbol-only segment needs
    // `accessibleName` (it is also its tooltip).
    int addSegment(const QString& text, const QString& symbol = {}, const QString& accessibleName = {});
    int count() const { return int(m_segments.size()); }

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index); // ignored when out of range
    QString segmentText(int index) const;
    void setSegmentEnabled(int index, bool enabled);
    bool isSegmentEnabled(int index) const;
    QAbstractButton* segmentButton(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Any change of the selection, by the user or by setCurrentIndex.
    void currentIndexChanged(int index);
    // A change the user made (click or key).
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class SegmentButton;
    void select(int index, bool byUser);
    void moveSelection(int from, int step);
    void layoutSegments();
    QRectF pillRect() const;

    QList<SegmentButton*> m_segments;
    int m_current = -1;
    QRectF m_pillFrom;
    QPointer<QVariantAnimation> m_slide;
    double m_slideProgress = 1;
};

} // namespace DesignKit
