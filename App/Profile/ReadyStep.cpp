/*
 * Builds the closing card: a sample explanation chosen from the student's interests and a note
 * that it is only an example. When any question was answered, a divider follows with one label and
 * value line per answered question. The static helpers derive this text from OnboardingAnswers
 * without needing a widget. Colours are set per label from the current appearance, at construction
 * and again on each palette change, and the labels listed in m_muted get the muted colour.
 */
#include "App/Profile/ReadyStep.h"

#include "App/Profile/InterestCatalog.h"
#include "App/Profile/OnboardingHoursBand.h"
#include "App/Profile/OnboardingOption.h"
#include "DesignKit/Color.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Tokens.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using DesignKit::LabelWrap;
using DesignKit::plainLabel;

namespace {

constexpr int kPadding = 16;
constexpr double kRadius = 16;
constexpr int kLabelColumn = 96;

// The catalog's second TV show becomes the key of one canned example. An empty string comes back
// when that category is missing or has fewer than two items.
QString secondTvShow() {
    for (const InterestCatalog::Category& c : InterestCatalog::categories())
        if (c.name == QLatin1String("TV Shows") && c.items.size() > 1)
            return c.items.at(1);
    return {};
}

} // namespace

const QList<std::pair<QString, QString>>& ReadyStep::readyExamples() {
    // Built once on first call, so the catalog is read only at that point.
    static const QList<std::pair<QString, QString>> examples{
        {QStringLiteral("Basketball"),
         QStringLiteral(
             "A cell membrane runs like a full-court press — it decides who gets through and who gets "
             "turned away at the line.")},
        {QStringLiteral("Cooking"),
         QStringLiteral(
             "A cell membrane works like a sieve over a stockpot — the broth passes, the bones stay "
             "behind.")},
        {secondTvShow(),
         QStringLiteral(
             "A cell membrane works like the receptionist at the front desk — everyone has to get past "
             "it, and most people don't.")},
    };
    return examples;
}

QString ReadyStep::joined(const QStringList& values) {
    return values.join(QStringLiteral(" · "));
}

ReadyStep::Example ReadyStep::example(const OnboardingAnswers& answers) {
    const QStringList items = answers.interestItems();
    // The outer loop runs over the student's picks in their order, so the earliest pick that has a
    // canned sentence wins. An empty key never matches, which covers an empty secondTvShow().
    for (const QString& item : items)
        for (const auto& [key, sentence] : readyExamples())
            if (!key.isEmpty() && key == item)
                return {QStringLiteral("Osmosis, explained through ") + item, sentence};
    // With interests but no canned match, the title and body are built around the first picked
    // item.
    if (!items.isEmpty()) {
        const QString& first = items.first();
        return {QStringLiteral("Built around ") + first,
                QStringLiteral("We'll explain new ideas through ") + first +
                    QStringLiteral(" and the rest of what you picked, using your own material.")};
    }
    return {
        QStringLiteral("Osmosis, explained plainly"),
        QStringLiteral("A cell membrane lets water through but holds larger molecules back, so water moves "
                       "toward the saltier side.")};
}

QList<ReadyStep::SummaryRow> ReadyStep::summaryRows(const OnboardingAnswers& answers) {
    QList<SummaryRow> rows;
    // Only answered questions get a row, so the list can be empty. Interests show at most their
    // first four items, joined by a middle dot.
    if (answers.hasInterests())
        rows << SummaryRow{QStringLiteral("Built around"), joined(answers.interestItems().mid(0, 4))};
    if (answers.level)
        rows << SummaryRow{QStringLiteral("Level"),
                           OnboardingOption::labelFor(levelOptions(), *answers.level)};
    if (!answers.goals.isEmpty()) {
        QStringList labels;
        // Each goal value is shown by its label, or by the raw value when the goal list lacks it.
        for (const QString& goal : answers.sortedGoals())
            labels << OnboardingOption::labelFor(goalOptions(), goal);
        rows << SummaryRow{QStringLiteral("Working toward"), joined(labels)};
    }
    if (answers.hours)
        rows << SummaryRow{QStringLiteral("Each week"), OnboardingHoursBand::band(*answers.hours).label};
    if (answers.style)
        rows << SummaryRow{QStringLiteral("Learns by"),
                           OnboardingOption::labelFor(styleOptions(), *answers.style)};
    return rows;
}

