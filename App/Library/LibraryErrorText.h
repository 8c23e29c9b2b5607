#pragma once
// The description a library screen quotes after its own prefix ("Upload failed: …",
// "Couldn't load notes: …", "Couldn't create your course: …").
#include <QString>

#include <exception>

// APIError: its error description; a cancellation: "The request was cancelled."; any other
// exception: its what() text; anything else: "Something went wrong."
QString libraryErrorText(std::exception_ptr error);
