#pragma once
// The description a planning screen quotes after its own prefix ("Couldn't load your schedule: …").
#include <QString>

#include <exception>

// APIError: its error description; any other exception: its what() text; else "Something went wrong."
QString planningErrorText(std::exception_ptr error);