ReadyStep::ReadyStep(const OnboardingAnswers& answers, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("readyCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(12);
    const Example ex = example(answers);
    // The title is shown upper-cased, but its accessible name keeps the original case for screen
    // readers.
    auto* title = plainLabel(ex.title.toUpper(), DesignKit::AppFont::captionBold(), this, LabelWrap::yes);
    title->setObjectName(QStringLiteral("exampleTitle"));
    title->setAccessibleName(ex.title);
    m_muted << title;
    auto* body = plainLabel(ex.body, DesignKit::AppFont::body(), this, LabelWrap::yes);
    body->setObjectName(QStringLiteral("exampleBody"));
    auto* note = plainLabel(
        QStringLiteral(
            "An example of how we'll explain things. Real explanations come from your own material."),
        DesignKit::AppFont::caption(), this, LabelWrap::yes);
    m_muted << note;
    column->addWidget(title);
    column->addWidget(body);
    column->addWidget(note);

    const QList<SummaryRow> rows = summaryRows(answers);
    // The divider and the summary lines appear only when at least one question was answered.
    if (!rows.isEmpty()) {
        column->addSpacing(4);
        auto* divider = new QFrame(this);
        divider->setObjectName(QStringLiteral("divider"));
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        m_divider = divider;
        column->addWidget(divider);
        column->addSpacing(4);
        for (const SummaryRow& row : rows) {
            auto* line = new QWidget(this);
            line->setObjectName(QStringLiteral("summary:") + row.label);
            auto* h = new QHBoxLayout(line);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(12);
            auto* label = plainLabel(row.label, DesignKit::AppFont::caption(), line, LabelWrap::yes);
            // A fixed label column starts every value at the same x position.
            label->setFixedWidth(kLabelColumn);
            m_muted << label;
            auto* value = plainLabel(row.value, DesignKit::AppFont::footnote(), line, LabelWrap::yes);
            value->setObjectName(QStringLiteral("value"));
            h->addWidget(label, 0, Qt::AlignTop);
            h->addWidget(value, 1, Qt::AlignTop);
            line->setAccessibleName(row.label + QStringLiteral(": ") + row.value);
            column->addWidget(line);
        }
    }
    applyColors();
}

void ReadyStep::applyColors() {
    // A flag stops the method from running again while it is already setting palettes.
    if (m_applying)
        return;
    m_applying = true;
    // The appearance's primary text, set on every label: the backdrop makes both WindowText and
    // Text white for everything on it, the card included.
    const bool dark = DesignKit::isDark(this);
    const QColor text = DesignKit::appPalette(dark).color(QPalette::Text);
    for (QLabel* label : findChildren<QLabel*>()) {
        // Muted labels are skipped here and coloured in the next loop.
        if (m_muted.contains(label))
            continue;
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, text);
        label->setPalette(pal);
    }
    for (QLabel* label : m_muted) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, DesignKit::Color::textMuted.resolve(dark));
        label->setPalette(pal);
    }
    // The divider exists only when there are summary rows. It shows its colour through the Window
    // role because it fills its background automatically.
    if (m_divider) {
        QPalette pal = m_divider->palette();
        pal.setColor(QPalette::Window, DesignKit::Color::separator.resolve(dark));
        m_divider->setPalette(pal);
    }
    m_applying = false;
}

void ReadyStep::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The base class handles the change first, and then the card redoes its colours so they follow
    // the new palette.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void ReadyStep::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The card paints its own rounded surface fill, with a corner radius of 16, behind the labels.
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(path, DesignKit::Color::surface(this));
}
