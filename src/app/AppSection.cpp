/*
 * Maps each sidebar section to its stored name and icon symbol through one table indexed by the
 * enum's numeric value, so the table's order must follow the enum's declaration order. allCases
 * lists the table in order, rawValue and icon index it directly, and fromRawValue searches it.
 * title is separate: it picks a literal translation key for each section by switch.
 */
#include "app/AppSection.h"

#include "l10n/L10n.h"

#include <array>

namespace qnt::AppSections {
namespace {
struct Row {
    AppSection section;
    std::string_view raw;
    std::string_view icon;
};
// Row i must hold the section whose enum value is i, because row() indexes by the cast value
// without checking the row's section; a reordered row would hand out another section's name and
// icon.
constexpr std::array<Row, 10> rows{{
    {AppSection::overview, "overview", "gauge.with.dots.needle.67percent"},
    {AppSection::analysis, "analysis", "chart.pie.fill"},
    {AppSection::largeFiles, "largeFiles", "doc.fill"},
    {AppSection::duplicates, "duplicates", "square.on.square"},
    {AppSection::systemData, "systemData", "internaldrive.fill"},
    {AppSection::extensions, "extensions", "puzzlepiece.extension.fill"},
    {AppSection::apps, "apps", "trash.fill"},
    {AppSection::settings, "settings", "gearshape.fill"},
    {AppSection::about, "about", "info.circle"},
    {AppSection::sponsor, "sponsor", "heart"},
}};

// std::array's operator[] does no bounds check, so only the ten declared enum values may reach
// here.
const Row& row(AppSection section) {
    return rows[static_cast<std::size_t>(section)];
}
} // namespace

const std::vector<AppSection>& allCases() {
    // Built once, on the first call, in table order; later calls return the same vector.
    static const std::vector<AppSection> all = [] {
        std::vector<AppSection> sections;
        for (const auto& r : rows) {
            sections.push_back(r.section);
        }
        return sections;
    }();
    return all;
}

std::string rawValue(AppSection section) {
    return std::string(row(section).raw);
}

// A linear scan where the first match wins. For example, "largeFiles" gives
// AppSection::largeFiles, while "LargeFiles" or "" gives nothing.
std::optional<AppSection> fromRawValue(std::string_view raw) {
    for (const auto& r : rows) {
        if (r.raw == raw) {
            return r.section;
        }
    }
    return std::nullopt;
}

std::string title(AppSection section) {
    // Literal keys, so that the translation-table check finds every one of them.
    switch (section) {
    case AppSection::overview:
        return L10n::t("概览");
    case AppSection::analysis:
        return L10n::t("空间分析");
    case AppSection::largeFiles:
        return L10n::t("大文件");
    case AppSection::duplicates:
        return L10n::t("重复文件");
    case AppSection::systemData:
        return L10n::t("系统数据");
    case AppSection::extensions:
        return L10n::t("系统扩展");
    case AppSection::apps:
        return L10n::t("应用清理");
    case AppSection::settings:
        return L10n::t("设置");
    case AppSection::about:
        return L10n::t("关于");
    case AppSection::sponsor:
        return L10n::t("赞助");
    }
    // Reached only for a value outside the enum's cases, which gets an empty title.
    return {};
}

std::string icon(AppSection section) {
    return std::string(row(section).icon);
}

} // namespace qnt::AppSections
