// The marks of tick boxes and radio buttons stay visible in both appearances: an empty one is an
// outline only, and on a dark window the platform style's outline all but vanished.
#include "views/style/Theme.h"

#include "Contrast.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

namespace qnt {
namespace {

struct Case {
    const char* name;
    bool dark;
    bool radio;
    bool ticked;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class MarkContrast : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        m_before = QApplication::palette();
        if (GetParam().dark) {
            QApplication::setPalette(Theme::darkPalette());
        }
    }
    void TearDown() override { QApplication::setPalette(m_before); }

private:
    QPalette m_before;
};

// The mark's strongest pixel against the window behind it: the outline of an empty mark, the fill
// of a ticked one. Non-text parts of a control want at least 3:1.
TEST_P(MarkContrast, TheMarkStandsOutFromTheWindow) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    QAbstractButton* button = GetParam().radio ? static_cast<QAbstractButton*>(new QRadioButton(&window))
                                               : static_cast<QAbstractButton*>(new QCheckBox(&window));
    button->setChecked(GetParam().ticked);
    column->addWidget(button);
    window.setAutoFillBackground(true);
    window.setPalette(QApplication::palette());
    window.resize(80, 40);
    window.show();

    QStyleOptionButton option;
    option.initFrom(button);
    const QRect mark = button->style()->subElementRect(
        GetParam().radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
    ASSERT_FALSE(mark.isEmpty());

    const QImage shot = window.grab().toImage();
    const QRgb behind = QApplication::palette().color(QPalette::Window).rgb();
    const QRect area = mark.translated(button->pos());
    const double ratio = shot.devicePixelRatio();
    double strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            strongest = std::max(strongest, test::contrast(shot.pixel(QPoint(x, y) * ratio), behind));
        }
    }
    EXPECT_GE(strongest, 3.0);
}

const Case kCases[] = {
    {"light_empty_box", false, false, false},  {"light_ticked_box", false, false, true},
    {"dark_empty_box", true, false, false},    {"dark_ticked_box", true, false, true},
    {"light_empty_radio", false, true, false}, {"light_chosen_radio", false, true, true},
    {"dark_empty_radio", true, true, false},   {"dark_chosen_radio", true, true, true},
};

INSTANTIATE_TEST_SUITE_P(Appearances, MarkContrast, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qnt
