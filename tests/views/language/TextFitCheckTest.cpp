// The text-fit check tells a shortened name from shortened words of the program's own: a name, a
// path or the name inside one of the program's sentences may give way with the whole on hover; the
// program's words and figures may not, whatever the tooltip says, nor its words that fill one of its
// sentences; and a page that scrolls sideways is at fault.
#include "TextFitCheck.h"

#include "l10n/L10n.h"
#include "model/DuplicateKeepRules.h"
#include "views/controls/ElidedLabel.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QScrollArea>
#include <QVBoxLayout>

#include <string>

namespace qnt {
namespace {

class TextFitCheckTest : public ::testing::Test {
protected:
    void SetUp() override { L10n::setOverrideCode("en"); }
    void TearDown() override { L10n::setOverrideCode(std::nullopt); }
};

TEST_F(TextFitCheckTest, OnlyANameGivesWay) {
    const QString name = QStringLiteral("Quarterly reports and deliverables of every department (final).pdf");
    const QString rule = qs(L10n::format("当前保留规则：%@", {KeepStrategies::title(KeepStrategy::oldest)}));
    const struct {
        const char* what;
        QString text;
        Qt::TextElideMode mode;
        bool fault;
        double shown = 90; // the label's width, as a share of the text's when at most 1
    } cases[] = {
        {"a name", name, Qt::ElideMiddle, false},
        {"a name in the program's sentence, shortened inside the name",
         qs(L10n::format("清理 %@", {name.toStdString()})), Qt::ElideRight, false},
        {"the program's words", qs(L10n::t("大文件视图基于空间分析的扫描树。先选择一个目录开始扫描。")), Qt::ElideRight,
         true},
        {"the program's words around a name, shortened in the words", qs(L10n::format("被「%@」使用", {"Mail"})),
         Qt::ElideLeft, true},
        {"a figure", QStringLiteral("123,456,789.25 GB"), Qt::ElideRight, true},
        {"the program's words filling its sentence, shortened in them", rule, Qt::ElideRight, true, 0.85},
    };
    const textfit::Options options = textfit::optionsInForce();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        // Shortened, with the whole text on hover.
        auto* label = new ElidedLabel(c.text, c.mode, AppFont::make(12), Qt::black, &window);
        column->addWidget(label);
        const double natural = QFontMetricsF(label->font()).horizontalAdvance(c.text);
        window.setFixedWidth(int(c.shown <= 1 ? natural * c.shown : c.shown));
        window.show();
        QApplication::processEvents();
        ASSERT_LT(label->width(), label->sizeHint().width());
        const auto faults = textfit::check(window, options);
        EXPECT_EQ(!faults.empty(), c.fault) << textfit::describe(faults).toStdString();
    }
}

TEST_F(TextFitCheckTest, APageThatScrollsSidewaysIsAtFault) {
    for (const bool sideways : {false, true}) {
        SCOPED_TRACE(sideways ? "wider than its window" : "as wide as its window");
        QScrollArea area;
        area.setWidgetResizable(true);
        auto* page = new QWidget;
        page->setMinimumWidth(sideways ? 600 : 100);
        area.setWidget(page);
        area.resize(300, 200);
        area.show();
        QApplication::processEvents();
        EXPECT_EQ(textfit::check(area, textfit::optionsInForce()).empty(), !sideways);
    }
}

} // namespace
} // namespace qnt
