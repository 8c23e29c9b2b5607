/*
 * Builds the "Where does this go?" sheet: a bar with the file name shortened in the middle, then a
 * scrolling list holding a "No course" card and, when courses are given, a second card with one
 * row per course. Each row is an UploadDestinationRow, a button that lays its icon and labels out
 * inside itself and paints only its hover, press and focus marks. Clicking a row plays a light
 * haptic and hands onChoose either std::nullopt (No course) or that course's id. Cancel calls
 * onCancel before Sheet's own handler dismisses.
 */
#include "App/Library/UploadDestinationSheet.h"

#include "DesignKit/Color.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/RowsCard.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

using DesignKit::plainLabel;

namespace {

using namespace DesignKit;

void setForeground(QWidget* widget, const QColor& color) {
    DesignKit::setTextColour(widget, color);
}

// One line of text shortened in the middle to the width it is given.
class MiddleElidedLabel : public QLabel {
public:
    MiddleElidedLabel(const QString& text, QWidget* parent)
        : QLabel(parent), m_full(DesignKit::labelText(text)) {
        setTextFormat(Qt::PlainText);
        // The full text shows until the first resize event shortens it to the label's width.
        setText(m_full);
    }
    // A minimum width of 1 lets layouts squeeze the label to any width, and eliding then decides
    // what shows; the height still follows the font.
    QSize minimumSizeHint() const override { return QSize(1, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Elides from the kept full text every time, never from what is shown, so widening the
        // label brings characters back; max(1, ...) keeps the width passed positive even when the
        // label has no width yet.
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(1, width())));
    }

private:
    // The text after DesignKit::labelText, kept whole; setText only ever receives shortened copies
    // of it.
    QString m_full;
};

} // namespace

// The title also goes to the button's own text and accessible name, so the row is known by its
// title although paintEvent draws no text itself.
UploadDestinationRow::UploadDestinationRow(const QString& symbol, const QString& title,
                                           const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setText(title);
    setAccessibleName(title);
    if (!subtitle.isEmpty())
        setAccessibleDescription(subtitle);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(Spacing::lg), int(Spacing::md) - 2, int(Spacing::lg), int(Spacing::md) - 2);
    row->setSpacing(int(Spacing::md));
    m_icon = new QLabel(this);
    m_icon->setFixedWidth(24);
    m_icon->setAlignment(Qt::AlignCenter);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(int(Spacing::xs));
    m_title = plainLabel(title, AppFont::body(), this);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    if (!subtitle.isEmpty()) {
        m_subtitle = plainLabel(subtitle, AppFont::caption(), this);
        m_subtitle->setWordWrap(true);
        column->addWidget(m_subtitle);
    }
    row->addLayout(column, 1);
    // Every label lets mouse events through so presses land on the row itself; otherwise a click
    // on the icon or a title would never press the button or emit clicked.
    for (QLabel* label : findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Colours are set once here and again on each palette or style change.
    refreshColours();
}

QString UploadDestinationRow::title() const {
    return m_title->text();
}
// Empty when the row was built without a subtitle, since m_subtitle stays null then.
QString UploadDestinationRow::subtitle() const {
    return m_subtitle ? m_subtitle->text() : QString();
}

// Redraws the icon in the brand colour at the current device pixel ratio and mutes the subtitle;
// the title keeps the label's own colour.
void UploadDestinationRow::refreshColours() {
    m_icon->setPixmap(
        Symbols::pixmap(m_symbol, QSize(20, 20), Color::brandPrimary(this), devicePixelRatioF()));
    if (m_subtitle)
        setForeground(m_subtitle, Color::textMuted(this));
}

void UploadDestinationRow::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refreshColours();
}

// Hover is tracked by hand so paintEvent can tint the row; update() repaints it at once.
void UploadDestinationRow::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void UploadDestinationRow::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Paints under the child labels: a brand tint at alpha 0.08 while hovered or 0.16 while pressed
// (pressed wins, being tested first), and a 2-pixel ring inset by 2 pixels while focused.
void UploadDestinationRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || m_hovered) {
        QColor tint = Color::brandPrimary(this);
        tint.setAlphaF(isDown() ? 0.16 : 0.08);
        p.fillRect(rect(), tint);
    }
    if (hasFocus()) {
        p.setPen(QPen(Color::brandPrimary(this), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), Radius::sm, Radius::sm);
    }
}

