#pragma once
// What belongs to one signed-in student, from the sign-in to the sign-out: the backend clients of
// that session and the unread-notifications badge (its count and its freshness).
//
// The shell makes a scope when it shows the sections for a session and ends it when it leaves them
// (signed out, or another student signed in). Screens get the scope when they are made (section
// roots from the shell, pushed screens and sheets from the screen that makes them) and the work
// they start keeps it, so every client comes from the session the work began in: a client built
// after an await (an upload's completion after its file went to storage, an import after its
// pages were read) still belongs to the student who began the work, and once that student has
// signed out its requests fail unsent as signed out ("You are not signed in."). Nothing below the
// shell asks for "the current session" when it sends.
#include "NetworkKit/APIClient.h"

#include <QString>

#include <memory>
#include <optional>

class NotificationsBadge;

class SessionScope {
public:
    // The scope of the session `sessionId` (nullopt: nobody's; its requests carry no token).
    explicit SessionScope(std::optional<QString> sessionId);
    ~SessionScope();
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;

    static std::shared_ptr<SessionScope> make(std::optional<QString> sessionId = std::nullopt) {
        return std::make_shared<SessionScope>(std::move(sessionId));
    }

    const std::optional<QString>& sessionId() const { return m_sessionId; }
    bool isEnded() const { return *m_ended; }

    // A backend client of this session (through the app's factory, which tests point at their
    // fake backend). Once the scope has ended, its requests, also those of clients built before,
    // fail as signed out before anything is sent.
    NetworkKit::APIClient makeClient() const;

    // The student's unread-notifications count, shared by the account menu and the list.
    NotificationsBadge& badge() const { return *m_badge; }

    // The student signed out (or another signed in): no request of this scope is sent any more,
    // and a refresh of its badge under way is stopped.
    void end();

private:
    std::optional<QString> m_sessionId;
    std::shared_ptr<bool> m_ended = std::make_shared<bool>(false); // shared with the clients' tokens
    std::unique_ptr<NotificationsBadge> m_badge;
};
