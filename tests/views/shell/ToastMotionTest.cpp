#include "app/AppState.h"
#include "views/controls/ToastView.h"
#include "views/shell/RootView.h"

#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <string>

namespace qnt {
namespace {

// One point of a motion: so many milliseconds in, the share of its way the notice has gone.
struct Waypoint {
    int ms;
    double way;
};

// The notice's way in and out, stepped through on the animations' own clocks. Notices expire
// after 20 ms here, so that a test reaches an exit quickly; between its steps a test runs no
// event loop, so nothing moves or expires but what it steps.
class ToastMotionTest : public ::testing::Test {
protected:
    static AppServices quickExpiry() {
        AppServices services = AppServices::live();
        services.toastDuration = std::chrono::milliseconds(20);
        return services;
    }
    void SetUp() override {
        root.resize(1340, 840);
        root.show();
    }

    ToastView* toast() const { return part<ToastView>(root, "toastView"); }
    double opacity() const {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(toast()->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    }
    // How far below its resting place, with its bottom on the window's, the notice stands.
    int offset() const { return toast()->y() - (root.height() - toast()->height()); }
    QParallelAnimationGroup* motion(const char* name) const { return part<QParallelAnimationGroup>(root, name); }
    // The motion held still at `ms` into its run.
    static void step(QParallelAnimationGroup* motion, int ms) {
        if (motion->state() == QAbstractAnimation::Running) {
            motion->pause();
        }
        motion->setCurrentTime(ms);
    }
    // A notice that has come all the way in and then expired: its exit has begun.
    QParallelAnimationGroup* exitOf(const std::string& text) {
        state.showToast(text);
        step(motion("toastEntrance"), 450);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !state.toast(); }, 5000));
        QParallelAnimationGroup* exit = motion("toastExit");
        EXPECT_EQ(exit->state(), QAbstractAnimation::Running);
        return exit;
    }

    AppState state{quickExpiry()};
    RootView root{state};
};

// It comes in on a spring of 0.3 s response and 0.8 damping: from just below the window's bottom
// edge and unseen, quickly most of the way, a little past its place, and back to rest, the fade
// keeping pace with the move.
TEST_F(ToastMotionTest, RisesFromTheBottomEdgeWhileFadingIn) {
    state.showToast("扫描完成：143.2 MB，5,543 个文件");
    QParallelAnimationGroup* entrance = motion("toastEntrance");
    ASSERT_EQ(entrance->state(), QAbstractAnimation::Running);
    EXPECT_EQ(entrance->duration(), 450);
    EXPECT_TRUE(toast()->isVisible());
    const double travel = toast()->frameHeight();
    ASSERT_GT(travel, 22 + 20) << "the capsule and the 22 points below it";
    ASSERT_LT(travel, toast()->height());

    const Waypoint waypoints[] = {{0, 0}, {25, 0.103}, {50, 0.311}, {100, 0.705}, {150, 0.922}, {225, 1.012}};
    for (const auto& [ms, way] : waypoints) {
        step(entrance, ms);
        EXPECT_NEAR(offset(), travel * (1 - way), 1) << ms << " ms";
        EXPECT_NEAR(opacity(), std::min(way, 1.0), 0.01) << ms << " ms";
        maybeSaveRender(root, ("toast-entrance-" + std::to_string(ms) + "ms").c_str());
    }
    step(entrance, 450);
    EXPECT_EQ(offset(), 0);
    EXPECT_DOUBLE_EQ(opacity(), 1);
    EXPECT_EQ(entrance->state(), QAbstractAnimation::Stopped);
    EXPECT_TRUE(toast()->isVisible());
    maybeSaveRender(root, "toast-entrance-450ms");
}

