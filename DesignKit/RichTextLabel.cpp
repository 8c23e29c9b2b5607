#include "DesignKit/RichTextLabel.h"

#include "DesignKit/ExternalLinks.h"

namespace DesignKit {

namespace {
// A label breaks lines only between words, so one long word or address would widen it past its
// column. Offer a break (a zero-width space) inside every run of more than kLongestRun characters
// without a space, in the text between the tags; entities and tags stay whole.
constexpr int kLongestRun = 16;

QString breakableHtml(const QString& html) {
    QString out;
    out.reserve(html.size() + html.size() / kLongestRun);
    int run = 0;
    bool inTag = false;
    bool inEntity = false;
    for (const QChar c : html) {
        if (inTag) {
            inTag = c != u'>';
        } else if (c == u'<') {
            inTag = true;
            run = 0; // a tag may end a word (<br>, </p>); a break inside formatting is harmless
        } else if (inEntity) {
            inEntity = c != u';';
            if (!inEntity)
                ++run;
        } else if (c == u'&') {
            inEntity = true;
        } else if (c.isSpace() || c == QChar(0x200B)) {
            run = 0;
        } else if (!c.isLowSurrogate() && ++run > kLongestRun) {
            out += QChar(0x200B);
            run = 1;
        }
        out += c;
    }
    return out;
}
} // namespace

RichTextLabel::RichTextLabel(const QString& html, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setOpenExternalLinks(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setHtml(html);
    connect(this, &QLabel::linkActivated, this, [this](const QString& link) {
        const QUrl url(link, QUrl::StrictMode);
        Q_EMIT linkOpened(url, ExternalLinks::open(url));
    });
}

void RichTextLabel::setHtml(const QString& html) {
    const bool hasLinks = html.contains(QLatin1String("<a href="));
    setTextInteractionFlags(hasLinks ? Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard
                                     : Qt::NoTextInteraction);
    setFocusPolicy(hasLinks ? Qt::StrongFocus : Qt::NoFocus);
    setText(breakableHtml(html));
}

} // namespace DesignKit
