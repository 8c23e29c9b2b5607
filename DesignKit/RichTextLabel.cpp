#include "DesignKit/RichTextLabel.h"

#include "DesignKit/ExternalLinks.h"

namespace DesignKit {

RichTextLabel::RichTextLabel(const QString& html, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setText(html);
    connect(this, &QLabel::linkActivated, this, [this](const QString& link) {
        const QUrl url(link, QUrl::StrictMode);
        Q_EMIT linkOpened(url, ExternalLinks::open(url));
    });
}

} // namespace DesignKit
