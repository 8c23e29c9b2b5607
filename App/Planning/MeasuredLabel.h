#pragma once
// A wrapped plain-text label that measures its height once per width. A long list's layout asks
// every row, on every pass, at several widths (the row's own and the minimum ones), more than Qt
// remembers per widget; a list of thousands of rows would measure its texts again with each page
// it adds.
#include "DesignKit/WidthMemo.h"

#include <QLabel>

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
    mutable DesignKit::WidthMemo<int, 8> m_heights;
};
