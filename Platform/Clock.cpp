#include "Platform/Clock.h"

namespace kv {
namespace {
std::function<QDateTime()>& source() {
    static std::function<QDateTime()> fn;
    return fn;
}
} // namespace

QDateTime Clock::now() { return source() ? source()() : QDateTime::currentDateTime(); }
void Clock::setForTesting(std::function<QDateTime()> now) { source() = std::move(now); }

} // namespace kv
