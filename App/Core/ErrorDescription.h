#pragma once
// An error's own user-facing description, as the quiz screens quote it after their own prefix
// ("Couldn't generate quiz: Request failed (429). …").
#include <QString>

#include <exception>

namespace QuizErrors {

// APIError: its error description; the sign-in client's errors: their localized description;
// a decoding error: its description; a cancellation: "The operation was cancelled."; anything
// else: its what() text.
QString localizedDescription(std::exception_ptr error);

} // namespace QuizErrors
