#include "App/Shell/MacUpdateBanner.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr int kNotesMaxLines = 2;

// At most `maxLines` lines of `text` at `width`, the last one ending in "…" when cut.
QString elidedLines(const QString& text, const QFont& font, int width, int maxLines) {
    if (width <= 0) return text;
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString result;
    for (int n = 0; n < maxLines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        const QString piece = text.mid(line.textStart(), line.textLength());
        if (n == maxLines - 1 && line.textStart() + line.textLength() < text.size()) {
            const QString rest = text.mid(line.textStart()).simplified();
            result += metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        result += piece;
    }
    layout.endLayout();
    return result;
}

// A filled circle in the accent colour with a down arrow cut out of it.
QPixmap downloadSymbol(const QColor& tint, int size, qreal dpr) {
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    QPen arrow(Qt::white, size * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(arrow);
    p.setBrush(Qt::NoBrush);
    const qreal c = size / 2.0;
    p.drawLine(QPointF(c, size * 0.26), QPointF(c, size * 0.72));
    QPainterPath head;
    head.moveTo(size * 0.32, size * 0.54);
    head.lineTo(c, size * 0.72);
    head.lineTo(size * 0.68, size * 0.54);
    p.drawPath(head);
    return pixmap;
}

} // namespace

MacUpdateBanner::MacUpdateBanner(MacAppcast update, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_update(std::move(update)), m_onDismiss(std::move(onDismiss)) {
    setObjectName(QStringLiteral("MacUpdateBanner"));
    setAccessibleName(tr("Update available"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);

    m_icon = new QLabel(this);
    m_icon->setAccessibleName(QString());
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = new QLabel(tr("A new version of Kestrovanthel is available."), this);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    column->addWidget(m_title);

    m_notes = new QLabel(this);
    m_notes->setTextFormat(Qt::PlainText); // the manifest's words, shown verbatim
    m_notes->setWordWrap(true);
    QFont notesFont = m_notes->font();
    notesFont.setPointSizeF(notesFont.pointSizeF() * 0.85);
    m_notes->setFont(notesFont);
    m_notes->setForegroundRole(QPalette::PlaceholderText);
    const bool hasNotes = m_update.releaseNotes && !m_update.releaseNotes->isEmpty();
    m_notes->setVisible(hasNotes);
    if (hasNotes) m_notes->setToolTip(*m_update.releaseNotes);
    column->addWidget(m_notes);
    row->addLayout(column, 1);

    row->addSpacing(12);

    m_download = new QPushButton(tr("Download"), this);
    m_download->setDefault(true);
    m_download->setAccessibleDescription(tr("Opens the download page in your browser."));
    m_download->setToolTip(tr("Opens the download page in your browser."));
    connect(m_download, &QPushButton::clicked, this, &MacUpdateBanner::openDownloadPage);
    row->addWidget(m_download, 0, Qt::AlignVCenter);

    m_later = new QPushButton(tr("Later"), this);
    connect(m_later, &QPushButton::clicked, this, [this] {
        if (m_onDismiss) m_onDismiss();
    });
    row->addWidget(m_later, 0, Qt::AlignVCenter);

    updateIcon();
    updateNotesText();
}

void MacUpdateBanner::openDownloadPage() {
    // The manifest was checked when it was decoded; check again right before leaving the app.
    if (!MacUpdateChecker::isAllowedURL(m_update.downloadURL)) return;
    QDesktopServices::openUrl(m_update.downloadURL);
}

void MacUpdateBanner::updateNotesText() {
    if (!m_update.releaseNotes || m_update.releaseNotes->isEmpty()) return;
    const int width = m_notes->width() > 0 ? m_notes->width() : 360;
    m_notes->setText(elidedLines(*m_update.releaseNotes, m_notes->font(), width, kNotesMaxLines));
}

void MacUpdateBanner::updateIcon() {
    const int size = QFontMetrics(m_title->font()).height() + 6;
    m_icon->setPixmap(downloadSymbol(palette().color(QPalette::Highlight), size, devicePixelRatioF()));
}

void MacUpdateBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateNotesText();
}

void MacUpdateBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) updateIcon();
}

void MacUpdateBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A translucent bar over the content, with a hairline along its top edge.
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.94);
    p.fillRect(rect(), material);
    QColor divider = palette().color(QPalette::WindowText);
    divider.setAlphaF(0.15);
    p.setPen(QPen(divider, 0));
    p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
}
