#include "app/MainThreadHandover.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRunnable>
#include <QThread>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace qnt::Handover {

namespace {

void handOver([[maybe_unused]] const void* queue) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(queue));
#endif
}

void takeOver([[maybe_unused]] const void* queue) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(queue));
#endif
}

// A call handed over is taken over where it runs, and where it goes unrun (the program ends with
// it still queued, and the queue deletes it).
class PostedCall : public QEvent {
public:
    explicit PostedCall(std::unique_ptr<Call> call) : QEvent(kind()), m_call(std::move(call)) {}
    ~PostedCall() override { takeOver(this); }
    PostedCall(const PostedCall&) = delete;
    PostedCall& operator=(const PostedCall&) = delete;

    static QEvent::Type kind() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    void run() { m_call->run(); }

private:
    std::unique_ptr<Call> m_call;
};

// The main thread's object the calls are posted to; it lives as long as the process.
class Inbox : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() != PostedCall::kind()) {
            return QObject::event(event);
        }
        takeOver(event);
        static_cast<PostedCall*>(event)->run();
        return true;
    }
};

QObject& inbox(QCoreApplication& application) {
    static Inbox* const made = [&application] {
        auto* object = new Inbox;
        // Made on whichever thread posts first: it belongs to the main thread.
        object->moveToThread(application.thread());
        return object;
    }();
    return *made;
}

class PoolJob : public QRunnable {
public:
    explicit PoolJob(std::unique_ptr<Call> job) : m_job(std::move(job)) {}
    ~PoolJob() override { takeOver(this); }
    PoolJob(const PoolJob&) = delete;
    PoolJob& operator=(const PoolJob&) = delete;
    void run() override {
        takeOver(this);
        m_job->run();
    }

private:
    std::unique_ptr<Call> m_job;
};

} // namespace

void post(std::unique_ptr<Call> call) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    auto* event = new PostedCall(std::move(call));
    handOver(event);
    QCoreApplication::postEvent(&inbox(*application), event);
}

void start(QThreadPool& pool, std::unique_ptr<Call> job) {
    auto* runnable = new PoolJob(std::move(job));
    handOver(runnable);
    pool.start(runnable);
}

} // namespace qnt::Handover
