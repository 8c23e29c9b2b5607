/*
 * Builds each inset group as one column: the header label, a GroupBox that paints the rounded
 * surface and the hairlines, and the footer label. The box reads the group's own row list through
 * a pointer, so rows added or cleared are seen on its next paint with no extra bookkeeping. The
 * box stays hidden until the first row arrives and hides again after clearRows. Label colours are
 * set once when the group is built and again on each palette change.
 */
#include "App/Planning/InsetGroup.h"

#include "App/Planning/MeasuredLabel.h"
#include "DesignKit/Color.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The rounded surface behind the rows, with a hairline between neighbouring rows.
class GroupBox : public QWidget {
public:
    using QWidget::QWidget;
    // Points at the owning group's row list; while it is null, only the surface is painted.
    QList<QWidget*>* rows = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), DesignKit::Radius::md, DesignKit::Radius::md);
        p.fillPath(path, DesignKit::Color::surfaceSecondary(this));
        if (!rows)
            return;
        p.setPen(QPen(DesignKit::Color::separator(this), 1));
        // The loop starts at the second row because each line sits on a row's top edge, so the
        // first row gets none; hidden rows draw no line.
        for (int i = 1; i < rows->size(); ++i) {
            const QWidget* row = rows->at(i);
            if (!row->isVisible())
                continue;
            const int y = row->geometry().top();
            // The half-pixel offset puts the 1-pixel pen on one device row instead of blurring it
            // across two (a row at y 44 draws at 44.5). Each line starts at the lg inset and runs
            // to the right edge.
            p.drawLine(QPointF(DesignKit::Spacing::lg, y + 0.5), QPointF(width(), y + 0.5));
        }
    }
};

} // namespace

InsetGroup::InsetGroup(const QString& header, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_header = new MeasuredLabel(header, this);
    // Section headers read as the settings form's do: small and semi-bold.
    m_header->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::footnote, QFont::DemiBold));
    m_header->setContentsMargins(int(DesignKit::Spacing::lg), 0, int(DesignKit::Spacing::lg), 0);
    // An empty header hides the label, so it takes no line and no layout spacing.
    m_header->setVisible(!header.isEmpty());
    layout->addWidget(m_header);

    auto* box = new GroupBox(this);
    // The box holds a pointer to m_rows. It is valid because the group owns both the box and the
    // list.
    box->rows = &m_rows;
    m_box = box;
    m_boxLayout = new QVBoxLayout(m_box);
    m_boxLayout->setContentsMargins(0, 0, 0, 0);
    m_boxLayout->setSpacing(0);
    // The box stays hidden until addRow, so a footer-only group shows no empty surface.
    m_box->hide();
    layout->addWidget(m_box);

    m_footer = new MeasuredLabel(QString(), this);
    m_footer->setFont(DesignKit::AppFont::footnote());
    m_footer->setContentsMargins(int(DesignKit::Spacing::lg), 0, int(DesignKit::Spacing::lg), 0);
    m_footer->hide();
    layout->addWidget(m_footer);
    // Applies the current palette's colours to both labels; changeEvent calls this again on each
    // palette change.
    refreshColours();
}

void InsetGroup::addRow(QWidget* row) {
    m_rows.append(row);
    m_boxLayout->addWidget(row);
    m_box->show();
}

void InsetGroup::clearRows() {
    for (QWidget* row : std::as_const(m_rows)) {
        m_boxLayout->removeWidget(row);
        row->hide();
        // Each row leaves the layout and is hidden at once. deleteLater defers its deletion to the
        // event loop, so a row whose own event led here is not deleted while that event is still
        // running.
        row->deleteLater();
    }
    m_rows.clear();
    // With no rows left, the box hides again.
    m_box->hide();
}

void InsetGroup::setFooter(const std::optional<QString>& text) {
    // setShownText skips the update when the text is unchanged, so the label's measured heights
    // are kept.
    m_footer->setShownText(text.value_or(QString()));
    m_footer->setVisible(text.has_value());
}

QLabel* InsetGroup::headerLabel() const {
    return m_header;
}
QLabel* InsetGroup::footerLabel() const {
    return m_footer;
}

QString InsetGroup::headerText() const {
    return m_header->text();
}
QString InsetGroup::footerText() const {
    return m_footer->text();
}
bool InsetGroup::footerVisible() const {
    // isHidden reports the label's own flag, so this stays true even while the group itself is off
    // screen.
    return !m_footer->isHidden();
}

void InsetGroup::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}

void InsetGroup::refreshColours() {
    for (QLabel* label : {m_header, m_footer}) {
        QPalette pal = label->palette();
        // The colour comes from the group's palette, not the label's, and is written as each
        // label's WindowText.
        pal.setColor(QPalette::WindowText, DesignKit::Color::secondaryForeground(palette()));
        label->setPalette(pal);
    }
}
