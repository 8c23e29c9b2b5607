#include "DesignKit/RichTextLabel.h"

#include "DesignKit/ExternalLinks.h"

#include <QEvent>
#include <QTextDocument>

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
    relayOut();
}

bool RichTextLabel::adoptWrapMode() const {
    QTextDocument* document = findChild<QTextDocument*>();
    if (!document || !wordWrap())
        return false;
    QTextOption option = document->defaultTextOption();
    if (option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere)
        return false;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    return true;
}

void RichTextLabel::relayOut() const {
    // Measuring makes QLabel finish a pending layout, in its own wrap mode; ours replaces it.
    (void)QLabel::heightForWidth(width());
    adoptWrapMode();
}

int RichTextLabel::heightForWidth(int width) const {
    relayOut();
    return QLabel::heightForWidth(width);
}

QSize RichTextLabel::sizeHint() const {
    relayOut();
    return QLabel::sizeHint();
}

QSize RichTextLabel::minimumSizeHint() const {
    relayOut();
    return QLabel::minimumSizeHint();
}

bool RichTextLabel::event(QEvent* event) {
    const bool handled = QLabel::event(event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::Polish:
        relayOut();
        break;
    default:
        break;
    }
    return handled;
}

void RichTextLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    // A change no measurement followed (a new alignment or margin) was drawn in QLabel's wrap mode
    // just now; the next frame draws it in ours.
    if (adoptWrapMode())
        update();
}

} // namespace DesignKit
