#pragma once

// Handing results of background work back to an object that lives on the main thread.

#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace qnt {

namespace Handover {

// A call made whole on one thread and run on another: on the main thread (post), or on a pool's
// thread (start). Both go through a queue of Qt's whose lock orders them, which the thread
// sanitizer cannot see (Qt is not built for it, and its locks are futexes): each hand-over is told
// to it, so that it reports the races there are and not every hand-over. The call is made whole, in
// an event or a job of our own, before it is handed over, so that nothing of it is written after
// that. Nothing is told in other builds.
class Call {
public:
    virtual ~Call() = default;
    virtual void run() = 0;
};

template <class Fn> std::unique_ptr<Call> callOf(Fn fn) {
    class Of final : public Call {
    public:
        explicit Of(Fn fn) : m_fn(std::move(fn)) {}
        void run() override { m_fn(); }

    private:
        Fn m_fn;
    };
    return std::make_unique<Of>(std::move(fn));
}

// Runs call on the main thread, after the calls posted before it; without an application object
// (a console mode) it is dropped.
void post(std::unique_ptr<Call> call);
// Runs job on one of the pool's threads.
void start(QThreadPool& pool, std::unique_ptr<Call> job);

} // namespace Handover

// Runs fn(receiver) on the main thread if the receiver still lives by then. Posted to an object of
// the main thread's own rather than to the receiver: a receiver that may be deleted while we post
// is never dereferenced off the main thread (it is looked at only there), and one queue keeps the
// hand-overs in order. Every hand-over from a worker to an object of the main thread goes this way.
template <class Receiver, class Fn> void deliverTo(QPointer<Receiver> receiver, Fn fn) {
    Handover::post(Handover::callOf([receiver = std::move(receiver), fn = std::move(fn)]() mutable {
        if (Receiver* alive = receiver.data()) {
            fn(*alive);
        }
    }));
}

// Runs job on the pool, with what it holds.
template <class Job> void startOn(QThreadPool& pool, Job job) {
    Handover::start(pool, Handover::callOf(std::move(job)));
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
    startOn(*QThreadPool::globalInstance(), [receiver = QPointer<Receiver>(receiver), work = std::move(work),
                                             failed = std::move(failed), done = std::move(done)]() mutable {
        deliverTo(std::move(receiver), [done = std::move(done), result = resultOrFailure<Result>(work, failed)](
                                           Receiver& alive) mutable { done(alive, std::move(result)); });
    });
}

} // namespace qnt
