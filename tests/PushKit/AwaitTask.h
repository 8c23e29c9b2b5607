#pragma once
// Waits for a task in a test and hands back its result or rethrows its error. (A bare
// QCoro::waitFor never returns when the awaited task ends with an exception.)
#include <QCoroTask>

#include <exception>
#include <optional>

namespace pushtest {

template <typename T>
QCoro::Task<std::optional<T>> catching(QCoro::Task<T> task, std::exception_ptr* error) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> catching(QCoro::Task<> task, std::exception_ptr* error) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}

template <typename T>
T await(QCoro::Task<T> task) {
    std::exception_ptr error;
    auto result = QCoro::waitFor(catching(std::move(task), &error));
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

} // namespace pushtest
