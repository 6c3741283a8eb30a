/*
 * Checks that checkable menu choices draw a check-mark icon on the checked item instead of the
 * style's indicator, and still report checkable and checked state to accessibility tools. A proxy
 * style records the option of each normal menu item as the menu paints. lookOf grabs the menu
 * under that style and pairs the recorded options, in order, with the non-separator actions and
 * their accessible children. isCheckMark compares an item's icon with the painted "checkmark"
 * symbol on a 16×16 grid. The tests cover a hand-built CheckMarkMenu and the sort menus of three
 * pages as orders are picked.
 */
#include "views/controls/CheckMarkMenu.h"
#include "views/apps/AppsView.h"

#include "app/AppState.h"
#include "l10n/L10n.h"
#include "views/analysis/ChildrenList.h"
#include "views/largeFiles/LargeFilesView.h"
#include "views/style/Symbols.h"

#include "FakeServices.h"
#include "Parts.h"
#include "RenderAid.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qnt {
namespace {

// Keeps every menu item's drawing instructions as the menu hands them to its style.
class MenuItemRecorder : public QProxyStyle {
public:
    // Built on the current style's name, so items are drawn as usual while being recorded.
    MenuItemRecorder() : QProxyStyle(QApplication::style()->name()) {}
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // Separators and other item types are not recorded, so the recorded list lines up with the
        // non-separator actions.
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            element == CE_MenuItem && item != nullptr && item->menuItemType == QStyleOptionMenuItem::Normal) {
            // A copy is kept; the vector is mutable because drawControl is const.
            items.push_back(*item);
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable std::vector<QStyleOptionMenuItem> items;
};

// The shape of what an image draws (its opaque pixels, cropped to their bounds) on a small grid.
std::vector<bool> shapeOf(const QImage& source) {
    // Converted so that qAlpha reads a real alpha channel whatever the source format.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A pixel counts as opaque at alpha 96 of 255, and the bounding box grows to include
            // it.
            if (qAlpha(image.pixel(x, y)) >= 96) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    constexpr int grid = 16;
    std::vector<bool> shape(grid * grid, false);
    // An image with nothing opaque gives an all-false shape instead of scaling an empty crop.
    if (box.isEmpty()) {
        return shape;
    }
    // Cropping to the ink and stretching to the grid, ignoring aspect, leaves only the shape to
    // compare, not its size or position.
    const QImage scaled = image.copy(box).scaled(grid, grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < grid; ++y) {
        for (int x = 0; x < grid; ++x) {
            shape[std::size_t(y * grid + x)] = qAlpha(scaled.pixel(x, y)) >= 96;
        }
    }
    return shape;
}

// Whether the icon draws the "checkmark" symbol: its shape overlaps the symbol's own closely.
bool isCheckMark(const QIcon& icon) {
    if (icon.isNull()) {
        return false;
    }
    QImage reference(96, 96, QImage::Format_ARGB32);
    reference.fill(Qt::transparent);
    {
        QPainter painter(&reference);
        Symbols::paint(painter, QRectF(0, 0, 96, 96), "checkmark", Qt::black, 60);
    }
    const std::vector<bool> mark = shapeOf(icon.pixmap(QSize(16, 16)).toImage());
    const std::vector<bool> expected = shapeOf(reference);
    // Intersection over union of the two shapes: for example, 60 cells in both and 90 in either
    // gives 0.67, which passes the 0.6 bar.
    int both = 0;
    int either = 0;
    for (std::size_t i = 0; i < mark.size(); ++i) {
        both += mark[i] && expected[i] ? 1 : 0;
        either += mark[i] || expected[i] ? 1 : 0;
    }
    // either > 0 prevents a division by zero when both shapes are empty.
    return either > 0 && double(both) / either > 0.6;
}

struct ItemLook {
    std::string title;
    bool drawnWithIndicator; // the style would draw its radio bullet or tick box
    bool drawnWithCheckMark;
    bool readAsCheckable;
    bool readAsChecked;
};

// How each item of the menu is drawn, and what assistive tools read of it.
std::vector<ItemLook> lookOf(QMenu& menu) {
    MenuItemRecorder recorder;
    // The recorder is the menu's style only for this grab and is removed again afterwards.
    menu.setStyle(&recorder);
    menu.resize(menu.sizeHint());
    (void)menu.grab();
    menu.setStyle(nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&menu);
    std::vector<ItemLook> looks;
    std::size_t drawn = 0;
    const QList<QAction*> actions = menu.actions();
    for (int i = 0; i < actions.size(); ++i) {
        if (actions[i]->isSeparator()) {
            continue;
        }
        if (drawn >= recorder.items.size()) {
            ADD_FAILURE() << "the menu did not draw " << actions[i]->text().toStdString();
            break;
        }
        const QStyleOptionMenuItem& item = recorder.items[drawn++];
        // Accessible children are looked up by the action's own index, separators included, while
        // recorded options are indexed only by drawn items.
        QAccessibleInterface* entry = accessible != nullptr ? accessible->child(i) : nullptr;
        // An item counts as drawn with an indicator if the style was told it is checkable or
        // checked.
        looks.push_back({item.text.toStdString(), item.checkType != QStyleOptionMenuItem::NotCheckable || item.checked,
                         isCheckMark(item.icon), entry != nullptr && entry->state().checkable,
                         entry != nullptr && entry->state().checked});
    }
    return looks;
}

TEST(CheckMarkMenuTest, OnlyTheCheckedItemShowsTheMarkAndEveryOneIsReadAsAChoice) {
    CheckMarkMenu menu;
    // The group, owned by the menu, makes the two choices exclusive.
    auto* group = new QActionGroup(&menu);
    for (const char* title : {"one", "two"}) {
        QAction* action = menu.addAction(QString::fromUtf8(title));
        action->setCheckable(true);
        group->addAction(action);
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("plain"));
    // Index 1 is "two"; the separator is index 2 and "plain" is index 3.
    menu.actions()[1]->setChecked(true);

    const std::vector<ItemLook> looks = lookOf(menu);
    // Four actions give three looks, because the separator is skipped.
    ASSERT_EQ(looks.size(), 3u);
    for (const ItemLook& look : looks) {
        EXPECT_FALSE(look.drawnWithIndicator) << look.title;
    }
    EXPECT_FALSE(looks[0].drawnWithCheckMark);
    EXPECT_TRUE(looks[1].drawnWithCheckMark);
    EXPECT_FALSE(looks[2].drawnWithCheckMark) << "an item that is no choice draws as before";
    EXPECT_TRUE(looks[0].readAsCheckable && !looks[0].readAsChecked);
    EXPECT_TRUE(looks[1].readAsCheckable && looks[1].readAsChecked);
    EXPECT_FALSE(looks[2].readAsCheckable);
}

// The sort menus of the children list, the large-files page and the applications page: the current order carries the
// check mark, also after the user picks another one, and assistive tools read it as checked.
TEST(SortMenusTest, TheCurrentOrderCarriesTheCheckMark) {
    L10n::setOverrideCode("zh-Hans");
    AppState state{test::fakeServices()};
    struct Page {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        std::vector<std::string> titles;
    };
    // Each page is built anew by its factory; titles are the expected menu entries in order.
    const Page pages[] = {
        {"children list", [&] { return std::make_unique<ChildrenList>(state); }, {"按大小", "按名称"}},
        {"large files", [&] { return std::make_unique<LargeFilesView>(state); }, {"按大小", "按修改时间", "按名称"}},
        {"applications", [&] { return std::make_unique<AppsView>(state); }, {"按体积", "按名称"}},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        const std::unique_ptr<QWidget> widget = page.make();
        widget->show();
        QMenu* menu = part<QToolButton>(*widget, "sortButton")->menu();
        ASSERT_NE(menu, nullptr);
        // An ASSERT inside this lambda ends only the lambda, not the page loop.
        const auto expectCurrent = [&](std::size_t current) {
            const std::vector<ItemLook> looks = lookOf(*menu);
            ASSERT_EQ(looks.size(), page.titles.size());
            for (std::size_t i = 0; i < looks.size(); ++i) {
                SCOPED_TRACE(looks[i].title);
                EXPECT_EQ(looks[i].title, page.titles[i]);
                EXPECT_FALSE(looks[i].drawnWithIndicator);
                EXPECT_EQ(looks[i].drawnWithCheckMark, i == current);
                EXPECT_TRUE(looks[i].readAsCheckable);
                EXPECT_EQ(looks[i].readAsChecked, i == current);
            }
        };
        // A new page starts on its first order.
        expectCurrent(0);
        const std::size_t last = page.titles.size() - 1;
        // Picking the last order, picking it again, then going back to the first checks that the
        // mark moves and stays.
        menu->actions()[int(last)]->trigger();
        expectCurrent(last);
        menu->actions()[int(last)]->trigger(); // choosing the current order again keeps it
        expectCurrent(last);
        menu->actions()[0]->trigger();
        expectCurrent(0);
    }
    L10n::setOverrideCode(std::nullopt);
}

} // namespace
} // namespace qnt