// It leaves in 0.2 s, easing out: it sinks back below the bottom edge as it fades, and is gone.
TEST_F(ToastMotionTest, SinksBelowTheBottomEdgeWhileFadingOut) {
    QParallelAnimationGroup* exit = exitOf("路径已复制");
    EXPECT_EQ(exit->duration(), 200);
    const double travel = toast()->frameHeight();
    const Waypoint waypoints[] = {{0, 0}, {50, 0.378}, {100, 0.685}, {150, 0.907}};
    for (const auto& [ms, way] : waypoints) {
        step(exit, ms);
        EXPECT_NEAR(offset(), travel * way, 1) << ms << " ms";
        EXPECT_NEAR(opacity(), 1 - way, 0.01) << ms << " ms";
        EXPECT_TRUE(toast()->isVisible()) << ms << " ms";
    }
    step(exit, 200);
    EXPECT_NEAR(offset(), travel, 1);
    EXPECT_DOUBLE_EQ(opacity(), 0);
    EXPECT_FALSE(toast()->isVisible());
}

// A notice that arrives while the last one leaves turns it back with the new text: the window
// shows one notice throughout, never fainter than when the new one came, and it ends fully in.
TEST_F(ToastMotionTest, ANoticeDuringAnExitTakesItsPlaceWithoutAFlash) {
    QParallelAnimationGroup* exit = exitOf("一");
    step(exit, 100);
    const int offsetThen = offset();
    const double opacityThen = opacity();
    ASSERT_GT(opacityThen, 0.1);
    ASSERT_LT(opacityThen, 0.9);

    state.showToast("二");
    EXPECT_EQ(exit->state(), QAbstractAnimation::Stopped);
    QParallelAnimationGroup* entrance = motion("toastEntrance");
    ASSERT_EQ(entrance->state(), QAbstractAnimation::Running);
    for (int ms = 0; ms <= 450; ms += 25) {
        step(entrance, ms);
        ASSERT_EQ(shownParts<ToastView>(root).size(), 1) << ms << " ms";
        EXPECT_EQ(toast()->text(), QString::fromUtf8("二")) << ms << " ms";
        EXPECT_GE(opacity(), opacityThen - 1e-9) << ms << " ms";
        EXPECT_LE(offset(), offsetThen) << ms << " ms";
        if (ms == 0) {
            EXPECT_EQ(offset(), offsetThen) << "it goes on from where the leaving one stood";
            EXPECT_DOUBLE_EQ(opacity(), opacityThen);
        }
    }
    EXPECT_EQ(offset(), 0);
    EXPECT_DOUBLE_EQ(opacity(), 1);
    EXPECT_TRUE(toast()->isVisible());
}

// A notice while another is up or still coming takes its place as it stands: no second entrance.
TEST_F(ToastMotionTest, ANoticeWhileOneIsUpReplacesItsText) {
    state.showToast("一");
    QParallelAnimationGroup* entrance = motion("toastEntrance");
    step(entrance, 100);
    const int offsetThen = offset();
    state.showToast("二");
    EXPECT_EQ(entrance->state(), QAbstractAnimation::Paused) << "the entrance under way goes on";
    EXPECT_EQ(offset(), offsetThen);
    EXPECT_EQ(toast()->text(), QString::fromUtf8("二"));

    step(entrance, 450);
    state.showToast("三");
    EXPECT_EQ(entrance->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(motion("toastExit")->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(offset(), 0);
    EXPECT_DOUBLE_EQ(opacity(), 1);
    EXPECT_EQ(toast()->text(), QString::fromUtf8("三"));
}

// Window content made anew (a language change) while a notice is up shows it in place at once.
TEST(ToastRebuildTest, ANoticeUpWhenTheContentIsMadeShowsAtOnce) {
    AppState state;
    state.showToast("一");
    RootView root(state);
    root.resize(1340, 840);
    root.show();
    auto* toast = part<ToastView>(root, "toastView");
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->y(), root.height() - toast->height());
    EXPECT_EQ(part<QParallelAnimationGroup>(root, "toastEntrance")->state(), QAbstractAnimation::Stopped);
}

} // namespace
} // namespace qnt
