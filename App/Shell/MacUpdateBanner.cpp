/*
 * Shows a bar offering a newer build from a MacAppcast: a title, release notes cut to at most two
 * lines, and Download and Later buttons. The notes are re-cut to the label's width on every
 * resize, and the icon is redrawn on palette or style changes so it follows the highlight color.
 * Download checks the URL again with MacUpdateChecker::isAllowedURL before opening it. Later only
 * calls the caller's onDismiss, leaving the hiding to the caller.
 */
#include "App/Shell/MacUpdateBanner.h"

#include "DesignKit/ButtonStyles.h"
#include "DesignKit/ExternalLinks.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr int kNotesMaxLines = 2;

// At most `maxLines` lines of `text` at `width`, the last one ending in "…" when cut.
QString elidedLines(const QString& text, const QFont& font, int width, int maxLines) {
    // With no usable width, the text is returned uncut.
    if (width <= 0)
        return text;
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString result;
    // Lines are laid out one at a time; on the last allowed line, if text remains past it,
    // everything from that line's start is collapsed with simplified() and elided to one width.
    // For example, notes that wrap to three lines give line one verbatim plus the elided rest
    // ending in "…".
    for (int n = 0; n < maxLines; ++n) {
        QTextLine line = layout.createLine();
        // The text ran out before maxLines, so everything laid out so far is returned whole.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const QString piece = text.mid(line.textStart(), line.textLength());
        if (n == maxLines - 1 && line.textStart() + line.textLength() < text.size()) {
            const QString rest = text.mid(line.textStart()).simplified();
            result += metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // Pieces are joined without line breaks; the word-wrapping label breaks them again at
        // display.
        result += piece;
    }
    // Reached on every path out of the loop, so the layout is always closed.
    layout.endLayout();
    return result;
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
    // The icon gets an empty accessible name because the title already says what it signals.
    m_icon->setAccessibleName(QString());
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = new QLabel(tr("A new version of Kestrovanthel is available."), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::subheadline, QFont::DemiBold));
    column->addWidget(m_title);

    m_notes = new QLabel(this);
    m_notes->setTextFormat(Qt::PlainText); // the manifest's words, shown verbatim
    m_notes->setWordWrap(true);
    m_notes->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::caption1));
    m_notes->setForegroundRole(QPalette::PlaceholderText);
    // Notes that are absent or empty leave the label hidden and without a tool tip.
    const bool hasNotes = m_update.releaseNotes && !m_update.releaseNotes->isEmpty();
    m_notes->setVisible(hasNotes);
    if (hasNotes) {
        // A tool tip guesses rich text from the text itself: hand it the notes already escaped.
        m_notes->setToolTip(Qt::convertFromPlainText(*m_update.releaseNotes, Qt::WhiteSpaceNormal));
    }
    column->addWidget(m_notes);
    row->addLayout(column, 1);

    row->addSpacing(12);

    m_download = new QPushButton(tr("Download"), this);
    DesignKit::PrimaryButtonStyle{}.apply(m_download);
    m_download->setAccessibleDescription(tr("Opens the download page in your browser."));
    m_download->setToolTip(tr("Opens the download page in your browser."));
    connect(m_download, &QPushButton::clicked, this, &MacUpdateBanner::openDownloadPage);
    row->addWidget(m_download, 0, Qt::AlignVCenter);

    m_later = new QPushButton(tr("Later"), this);
    DesignKit::SecondaryButtonStyle{}.apply(m_later);
    connect(m_later, &QPushButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    row->addWidget(m_later, 0, Qt::AlignVCenter);

    updateIcon();
    updateNotesText();
}

void MacUpdateBanner::openDownloadPage() {
    // The manifest was checked when it was decoded; check again right before leaving the app.
    if (!MacUpdateChecker::isAllowedURL(m_update.downloadURL))
        return;
    DesignKit::ExternalLinks::open(m_update.downloadURL);
}

void MacUpdateBanner::updateNotesText() {
    if (!m_update.releaseNotes || m_update.releaseNotes->isEmpty())
        return;
    // Before the first layout the label has width 0, so 360 px is used until resizeEvent calls
    // again with the real width.
    const int width = m_notes->width() > 0 ? m_notes->width() : 360;
    m_notes->setText(elidedLines(*m_update.releaseNotes, m_notes->font(), width, kNotesMaxLines));
}

void MacUpdateBanner::updateIcon() {
    // The icon is square and as tall as one line of the title3 style.
    const int size = QFontMetrics(DesignKit::AppFont::textStyle(DesignKit::TextStyle::title3)).height();
    // The icon is drawn at the device pixel ratio so it stays sharp on high-density screens, in
    // the palette's highlight color.
    m_icon->setPixmap(DesignKit::Symbols::pixmap(QStringLiteral("arrow.down.circle.fill"), QSize(size, size),
                                                 palette().color(QPalette::Highlight), devicePixelRatioF()));
}

void MacUpdateBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateNotesText();
}

void MacUpdateBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateIcon();
}

void MacUpdateBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A translucent bar over the content, with a hairline along its top edge.
    QColor material = palette().color(QPalette::Window);
    // An alpha of 0.94 lets a trace of the content below show through the bar.
    material.setAlphaF(0.94);
    p.fillRect(rect(), material);
    QColor divider = palette().color(QPalette::WindowText);
    divider.setAlphaF(0.15);
    // A pen width of 0 draws a cosmetic one-pixel line; y = 0.5 centres it on the top pixel row.
    p.setPen(QPen(divider, 0));
    p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
}
