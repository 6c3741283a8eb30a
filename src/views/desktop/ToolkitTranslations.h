#pragma once

#include <QString>

#include <string>

// The toolkit's own texts (the folder panel's labels and buttons, a text field's menu) in the
// interface language, from the translations of the toolkit the system ships.
namespace qnt::ToolkitTranslations {

// The name of the toolkit's translation file for an interface language code ("qtbase_de",
// "qtbase_zh_CN" for "zh-Hans"); empty for English, which the toolkit speaks untranslated.
[[nodiscard]] QString fileName(const std::string& code);

// Puts the toolkit's translation of the interface language in force into the application, in
// place of the one put there before (nothing to do when that is the same language). English, or a
// language whose translation the system lacks, leaves the toolkit's texts untranslated. Returns
// whether a translation is in place. Main thread only.
bool follow();

} // namespace qnt::ToolkitTranslations
