#pragma once
// What the Settings screen needs of the sign-in service: the signed-in user, deleting that user,
// and signing out. The app uses the shared sign-in client; tests install a recording fake.
#include "Platform/Auth/AuthTypes.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

class SettingsAccount : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The account the app signs in with (over AuthKit's shared client), or the one a test set.
    static SettingsAccount* shared();
    // Makes shared() answer `account` (nullptr restores the real one). Not owned.
    static void setSharedForTesting(SettingsAccount* account);

    virtual std::optional<kv::auth::User> user() const = 0;
    // Deletes the signed-in user at the sign-in service; throws (kv::auth::AuthError) on failure.
    virtual QCoro::Task<> deleteUser() = 0;
    // AuthKit::signOut: never fails.
    virtual QCoro::Task<> signOut() = 0;

Q_SIGNALS:
    // The user or the session changed.
    void changed();
};
