/*
 * A welcome screen: brand mark, title, wrapped description and a "Get started" button, stacked in
 * the vertical centre. A click hands false to the finish callback it was built with, at most once.
 * The background is painted by the view itself, the window colour first and then a faint diagonal
 * blend of the two brand colours.
 */
#include "App/Shell/OnboardingStandIn.h"

#include "DesignKit/BrandMark.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Color.h"
#include "DesignKit/Tokens.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

OnboardingStandInView::OnboardingStandInView(std::function<void(bool)> finish, QWidget* parent)
    : QWidget(parent), m_finish(std::move(finish)) {
    setObjectName(QStringLiteral("onboarding"));
    setAutoFillBackground(false);
    auto* v = new QVBoxLayout(this);
    // With the stretch after the button, this keeps the block vertically centred.
    v->addStretch();
    v->setSpacing(16);
    v->addWidget(new DesignKit::BrandMark(96, this), 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Welcome to Kestrovanthel"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(DesignKit::AppFont::largeTitle());
    title->setAlignment(Qt::AlignHCenter);
    v->addWidget(title);
    auto* body = new QLabel(QStringLiteral("Bring your syllabi, notes and readings, and we’ll turn them into "
                                           "study plans, notes, quizzes and flashcards."),
                            this);
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignHCenter);
    // Caps the wrapped description at 420 pixels so the lines stay short on wide windows.
    body->setMaximumWidth(420);
    v->addWidget(body, 0, Qt::AlignHCenter);
    auto* start = new QPushButton(QStringLiteral("Get started"), this);
    start->setObjectName(QStringLiteral("finishOnboarding"));
    DesignKit::PrimaryButtonStyle{}.apply(start);
    v->addWidget(start, 0, Qt::AlignHCenter);
    v->addStretch();
    connect(start, &QPushButton::clicked, this, [this] {
        // std::exchange empties m_finish before the call, so later clicks find nothing to call.
        if (auto finish = std::exchange(m_finish, {})) finish(false);
    });
}

void OnboardingStandInView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Automatic background fill is off, so the window colour is laid down here before the
    // translucent gradient.
    p.fillRect(rect(), palette().color(QPalette::Window));
    // Runs from the top-left to the bottom-right corner, fading from 18% to 10% opacity over the
    // window colour.
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    QColor a = DesignKit::Color::brandPrimary(this), b = DesignKit::Color::brandSecondary(this);
    a.setAlphaF(0.18);
    b.setAlphaF(0.10);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(rect(), g);
}
