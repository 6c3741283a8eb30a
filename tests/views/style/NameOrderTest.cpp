#include "views/controls/PathButton.h"
#include "views/controls/WrappingLabel.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include "PaintedText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qnt {
namespace {

// Where the first run of text that holds text starts, left to right; -1 when none does.
double startOf(const std::vector<painted_text_detail::RecordingEngine::Run>& runs, const QString& text) {
    for (const auto& run : runs) {
        if (run.text.contains(text)) {
            return run.box.left();
        }
    }
    return -1;
}

// A name written right to left keeps its place in a path, drawn on one line or set in wrapped lines
// alike: the folder "א" of "/x/א/ב.exe" stands left of the file "ב.exe" in it, as the path reads,
// where the letters' direction would otherwise carry the "/" between them and swap the two; and a
// Hebrew name keeps its extension at its end.
TEST(NameOrderTest, ANameWrittenRightToLeftKeepsItsPlaceInAPath) {
    const struct {
        const char* name;
        std::string path;
        QString left;
        QString right;
    } cases[] = {
        {"two Hebrew names", "/x/\u05D0/\u05D1.exe", QStringLiteral("\u05D0"), QStringLiteral("\u05D1")},
        {"two names of Arabic digits", "/x/\u0661/\u0662", QStringLiteral("\u0661"), QStringLiteral("\u0662")},
        {"a Hebrew name's extension", "/x/\u05E9\u05DC\u05D5\u05DD.txt", QStringLiteral("\u05E9"),
         QStringLiteral("txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = oneLine(c.path);
        std::unique_ptr<QWidget> widgets[] = {std::make_unique<PathButton>(shown, 1, Theme::secondary()),
                                              std::make_unique<WrappingLabel>(shown)};
        for (const auto& widget : widgets) {
            SCOPED_TRACE(widget->metaObject()->className());
            widget->resize(400, 40);
            painted_text_detail::RecordingDevice device(widget->size());
            const auto& runs = painted_text_detail::record(*widget, device).runs;
            const double left = startOf(runs, c.left);
            const double right = startOf(runs, c.right);
            ASSERT_GE(left, 0);
            ASSERT_GE(right, 0);
            EXPECT_LT(left, right);
        }
    }
}

} // namespace
} // namespace qnt
