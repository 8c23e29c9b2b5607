#pragma once
// A word-wrapping label for rich text that our own renderers built (every piece of backend or user
// text HTML-escaped). Links open only when clicked (or activated from the keyboard) and only for
// http(s) addresses; the label never selects text on its own.
//
// Lines break between words; only a word wider than the whole line (a long address, a chemical
// name in a narrow cell) is broken inside, so nothing runs past the edge and the text itself is
// never changed. QLabel lays rich text out with plain word wrapping each time it lays it out again
// (new text, a resize, a font or style change); the label then gives its document
// QTextOption::WrapAtWordBoundaryOrAnywhere before the layout is measured or drawn.
#include <QLabel>

namespace DesignKit {

class RichTextLabel : public QLabel {
    Q_OBJECT
public:
    explicit RichTextLabel(const QString& html = {}, QWidget* parent = nullptr);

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
    // Finishes QLabel's pending layout, then adopts our wrap mode.
    void relayOut() const;
};

} // namespace DesignKit
