#pragma once
// The user's profile, its partial update and account deletion. No endpoint group: screens GET and
// PUT UserProfilePaths::profile() through APIClient; deletion goes through deleteAccount().
#include "NetworkKit/APIClient.h"

#include <QList>
#include <QString>

#include <optional>
#include <stop_token>

namespace NetworkKit {

// The interests picked in one catalog category; `items` is always written, also when empty.
struct UserInterestDTO {
    QString category;
    QList<QString> items;
    bool operator==(const UserInterestDTO&) const = default;
};
BOOST_DESCRIBE_STRUCT(UserInterestDTO, (), (category, items))

struct UserProfileDTO {
    std::optional<QString> userId;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QList<UserInterestDTO>> interests;
    std::optional<QString> background;
    std::optional<QString> universityId;
    std::optional<bool> hasCompletedOnboarding;

    // name when non-empty, else email when present (even empty), else "there".
    QString greetingName() const;
    bool operator==(const UserProfileDTO&) const = default;
};
BOOST_DESCRIBE_STRUCT(UserProfileDTO, (),
                      (userId, name, email, interests, background, universityId, hasCompletedOnboarding))

// A partial update: only the fields that hold a value are written (never null); an update with
// nothing set is "{}". The backend leaves the rest of the profile as it is.
struct UserProfileUpdateDTO {
    std::optional<QList<UserInterestDTO>> interests;
    std::optional<QString> background;
    std::optional<QString> schoolLevel;
    std::optional<QString> universityId;
    std::optional<QList<QString>> academicGoals;
    std::optional<qint64> studyTimePerWeek;
    std::optional<QString> learningStyle;
    std::optional<bool> hasCompletedOnboarding;
    bool operator==(const UserProfileUpdateDTO&) const = default;
};
BOOST_DESCRIBE_STRUCT(UserProfileUpdateDTO, (),
                      (interests, background, schoolLevel, universityId, academicGoals, studyTimePerWeek,
                       learningStyle, hasCompletedOnboarding))

struct DeleteAccountResponse {
    QString status;
    std::optional<QString> message;

    // The status reported for a deletion the backend confirmed with an empty 2xx body.
    static QString deletedStatus() { return QStringLiteral("deleted"); }
    bool operator==(const DeleteAccountResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(DeleteAccountResponse, (), (status, message))

struct UserProfilePaths {
    // GET → UserProfileDTO; PUT UserProfileUpdateDTO → UserProfileDTO (the profile after it).
    static QString profile() { return QStringLiteral("/api/user/profile"); }
    // DELETE → DeleteAccountResponse
    static QString account() { return QStringLiteral("/api/user/account"); }
};

// GET the profile.
QCoro::Task<UserProfileDTO> fetchUserProfile(APIClient client, std::stop_token st = {});
// PUT a partial update; answers the profile after the update.
QCoro::Task<UserProfileDTO> updateUserProfile(APIClient client, UserProfileUpdateDTO update, std::stop_token st = {});
// DELETE the account (sent once). A 2xx answer with an empty body counts as done: the answer then
// carries deletedStatus() and no message. A non-empty body must decode as DeleteAccountResponse.
QCoro::Task<DeleteAccountResponse> deleteAccount(APIClient client, std::stop_token st = {});

} // namespace NetworkKit
