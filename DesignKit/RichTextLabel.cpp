#include "DesignKit/RichTextLabel.h"

#include "DesignKit/ExternalLinks.h"

namespace DesignKit {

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
    setText(html);
}

} // namespace DesignKit
