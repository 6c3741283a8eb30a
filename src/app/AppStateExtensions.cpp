#include "app/AppState.h"
#include "app/MainThreadHandover.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace qnt {

void AppState::readExtensionInventory(QObject* receiver, std::function<void(ExtensionScanResult)> done) {
    runForReceiver(
        receiver, [scan = m_services.scanExtensions] { return scan ? scan() : ExtensionScanResult{}; },
        // The inventory is read-only and never fails; should it throw, nothing was read.
        [](const std::exception*) { return ExtensionScanResult{}; },
        [done = std::move(done)](QObject&, auto result) { done(std::move(result)); });
}

void AppState::readBTMRecords(QObject* receiver, std::function<void(BTMReadOutcome)> done) {
    runForReceiver(
        receiver,
        [read = m_services.readBTMRecords]() -> BTMReadOutcome {
            if (!read) {
                throw BTMScannerError::authorizationFailed(std::string(BTMScanner::authorizationFailedReason));
            }
            return {read(), std::nullopt};
        },
        [](const std::exception* error) -> BTMReadOutcome {
            // The reader's own error speaks for itself; whatever else went wrong, the administrator
            // step gave nothing usable.
            const auto* readerError = dynamic_cast<const BTMScannerError*>(error);
            return {{},
                    readerError != nullptr
                        ? readerError->errorDescription()
                        : BTMScannerError::authorizationFailed(std::string(BTMScanner::authorizationFailedReason))
                              .errorDescription()};
        },
        [done = std::move(done)](QObject&, auto result) { done(std::move(result)); });
}

} // namespace qnt
