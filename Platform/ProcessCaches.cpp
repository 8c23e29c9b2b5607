/*
 * Holds the optional generation source in an atomic function pointer. generation() calls it when
 * set and answers 0 otherwise.
 */
#include "Platform/ProcessCaches.h"

#include <atomic>

namespace kv::ProcessCaches {

namespace {
std::atomic<quint64 (*)()> g_source{nullptr};
} // namespace

quint64 generation() {
    quint64 (*source)() = g_source.load(std::memory_order_acquire);
    return source ? source() : 0;
}

void setGenerationSourceForTesting(quint64 (*source)()) {
    g_source.store(source, std::memory_order_release);
}

} // namespace kv::ProcessCaches
