#include "views/desktop/DesktopServices.h"
#include "app/AppState.h"
#include "l10n/L10n.h"
#include "views/desktop/FolderPanel.h"
#include "views/desktop/PathActions.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qnt {
namespace {

// The bytes a file URI names, as a file manager decodes them.
std::string bytesOf(const QString& uri) {
    const QByteArray encoded = uri.toLatin1();
    const QByteArray path = QByteArray::fromPercentEncoding(encoded.mid(int(std::strlen("file://"))));
    return path.toStdString();
}

TEST(PlatformTest, FileUriCarriesThePathBytes) {
    const std::string cases[] = {
        "/home/u/report.pdf",        "/home/u/My Files/50% off #1?.txt",
        "/home/u/磁盘/空间.bin",
        "/tmp/caf\xE9/\xFF\xFE.bin", // not UTF-8
        "/tmp/line\nbreak",          "/",
    };
    for (const std::string& path : cases) {
        const QString uri = DesktopServices::fileUri(path);
        EXPECT_TRUE(uri.startsWith(QStringLiteral("file:///"))) << path;
        for (const QChar c : uri) {
            EXPECT_LT(c.unicode(), 0x7F) << path;
            EXPECT_NE(c, QChar(' ')) << path;
        }
        EXPECT_EQ(bytesOf(uri), path);
    }
    EXPECT_EQ(DesktopServices::fileUri("/a b/c"), QStringLiteral("file:///a%20b/c"));
}

// Copy Path puts the exact path on the clipboard: as a file URI in a URI list always, and as plain
// text only when text carries it unchanged; otherwise the text is the URI and the notice says so.
TEST(PlatformTest, CopyPathCarriesTheExactBytes) {
    L10n::setOverrideCode("zh-Hans");
    struct Case {
        std::string path;
        bool asText;
    };
    const Case cases[] = {
        {"/home/u/report.pdf", true},
        {"/home/u/My Files/50% off #1?.txt", true},
        {"/home/u/磁盘/空间 🙂.bin", true},
        {"/home/u/names/   ", true},                       // spaces at the ends are only marked on screen
        {"/tmp/bad\xff.bin", false},                       // not UTF-8
        {"/tmp/caf\xE9/\xFF\xFE.bin", false},              // not UTF-8, in a folder name too
        {"/tmp/line\nfeed.txt", false},                    // a line feed would run a command in a terminal
        {"/tmp/tab\there\r.txt", false},                   // other controls
        {"/tmp/next\xC2\x85line \xE2\x80\xA8.txt", false}, // next line, line separator
    };
    AppState state;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QGuiApplication::clipboard()->clear();
        copyPathWithNotice(state, c.path);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        const QByteArray list = data->data(QStringLiteral("text/uri-list"));
        ASSERT_TRUE(list.endsWith("\r\n"));
        EXPECT_EQ(bytesOf(QString::fromLatin1(list.chopped(2))), c.path);
        const QString uri = DesktopServices::fileUri(c.path);
        EXPECT_EQ(data->text(), c.asText ? QString::fromUtf8(c.path.data(), qsizetype(c.path.size())) : uri);
        ASSERT_TRUE(state.toast().has_value());
        EXPECT_EQ(state.toast()->text, c.asText ? std::string("路径已复制")
                                                : std::string("路径含有无法作为纯文本粘贴的字符，已复制为文件链接"));
    }
    L10n::setOverrideCode(std::nullopt);
}

TEST(PlatformTest, RevealHandsTheFileManagerTheItemsUri) {
    std::vector<QStringList> calls;
    DesktopServices::setFileManagerCall([&calls](const QStringList& uris) {
        calls.push_back(uris);
        return true;
    });
    DesktopServices::revealInFileManager("/tmp/caf\xE9.txt");
    DesktopServices::setFileManagerCall({});
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 1);
    EXPECT_EQ(bytesOf(calls[0][0]), "/tmp/caf\xE9.txt");
}

TEST(FolderPanelTest, TheChoiceMustNameAnExistingFolder) {
    L10n::setOverrideCode("zh-Hans");
    test::TempDir dir("qnt-panel-");
    const std::string plain = dir / "Projects 项目";
    const std::string garbled = dir / "caf\xE9";
    std::filesystem::create_directories(plain);
    std::filesystem::create_directories(garbled);

    const FolderPanel::Choice ok = FolderPanel::pathFromPanel(QFile::decodeName(QByteArray::fromStdString(plain)));
    EXPECT_EQ(ok.path, std::optional(plain));
    EXPECT_TRUE(ok.problem.empty());

    // The panel shows the name with its stray byte replaced: no path, and the reason.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(garbled));
    ASSERT_TRUE(shown.contains(QChar::ReplacementCharacter));
    const FolderPanel::Choice lost = FolderPanel::pathFromPanel(shown);
    EXPECT_FALSE(lost.path.has_value());
    EXPECT_NE(lost.problem.find("无法识别的字符"), std::string::npos) << lost.problem;

    const FolderPanel::Choice gone =
        FolderPanel::pathFromPanel(QFile::decodeName(QByteArray::fromStdString(dir / "vanished")));
    EXPECT_FALSE(gone.path.has_value());
    EXPECT_EQ(gone.problem, "所选文件夹已不存在：" + (dir / "vanished"));

    test::writeFile(dir / "a-file", "x");
    EXPECT_FALSE(FolderPanel::pathFromPanel(QFile::decodeName(QByteArray::fromStdString(dir / "a-file"))).path)
        << "a file is not a folder";
    L10n::setOverrideCode(std::nullopt);
}

// The refusal names the folder; a name that looks like markup is shown as written.
TEST(FolderPanelTest, TheRefusalShowsTheFolderNameAsWritten) {
    const QString problem = QStringLiteral("所选文件夹已不存在：/tmp/<b>bold</b> a&lt;b");
    ASSERT_TRUE(Qt::mightBeRichText(problem));
    QString shownText;
    std::optional<Qt::TextFormat> shownFormat;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text() == problem) {
                shownText = label->text();
                shownFormat = label->textFormat();
            }
        }
        box->close();
    });
    FolderPanel::showProblem(QStringLiteral("t"), problem);
    EXPECT_EQ(shownText, problem);
    EXPECT_EQ(shownFormat, std::optional(Qt::PlainText));
}

} // namespace
} // namespace qnt
