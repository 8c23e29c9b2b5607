/*
 * Puts a graded FlashcardSessionView at the root of a navigation stack filling this widget, and
 * present shows that widget in a Sheet. The close callback is shared by the session's exit and the
 * sheet's dismissed signal through closeOnce, which empties the stored function before calling it,
 * so whichever comes first runs it.
 */
#include "App/Flashcards/VocabFlashcardStudySheet.h"

#include "App/Flashcards/FlashcardSessionView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/Sheet.h"

#include <QVBoxLayout>

#include <memory>

VocabFlashcardStudySheet::VocabFlashcardStudySheet(std::shared_ptr<SessionScope> scope,
                                                   VocabFlashcardDeck deck, std::function<void()> onExit,
                                                   QWidget* parent)
    : QWidget(parent), m_deck(std::move(deck)) {
    setObjectName(QStringLiteral("vocabFlashcardStudySheet"));
    // Every session is graded: the backend keeps these cards' schedule under their "vocab_" ids.
    m_session =
        new FlashcardSessionView(std::move(scope), m_deck.title, m_deck.cards, true, std::move(onExit));
    m_session->installToolbar(m_session);
    m_stack = new DesignKit::NavigationStack(m_session, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stack);
    setMinimumSize(520, 640);
}

DesignKit::Sheet* VocabFlashcardStudySheet::present(QWidget* over, std::shared_ptr<SessionScope> scope,
                                                    const VocabFlashcardDeck& deck,
                                                    std::function<void()> onClosed) {
    auto* sheet = new DesignKit::Sheet(over);
    // The guard lets the session's exit dismiss the sheet only while the sheet still exists;
    // closeOnce runs either way.
    QPointer<DesignKit::Sheet> guard(sheet);
    // Runs once: on leaving the session or on any other dismissal.
    auto closed = std::make_shared<std::function<void()>>(std::move(onClosed));
    auto closeOnce = [closed] {
        // std::exchange leaves an empty function behind, so any later call finds nothing to run.
        if (auto action = std::exchange(*closed, {}))
            action();
    };
    auto* content = new VocabFlashcardStudySheet(std::move(scope), deck, [guard, closeOnce] {
        closeOnce();
        if (guard)
            guard->dismiss();
    });
    sheet->setContent(content);
    QObject::connect(sheet, &DesignKit::Sheet::dismissed, sheet, closeOnce);
    sheet->present();
    return sheet;
}
