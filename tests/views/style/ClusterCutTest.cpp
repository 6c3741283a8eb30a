#include "views/style/AppFont.h"
#include "views/style/Text.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace qnt {
namespace {

// The glyphs text is drawn with in font, for each font it takes them from, in the order it sets
// them (the toolkit gives all the glyphs of one font as one run).
using Glyphs = std::map<QString, std::vector<quint32>>;

Glyphs glyphsOf(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Glyphs glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        auto& ofFont = glyphs[run.rawFont().familyName()];
        for (const quint32 index : run.glyphIndexes()) {
            ofFont.push_back(index);
        }
    }
    return glyphs;
}

// Whether part is drawn with glyphs that whole draws at its start (at its end, with atEnd).
bool drawnAsIn(const Glyphs& whole, const Glyphs& part, bool atEnd) {
    for (const auto& [family, glyphs] : part) {
        const auto found = whole.find(family);
        if (found == whole.end() || glyphs.size() > found->second.size() ||
            !(atEnd ? std::equal(glyphs.rbegin(), glyphs.rend(), found->second.rbegin())
                    : std::equal(glyphs.begin(), glyphs.end(), found->second.begin()))) {
            return false;
        }
    }
    return true;
}

// A name shortened to any width shows what it keeps of its start and of its end as the whole name
// draws them: no letter of a conjunct or a stack is drawn alone, no mark on a dotted circle, no
// emoji in pieces, in every script; at every width from a few letters to the whole name, and for a
// shortening at the end, the start and the middle.
TEST(ClusterCut, ShorteningKeepsEveryClusterWhole) {
    const QFont font = AppFont::make(12);
    const QFontMetricsF metrics(font);
    const struct {
        const char* script;
        QString name;
    } cases[] = {
        {"Myanmar stacked letters and killers", QStringLiteral("သတ္တဝါ_ဓာတ်ပုံ_မြန်မာ_စာရွက်စာတမ်း")},
        {"Devanagari conjuncts", QStringLiteral("क्षत्रिय_विद्यार्थी_दस्तावेज़")},
        {"Sinhala with a joiner", QStringLiteral("ශ්‍රී_ලංකා_ලේඛනය_වාර්තාව")},
        {"Khmer subscripts", QStringLiteral("ខ្មែរ_ឯកសារ_របាយការណ៍")},
        {"Thai vowels written first", QStringLiteral("เอกสารแผนงานโครงการใหม่")},
        {"Hangul of jamo", QStringLiteral("\u1100\u1161\u11A8\u1102\u1161\u11AB\u1103\u1161\u11AF\u1105\u1161\u11B7")},
        {"combining marks", QStringLiteral("e\u0301a\u0300o\u0302u\u0308i\u0301e\u0301a\u0300o\u0302")},
        {"emoji sequences",
         QStringLiteral("👨‍👩‍👧‍👦🏳️‍🌈🇯🇵🧑🏽1️⃣👨‍👩‍👧‍👦")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const Glyphs whole = glyphsOf(c.name, font);
        const double full = metrics.horizontalAdvance(c.name);
        for (const Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideLeft, Qt::ElideMiddle}) {
            for (double width = 20; width < full; width += 1) {
                const QString shown = elided(metrics, c.name, mode, width);
                const qsizetype at = shown.indexOf(QChar(0x2026));
                ASSERT_GE(at, 0) << mode << " at " << width << ": \"" << shown.toStdString() << "\"";
                const QString head = shown.left(at);
                const QString tail = shown.mid(at + 1);
                EXPECT_TRUE(drawnAsIn(whole, glyphsOf(head, font), false))
                    << mode << " at " << width << ": " << shown.toStdString();
                EXPECT_TRUE(drawnAsIn(whole, glyphsOf(tail, font), true))
                    << mode << " at " << width << ": " << shown.toStdString();
                EXPECT_LE(metrics.horizontalAdvance(shown), width);
            }
        }
    }
}

} // namespace
} // namespace qnt
