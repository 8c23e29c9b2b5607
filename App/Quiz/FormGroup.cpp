/*
 * Builds one section of a grouped form: an optional header label, a RowBox that holds the rows in
 * its own vertical layout, and a footer label that stays hidden until it gets text. RowBox paints
 * the rounded background and draws the hairlines between rows. It reads the row positions from the
 * layout each time it paints, so rows added, hidden or resized later need no extra bookkeeping.
 * The header and footer take the secondary foreground colour, and that colour is set again
 * whenever the group's palette changes.
 */
#include "App/Quiz/FormGroup.h"

#include "DesignKit/Color.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The rounded box: the rows' background and the hairlines between them.
class RowBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The corner radius is the md design token minus 2.
        path.addRoundedRect(QRectF(rect()), DesignKit::Radius::md - 2, DesignKit::Radius::md - 2);
        p.fillPath(path, DesignKit::Color::surfaceSecondary(this));
        const QColor line = DesignKit::Color::separator(this);
        const auto* box = layout();
        if (!box)
            return;
        // Hidden rows are skipped, and a hairline goes above each visible row except the first.
        // Hiding a row therefore never leaves a doubled or dangling line. Each line starts 16 px
        // in, which matches the rows' left margin, runs to the right edge, and is centred on the
        // row's top edge.
        bool first = true;
        for (int i = 0; i < box->count(); ++i) {
            QWidget* row = box->itemAt(i)->widget();
            if (!row || row->isHidden())
                continue;
            if (!first)
                p.fillRect(QRectF(16, row->geometry().top() - 0.5, width() - 16, 1), line);
            first = false;
        }
    }
};

} // namespace

FormGroup::FormGroup(const QString& header, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!header.isEmpty()) {
        m_header = new QLabel(header, this);
        m_header->setTextFormat(Qt::PlainText);
        m_header->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::footnote, QFont::DemiBold));
        m_header->setContentsMargins(16, 0, 16, 0);
        column->addWidget(m_header);
    }
    m_box = new RowBox(this);
    m_rows = new QVBoxLayout(m_box);
    m_rows->setContentsMargins(16, 6, 16, 6);
    // The 1 px spacing is the gap between rows, where the hairlines are drawn.
    m_rows->setSpacing(1);
    column->addWidget(m_box);
    m_footer = new QLabel(this);
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setWordWrap(true);
    m_footer->setFont(DesignKit::AppFont::footnote());
    m_footer->setContentsMargins(16, 0, 16, 0);
    m_footer->hide();
    column->addWidget(m_footer);
    refreshColours();
}

void FormGroup::addRow(QWidget* row) {
    row->setParent(m_box);
    // A row is held to at least 40 px tall; if the row already has a larger minimum, that one is
    // kept.
    row->setMinimumHeight(std::max(row->minimumHeight(), 40));
    m_rows->addWidget(row);
}

void FormGroup::setFooter(const QString& text) {
    m_footer->setText(text);
    m_footer->setVisible(!text.isEmpty());
}

QString FormGroup::footer() const {
    // This checks visibility as well as the text, so a footer hidden directly through
    // footerLabel() reads as empty.
    return m_footer->isHidden() ? QString() : m_footer->text();
}

void FormGroup::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // refreshColours derives its colour from the group's own palette, so it has to run again
    // whenever that palette changes.
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}

void FormGroup::refreshColours() {
    const QColor secondary = DesignKit::Color::secondaryForeground(palette());
    QPalette pal = palette();
    // Only WindowText is overridden, on a copy of the group's palette, so the labels keep every
    // other role.
    pal.setColor(QPalette::WindowText, secondary);
    if (m_header)
        m_header->setPalette(pal);
    m_footer->setPalette(pal);
}
