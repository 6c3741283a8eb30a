#include "app/AppState.h"
#include "app/MainThreadHandover.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace qnt {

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
        [done = std::move(done)](QObject&, auto result) { done(std::move(result)); });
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
        [done = std::move(done)](QObject&, auto result) { done(std::move(result)); });
}

} // namespace qnt
