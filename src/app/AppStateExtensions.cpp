#include "app/AppState.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace qnt {

namespace {

// Runs work() on the global pool (the screens' own, apart from the state's) and hands its result
// to done on the main thread while the receiver lives. The hand-over is posted to the application
// object, so a receiver deleted meanwhile is never touched off the main thread.
template <class Work, class Done> void runForReceiver(QObject* receiver, Work work, Done done) {
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), result = std::move(result)]() mutable {
                if (guard) {
                    done(std::move(result));
                }
            },
            Qt::QueuedConnection);
    });
}

} // namespace

void AppState::readExtensionInventory(QObject* receiver, std::function<void(ExtensionScanResult)> done) {
    runForReceiver(
        receiver,
        [scan = m_services.scanExtensions]() -> ExtensionScanResult {
            try {
                return scan ? scan() : ExtensionScanResult{};
            } catch (...) {
                // The inventory is read-only and never fails; should it throw, nothing was read.
                return {};
            }
        },
        std::move(done));
}

void AppState::readBTMRecords(QObject* receiver, std::function<void(BTMReadOutcome)> done) {
    runForReceiver(
        receiver,
        [read = m_services.readBTMRecords]() -> BTMReadOutcome {
            try {
                if (!read) {
                    throw BTMScannerError::authorizationFailed(std::string(BTMScanner::authorizationFailedReason));
                }
                return {read(), std::nullopt};
            } catch (const BTMScannerError& error) {
                return {{}, error.errorDescription()};
            } catch (...) {
                // Whatever else went wrong, the administrator step gave nothing usable.
                return {{},
                        BTMScannerError::authorizationFailed(std::string(BTMScanner::authorizationFailedReason))
                            .errorDescription()};
            }
        },
        std::move(done));
}

} // namespace qnt
