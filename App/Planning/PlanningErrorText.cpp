/*
 * Rethrows the stored exception to match its type. APIError is caught before std::exception, so
 * its description is used.
 */
#include "App/Planning/PlanningErrorText.h"

#include "NetworkKit/APIError.h"

QString planningErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const NetworkKit::APIError& e) {
        return e.errorDescription();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Something went wrong.");
}
