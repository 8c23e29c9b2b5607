/*
 * Turns a failure held as an exception pointer into the text the library shows: the API error's
 * description, a cancellation notice, the exception's own message, or a generic fallback.
 */
#include "App/Library/LibraryErrorText.h"

#include "NetworkKit/APIError.h"
#include "Platform/Async.h"

#include <QObject>

QString libraryErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const NetworkKit::APIError& e) {
        return e.errorDescription();
    } catch (const kv::Cancelled&) {
        return QObject::tr("The request was cancelled.");
    } catch (const std::exception& e) {
        // Comes after the specific catches, so any of those types that derives from std::exception
        // still gets its own text.
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QObject::tr("Something went wrong.");
    }
}
