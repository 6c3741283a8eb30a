#pragma once

// Background-job plumbing of AppState, shared by its implementation files only.

#include "app/AppState.h"
#include "app/MainThreadHandover.h"

#include <QThread>
#include <QThreadPool>

#include <optional>
#include <type_traits>
#include <utility>

namespace qnt {

// The pool every state job runs on. Its own pool (not the global one): a leftover search or a
// deletion may block for seconds, and must not starve the screens' own background work.
QThreadPool& appStatePool();

template <class T> void AppState::publish(T& field, T value, void (AppState::*signal)()) {
    Q_ASSERT(QThread::currentThread() == thread());
    emit willChange();
    field = std::move(value);
    emit(this->*signal)();
    emit changed();
}

template <class Work, class Apply> void AppState::runInBackground(Work work, Apply apply) {
    using Result = std::invoke_result_t<Work&>;
    QPointer<AppState> self(this);
    startOn(appStatePool(), [self, work = std::move(work), apply = std::move(apply)]() mutable {
        std::optional<Result> result =
            resultOrFailure<std::optional<Result>>(work, [](const std::exception*) { return std::nullopt; });
        postToState(self, [apply = std::move(apply), result = std::move(result)](AppState& state) mutable {
            apply(state, std::move(result));
        });
    });
}

} // namespace qnt
