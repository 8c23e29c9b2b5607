#pragma once
// The screens an owned reward leads to, pushed by the owned-rewards list onto the Rewards stack:
// the mnemonic generation screen, the study-song generation screen for one song reward, and the
// full view of a delivered mnemonic. A screen not yet in the app is a plain page that says what
// will be there; the list only ever calls these three.
#include "NetworkKit/CourseSummary.h"
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/GamificationRecords.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace RewardFollowUps {

// What the mnemonic's full view is made from.
struct MnemonicDetail {
    QString mnemonic; // the HTML fragment; empty when nothing was delivered
    std::optional<QString> explanation;
    std::optional<QString> type;
    bool operator==(const MnemonicDetail&) const = default;
};

// No data: an empty mnemonic and nothing else. Otherwise the data's mnemonic (empty when
// absent), its explanation as it is, and mnemonicType when present, else type.
MnemonicDetail mnemonicDetail(const NetworkKit::UserRewardItem& reward);

QWidget* makeMnemonicGenerationScreen(const QList<NetworkKit::DocumentItem>& documents,
                                      const QList<NetworkKit::CourseSummary>& courses);
QWidget* makeSongGenerationScreen(const NetworkKit::UserRewardItem& reward,
                                  const QList<NetworkKit::DocumentItem>& documents,
                                  const QList<NetworkKit::CourseSummary>& courses);
QWidget* makeMnemonicDetailScreen(const MnemonicDetail& detail);

} // namespace RewardFollowUps
