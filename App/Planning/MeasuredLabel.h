#pragma once
// A wrapped plain-text label that measures its height once per width. A long list's layout asks
// every row, on every pass, at several widths (the row's own and the minimum ones), more than Qt
// remembers per widget; a list of thousands of rows would measure its texts again with each page
// it adds.
#include <QLabel>
#include <QList>
#include <QPair>

class MeasuredLabel : public QLabel {
    Q_OBJECT
public:
    explicit MeasuredLabel(const QString& text = {}, QWidget* parent = nullptr);

    // Sets the text (plain) and forgets the heights measured for the old one. (QLabel::setText
    // would keep them: set the text through this.)
    void setShownText(const QString& text);

    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;

private:
    static constexpr int kRemembered = 8;
    mutable QList<QPair<int, int>> m_heights; // (width, height), the latest last
};
