#include "App/Core/ErrorDescription.h"

#include "NetworkKit/APIError.h"
#include "NetworkKit/WireCodec.h"
#include "Platform/Async.h"
#include "Platform/Auth/AuthTypes.h"

namespace QuizErrors {

QString localizedDescription(std::exception_ptr error) {
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const NetworkKit::APIError& e) {
        return e.errorDescription();
    } catch (const kv::auth::AuthError& e) {
        return e.localizedDescription();
    } catch (const NetworkKit::DecodingError& e) {
        return e.description();
    } catch (const kv::Cancelled&) {
        return QStringLiteral("The operation was cancelled.");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Something unexpected went wrong.");
    }
}

} // namespace QuizErrors
