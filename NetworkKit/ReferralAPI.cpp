/*
 * Wraps the two referral endpoints over the shared APIClient: stats is a GET and sendInvite posts
 * the request as its body. Both pass the stop token on so callers can cancel.
 */
#include "NetworkKit/ReferralAPI.h"

namespace NetworkKit {

QCoro::Task<ReferralStatsDTO> ReferralAPI::stats(std::stop_token st) const {
    return client.get<ReferralStatsDTO>(QStringLiteral("/api/referral/stats"), st);
}

QCoro::Task<SendReferralInviteResponse> ReferralAPI::sendInvite(SendReferralInviteRequest request,
                                                                std::stop_token st) const {
    return client.post<SendReferralInviteResponse>(QStringLiteral("/api/referral/invite"), std::move(request), st);
}

} // namespace NetworkKit
