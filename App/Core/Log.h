#pragma once
// The application's log channels and the one line that records a failed operation.
//
// Both channels live under the application's own subsystem name, written here rather than read
// from the installed bundle, so the log filters stay stable whatever the package is called.
#include <QLoggingCategory>
#include <QString>

#include <exception>

namespace Logger {

// "com.kestrovanthel.app.Startup": start-up lines, the time-zone sync, the school pre-fill.
Q_DECLARE_LOGGING_CATEGORY(startup)
// "com.kestrovanthel.app.Updates": the update checker.
Q_DECLARE_LOGGING_CATEGORY(updates)
// "com.kestrovanthel.app.DocNarration": failures of the document narration player.
Q_DECLARE_LOGGING_CATEGORY(docNarration)

// The pieces of an error worth logging: where it comes from, its number and its own words.
struct ErrorDetails {
    QString domain;
    qint64 code = 0;
    QString description;
};

// Describes any thrown error (a null pointer describes "no error").
ErrorDetails describeError(std::exception_ptr error);

// Writes one error-level line on `channel`:
// "<context> domain=<domain> code=<code> description=<description>".
void logError(const QLoggingCategory& channel, const QString& context, std::exception_ptr error);

} // namespace Logger
