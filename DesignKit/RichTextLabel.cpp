#include "DesignKit/RichTextLabel.h"

#include "DesignKit/ExternalLinks.h"

#include <QEvent>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace DesignKit {

namespace {

// Whether `text` holds a stretch longer than RichTextLabel::longestWord with no place a line may break.
bool hasOverlongWord(const QString& text) {
    if (text.size() <= RichTextLabel::longestWord)
        return false;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype last = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        if (at - last > RichTextLabel::longestWord)
            return true;
        last = at;
    }
    return false;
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
    setText(html);
    m_heights.clear();
    m_layoutPending = true;
    m_wordsKnown = false;
}

bool RichTextLabel::adoptWrapMode() const {
    QTextDocument* document = findChild<QTextDocument*>();
    if (!document || !wordWrap())
        return false;
    QTextOption option = document->defaultTextOption();
    const QTextOption::WrapMode mode =
        m_breaksAnywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (option.wrapMode() == mode)
        return false;
    option.setWrapMode(mode);
    document->setDefaultTextOption(option);
    return true;
}

bool RichTextLabel::laysOutItself() const {
    return m_breaksAnywhere && !m_layoutPending && wordWrap() && indent() <= 0 && frameWidth() == 0 &&
           findChild<QTextDocument*>();
}

void RichTextLabel::relayOut() const {
    // Measuring makes QLabel finish a pending layout, in its own wrap mode (filling its document first
    // after new text); ours replaces it.
    if (m_layoutPending)
        (void)QLabel::heightForWidth(width());
    m_layoutPending = false;
    if (!m_wordsKnown) {
        const QTextDocument* document = findChild<QTextDocument*>();
        m_breaksAnywhere = document && hasOverlongWord(document->toPlainText());
        m_wordsKnown = true;
    }
    adoptWrapMode();
}

int RichTextLabel::heightForWidth(int width) const {
    // Each answer lays the whole text out (twice: QLabel puts its own width back afterwards), and the
    // layouts around a label ask the same few widths again and again.
    if (const int* known = m_heights.find(width))
        return *known;
    relayOut();
    if (laysOutItself()) {
        // As QLabel measures, but the text stays laid out at the width asked (see paintEvent).
        const QMargins margins = contentsMargins();
        const int extra = 2 * margin();
        QTextDocument* document = findChild<QTextDocument*>();
        document->setTextWidth(std::max(0, width - margins.left() - margins.right() - extra));
        const int height =
            int(std::ceil(document->size().height())) + extra + margins.top() + margins.bottom();
        return m_heights.remember(width, std::max(height, minimumHeight()));
    }
    int height = QLabel::heightForWidth(width);
    // A change no event told of (a new alignment or margin) made QLabel lay the text out anew in its
    // own wrap mode just now: measured again in ours.
    if (adoptWrapMode())
        height = QLabel::heightForWidth(width);
    return m_heights.remember(width, height);
}

QSize RichTextLabel::sizeHint() const {
    relayOut();
    if (m_breaksAnywhere) {
        // Eighty letters wide, as QLabel first tries: it would go on to lay the text out at several
        // widths to find its ideal one.
        const QMargins margins = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
        const int width = std::min(80 * fontMetrics().averageCharWidth(), maximumWidth() - margins.left() -
                                                                                margins.right()) +
                          margins.left() + margins.right();
        return QSize(width, heightForWidth(width));
    }
    return QLabel::sizeHint();
}

QSize RichTextLabel::minimumSizeHint() const {
    relayOut();
    if (m_breaksAnywhere) {
        // As narrow as its widest letter and one line high: QLabel would lay the text out a letter
        // to a line to find that out.
        const QFontMetrics metrics = fontMetrics();
        const int extra = 2 * margin();
        return QSize(metrics.maxWidth() + extra, metrics.height() + extra).grownBy(contentsMargins());
    }
    return QLabel::minimumSizeHint();
}

bool RichTextLabel::event(QEvent* event) {
    // A text that lays itself out takes its new width when it is next painted (QLabel's own handling
    // of a resize is only to mark its layout as due).
    if (event->type() == QEvent::Resize && laysOutItself())
        return QFrame::event(event);
    const bool handled = QLabel::event(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::Polish:
        m_heights.clear();
        m_layoutPending = true;
        break;
    case QEvent::Resize:
        m_layoutPending = true;
        break;
    default:
        break;
    }
    return handled;
}

void RichTextLabel::paintEvent(QPaintEvent* event) {
    // The layout due since the last change, in our wrap mode, before QLabel draws it.
    relayOut();
    if (laysOutItself()) {
        QTextDocument* document = findChild<QTextDocument*>();
        const qreal width = std::max(0, contentsRect().width() - 2 * margin());
        if (document->textWidth() != width)
            document->setTextWidth(width);
    }
    QLabel::paintEvent(event);
    // A change no measurement followed (a new alignment or margin) was drawn in QLabel's wrap mode
    // just now; the next frame draws it in ours.
    if (adoptWrapMode())
        update();
}

} // namespace DesignKit
