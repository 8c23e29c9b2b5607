#pragma once
// A word-wrapped plain-text label the student can select with the mouse, for the rows of a long
// list: it shows labelText(text), its size hints take no text layout, and its height for a width
// is laid out once per width (a selectable label lays its whole text out twice for every answer,
// and a layout asks for its hints several times over).
#include "DesignKit/WidthMemo.h"

#include <QLabel>

class WrappedText : public QLabel {
    Q_OBJECT
public:
    WrappedText(const QString& text, const QFont& font, QWidget* parent = nullptr);

    // Shows labelText(text).
    void setShownText(const QString& text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // About eighty characters wide (less for a shorter text) and as many lines as that makes,
    // estimated from the text's length.
    QSize sizeHint() const override;
    // One line of a few characters.
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    mutable DesignKit::WidthMemo<int> m_heights;
};
