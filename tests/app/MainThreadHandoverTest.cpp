#include "app/MainThreadHandover.h"
#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QThread>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace qnt {
namespace {

// A job's result, or what its failure handler made of what it threw, reaches the receiver on
// the main thread; nothing it throws leaves the pool thread.
TEST(MainThreadHandover, AJobsResultOrItsFailureReachesTheReceiver) {
    struct Case {
        const char* name;
        std::function<std::string()> work;
        std::string delivered;
    };
    const Case cases[] = {
        {"result", [] { return std::string("listed"); }, "listed"},
        {"standard exception", []() -> std::string { throw std::runtime_error("disk gone"); }, "failed: disk gone"},
        {"anything else", []() -> std::string { throw 42; }, "failed: unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject receiver;
        std::optional<std::string> got;
        QThread* deliveredOn = nullptr;
        runForReceiver(
            &receiver, c.work,
            [](const std::exception* error) { return "failed: " + std::string(error ? error->what() : "unknown"); },
            [&](QObject&, std::string result) {
                deliveredOn = QThread::currentThread();
                got = std::move(result);
            });
        ASSERT_TRUE(test::waitUntil([&] { return got.has_value(); }));
        EXPECT_EQ(*got, c.delivered);
        EXPECT_EQ(deliveredOn, QThread::currentThread());
    }
}

} // namespace
} // namespace qnt
