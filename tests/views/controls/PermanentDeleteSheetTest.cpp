#include "views/controls/PermanentDeleteSheet.h"
#include "l10n/L10n.h"
#include "views/controls/StyledButton.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"

#include "../language/TextFitCheck.h"
#include "FreshDefaults.h"
#include "LanguageAtSize.h"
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

// A space beside a "/" is the edge of a name (" a" in ".../names/ a"): a heading broken there would
// end a line in a space no one sees, and the name would read as "a". At every width the path's lines
// join back to it and no break falls beside such a space.
TEST(PermanentDeleteSheetTest, AHeadingNeverBreaksBesideTheSpaceAtANamesEdge) {
    const QFont font = AppFont::make(11, AppFont::Weight::semibold);
    const QString x = QString(60, QLatin1Char('x'));
    const QString paths[] = {QStringLiteral("/tmp/") + x + QStringLiteral("/names/ a"),
                             QStringLiteral("/tmp/") + x + QStringLiteral("/a folder /report of the year.pdf"),
                             QStringLiteral("/srv/") + x + QStringLiteral("/ two words / b")};
    for (const QString& path : paths) {
        const auto edgeSpace = [&](qsizetype i) {
            return i >= 0 && i < path.size() && path[i] == QLatin1Char(' ') &&
                   ((i > 0 && path[i - 1] == QLatin1Char('/')) ||
                    (i + 1 < path.size() && path[i + 1] == QLatin1Char('/')));
        };
        for (int width = 150; width <= 600; width += 9) {
            SCOPED_TRACE(path.toStdString() + " at " + std::to_string(width));
            const QStringList lines = wrappedLines(font, path, width);
            EXPECT_EQ(lines.join(QString()), path);
            qsizetype at = 0;
            for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
                at += lines[i].size();
                EXPECT_FALSE(edgeSpace(at - 1) || edgeSpace(at)) << lines.join(QLatin1Char('|')).toStdString();
            }
        }
    }
}

// A row's path in the monospaced face draws its CJK text from the face's fallback, whose line is
// taller: the path's line is as tall as that, so an underscore beside Japanese text shows whole.
TEST(PermanentDeleteSheetTest, ARowsPathHoldsTheUnderscoresBesideJapaneseText) {
    PermanentDeleteSheet sheet(
        QStringLiteral("/tmp/x"),
        {{QUuid::createUuid(), "資料_2024.bin", "/tmp/フォルダー名_プロジェクト資料/資料_2024.bin", 10}}, [] {});
    sheet.show();
    QCoreApplication::processEvents();
    const auto faults = textfit::check(*sheet.findChild<QListView*>(), {});
    EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
}

// An item whose blocks another name keeps frees nothing: the sheet asks for DELETE over "0 B" and
// says, in every language and at the largest text size too, wholly inside the sheet, how much
// stays on the disk with the other names; with nothing kept it says nothing of it.
TEST(PermanentDeleteSheetTest, WhatOtherNamesKeepIsSaidUnderTheTotal) {
    const test::FreshDefaults defaults;
    PermanentDeleteItem kept{QUuid::createUuid(), "linked.bin", "/home/u/linked.bin", 0};
    kept.keptByOtherNames = 65'000'000;
    const PermanentDeleteItem plain{QUuid::createUuid(), "plain.bin", "/home/u/plain.bin", 2'000'000};
    for (const char* language : {"en", "zh-Hans", "zh-Hant", "es", "de", "fr", "ja", "ko"}) {
        for (const int percent : {100, 140}) {
            const test::InterfaceAt interface({language, percent});
            SCOPED_TRACE(test::caseName({language, percent}));
            PermanentDeleteSheet sheet(QStringLiteral("/home/u/linked.bin"), {kept, plain}, [] {});
            sheet.show();
            QApplication::processEvents();
            EXPECT_EQ(part<QLabel>(sheet, "keptNote")->text(),
                      qs(L10n::format("其中 %@ 的数据还有其他名称（硬链接）指向，删除后仍留在磁盘上，不会释放。",
                                      {std::string("65.0 MB")})));
            const auto faults = textfit::check(sheet, textfit::Options{});
            EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
            maybeSaveRender(sheet, ("permanent-kept-" + test::caseName({language, percent})).c_str());
        }
    }
    PermanentDeleteSheet nothingKept(QStringLiteral("/home/u/plain.bin"), {plain}, [] {});
    EXPECT_EQ(findPart<QLabel>(nothingKept, "keptNote"), nullptr);
}

} // namespace
} // namespace qnt
