#pragma once

// The duplicates page over a folder of copies: a state with its own Trash, the page at the
// window's size, and the ways a user reaches the page's parts (by their object names).

#include "app/AppState.h"
#include "engine/DuplicateFinder.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "views/controls/SegmentedControl.h"
#include "views/controls/StyledButton.h"
#include "views/duplicates/DuplicateGroupCard.h"
#include "views/duplicates/DuplicateGroupsModel.h"
#include "views/duplicates/DuplicatesView.h"

#include "../../app/AppTestSupport.h"
#include "Parts.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace qnt::test {

inline void setModified(const std::string& path, std::int64_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A folder with two sets of copies: A twice (1.6 MB each), B three times (1.2 MB each), and a
// file of A's size and first 64 KiB that differs at its end. The oldest copy of A is in backup,
// the oldest of B in z.
struct CopiesFolder {
    explicit CopiesFolder(const std::string& folder) : root(folder) {
        std::string a(1'600'000, 'a');
        test::writeFile(a1, a);
        test::writeFile(a2, a);
        a.back() = 'z';
        test::writeFile(unique, a);
        const std::string b(1'200'000, 'b');
        for (const auto& path : {b1, b2, b3}) {
            test::writeFile(path, b);
        }
        setModified(a1, 1'600'000'000);
        setModified(a2, 1'500'000'000);
        setModified(unique, 1'400'000'000);
        setModified(b1, 1'500'000'000);
        setModified(b2, 1'550'000'000);
        setModified(b3, 1'400'000'000);
    }
    std::string root;
    std::string a1 = root + "/photos/a.jpg";
    std::string a2 = root + "/backup/a.jpg";
    std::string unique = root + "/photos/almost-a.jpg";
    std::string b1 = root + "/x/b.bin";
    std::string b2 = root + "/y/b.bin";
    std::string b3 = root + "/z/b.bin";
};

inline std::int64_t allocated(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_blocks) * 512 : -1;
}

// Texts are checked in the source language; every test starts from the default settings and
// keeps its Trash in its own folder.
class DuplicatesTest : public ::testing::Test {
protected:
    using Content = DuplicatesView::Content;

    void SetUp() override {
        UserDefaults::standard().remove("enablePermanentDelete");
        std::filesystem::create_directories(dataHome);
    }
    void TearDown() override {
        L10n::setOverrideCode(std::nullopt);
        UserDefaults::standard().remove("enablePermanentDelete");
    }

    // Scans the folder into the state, as the analysis page would.
    void scan(const std::string& folder) {
        state.performScan(folder);
        ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); }));
        ASSERT_TRUE(state.rootNode());
    }

    // Shows the page at the window's size and records the minimum every search asks for.
    void showPage() {
        page.resize(1120, 780);
        page.show();
        page.setFinder([this](const FileNode::Ptr& root, std::int64_t minSize, const ScanCancellation& cancellation,
                              const DuplicateFinder::ProgressCallback& progress, DuplicateFinder::TreeGuard* guard) {
            {
                std::lock_guard lock(m_mutex);
                m_minimums.push_back(minSize);
            }
            return DuplicateFinder::find(root, minSize, cancellation, progress, guard);
        });
    }

    std::vector<std::int64_t> minimums() {
        std::lock_guard lock(m_mutex);
        return m_minimums;
    }

    // The list's rows: the groups found and the ticks.
    DuplicateGroupsModel& model() const { return *part<DuplicateGroupsModel>(page, "model"); }

    // What the content area shows: the area named after it that is on screen.
    Content shownContent() const {
        const std::pair<const char*, Content> areas[] = {
            {"noTreeContent", Content::noTree}, {"searchingContent", Content::searching},
            {"introContent", Content::intro},   {"nothingFoundContent", Content::nothingFound},
            {"groupsContent", Content::groups},
        };
        for (const auto& [name, content] : areas) {
            if (const QWidget* area = findPart(page, name); area != nullptr && area->isVisibleTo(&page)) {
                return content;
            }
        }
        ADD_FAILURE() << "no content area is shown";
        return Content::noTree;
    }

    // A search runs while the header offers to cancel it.
    bool searching() const { return part<StyledButton>(page, "cancelButton")->isVisibleTo(&page); }

    // The values of the intro's chips, in their order.
    QStringList chipValues() const {
        QStringList values;
        for (const QLabel* label : page.findChildren<QLabel*>("chipValue")) {
            if (label->isVisibleTo(&page)) {
                values << label->text();
            }
        }
        return values;
    }

    QString textOf(const char* label) const { return part<QLabel>(page, label)->text(); }

    void pickSize(int segment) {
        auto* picker = part<SegmentedControl>(page, "sizePicker");
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(segment).center().toPoint());
    }

    void searchAndWait() {
        auto* start = findPart<StyledButton>(page, "introStartButton");
        ASSERT_NE(start, nullptr);
        QTest::mouseClick(start, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return !searching(); }));
    }

    // Scans and searches a folder of copies with the 1 MB minimum chosen: its two groups are found,
    // every copy but the oldest of each ticked.
    void searchCopies(const CopiesFolder& copies) {
        scan(copies.root);
        searchAndWait();
        ASSERT_EQ(model().rowCount(), 2);
        ASSERT_EQ(model().tickedPaths(), (PathSet{copies.b1, copies.b2, copies.a1}));
    }

    // Each case on a fresh folder of copies: searched (searchCopies), changed by before(case,
    // copies), its ticked copies moved to the Trash, then looked at by after(case, copies).
    template <class Cases, class Before, class After>
    void trashTickedCopiesOfEach(const Cases& cases, const Before& before, const After& after) {
        showPage();
        pickSize(0);
        int index = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const CopiesFolder copies(dir / ("scanned" + std::to_string(index++)));
            searchCopies(copies);
            if (!HasFatalFailure()) {
                before(c, copies);
            }
            if (HasFatalFailure()) {
                return;
            }
            state.setAlertMessage(std::nullopt);
            trashTicked();
            if (!HasFatalFailure()) {
                after(c, copies);
            }
            if (HasFatalFailure()) {
                return;
            }
        }
    }

    // Clicks the tick box of a file of a group's card, as a user would.
    void clickTick(int row, std::size_t file) {
        auto* list = findPart<QListView>(page, "listView");
        ASSERT_NE(list, nullptr);
        const QModelIndex index = model().index(row);
        list->scrollTo(index);
        ASSERT_TRUE(test::waitUntil([&] { return list->visualRect(index).isValid(); }));
        auto* delegate = qobject_cast<DuplicateGroupCard*>(list->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        const QRectF card = DuplicateGroupCard::cardRect(list->visualRect(index), row, model().rowCount());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          delegate->tickRect(card, *model().groupAt(row), file).center().toPoint());
    }

    // Confirms the move-to-Trash alert and waits for the deletion to end.
    void trashTicked() {
        auto* trash = findPart<StyledButton>(page, "trashButton");
        ASSERT_NE(trash, nullptr);
        ASSERT_TRUE(trash->isEnabled());
        QTest::mouseClick(trash, Qt::LeftButton);
        auto* alert = findPart<QMessageBox>(page, "trashAlert");
        ASSERT_NE(alert, nullptr);
        lastTrashPromise = alert->informativeText().toStdString();
        for (QAbstractButton* b : alert->buttons()) {
            if (alert->buttonRole(b) == QMessageBox::DestructiveRole) {
                b->click();
            }
        }
        ASSERT_TRUE(test::waitUntil([&] { return !state.isDeleting(); }));
        test::spin(std::chrono::milliseconds(20));
    }

    // What the last Trash confirmation trashTicked() accepted said it moves.
    std::string lastTrashPromise;

    std::vector<std::string> groupPaths(std::size_t row) const {
        const ListedDuplicateGroup* group = model().groupAt(static_cast<int>(row));
        return group != nullptr ? group->paths : std::vector<std::string>{};
    }

    // Before the page: it words its texts when it is made.
    bool m_pinned = (L10n::setOverrideCode("zh-Hans"), true);
    test::TempDir dir{"qnt-duplicates-"};
    std::string dataHome = dir / "data";
    test::ScopedEnvironment trashHome{"XDG_DATA_HOME", dataHome};
    // The deletion the state runs: the live one unless a test puts another in its place.
    decltype(AppServices::deleteItems) deleteItems = AppServices::live().deleteItems;
    // The judge of what the deletion would refuse, for each list: the live one unless a test puts
    // another in its place.
    decltype(AppServices::listJudgement) listJudgement = AppServices::live().listJudgement;
    AppState state{[this] {
        AppServices services = AppServices::live();
        services.listJudgement = [this] { return listJudgement(); };
        services.deleteItems = [this](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                      const std::optional<std::string>& terminate,
                                      bool allowAdmin) { return deleteItems(requests, mode, terminate, allowAdmin); };
        return services;
    }()};
    DuplicatesView page{state};

private:
    std::mutex m_mutex;
    std::vector<std::int64_t> m_minimums;
};

} // namespace qnt::test
