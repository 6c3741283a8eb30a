#include "model/ExplanationLocalizer.h"

#include "l10n/L10n.h"
#include "model/DirectoryKnowledge.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <unicode/utrans.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace qnt {
namespace {

// Applied in this order to the transliterated text: "文件夾" must go before "文件", and
// "應用程序" as a whole.
constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kTraditionalTerms{{
    {"應用程序", "應用程式"}, {"網絡", "網路"}, {"用戶", "使用者"}, {"磁盤", "磁碟"}, {"文件夾", "資料夾"},
    {"信息", "資訊"},         {"設置", "設定"}, {"默認", "預設"},   {"加載", "載入"}, {"內存", "記憶體"},
    {"硬盤", "硬碟"},         {"軟件", "軟體"}, {"視頻", "影片"},   {"音頻", "音訊"}, {"屏幕", "螢幕"},
    {"進程", "行程"},         {"登錄", "登入"}, {"日誌", "記錄"},   {"崩潰", "當機"}, {"服務器", "伺服器"},
    {"緩存", "快取"},         {"文件", "檔案"}, {"打開", "開啟"},   {"支持", "支援"}, {"地址", "位址"},
    {"質量", "品質"},         {"歸檔", "封存"},
}};

// One transliterator for the process, built on first use (building it parses ICU's rules and is
// far slower than a conversion). ICU does not promise that one instance may convert on several
// threads at once, so conversions take turns.
class SimplifiedToTraditional {
public:
    SimplifiedToTraditional() {
        UErrorCode status = U_ZERO_ERROR;
        m_transliterator.reset(icu::Transliterator::createInstance("Simplified-Traditional", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) {
            m_transliterator.reset();
        }
    }

    // Converts every well-formed UTF-8 run and keeps any other bytes as they are, so that a
    // file name that is not UTF-8 inside a composed title survives unchanged.
    std::string convert(std::string_view text) {
        if (!m_transliterator) {
            return std::string(text);
        }
        std::string result;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        const auto length = static_cast<std::int32_t>(text.size());
        std::int32_t runStart = 0;
        std::int32_t at = 0;
        while (at < length) {
            const std::int32_t start = at;
            UChar32 c = 0;
            U8_NEXT(bytes, at, length, c);
            if (c < 0) {
                result += convertValid(text.substr(runStart, start - runStart));
                result.append(text.substr(start, at - start));
                runStart = at;
            }
        }
        result += convertValid(text.substr(runStart));
        return result;
    }

private:
    std::string convertValid(std::string_view text) {
        if (text.empty()) {
            return {};
        }
        icu::UnicodeString unicode =
            icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
        {
            const std::lock_guard lock(m_mutex);
            m_transliterator->transliterate(unicode);
        }
        std::string result;
        unicode.toUTF8String(result);
        return result;
    }

    std::mutex m_mutex;
    std::unique_ptr<icu::Transliterator> m_transliterator;
};

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::string symbolicText(const std::string& text, NodeCategory category, std::string_view ending) {
    if (L10n::hasKey(text)) {
        return L10n::t(text);
    }
    std::string key = "knowledge.";
    key += NodeCategories::rawValue(category);
    key += ending;
    return L10n::t(key);
}

} // namespace

std::string ExplanationLocalizer::toTraditional(std::string_view text) {
    static SimplifiedToTraditional converter;
    std::string result = converter.convert(text);
    for (const auto& [from, to] : kTraditionalTerms) {
        replaceAll(result, from, to);
    }
    return result;
}

DirectoryInfo DirectoryKnowledge::localized(const DirectoryInfo& info) {
    const std::string code = L10n::effectiveCode();
    DirectoryInfo result = info;
    if (code == "zh-Hant") {
        result.title = ExplanationLocalizer::toTraditional(info.title);
        result.summary = ExplanationLocalizer::toTraditional(info.summary);
        result.impact = ExplanationLocalizer::toTraditional(info.impact);
    } else if (!code.starts_with("zh")) {
        result.title = symbolicText(info.title, info.category, ".title");
        result.summary = symbolicText(info.summary, info.category, ".summary");
        result.impact = symbolicText(info.impact, info.category, ".impact");
    }
    return result;
}

} // namespace qnt