UploadDestinationSheet::UploadDestinationSheet(QWidget* over, QString filename, QList<Course> courses,
                                               OnChoose onChoose, OnCancel onCancel)
    : Sheet(over), m_filename(std::move(filename)), m_courses(std::move(courses)),
      m_onChoose(std::move(onChoose)), m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("uploadDestinationSheet"));
    setTitle(tr("Where does this go?"));
    QPushButton* cancel = addCancelButton(tr("Cancel"));
    // Sheet's own handler dismisses; the owner hears about the choice first.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The file name, pinned above the choices on the bar's material.
    auto* nameBar = new QWidget(content);
    nameBar->setObjectName(QStringLiteral("filenameBar"));
    nameBar->setAutoFillBackground(true);
    auto* nameLayout = new QHBoxLayout(nameBar);
    nameLayout->setContentsMargins(int(Spacing::lg), int(Spacing::sm), int(Spacing::lg), int(Spacing::sm));
    m_filenameLabel = new MiddleElidedLabel(m_filename, nameBar);
    m_filenameLabel->setFont(AppFont::footnote());
    m_filenameLabel->setObjectName(QStringLiteral("filename"));
    m_filenameLabel->setAlignment(Qt::AlignCenter);
    m_filenameLabel->setAccessibleName(m_filename);
    m_filenameLabel->setToolTip(m_filename);
    // An ignored horizontal policy keeps a long file name from widening the sheet; the label takes
    // whatever width it is given and elides to it.
    m_filenameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setForeground(m_filenameLabel, Color::textMuted(this));
    nameLayout->addWidget(m_filenameLabel);
    column->addWidget(nameBar);

    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    auto* sections = new QVBoxLayout(list);
    sections->setContentsMargins(int(Spacing::lg), int(Spacing::md), int(Spacing::lg), int(Spacing::lg));
    sections->setSpacing(int(Spacing::sm));

    auto* header = plainLabel(tr("Add to"), AppFont::footnote(), list);
    header->setObjectName(QStringLiteral("sectionHeader"));
    header->setContentsMargins(int(Spacing::lg), 0, 0, 0);
    setForeground(header, Color::textMuted(this));
    sections->addWidget(header);

    auto* first = new DesignKit::RowsCard(list, {.separatorLeading = 52});
    m_noCourse = new UploadDestinationRow(
        QStringLiteral("tray"), tr("No course"),
        tr("We'll check it for a syllabus and set up a course if it is one."), first);
    m_noCourse->setObjectName(QStringLiteral("noCourseRow"));
    // std::nullopt stands for "No course", as against a course id from the second card.
    connect(m_noCourse, &QAbstractButton::clicked, this, [this] {
        Haptics::impact(HapticImpactStyle::light);
        if (m_onChoose)
            m_onChoose(std::nullopt);
    });
    first->addRow(m_noCourse);
    sections->addWidget(first);

    auto* footer = plainLabel(tr("Choosing a course skips syllabus detection — pick one for lecture notes, "
                                 "readings and textbooks."),
                              AppFont::footnote(), list);
    footer->setObjectName(QStringLiteral("sectionFooter"));
    footer->setWordWrap(true);
    footer->setContentsMargins(int(Spacing::lg), 0, int(Spacing::lg), 0);
    setForeground(footer, Color::textMuted(this));
    sections->addWidget(footer);

    if (!m_courses.isEmpty()) {
        sections->addSpacing(int(Spacing::md));
        auto* second = new DesignKit::RowsCard(list, {.separatorLeading = 52});
        for (const Course& course : m_courses) {
            auto* row = new UploadDestinationRow(QStringLiteral("books.vertical"), course.label, {}, second);
            // Each lambda captures its own copy of the id, so every row reports the course it was
            // built for.
            const QString id = course.id;
            connect(row, &QAbstractButton::clicked, this, [this, id] {
                Haptics::impact(HapticImpactStyle::light);
                if (m_onChoose)
                    m_onChoose(id);
            });
            second->addRow(row);
            m_courseRows.append(row);
        }
        sections->addWidget(second);
    }
    sections->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    setContent(content);
    // One row for "No course" plus one per course, about 48 pixels each: 3 courses give 4 rows and
    // a height of 200 + 192 = 392; 12 courses give 13 rows, 824, capped at 620, and the scroll
    // area shows the rest.
    const int rows = 1 + int(m_courses.size());
    resize(460, std::min(620, 200 + rows * 48));
    // Keyboard focus starts on the "No course" row.
    m_noCourse->setFocus(Qt::OtherFocusReason);
}
