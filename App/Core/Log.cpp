#include "App/Core/Log.h"

#include "NetworkKit/APIError.h"
#include "NetworkKit/WireCodec.h"
#include "Platform/Async.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Logger {

Q_LOGGING_CATEGORY(startup, "com.kestrovanthel.app.Startup")
Q_LOGGING_CATEGORY(updates, "com.kestrovanthel.app.Updates")
Q_LOGGING_CATEGORY(docNarration, "com.kestrovanthel.app.DocNarration")

namespace {
QString typeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
}
} // namespace

ErrorDetails describeError(std::exception_ptr error) {
    if (!error)
        return {QStringLiteral("none"), 0, QStringLiteral("no error")};
    try {
        std::rethrow_exception(error);
    } catch (const NetworkKit::APIError& e) {
        // The case number names the kind (server, decoding, transport, unauthorized); the
        // description carries the status or the underlying failure.
        return {QStringLiteral("NetworkKit.APIError"), static_cast<qint64>(e.kind()), e.errorDescription()};
    } catch (const NetworkKit::DecodingError& e) {
        return {QStringLiteral("NetworkKit.DecodingError"), 0, e.description()};
    } catch (const kv::Cancelled&) {
        return {QStringLiteral("kv.Cancelled"), 1, QStringLiteral("the operation was cancelled")};
    } catch (const std::exception& e) {
        return {typeName(typeid(e)), 0, QString::fromUtf8(e.what())};
    } catch (...) {
        return {QStringLiteral("unknown"), 0, QStringLiteral("an unknown error occurred")};
    }
}

void logError(const QLoggingCategory& channel, const QString& context, std::exception_ptr error) {
    const ErrorDetails d = describeError(error);
    if (!channel.isCriticalEnabled())
        return;
    QMessageLogger(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC, channel.categoryName())
            .critical()
            .noquote()
        << QStringLiteral("%1 domain=%2 code=%3 description=%4")
               .arg(context, d.domain)
               .arg(d.code)
               .arg(d.description);
}

} // namespace Logger
