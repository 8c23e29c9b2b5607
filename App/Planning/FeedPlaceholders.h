#pragma once
// What the card feeds (Daily Study, For You) show while their cards load: three rounded
// "thin material" panels with shimmering skeleton rows, cut off below rather than squeezed.
#include <QWidget>

// The rounded translucent panel behind a feed card (and its placeholders).
class MaterialPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// `padding` is the page's horizontal padding, `inset` the panel's own margin and `heroHeight`
// the height of the large skeleton block in the middle of each panel.
QWidget* makeFeedPlaceholders(int padding, int inset, int heroHeight);
