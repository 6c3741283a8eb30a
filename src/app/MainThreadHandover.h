#pragma once

// Handing results of background work back to an object that lives on the main thread.

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <type_traits>
#include <utility>

namespace qnt {

// Runs fn(receiver) on the main thread if the receiver still lives by then. Posted to the
// application object rather than to the receiver: a receiver that may be deleted while we post is
// never dereferenced off the main thread, and one queue keeps the hand-overs in order.
template <class Receiver, class Fn> void deliverTo(QPointer<Receiver> receiver, Fn fn) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver = std::move(receiver), fn = std::move(fn)]() mutable {
            if (Receiver* alive = receiver.data()) {
                fn(*alive);
            }
        },
        Qt::QueuedConnection);
}

// Runs a background job: its result, or failed(error) should it throw, error being what it threw
// when that is a std::exception, else null. The one place where a job's exception is caught: an
// exception that left a pool thread would end the whole program.
template <class Result, class Work, class Failed> Result resultOrFailure(Work& work, const Failed& failed) {
    try {
        return work();
    } catch (const std::exception& error) {
        return failed(&error);
    } catch (...) {
        return failed(nullptr);
    }
}

// Runs work() on the global pool (the screens' own, apart from the state's) and hands its result
// to done(receiver, result) on the main thread while the receiver lives. Should work() throw,
// failed(error) gives the result handed over instead (see resultOrFailure).
template <class Receiver, class Work, class Failed, class Done>
void runForReceiver(Receiver* receiver, Work work, Failed failed, Done done) {
    using Result = std::invoke_result_t<Work&>;
    QThreadPool::globalInstance()->start([receiver = QPointer<Receiver>(receiver), work = std::move(work),
                                          failed = std::move(failed), done = std::move(done)]() mutable {
        deliverTo(std::move(receiver), [done = std::move(done), result = resultOrFailure<Result>(work, failed)](
                                           Receiver& alive) mutable { done(alive, std::move(result)); });
    });
}

} // namespace qnt
