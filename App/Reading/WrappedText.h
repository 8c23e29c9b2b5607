#pragma once
// A word-wrapped plain-text label the student can select with the mouse, for the rows of a long
// list: it shows labelText(text), its size hints take no text layout, and its text is laid out once
// per width, for its height and its painting together, in a layout it shares with a list's measure
// of the same text (DesignKit/VirtualRowsText). (A selectable label lays its whole text out twice for
// every height asked of it and again to paint; its own document is laid out only once the student
// points at, presses or focuses the text.)
#include "DesignKit/WidthMemo.h"

#include <QDeadlineTimer>
#include <QLabel>

#include <memory>
#include <optional>

namespace DesignKit {
class WrappedTextLayout;
}

class WrappedText : public QLabel {
    Q_OBJECT
public:
    WrappedText(const QString& text, const QFont& font, QWidget* parent = nullptr);

    // Shows labelText(text).
    void setShownText(const QString& text);

    // The height this label would take at `width` showing labelText(text), found without touching
    // the label; none when `deadline` passed first (the work done is kept for the next call).
    std::optional<int> heightShowing(const QString& text, int width,
                                     QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever)) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // About eighty characters wide (less for a shorter text) and as many lines as that makes,
    // estimated from the text's length.
    QSize sizeHint() const override;
    // One line of a few characters.
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::optional<int> heightOf(const QString& shown, int width, QDeadlineTimer deadline) const;

    mutable DesignKit::WidthMemo<int> m_heights;
    std::shared_ptr<const DesignKit::WrappedTextLayout> m_painted;
};
