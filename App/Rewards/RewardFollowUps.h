#pragma once
// The screens an owned reward leads to, pushed by the owned-rewards list onto the Rewards stack:
// the mnemonic generation screen, the study-song generation screen for one song reward, and the
// full view of a delivered mnemonic. The list only ever calls these three.
#include "NetworkKit/CourseSummary.h"
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/GamificationRecords.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QWidget;
class SessionScope;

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

// `scope`: the signed-in student's, in which the screens generate.
QWidget* makeMnemonicGenerationScreen(std::shared_ptr<SessionScope> scope,
                                      const QList<NetworkKit::DocumentItem>& documents,
                                      const QList<NetworkKit::CourseSummary>& courses);
QWidget* makeSongGenerationScreen(std::shared_ptr<SessionScope> scope,
                                  const NetworkKit::UserRewardItem& reward,
                                  const QList<NetworkKit::DocumentItem>& documents,
                                  const QList<NetworkKit::CourseSummary>& courses);
QWidget* makeMnemonicDetailScreen(const MnemonicDetail& detail);

} // namespace RewardFollowUps
