#pragma once
// Referrals: the user's referral code, link and counts, and e-mail invitations.
#include "NetworkKit/APIClient.h"

#include <QString>

#include <optional>

namespace NetworkKit {

struct ReferralStatsDTO {
    QString referralCode;
    QString referralLink;
    qint64 totalReferralsSent = 0;
    qint64 pendingReferrals = 0;
    qint64 signedUpReferrals = 0;
    qint64 totalCreditsEarned = 0;
    bool operator==(const ReferralStatsDTO&) const = default;
};
BOOST_DESCRIBE_STRUCT(ReferralStatsDTO, (),
                      (referralCode, referralLink, totalReferralsSent, pendingReferrals, signedUpReferrals,
                       totalCreditsEarned))

struct SendReferralInviteRequest {
    QString email;
    std::optional<QString> message;
    std::optional<QString> delivery;
};
BOOST_DESCRIBE_STRUCT(SendReferralInviteRequest, (), (email, message, delivery))

struct SendReferralInviteResponse {
    bool success = false;
    std::optional<QString> message;
    std::optional<bool> emailSent;
    std::optional<QString> referralId;
    bool operator==(const SendReferralInviteResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(SendReferralInviteResponse, (), (success, message, emailSent, referralId))

// The backend knows the user from the bearer token; neither call sends a user id.
class ReferralAPI {
public:
    explicit ReferralAPI(APIClient client) : client(std::move(client)) {}

    // GET /api/referral/stats
    QCoro::Task<ReferralStatsDTO> stats(std::stop_token st = {}) const;
    // POST /api/referral/invite
    QCoro::Task<SendReferralInviteResponse> sendInvite(SendReferralInviteRequest request,
                                                       std::stop_token st = {}) const;

    APIClient client;
};

} // namespace NetworkKit
