#pragma once
// A word-wrapping label for rich text that our own renderers built (every piece of backend or user
// text HTML-escaped). Links open only when clicked (or activated from the keyboard) and only for
// http(s) addresses; the label never selects text on its own.
#include <QLabel>

namespace DesignKit {

class RichTextLabel : public QLabel {
    Q_OBJECT
public:
    explicit RichTextLabel(const QString& html = {}, QWidget* parent = nullptr);

    // Sets the text; only a text with links becomes interactive (and a keyboard tab stop).
    void setHtml(const QString& html);

Q_SIGNALS:
    // A link was activated; `opened` tells whether it was handed to the browser.
    void linkOpened(const QUrl& url, bool opened);
};

} // namespace DesignKit
