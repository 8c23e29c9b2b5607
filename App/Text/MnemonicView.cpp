/*
 * Hosts an HTMLView and keeps this widget's fixed height in step with its page. The view reports
 * its content height, setViewHeight stores it, and applyHeight fixes the height at shownHeight.
 * Once shown, the nearest enclosing scroll area's viewport is watched, and its resizes move the
 * cap of three quarters of its height. Whenever that cap cuts the page, the page scrolls itself. A
 * new HTML text replaces the HTMLView while keeping the last measured height, and each resize
 * redraws the rounded mask.
 */
#include "App/Text/MnemonicView.h"

#include "App/Text/HTMLView.h"
#include "App/Text/MnemonicContentView.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include <cmath>

MnemonicView::MnemonicView(const QString& html, qreal height, QWidget* parent)
    : QWidget(parent), m_html(html), m_height(height) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // There is no viewport yet here, so only the floor applies to the starting height.
    setFixedHeight(shownHeight());
    rebuild();
}

QString MnemonicView::fragmentForText(const QString& text) {
    if (MnemonicContentView::looksLikeHTML(text))
        return text;
    return QStringLiteral("<div style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</div>");
}

void MnemonicView::setHtml(const QString& html) {
    if (html == m_html)
        return;
    m_html = html;
    rebuild();
}

void MnemonicView::rebuild() {
    if (m_htmlView) {
        m_htmlView->hide();
        // Hidden first so it stops taking space in the layout at once. The delete itself waits for
        // the event loop.
        m_htmlView->deleteLater();
    }
    m_htmlView = new HTMLView(m_html, this);
    connect(m_htmlView, &HTMLView::contentHeightChanged, this, &MnemonicView::setViewHeight);
    layout()->addWidget(m_htmlView);
    applyHeight();
}

void MnemonicView::setViewHeight(qreal height) {
    m_height = height;
    applyHeight();
    Q_EMIT viewHeightChanged(height);
}

int MnemonicView::shownHeight() const {
    // Worked example: with a 400 px viewport the bound is 300, so a measured 500.4 becomes 501 and
    // shows at 300.
    const int content = std::max<int>(std::ceil(m_height), HTMLView::kMinimumHeight);
    if (!m_viewport)
        return content;
    // A band of the scroll area stays outside the page, so the wheel can still move the area.
    const int bound = std::max<int>(m_viewport->height() * 3 / 4, HTMLView::kMinimumHeight);
    return std::min(content, bound);
}

void MnemonicView::applyHeight() {
    const int shown = shownHeight();
    // In that example 300 < 501, so the page scrolls inside the view. A page that fits leaves
    // scrolling to the outer area.
    if (m_htmlView)
        m_htmlView->setScrollsItself(shown < std::ceil(m_height));
    // Changed only when one of the three differs, so a resize that leaves the bound alone costs no
    // relayout.
    if (height() != shown || minimumHeight() != shown || maximumHeight() != shown)
        setFixedHeight(shown);
}

void MnemonicView::followScrollArea() {
    QWidget* viewport = nullptr;
    // Only the nearest QAbstractScrollArea counts. When there is none, the viewport is null and
    // the cap is removed.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            viewport = area->viewport();
            break;
        }
    }
    // With the same viewport, or still none, the filter is already in place.
    if (viewport == m_viewport)
        return;
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    m_viewport = viewport;
    if (m_viewport)
        m_viewport->installEventFilter(this);
    applyHeight();
}

void MnemonicView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Ancestors are looked up again on every show, so a view moved into another scroll area
    // follows the new one.
    followScrollArea();
}

bool MnemonicView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewport && event->type() == QEvent::Resize)
        applyHeight();
    // Only watches the event, never consumes it, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

QSize MnemonicView::sizeHint() const {
    return QSize(QWidget::sizeHint().width(), shownHeight());
}

void MnemonicView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    // Clips the widget, web view included, to the rounded rectangle. The integer polygon gives
    // hard, unsmoothed edges.
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}
