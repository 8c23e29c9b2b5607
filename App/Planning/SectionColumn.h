#pragma once
// The sections of a long list one under another, a fixed space apart, the closing one last. It
// lays them out itself and keeps each section's height per width until that section changes, so
// adding a page of rows measures only what is new: a column of thousands of rows costs a layout
// pass no more than a short one (Qt's own layouts measure every nested row again whenever they are
// asked at another width, which a scroll area does on every pass).
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

class SectionColumn : public QWidget {
    Q_OBJECT
public:
    explicit SectionColumn(int spacing, QWidget* parent = nullptr);
    ~SectionColumn() override;

    // Adds `section` (parented to the column) under the others, above the closing section.
    void addSection(QWidget* section);
    // The section that stays last (replacing any before).
    void setClosingSection(QWidget* section);
    QList<QWidget*> sections() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    using Heights = QList<QPair<int, int>>; // (width, height), the latest last
    static constexpr int kRemembered = 4;
    void watch(QWidget* section);
    int sectionHeight(QWidget* section, int width) const;
    void changed();
    void place();

    int m_spacing;
    QList<QWidget*> m_sections;
    QPointer<QWidget> m_closing;
    mutable QHash<const QWidget*, Heights> m_heights;
    mutable Heights m_totals;
};
