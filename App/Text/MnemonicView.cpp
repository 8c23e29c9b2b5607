#include "App/Text/MnemonicView.h"

#include "App/Text/HTMLView.h"
#include "App/Text/MnemonicContentView.h"

#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include <cmath>

MnemonicView::MnemonicView(const QString& html, qreal height, QWidget* parent)
    : QWidget(parent), m_html(html), m_height(height) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(std::max<int>(std::ceil(m_height), HTMLView::kMinimumHeight));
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
        m_htmlView->deleteLater();
    }
    m_htmlView = new HTMLView(m_html, this);
    connect(m_htmlView, &HTMLView::contentHeightChanged, this, &MnemonicView::setViewHeight);
    layout()->addWidget(m_htmlView);
}

void MnemonicView::setViewHeight(qreal height) {
    m_height = height;
    setFixedHeight(std::max<int>(std::ceil(height), HTMLView::kMinimumHeight));
    Q_EMIT viewHeightChanged(height);
}

QSize MnemonicView::sizeHint() const {
    return QSize(QWidget::sizeHint().width(), std::max<int>(std::ceil(m_height), HTMLView::kMinimumHeight));
}

void MnemonicView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}
