// The settings, about and sponsor pages hand most of their texts to their cards and rows as
// untranslated keys held in variables, which the source scan of the table test cannot see: every
// Chinese text these pages show must be in every shipped table.
#include "app/AppState.h"
#include "l10n/StringsTable.h"
#include "views/controls/SegmentedControl.h"
#include "views/settings/AboutView.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SponsorView.h"

#include "FreshDefaults.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace qnt {
namespace {

bool hasHan(const QString& text) {
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Han) {
            return true;
        }
    }
    return false;
}

void collect(QWidget& page, std::set<std::string>& texts) {
    QStringList shown;
    for (auto* label : page.findChildren<QLabel*>()) {
        shown << label->text();
    }
    for (auto* button : page.findChildren<QAbstractButton*>()) {
        shown << button->text();
    }
    for (auto* menu : page.findChildren<QComboBox*>()) {
        shown << menu->itemText(0);
    }
    for (auto* segments : page.findChildren<SegmentedControl*>()) {
        shown << segments->labels();
    }
    for (const QString& text : shown) {
        if (hasHan(text)) {
            texts.insert(text.toStdString());
        }
    }
}

TEST(SettingsPagesTextsTest, EveryShownTextIsInEveryTable) {
    test::FreshDefaults defaults;
    L10n::setOverrideCode("zh-Hans");
    std::set<std::string> texts;
    {
        AppState state;
        SettingsView settings(state);
        AboutView about;
        SponsorView sponsor;
        collect(settings, texts);
        collect(about, texts);
        collect(sponsor, texts);
    }
    L10n::setOverrideCode(std::nullopt);
    // Formatted lines show filled in; their keys are checked by the table test.
    std::erase_if(texts,
                  [](const std::string& t) { return t.find(" 个") != std::string::npos || t.rfind("版本 ", 0) == 0; });
    ASSERT_GT(texts.size(), 50u);
    const auto tableOf = [](const std::string& code) {
        std::ifstream in(std::filesystem::path(QNT_SHARE_DIR) / (code + ".lproj") / "Localizable.strings");
        std::stringstream bytes;
        bytes << in.rdbuf();
        return StringsTable::parse(bytes.str());
    };
    // A source text that is not so on this system shows as the Simplified-Chinese table has it;
    // its key is what the other tables hold.
    const auto sourceTable = tableOf("zh-Hans");
    std::set<std::string> keys;
    for (const std::string& text : texts) {
        std::string key = text;
        for (const auto& [source, shown] : sourceTable) {
            if (shown == text) {
                key = source;
            }
        }
        keys.insert(key);
    }
    for (const char* code : {"en", "zh-Hant", "es", "de", "fr", "ja", "ko"}) {
        const auto table = tableOf(code);
        for (const std::string& text : keys) {
            EXPECT_TRUE(table.contains(text)) << code << " lacks \"" << text << "\"";
        }
    }
}

} // namespace
} // namespace qnt
