/*
 * Shows one page at a time: either a fresh setup form inside a scroll area, or a study session.
 * Starting from the form calls startStudying, which puts a session in its place. The session's
 * finish callback calls showSetup, which builds a new form. Each switch sets the phase and window
 * title, clears the old page through showPage, and emits phaseChanged.
 */
#include "App/Flashcards/FlashcardsView.h"

#include "App/Core/AccountToolbarItem.h"
#include "App/Flashcards/FlashcardSessionView.h"
#include "App/Flashcards/FlashcardSetupView.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PageWidth.h"

#include <QScrollArea>
#include <QVBoxLayout>

using DesignKit::NavigationStack;

// The zero-margin column holds only the current page, and the view opens on the setup form.
FlashcardsView::FlashcardsView(std::shared_ptr<SessionScope> scope, QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)) {
    setObjectName(QStringLiteral("flashcardsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    showSetup();
}

FlashcardsView::~FlashcardsView() = default;

FlashcardSetupView* FlashcardsView::setupView() const {
    return m_setup.data();
}

FlashcardSessionView* FlashcardsView::sessionView() const {
    return m_session.data();
}

void FlashcardsView::showPage(QWidget* content) {
    if (m_page) {
        // The section holds the focus the old page had (the session's "Exit") rather than Qt
        // passing it along the chain past the section.
        DesignKit::handOverFocus(m_page, this);
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = DesignKit::pageLayout(content, DesignKit::PageWidth::standard);
    layout()->addWidget(m_page);
    m_page->show();
}

void FlashcardsView::showSetup() {
    // Only a move from another phase emits phaseChanged, so rebuilding the form while already in
    // setup stays silent.
    const bool changed = m_phase != Phase::setup;
    m_phase = Phase::setup;
    if (m_session) {
        // The session ends here; a review still on its way no longer reaches it.
        m_session->hide();
        m_session = nullptr;
    }
    setWindowTitle(tr("Flashcards"));
    NavigationStack::setLeadingItems(this, {});
    NavigationStack::setToolbarItems(this, {});

    // The start callback captures a QPointer, so a form that outlives this view calls nothing.
    QPointer<FlashcardsView> self(this);
    auto* setup = new FlashcardSetupView(
        m_scope, [self](QString title, QList<NetworkKit::Flashcard> cards, bool reviewable) {
            if (self)
                self->startStudying(title, cards, reviewable);
        });
    m_setup = setup;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("flashcardSetupScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(AccountToolbarItem::apply(setup, false));
    showPage(scroll);
    if (changed)
        Q_EMIT phaseChanged(m_phase);
}

void FlashcardsView::startStudying(const QString& courseTitle, const QList<NetworkKit::Flashcard>& cards,
                                   bool reviewable) {
    m_phase = Phase::studying;
    // While studying, setupView() returns null; the form itself goes away with the old page in
    // showPage.
    m_setup = nullptr;
    QPointer<FlashcardsView> self(this);
    auto* session = new FlashcardSessionView(m_scope, courseTitle, cards, reviewable, [self] {
        // The old page is deleted later, so the session's own handler can return safely.
        if (self && self->m_phase == Phase::studying)
            self->showSetup();
    });
    m_session = session;
    setWindowTitle(courseTitle);
    session->installToolbar(this);
    showPage(session);
    // Focus moves to the session after showPage has handed the old page's focus to this view.
    session->setFocus();
    Q_EMIT phaseChanged(m_phase);
}
