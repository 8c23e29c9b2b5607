#pragma once
// Shared error texts: what the user should be told about a failed operation.
//
// Screens compose a failure message as their own prefix ending in ": ", then a text (the
// standard wording below or their own), and pass the whole through sentenceWithFullStop().
#include <QString>

#include <exception>
#include <optional>

// One of five outcomes for a failed operation; the calling screen words the first four itself.
class FriendlyError {
public:
    enum class Kind {
        noDetail,    // nothing useful to tell (no error, or an answer of the wrong shape)
        signedOut,   // the backend client says nobody is signed in
        notFound,    // the backend answered 404
        rateLimited, // the backend answered 429
        message,     // a ready text to show
    };

    static FriendlyError noDetail() { return FriendlyError(Kind::noDetail); }
    static FriendlyError signedOut() { return FriendlyError(Kind::signedOut); }
    static FriendlyError notFound() { return FriendlyError(Kind::notFound); }
    static FriendlyError rateLimited() { return FriendlyError(Kind::rateLimited); }
    static FriendlyError message(QString text) { return FriendlyError(Kind::message, std::move(text)); }

    Kind kind() const { return m_kind; }
    // The carried text of a message outcome, nothing for the other four.
    std::optional<QString> messageText() const;

    // The standard wording: a lower-case fragment, or nothing for noDetail.
    std::optional<QString> standardText() const;

    bool operator==(const FriendlyError&) const = default;

private:
    explicit FriendlyError(Kind kind, QString text = QString()) : m_kind(kind), m_text(std::move(text)) {}
    Kind m_kind;
    QString m_text;
};

// Sorts a thrown error (null: none was given) into one of the five outcomes. Only the backend
// client's own APIError gets the special cases; anything else is worded by its own description.
FriendlyError friendlyErrorMessage(std::exception_ptr error);

// The explanation the backend put in an error body: its string "detail" member exactly as sent,
// otherwise the whole body trimmed; nothing for an absent or empty body.
std::optional<QString> serverErrorDetail(const std::optional<QString>& body);

// A failed status in words, preferring the backend's own explanation (cut to 140 characters
// plus "…"), otherwise "the server returned <status>". Never empty.
QString serverErrorText(int status, const std::optional<QString>& body);

// Trims the text and ends it with "." unless it already ends in ".", "!", "?" or "…".
QString sentenceWithFullStop(const QString& text);
