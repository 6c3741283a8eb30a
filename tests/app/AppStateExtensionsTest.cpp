/*
 * Checks how AppState hands a caller the results of the extension inventory scan and the BTM
 * record read. Each test replaces a reader in the fake AppServices and builds an AppState over
 * them. It then asks for a result with a receiver QObject and a callback, and spins the event loop
 * with test::waitUntil until the callback fires. Together the tests require that callbacks run on
 * the test's own thread and never reach a destroyed receiver. They also require that the state's
 * changed signal stays silent and that reader failures become an empty inventory or an error
 * message.
 */
#include "AppTestSupport.h"
#include "app/AppState.h"

#include "../core/services/ExtensionsFixtures.h"

#include <gtest/gtest.h>

#include <QThread>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

// Tests set readers on m_services before constructing each AppState, because the state is built
// from the services as they stand at that moment.
class AppStateExtensions : public test::StateTest {
protected:
    AppServices m_services = test::fakeServices();
};

TEST_F(AppStateExtensions, InventoryArrivesOnTheMainThreadAndLeavesTheStateAlone) {
    // Three Apple kexts and one background item give each field of the delivered result a known
    // value to check.
    m_services.scanExtensions = [] {
        ExtensionScanResult result;
        result.appleKextCount = 3;
        BackgroundItem item;
        item.label = "com.example.a";
        result.backgroundItems.push_back(item);
        return result;
    };
    AppState state(m_services);
    int changes = 0;
    // Counts changed emissions; the inventory read must leave this at zero, since the result goes
    // only to the callback and not into the state.
    QObject::connect(&state, &AppState::changed, [&] { ++changes; });
    QObject receiver;
    std::optional<ExtensionScanResult> got;
    QThread* deliveredOn = nullptr;
    // The callback records the thread it runs on, and the check below compares it with the test
    // thread to show the result was handed back to the main thread.
    state.readExtensionInventory(&receiver, [&](ExtensionScanResult result) {
        deliveredOn = QThread::currentThread();
        got = std::move(result);
    });
    // waitUntil keeps processing events until got is filled, so queued deliveries can run; ASSERT
    // stops the test on timeout before got is dereferenced.
    ASSERT_TRUE(test::waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(deliveredOn, QThread::currentThread());
    EXPECT_EQ(got->appleKextCount, 3);
    ASSERT_EQ(got->backgroundItems.size(), 1u);
    EXPECT_EQ(got->backgroundItems[0].label, "com.example.a");
    EXPECT_EQ(changes, 0);
}

TEST_F(AppStateExtensions, ResultsForAReceiverThatIsGoneAreDropped) {
    // gate holds both readers until the receiver is gone; scanned and read let the test know that
    // each reader has actually returned.
    auto gate = std::make_shared<test::Gate>();
    auto scanned = std::make_shared<test::Gate>();
    auto read = std::make_shared<test::Gate>();
    m_services.scanExtensions = [gate, scanned] {
        gate->wait();
        scanned->open();
        return ExtensionScanResult{};
    };
    m_services.readBTMRecords = [gate, read] {
        gate->wait();
        read->open();
        return std::vector<BTMItem>{};
    };
    AppState state(m_services);
    bool called = false;
    {
        auto receiver = std::make_unique<QObject>();
        state.readExtensionInventory(receiver.get(), [&](ExtensionScanResult) { called = true; });
        state.readBTMRecords(receiver.get(), [&](AppState::BTMReadOutcome) { called = true; });
    }
    // Releasing the readers; waiting on scanned and read confirms both produced a result before
    // the test checks that nothing was delivered.
    gate->open();
    ASSERT_TRUE(scanned->wait());
    ASSERT_TRUE(read->wait());
    // The extra 100 ms of event processing gives any queued delivery time to run, so called
    // staying false means the results were dropped and not merely late.
    test::spin(std::chrono::milliseconds(100));
    EXPECT_FALSE(called);
}

TEST_F(AppStateExtensions, BTMReadGivesTheRecordsOrTheReadersMessage) {
    const std::string dump = test::readFixture("sfltool/dumpbtm-two-users.txt");
    ASSERT_FALSE(dump.empty());
    // Each case gives the administrator runner an output, or none to model a declined step, and
    // expects either an error message or parsed records.
    struct Case {
        const char* name;
        std::optional<std::string> adminOutput; // nothing: declined
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"Declined", std::nullopt, "无法读取 BTM 数据库：管理员授权被取消或失败"},
        {"Blank", std::string(" \n\t\n"), "BTM 数据库没有返回内容。请确认已授权管理员权限。"},
        {"Garbled", std::string("no records here\n\xff\xfe"), "BTM 输出格式无法解析。"},
        {"Dump", dump, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh reader that calls the real BTMScanner::scanWithAdministrator with
        // a runner that ignores its arguments and returns the case's output.
        m_services.readBTMRecords = [output = c.adminOutput] {
            // An executable stands in for the tool; the runner plays the administrator step.
            return BTMScanner::scanWithAdministrator("/bin/sh",
                                                     [output](const std::vector<std::string>&) { return output; });
        };
        AppState state(m_services);
        QObject receiver;
        std::optional<AppState::BTMReadOutcome> outcome;
        state.readBTMRecords(&receiver, [&](AppState::BTMReadOutcome o) { outcome = std::move(o); });
        ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome->error, c.error);
        // On error no items may come through; on success they must equal a direct parse of the
        // same fixture text, which must itself hold records.
        if (c.error) {
            EXPECT_TRUE(outcome->items.empty());
        } else {
            EXPECT_EQ(outcome->items, BTMScanner::parse(dump));
            EXPECT_FALSE(outcome->items.empty());
        }
    }
}

// Readers that throw something other than the BTM reader's own error: the inventory arrives
// empty, and the BTM read ends with the message of a failed administrator step.
TEST_F(AppStateExtensions, ReadersThatThrowHandOverAnEmptyInventoryOrTheAdministratorMessage) {
    // One reader throws a std::runtime_error and the other an int, covering a standard exception
    // and a non-exception type.
    const std::function<void()> throws[] = {
        [] { throw std::runtime_error("reader failed"); },
        [] { throw 42; },
    };
    for (const auto& fail : throws) {
        m_services.scanExtensions = [fail]() -> ExtensionScanResult {
            fail();
            return {};
        };
        m_services.readBTMRecords = [fail]() -> std::vector<BTMItem> {
            fail();
            return {};
        };
        AppState state(m_services);
        QObject receiver;
        std::optional<ExtensionScanResult> inventory;
        std::optional<AppState::BTMReadOutcome> outcome;
        state.readExtensionInventory(&receiver, [&](ExtensionScanResult result) { inventory = std::move(result); });
        state.readBTMRecords(&receiver, [&](AppState::BTMReadOutcome o) { outcome = std::move(o); });
        // Both callbacks must still fire although every reader threw, so a failing reader ends in
        // a delivered result and not in silence.
        ASSERT_TRUE(test::waitUntil([&] { return inventory.has_value() && outcome.has_value(); }));
        EXPECT_EQ(inventory->appleKextCount, 0);
        EXPECT_TRUE(inventory->backgroundItems.empty());
        EXPECT_TRUE(outcome->items.empty());
        // Both kinds of throw map to the same message as the declined administrator case in the
        // previous test.
        EXPECT_EQ(outcome->error, "无法读取 BTM 数据库：管理员授权被取消或失败");
    }
}

} // namespace
} // namespace qnt
