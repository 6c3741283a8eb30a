#pragma once

#include "app/AppState.h"

#include "FakeServices.h"

#include <QTest>

#include <chrono>
#include <thread>

namespace qnt::test {

// Services whose tree scan reports `report` once and then runs on, as a long scan does, until it
// is cancelled (or a minute has passed); it then returns no tree.
inline AppServices servicesWithHeldScan(const ScanProgress& report) {
    AppServices services = fakeServices();
    services.scanTree = [report](const std::string&, std::int64_t, const ScanCancellation& cancel,
                                 const DiskScanner::ProgressCallback& progress) -> FileNode::Ptr {
        progress(report);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!cancel.isCancelled() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return nullptr;
    };
    return services;
}

// Starts the held scan and waits until the state shows its report; false when it never does.
[[nodiscard]] inline bool startHeldScan(AppState& state, const ScanProgress& report) {
    state.performScan("/held");
    return QTest::qWaitFor([&] { return state.isScanning() && state.progress().files == report.files; }, 10000);
}

// Cancels a running held scan and waits until the state has seen it end.
inline void endHeldScan(AppState& state) {
    if (const auto& token = state.scanCancellation()) {
        token->cancel();
    }
    (void)QTest::qWaitFor([&] { return !state.isScanning(); }, 10000);
}

} // namespace qnt::test
