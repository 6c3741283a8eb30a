#include "views/controls/PermanentDeleteSheet.h"
#include "l10n/L10n.h"
#include "views/controls/StyledButton.h"

#include "../language/TextFitCheck.h"
#include "ModelCheck.h"
#include "PaintedText.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTextDocument>

#include <string>
#include <vector>

namespace qnt {
namespace {

TEST(PermanentDeleteSheetTest, ConfirmationRule) {
    struct Case {
        QString typed;
        bool holds;
    };
    const Case cases[] = {
        {"DELETE", true},   {"delete", true},      {"DeLeTe", true},   {"   DELETE", true},
        {"DELETE\n", true}, {"\tdelete \n", true}, {"", false},        {"DELET", false},
        {"DELETEX", false}, {"DEL ETE", false},    {"DELETE.", false}, {QString::fromUtf8("ＤＥＬＥＴＥ"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PermanentDeleteSheet::confirmationHolds(c.typed), c.holds) << c.typed.toStdString();
    }
}

TEST(PermanentDeleteSheetTest, TotalLineUsesPlainCountAndShortBytes) {
    L10n::setLanguage(AppLanguage::zhHans);
    EXPECT_EQ(PermanentDeleteSheet::totalLine({{QUuid::createUuid(), "a", "/x/a", 1'500'000}}),
              QString::fromUtf8("共 1 项 · 1.5 MB"));
    std::vector<PermanentDeleteItem> many(1234);
    EXPECT_EQ(PermanentDeleteSheet::totalLine(many), QString::fromUtf8("共 1234 项 · 0 B"));
    EXPECT_EQ(PermanentDeleteSheet::totalLine({}), QString::fromUtf8("共 0 项 · 0 B"));
    L10n::setLanguage(AppLanguage::system);
}

TEST(PermanentDeleteSheetTest, ReturnNeverConfirmsAndTheButtonDoesOnce) {
    int calls = 0;
    PermanentDeleteSheet sheet("t", {{QUuid::createUuid(), "a", "/x/a", 10}, {QUuid::createUuid(), "b", "/x/b", 20}},
                               [&] { ++calls; });
    auto* items = sheet.findChild<QListView*>();
    ASSERT_NE(items, nullptr);
    const ModelCheck check(items->model());
    EXPECT_EQ(items->model()->rowCount(), 2);
    sheet.show();
    QLineEdit* field = part<QLineEdit>(sheet, "confirmationField");
    EXPECT_FALSE(part<StyledButton>(sheet, "confirmButton")->isEnabled());
    maybeSaveRender(sheet, "sheet");
    QTest::keyClicks(field, "delete");
    EXPECT_TRUE(part<StyledButton>(sheet, "confirmButton")->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(sheet.isVisible());
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(part<StyledButton>(sheet, "confirmButton")->isEnabled());
    QTest::keyClick(field, Qt::Key_E);
    QTest::mouseClick(part<StyledButton>(sheet, "confirmButton"), Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST(PermanentDeleteSheetTest, EscapeAndCancelNeverCallTheAction) {
    int calls = 0;
    {
        PermanentDeleteSheet sheet("t", {}, [&] { ++calls; });
        sheet.show();
        QTest::keyClicks(part<QLineEdit>(sheet, "confirmationField"), "DELETE");
        QTest::keyClick(part<QLineEdit>(sheet, "confirmationField"), Qt::Key_Escape);
        EXPECT_FALSE(sheet.isVisible());
    }
    {
        PermanentDeleteSheet sheet("t", {}, [&] { ++calls; });
        sheet.show();
        QTest::keyClicks(part<QLineEdit>(sheet, "confirmationField"), "DELETE");
        QTest::mouseClick(part<StyledButton>(sheet, "cancelButton"), Qt::LeftButton);
        EXPECT_FALSE(sheet.isVisible());
    }
    EXPECT_EQ(calls, 0);
}

TEST(PermanentDeleteSheetTest, TheHeadingShowsAPathAsWritten) {
    // A file name is free text: one that looks like markup must not be rendered as markup in the
    // confirmation of an irreversible deletion.
    for (const QString& title : {QStringLiteral("/x/<b>bold</b>"), QStringLiteral("/x/a&lt;b")}) {
        ASSERT_TRUE(Qt::mightBeRichText(title)) << "a label left to guess would take it for markup";
        PermanentDeleteSheet sheet(title, {}, [] {});
        QLabel* heading = nullptr;
        for (QLabel* label : sheet.findChildren<QLabel*>()) {
            if (label->text() == title) {
                heading = label;
            }
        }
        ASSERT_NE(heading, nullptr) << title.toStdString();
        EXPECT_EQ(heading->textFormat(), Qt::PlainText) << title.toStdString();
    }
}

// A heading of a path with no room to break in (a folder name longer than the sheet is wide, or
// CJK and Latin names run together) is broken where it must: read in its lines it is the whole
// path, every line inside the sheet, and the row under it keeps its size in sight.
TEST(PermanentDeleteSheetTest, ALongPathInTheHeadingStaysInsideTheSheet) {
    const std::string folder = "/tmp/" + std::string(90, 'x') + "/Documentos de planificación/프로젝트 관리 문서";
    for (const std::string& path : {folder + "/report.pdf", "/srv/" + std::string(160, 'y') + ".bin"}) {
        SCOPED_TRACE(path);
        const QString title = QString::fromStdString(path);
        PermanentDeleteSheet sheet(title, {{QUuid::createUuid(), "report.pdf", path, 310'000'000}}, [] {});
        sheet.show();
        QApplication::processEvents();
        auto* heading = part<QLabel>(sheet, "heading");
        EXPECT_EQ(paintedLines(*heading).join(QString()), title);
        EXPECT_GT(paintedLines(*heading).size(), 1);
        textfit::Options options;
        const auto faults = textfit::check(sheet, options);
        EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
    }
}

} // namespace
} // namespace qnt
