#include "App/Rewards/RewardFollowUps.h"

#include "App/Mnemonics/MnemonicDetailView.h"
#include "App/Mnemonics/SongGenerationSheet.h"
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

QWidget* makeMnemonicGenerationScreen(const QList<NetworkKit::DocumentItem>&,
                                      const QList<NetworkKit::CourseSummary>&) {
    return notePage(QStringLiteral("mnemonicGenerationScreen"), tr("Generate Mnemonic"),
                    QStringLiteral("sparkles"), tr("Mnemonic generation"),
                    tr("Picking a document and generating a mnemonic from it comes to this app soon. Until "
                       "then, use the web app."));
}

QWidget* makeSongGenerationScreen(const NetworkKit::UserRewardItem& reward,
                                  const QList<NetworkKit::DocumentItem>& documents,
                                  const QList<NetworkKit::CourseSummary>& courses) {
    auto* screen = new SongGenerationSheet(reward, documents, courses);
    screen->setProperty("userRewardId", reward.userRewardId);
    return screen;
}

QWidget* makeMnemonicDetailScreen(const MnemonicDetail& detail) {
    auto* page = new MnemonicDetailView(detail.mnemonic, detail.explanation, detail.type);
    page->setObjectName(QStringLiteral("mnemonicDetailScreen"));
    page->setProperty("mnemonic", detail.mnemonic);
    return page;
}

} // namespace RewardFollowUps
