#pragma once

// Handing results of background work back to an object that lives on the main thread.

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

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

// Runs work() on the global pool (the screens' own, apart from the state's) and hands its result
// to done(receiver, result) on the main thread while the receiver lives.
template <class Receiver, class Work, class Done> void runForReceiver(Receiver* receiver, Work work, Done done) {
    QThreadPool::globalInstance()->start(
        [receiver = QPointer<Receiver>(receiver), work = std::move(work), done = std::move(done)]() mutable {
            deliverTo(std::move(receiver), [done = std::move(done), result = work()](Receiver& alive) mutable {
                done(alive, std::move(result));
            });
        });
}

} // namespace qnt
