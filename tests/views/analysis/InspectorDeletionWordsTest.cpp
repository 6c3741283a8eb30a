// What the inspector says deleting an item does agrees with what the deletion does: where it
// refuses the item, the explanation's card gives the refusal, in the words the deletion itself
// uses; where another name keeps a file's blocks, the permanent-delete sheet says so over the
// nothing it promises to free.
#include "views/analysis/InspectorView.h"

#include "app/AppState.h"
#include "engine/DiskScanner.h"
#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "model/DirectoryKnowledge.h"
#include "platform/UserDefaults.h"
#include "services/DeletionService.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/controls/StyledButton.h"
#include "views/style/Text.h"

#include "FakeServices.h"
#include "FreshDefaults.h"
#include "Parts.h"
#include "RenderAid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace qnt {
namespace {

// The text of the inspector's "what deleting it does" card, as read.
QString impactShown(const InspectorView& inspector) {
    for (const QLabel* label : part(inspector, "impactCard")->findChildren<QLabel*>()) {
        if (label->textFormat() == Qt::RichText) {
            QTextDocument document;
            document.setHtml(label->text());
            return document.toPlainText();
        }
    }
    return {};
}

class InspectorDeletionWords : public ::testing::Test {
protected:
    void SetUp() override { L10n::setOverrideCode("zh-Hans"); }
    void TearDown() override { L10n::setOverrideCode(std::nullopt); }

    test::FreshDefaults defaults;
};

// For a folder the deletion refuses, the card says the deletion's own words: those it answers when
// asked to delete the folder (asked as the unprivileged user, who could not have moved it whatever
// it decided). A folder at the top of the disk that its explanation says must not be deleted is
// refused in the explanation's words, so the user reads one reason.
TEST_F(InspectorDeletionWords, WhatDeletingDoesIsWhatTheDeletionAnswers) {
    AppServices services = test::fakeServices();
    const AppServices live = AppServices::live();
    services.protectionReason = live.protectionReason;
    services.judgePlace = live.judgePlace;
    AppState state(std::move(services));
    auto disk = FileNode::makeDirectory("/");
    const struct {
        const char* name;
        bool explainedAsUndeletable; // the explanation itself says the folder must not be deleted
    } rows[] = {{"usr", true}, {"etc", true}, {"Library", true}, {"tmp", false}};
    for (const auto& row : rows) {
        disk->append(FileNode::makeDirectory(row.name));
    }
    disk->finalizeTree();
    state.setRootNode(disk);
    state.setCurrentNode(disk);
    InspectorView inspector(state);
    inspector.resize(380, 640);
    inspector.show();
    for (const auto& row : rows) {
        const std::string path = std::string("/") + row.name;
        SCOPED_TRACE(path);
        const std::string answered = test::runUnprivileged([&] {
            const auto outcomes = DeletionService::deleteItems({path}, DeletionMode::trash, std::nullopt, false);
            return outcomes.front().success ? std::string("moved") : outcomes.front().message.value_or("");
        });
        ASSERT_NE(answered, "moved");
        ASSERT_TRUE(std::filesystem::exists(path) || row.name == std::string("Library"));
        for (const auto& child : disk->children) {
            if (child->name == row.name) {
                state.setSelectedNode(child);
            }
        }
        QApplication::processEvents();
        ASSERT_NE(shownPart<QLabel>(inspector, "reasonLabel"), nullptr);
        EXPECT_EQ(part<QLabel>(inspector, "reasonLabel")->text(), qs(answered));
        EXPECT_EQ(impactShown(inspector), qs(answered));
        const DirectoryInfo explained = DirectoryKnowledge::localized(
            DirectoryKnowledge::describe(path, row.name, true, std::nullopt, 0, 0, "/home/qnt-nobody"));
        EXPECT_EQ(answered == explained.impact, row.explainedAsUndeletable) << answered;
        maybeSaveRender(inspector, ("inspector-refused-" + std::string(row.name)).c_str());
    }
}

// A file with a second name outside the scanned folder: deleting the name shown frees nothing, as
// du tells, and the sheet that asks for DELETE over "0 B" says that another name keeps the blocks.
TEST_F(InspectorDeletionWords, PermanentSheetSaysAnotherNameKeepsTheBlocks) {
    const test::TempDir dir("qnt-kept-blocks-");
    const std::string scanned = dir / "scanned";
    const std::string linked = scanned + "/linked.bin";
    const std::string outside = dir / "outside/linked.bin";
    test::writeFile(linked, std::string(3'000'000, 'l'));
    test::writeFile(scanned + "/other.bin", std::string(1'200'000, 'o'));
    test::makeDirs(dir / "outside");
    ASSERT_EQ(::link(linked.c_str(), outside.c_str()), 0);
    const std::int64_t kept = test::duBytes(outside);

    AppServices services = test::fakeServices();
    const AppServices live = AppServices::live();
    services.scanTree = live.scanTree;
    services.protectionReason = live.protectionReason;
    services.judgePlace = live.judgePlace;
    services.listJudgement = live.listJudgement;
    services.deleteItems = live.deleteItems;
    AppState state(std::move(services));
    UserDefaults::standard().set("minFileSizeMB", PlistValue(1.0));
    UserDefaults::standard().set("enablePermanentDelete", PlistValue(true));
    state.performScan(scanned);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isScanning() && state.rootNode(); }, 10000));
    FileNode::Ptr file;
    for (const auto& child : state.rootNode()->children) {
        file = child->name == "linked.bin" ? child : file;
    }
    ASSERT_NE(file, nullptr);
    InspectorView inspector(state);
    inspector.resize(380, 640);
    inspector.show();
    state.setSelectedNode(file);
    QApplication::processEvents();

    part<QAbstractButton>(inspector, "permanentButton")->click();
    auto* sheet = part<PermanentDeleteSheet>(*inspector.window(), "permanentSheet");
    QStringList texts;
    for (const QLabel* label : sheet->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(qs(L10n::format("共 %@ 项 · %@", {Count::plain(1), std::string("0 B")}))))
        << texts.join(" | ").toStdString();
    EXPECT_EQ(part<QLabel>(*sheet, "keptNote")->text(),
              qs(L10n::format("其中 %@ 的数据还有其他名称（硬链接）指向，删除后仍留在磁盘上，不会释放。",
                              {formattedBytesShort(kept)})));
    maybeSaveRender(*sheet, "permanent-sheet-kept-blocks");

    // What the deletion then does: the name goes, the blocks stay with the other name.
    const std::int64_t before = test::duBytes(dir.path());
    part<QLineEdit>(*sheet, "confirmationField")->setText(QStringLiteral("DELETE"));
    part<StyledButton>(*sheet, "confirmButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isDeleting(); }, 10000));
    EXPECT_FALSE(std::filesystem::exists(linked));
    struct stat st {};
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(std::int64_t(st.st_blocks) * 512, kept);
    EXPECT_EQ(before - test::duBytes(dir.path()), 0) << "what du says the deletion freed";
}

} // namespace
} // namespace qnt
