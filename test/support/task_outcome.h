#pragma once
#include "core/text_error.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// QCoro::waitFor never returns from a task that throws; these wait and hand the failure text back instead.
template <typename T> struct TaskOutcome {
    std::optional<T> value;
    QString failure; // the TextError's text; "" when the task succeeded
};

template <typename T> TaskOutcome<T> outcomeOf(QCoro::Task<T> task)
{
    auto run = [](QCoro::Task<T> inner) -> QCoro::Task<TaskOutcome<T>> {
        // The await stays out of the aggregate: GCC 12 frees its temporaries too early there.
        std::optional<T> value;
        try {
            value = co_await std::move(inner);
        } catch (const TextError &error) {
            co_return TaskOutcome<T>{std::nullopt, error.text()};
        }
        co_return TaskOutcome<T>{std::move(value), {}};
    };
    return QCoro::waitFor(run(std::move(task)));
}

// The failure text of a task without a result; "" when it succeeded.
inline QString failureOf(QCoro::Task<> task)
{
    auto run = [](QCoro::Task<> inner) -> QCoro::Task<QString> {
        try {
            co_await std::move(inner);
        } catch (const TextError &error) {
            co_return error.text();
        }
        co_return QString();
    };
    return QCoro::waitFor(run(std::move(task)));
}
