/*
 * Picks how to show one mnemonic text. Text holding a tag goes to the guide view built by the
 * installed factory, or to a MnemonicView starting at height 80 when no factory is set. Any other
 * text goes to a word-wrapped, selectable plain-text label. The factory lives in one
 * function-local static, so only views built after setGuideViewFactory use the new factory.
 */
#include "App/Text/MnemonicContentView.h"

#include "App/Text/MnemonicView.h"
#include "DesignKit/Tokens.h"

#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// Built on first use, so installing a factory does not depend on the order in which statics are
// set up.
MnemonicContentView::GuideViewFactory& guideFactory() {
    static MnemonicContentView::GuideViewFactory factory;
    return factory;
}
} // namespace

void MnemonicContentView::setGuideViewFactory(GuideViewFactory factory) {
    guideFactory() = std::move(factory);
}

bool MnemonicContentView::looksLikeHTML(const QString& content) {
    // Compiled once. "a < b" has no match because no ">" follows, while "<b>" matches.
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    return tag.match(content).hasMatch();
}

MnemonicContentView::MnemonicContentView(const QString& content, QWidget* parent)
    : QWidget(parent), m_content(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    if (looksLikeHTML(content)) {
        const GuideViewFactory& factory = guideFactory();
        // An empty std::function tests false, so a cleared factory falls back to MnemonicView.
        m_contentWidget = factory ? factory(content, this) : new MnemonicView(content, 80, this);
    } else {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(content);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFont(DesignKit::AppFont::body());
        label->setForegroundRole(QPalette::WindowText);
        // Its height follows its width (a bare policy would drop the flag setWordWrap set, and the
        // label would keep the height of a narrow guess: a blank band under short text).
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
        m_contentWidget = label;
    }
    layout->addWidget(m_contentWidget);
}
