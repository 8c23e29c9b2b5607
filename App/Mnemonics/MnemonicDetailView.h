#pragma once
// The page that shows one mnemonic as a branded card: the "KESTROVA | Mnemonic Notes" header, the
// type badge, the mnemonic drawn through MnemonicGuideView (native cards for a guide, otherwise
// the text as written) and the italic explanation. The card grows into place once the page is
// first on screen and the guide's cards that show are built, a few per turn (at once when reduced
// motion is on). It loads and saves nothing.
//
// Usage, from a screen in a section's stack:
//     DesignKit::NavigationStack::of(this)->push(new MnemonicDetailView(mnemonic, explanation, type));
// or, for a mnemonic reward the student owns:
//     if (auto* page = MnemonicDetailView::forReward(reward))
//         DesignKit::NavigationStack::of(this)->push(page);
#include "NetworkKit/GamificationRecords.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVariantAnimation;
class MnemonicGuideView;
class MnemonicBrandHeader;
class MnemonicRevealFrame;

class MnemonicDetailView : public QWidget {
    Q_OBJECT
public:
    // `explanation` and `type` are left out when absent or empty (a value of spaces is shown).
    MnemonicDetailView(const QString& mnemonic, const std::optional<QString>& explanation,
                       const std::optional<QString>& type, QWidget* parent = nullptr);
    ~MnemonicDetailView() override;

    // The page for an owned reward's mnemonic (its fulfilment's mnemonic, explanation and type);
    // null when the reward carries no mnemonic.
    static MnemonicDetailView* forReward(const NetworkKit::UserRewardItem& reward, QWidget* parent = nullptr);

    // The badge text: the first character of each word (split at spaces, tabs and line ends) in
    // upper case and the rest in lower case ("method_of_loci" → "Method_of_loci").
    static QString capitalizedType(const QString& type);

    QString mnemonic() const { return m_mnemonic; }
    std::optional<QString> explanation() const { return m_explanation; }
    std::optional<QString> type() const { return m_type; }

    // True once the live card is on screen (after the reveal, or at once with reduced motion).
    bool isRevealed() const { return m_revealed; }
    QWidget* card() const { return m_card; }
    QWidget* header() const { return m_header; }
    bool isHeaderStacked() const;
    QLabel* badge() const { return m_badge; }                       // null without a type
    QLabel* explanationLabel() const { return m_explanationLabel; } // null without an explanation
    MnemonicGuideView* guideView() const { return m_guideView; }

Q_SIGNALS:
    void revealFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void prepareReveal();
    void startReveal();
    void finishReveal();

    QString m_mnemonic;
    std::optional<QString> m_explanation;
    std::optional<QString> m_type;
    bool m_revealed = false;
    bool m_appeared = false;
    QDeadlineTimer m_revealAt;
    MnemonicRevealFrame* m_frame = nullptr;
    QWidget* m_card = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_explanationLabel = nullptr;
    MnemonicGuideView* m_guideView = nullptr;
    QPointer<QVariantAnimation> m_animation;
};
