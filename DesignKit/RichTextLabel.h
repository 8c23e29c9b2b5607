#pragma once
// A word-wrapping label for rich text that our own renderers built (every piece of backend or user
// text HTML-escaped). Links open only when clicked (or activated from the keyboard) and only for
// http(s) addresses; the label never selects text on its own.
//
// Lines break between words; only a word wider than the whole line (a long address, a chemical
// name in a narrow cell) is broken inside, so nothing runs past the edge and the text itself is
// never changed. QLabel lays rich text out with plain word wrapping each time it lays it out again
// (new text, a resize, a font or style change); the label then gives its document
// QTextOption::WrapAtWordBoundaryOrAnywhere before the layout is measured or drawn. A text holding a
// word longer than any language has (over `longestWord` characters between two places a line may
// break: a hostile answer) is broken anywhere, all of it: Qt looks for the end of such a word again on
// every line it fills, which for a word of 20,000 letters takes seconds.
#include "DesignKit/WidthMemo.h"

#include <QLabel>

namespace DesignKit {

class RichTextLabel : public QLabel {
    Q_OBJECT
public:
    explicit RichTextLabel(const QString& html = {}, QWidget* parent = nullptr);

    static constexpr qsizetype longestWord = 1000;

    // Sets the text; only a text with links becomes interactive (and a keyboard tab stop).
    void setHtml(const QString& html);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A link was activated; `opened` tells whether it was handed to the browser.
    void linkOpened(const QUrl& url, bool opened);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Gives the document our wrap mode when QLabel has put its own back; returns whether it did.
    bool adoptWrapMode() const;
    // Finishes QLabel's pending layout, if any, then adopts our wrap mode.
    void relayOut() const;
    // A text broken anywhere is laid out once for each width it is measured or painted at, by the
    // label itself: QLabel lays the whole text out twice for each measure (putting its own width
    // back), and in plain word wrapping first after each resize, shaping the whole text each time.
    bool laysOutItself() const;

    // Whether the text holds a word longer than `longestWord`, once known (after new text, at the next
    // layout: QLabel fills its document then).
    mutable bool m_breaksAnywhere = false;
    mutable bool m_wordsKnown = false;
    // QLabel has a layout of its own to finish (after new text, a resize, a font or style change),
    // finished before the label is next measured or painted.
    mutable bool m_layoutPending = true;
    mutable WidthMemo<int> m_heights;
};

} // namespace DesignKit
