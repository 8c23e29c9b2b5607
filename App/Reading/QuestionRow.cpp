/*
 * Lays out one question card: a "Q" marker beside the wrapped question text. An answer label and a
 * toggle button are created only when the expected answer is non-blank. toggleAnswer() flips
 * m_showAnswer, and render() applies it to the answer's visibility and the button text.
 * refreshColours() sets the brand and secondary colours and runs again on each palette change.
 */
#include "App/Reading/QuestionRow.h"

#include "App/Reading/WrappedText.h"

#include "DesignKit/ButtonStyles.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/Color.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using namespace DesignKit;

QuestionRow::QuestionRow(NetworkKit::GRComprehensionQuestion question, QWidget* parent)
    : QWidget(parent), m_question(std::move(question)) {
    setObjectName(QStringLiteral("questionRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    const int pad = int(Spacing::md);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(int(Spacing::xs));

    auto* line = new QHBoxLayout;
    line->setSpacing(int(Spacing::sm));
    m_q = new QLabel(QStringLiteral("Q"), this);
    m_q->setFont(AppFont::textStyle(TextStyle::caption1, QFont::Bold));
    m_q->setTextFormat(Qt::PlainText);
    m_questionLabel = new WrappedText(m_question.question, AppFont::textStyle(TextStyle::subheadline), this);
    // "Q" sits on the question's first line: both tops meet, the smaller letter lowered to the
    // question's baseline.
    const int drop = QFontMetrics(m_questionLabel->font()).ascent() - QFontMetrics(m_q->font()).ascent();
    m_q->setContentsMargins(0, std::max(0, drop), 0, 0);
    line->addWidget(m_q, 0, Qt::AlignTop);
    line->addWidget(m_questionLabel, 1, Qt::AlignTop);
    column->addLayout(line);

    if (hasExpectedAnswer()) {
        // value_or never falls back to the empty string here, because hasExpectedAnswer() just
        // confirmed a non-blank value.
        m_answer = new WrappedText(m_question.expectedAnswer.value_or(QString()),
                                   AppFont::textStyle(TextStyle::subheadline), this);
        column->addWidget(m_answer);
        m_toggle = new QPushButton(this);
        m_toggle->setObjectName(QStringLiteral("answerToggle"));
        m_toggle->setFlat(true);
        m_toggle->setCursor(Qt::PointingHandCursor);
        m_toggle->setFont(AppFont::textStyle(TextStyle::caption1, QFont::Medium));
        connect(m_toggle, &QPushButton::clicked, this, &QuestionRow::toggleAnswer);
        column->addWidget(m_toggle, 0, Qt::AlignLeft);
    }
    refreshColours();
    render();
}

bool QuestionRow::hasExpectedAnswer(const NetworkKit::GRComprehensionQuestion& question) {
    return question.expectedAnswer && !question.expectedAnswer->trimmed().isEmpty();
}

void QuestionRow::toggleAnswer() {
    m_showAnswer = !m_showAnswer;
    render();
}

void QuestionRow::render() {
    // Without an expected answer neither the toggle nor the answer exists, so there is nothing to
    // update.
    if (!m_toggle)
        return;
    m_answer->setVisible(m_showAnswer);
    DesignKit::setRoleText(m_toggle, m_showAnswer ? tr("Hide answer") : tr("Show answer"));
    // The accessible name follows the visible text, so it switches between "Show answer" and "Hide
    // answer".
    m_toggle->setAccessibleName(m_toggle->text());
}

void QuestionRow::refreshColours() {
    const QColor brand = Color::brandPrimary(this);
    QPalette q = palette();
    q.setColor(QPalette::WindowText, brand);
    m_q->setPalette(q);
    // The answer and the toggle are created together, so checking m_answer also guards m_toggle.
    if (m_answer) {
        QPalette secondary = palette();
        secondary.setColor(QPalette::WindowText, Color::secondaryForeground(palette()));
        m_answer->setPalette(secondary);
        m_toggle->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 0; text-align: left; }")
                .arg(brand.name()));
        DesignKit::useKitFocusRing(m_toggle, QColor(), 6);
    }
}

void QuestionRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The m_q check skips palette changes that arrive before the constructor has created the
    // labels.
    if (event->type() == QEvent::PaletteChange && m_q)
        refreshColours();
}

void QuestionRow::paintEvent(QPaintEvent*) {
    // The card of a question: inside a notes section (itself on the secondary surface), so it
    // takes the page's grouped background to stand out in both appearances.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Radius::md, Radius::md);
    // Only the rounded card background is painted; the child labels and the button draw themselves
    // on top.
    p.fillPath(path, Color::groupedBackground(this));
}
