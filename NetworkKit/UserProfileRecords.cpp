/*
 * Picks a name to greet the user with and runs the three profile requests through the client.
 * Fetch and update use the client's typed GET and PUT, while deletion sends a raw DELETE and
 * decodes the body itself.
 */
#include "NetworkKit/UserProfileRecords.h"

namespace NetworkKit {

QString UserProfileDTO::greetingName() const {
    if (name && !name->isEmpty()) return *name;
    // A name of "" falls through, so a profile with an empty name and an email set is greeted by
    // the email.
    if (email) return *email;
    return QStringLiteral("there");
}

QCoro::Task<UserProfileDTO> fetchUserProfile(APIClient client, std::stop_token st) {
    co_return co_await client.get<UserProfileDTO>(UserProfilePaths::profile(), st);
}

QCoro::Task<UserProfileDTO> updateUserProfile(APIClient client, UserProfileUpdateDTO update, std::stop_token st) {
    co_return co_await client.put<UserProfileDTO>(UserProfilePaths::profile(), std::move(update), st);
}

QCoro::Task<DeleteAccountResponse> deleteAccount(APIClient client, std::stop_token st) {
    const QByteArray body = co_await client.send(UserProfilePaths::account(), QStringLiteral("DELETE"), std::nullopt,
                                                 APIClient::jsonType(), st);
    // The request core only answers 2xx bodies, so an empty one is a confirmed deletion.
    if (body.trimmed().isEmpty()) co_return DeleteAccountResponse{DeleteAccountResponse::deletedStatus(), std::nullopt};
    co_return APIClient::decodeAnswer<DeleteAccountResponse>(body);
}

} // namespace NetworkKit
