/*
 * Builds the three screens an owned reward leads to, and turns a reward's fulfillment data into
 * the fields the mnemonic's full view is built from. Each maker creates a new widget and hands it
 * back to the caller to push.
 */
#include "App/Rewards/RewardFollowUps.h"

#include "App/Mnemonics/MnemonicDetailView.h"
#include "App/Mnemonics/MnemonicGenerationSheet.h"
#include "App/Mnemonics/SongGenerationSheet.h"

namespace RewardFollowUps {

MnemonicDetail mnemonicDetail(const NetworkKit::UserRewardItem& reward) {
    // A reward with no fulfillment data yields a default MnemonicDetail: an empty mnemonic and
    // both optionals unset.
    if (!reward.fulfillmentData)
        return {};
    const NetworkKit::RewardFulfillmentData& data = *reward.fulfillmentData;
    // A missing mnemonic becomes an empty QString, and the type is whatever the data's
    // effectiveMnemonicType() reports.
    return {data.mnemonic.value_or(QString()), data.explanation, data.effectiveMnemonicType()};
}

QWidget* makeMnemonicGenerationScreen(std::shared_ptr<SessionScope> scope,
                                      const QList<NetworkKit::DocumentItem>& documents,
                                      const QList<NetworkKit::CourseSummary>& courses) {
    // Handed the lists the Rewards screen loaded; with no documents it loads them itself.
    return new MnemonicGenerationSheet(std::move(scope), documents, courses);
}

QWidget* makeSongGenerationScreen(std::shared_ptr<SessionScope> scope,
                                  const NetworkKit::UserRewardItem& reward,
                                  const QList<NetworkKit::DocumentItem>& documents,
                                  const QList<NetworkKit::CourseSummary>& courses) {
    auto* screen = new SongGenerationSheet(std::move(scope), reward, documents, courses);
    // Tags the screen with the reward's id as a dynamic property, so code holding the widget can
    // tell which reward it was made for.
    screen->setProperty("userRewardId", reward.userRewardId);
    return screen;
}

QWidget* makeMnemonicDetailScreen(const MnemonicDetail& detail) {
    auto* page = new MnemonicDetailView(detail.mnemonic, detail.explanation, detail.type);
    // The object name and the "mnemonic" property let the page and its content be found from
    // outside the view.
    page->setObjectName(QStringLiteral("mnemonicDetailScreen"));
    page->setProperty("mnemonic", detail.mnemonic);
    return page;
}

} // namespace RewardFollowUps
