// The lines the counts under a child's name take, as the rows' heights are measured from them: the
// cheap bound that spares most rows a measurement never says one line where the counts need more,
// in any language, for any kind of row and any count.
#include "views/analysis/CountLines.h"
#include "l10n/L10n.h"
#include "views/analysis/ChildrenModel.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <cstdint>
#include <optional>
#include <string>

namespace qnt {
namespace {

TEST(CountLinesTest, AsManyLinesAsTheCountsTakeWrapped) {
    const auto folder = [](bool partly, bool package, bool unread) {
        auto node = FileNode::makeDirectory("Ordner");
        node->holdsUnreadContent = partly;
        node->isPackage = package;
        node->isUnreadable = unread;
        return node;
    };
    const FileNode::Ptr nodes[] = {folder(false, false, false),
                                   folder(true, false, false),
                                   folder(true, true, false),
                                   folder(false, false, true),
                                   FileNode::makeFile("Bericht.pdf", 1, 1, std::nullopt),
                                   FileNode::makeFile("Sicherung.abschlussfassung", 1, 1, std::nullopt)};
    for (const char* language : {"en", "de", "fr", "ja", "ko"}) {
        L10n::setOverrideCode(language);
        const QFont font = AppFont::make(9.5 * 1.4);
        CountLines lines(font);
        for (const double room : {40.0, 120.0, 230.0, 400.0}) {
            for (const FileNode::Ptr& node : nodes) {
                for (const std::int64_t count : {std::int64_t{1}, std::int64_t{2}, std::int64_t{999},
                                                 std::int64_t{1'234'567}, std::int64_t{147'000'000}}) {
                    node->dirCount = count;
                    node->fileCount = count;
                    const QString counts = ChildrenModel::subtitle(*node);
                    const qsizetype expected = QFontMetricsF(font).horizontalAdvance(counts) <= room
                                                   ? 1
                                                   : wrappedLines(font, counts, room).size();
                    EXPECT_EQ(lines.of(*node, room), expected)
                        << language << " at " << room << " px: \"" << counts.toStdString() << "\"";
                }
            }
        }
    }
    L10n::setOverrideCode(std::nullopt);
}

} // namespace
} // namespace qnt
