#include "App/Rewards/RewardFollowUps.h"

#include "App/Mnemonics/MnemonicDetailView.h"
#include "App/Mnemonics/MnemonicGenerationSheet.h"
#include "App/Rewards/RewardCard.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/PageWidth.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace RewardFollowUps {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("RewardFollowUps", text);
}

// A page with a title in the bar and a centred note.
QWidget* notePage(const QString& objectName, const QString& title, const QString& symbol,
                  const QString& heading, const QString& message) {
    auto* note = new DesignKit::EmptyStateView(symbol, heading, message);
    QWidget* page = DesignKit::pageLayout(note, DesignKit::PageWidth::standard);
    page->setObjectName(objectName);
    page->setWindowTitle(title);
    return page;
}

} // namespace

MnemonicDetail mnemonicDetail(const NetworkKit::UserRewardItem& reward) {
    if (!reward.fulfillmentData)
        return {};
    const NetworkKit::RewardFulfillmentData& data = *reward.fulfillmentData;
    return {data.mnemonic.value_or(QString()), data.explanation, data.effectiveMnemonicType()};
}

QWidget* makeMnemonicGenerationScreen(const QList<NetworkKit::DocumentItem>& documents,
                                      const QList<NetworkKit::CourseSummary>& courses) {
    // Handed the lists the Rewards screen loaded; with no documents it loads them itself.
    return new MnemonicGenerationSheet(documents, courses);
}

QWidget* makeSongGenerationScreen(const NetworkKit::UserRewardItem& reward,
                                  const QList<NetworkKit::DocumentItem>&,
                                  const QList<NetworkKit::CourseSummary>&) {
    QWidget* page =
        notePage(QStringLiteral("songGenerationScreen"), tr("Generate Song"), QStringLiteral("music.note"),
                 RewardCard::displayName(reward),
                 tr("Picking a document and generating your study song comes to this app soon. Until "
                    "then, use the web app."));
    page->setProperty("userRewardId", reward.userRewardId);
    return page;
}

QWidget* makeMnemonicDetailScreen(const MnemonicDetail& detail) {
    auto* page = new MnemonicDetailView(detail.mnemonic, detail.explanation, detail.type);
    page->setObjectName(QStringLiteral("mnemonicDetailScreen"));
    page->setProperty("mnemonic", detail.mnemonic);
    return page;
}

} // namespace RewardFollowUps
