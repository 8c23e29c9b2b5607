#pragma once
// What belongs to one signed-in student, from the sign-in to the sign-out: the backend clients of
// that session, the unread-notifications badge (its count and its freshness) and what the
// sections keep for the student beyond their screens (a purchase under way, with its lock and its
// toasts).
//
// The shell makes a scope when it shows the sections for a session and ends it when it leaves them
// (signed out, or another student signed in). Screens get the scope when they are made (section
// roots from the shell, pushed screens and sheets from the screen that makes them) and the work
// they start keeps it, so every client comes from the session the work began in: a client built
// after an await (an upload's completion after its file went to storage, an import after its
// pages were read) still belongs to the student who began the work, and once that student has
// signed out its requests fail unsent as signed out ("You are not signed in."). Nothing below the
// shell asks for "the current session" when it sends. Work that polls or waits (a generation
// being followed, a purchase's toast) takes the scope's stop token and ends when the scope does, so
// no timer of a student's outlives their sign-out.
#include "NetworkKit/APIClient.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <typeindex>
#include <typeinfo>

class NotificationsBadge;

class SessionScope : public std::enable_shared_from_this<SessionScope> {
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

    // Stopped when the scope ends: polls, sleeps and waits of the student's work take it and end
    // there (with kv::Cancelled).
    std::stop_token stopToken() const { return m_stop.get_token(); }

    // What a section keeps for this student beyond its screens: one object of type T per scope,
    // made on first use as T(SessionScope&) and gone with the scope. (The sections' own types,
    // which this folder does not know.)
    template <typename T> T& kept() {
        auto it = m_kept.find(std::type_index(typeid(T)));
        if (it == m_kept.end())
            it = m_kept.emplace(std::type_index(typeid(T)), std::make_shared<T>(*this)).first;
        return *static_cast<T*>(it->second.get());
    }

    // The student signed out (or another signed in): no request of this scope is sent any more,
    // a refresh of its badge under way is stopped, the stop token is stopped, and a quiz course a
    // notification asked for that no quiz setup has taken yet is forgotten.
    void end();

private:
    std::optional<QString> m_sessionId;
    std::shared_ptr<bool> m_ended = std::make_shared<bool>(false); // shared with the clients' tokens
    std::stop_source m_stop;
    std::unique_ptr<NotificationsBadge> m_badge;
    std::map<std::type_index, std::shared_ptr<void>> m_kept;
};
