#include "views/Typography.h"

#include "l10n/FontScale.h"
#include "l10n/L10n.h"

#include <QStringList>

#include <string>

namespace qnt::AppFont {

namespace {

QStringList familiesForLanguage(const std::string& code) {
    QString cjk = QStringLiteral("Noto Sans CJK SC");
    if (code == "zh-Hant") {
        cjk = QStringLiteral("Noto Sans CJK TC");
    } else if (code == "ja") {
        cjk = QStringLiteral("Noto Sans CJK JP");
    } else if (code == "ko") {
        cjk = QStringLiteral("Noto Sans CJK KR");
    }
    return {cjk, QStringLiteral("DejaVu Sans")};
}

QFont::Weight qtWeight(Weight weight) {
    switch (weight) {
    case Weight::light:
        return QFont::Light;
    case Weight::medium:
        return QFont::Medium;
    case Weight::semibold:
        return QFont::DemiBold;
    case Weight::bold:
        return QFont::Bold;
    case Weight::regular:
        break;
    }
    return QFont::Normal;
}

} // namespace

double scaledSize(double size) {
    return size * FontScale::factor();
}

QFont make(double size, Weight weight, Design design) {
    QFont font;
    if (design == Design::monospaced) {
        font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono CJK SC")});
        font.setStyleHint(QFont::Monospace);
    } else {
        font.setFamilies(familiesForLanguage(L10n::effectiveCode()));
    }
    // Qt's point is 1/72 inch at 96 logical dpi, a third larger than a design point, so the
    // size is given in pixels (fractional sizes through the point size at 72/96).
    font.setPointSizeF(scaledSize(size) * 72.0 / 96.0);
    font.setWeight(qtWeight(weight));
    return font;
}

} // namespace qnt::AppFont
