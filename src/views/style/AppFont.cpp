#include "views/style/AppFont.h"

#include "l10n/FontScale.h"
#include "l10n/L10n.h"
#include "views/style/EmojiText.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <string>

namespace qnt::AppFont {

namespace {

QStringList familiesForLanguage(const std::string& code) {
    // Every face of the family draws Latin letters alike, but the Chinese faces give curly quotes
    // and apostrophes a full-width cell ("It’ s"); the Japanese face keeps them proportional, so
    // it serves the languages written in Latin script.
    QString cjk = QStringLiteral("Noto Sans CJK JP");
    if (code == "zh-Hans") {
        cjk = QStringLiteral("Noto Sans CJK SC");
    } else if (code == "zh-Hant") {
        cjk = QStringLiteral("Noto Sans CJK TC");
    } else if (code == "ko") {
        cjk = QStringLiteral("Noto Sans CJK KR");
    }
    // The colour emoji font comes before every other fallback: a picture that no earlier family has
    // would otherwise come from the first font that does, a black-and-white symbol font, in pieces.
    return {cjk, QString::fromLatin1(kEmojiFamily), QStringLiteral("DejaVu Sans")};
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

// The dpi Qt itself sizes text by: 96 under the application attribute that asks for it, else the
// primary screen's logical dpi, rounded as Qt rounds it.
double logicalDpi() {
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) {
        return 96;
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            return qRound(screen->logicalDotsPerInchY());
        }
    }
    return 96;
}

} // namespace

void setPixelSize(QFont& font, double pixels) {
    // Qt takes fractional sizes only in points, 1/72 inch each, and turns them into pixels
    // through the logical dpi of the screen (the primary one for a font not yet bound to a
    // widget); converting through that same dpi gives back exactly the pixels asked for.
    font.setPointSizeF(pixels * 72.0 / logicalDpi());
}

double scaledSize(double size) {
    return size * FontScale::factor();
}

QFont make(double size, Weight weight, Design design) {
    QFont font;
    if (design == Design::monospaced) {
        font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QString::fromLatin1(kEmojiFamily),
                          QStringLiteral("Noto Sans Mono CJK SC")});
        font.setStyleHint(QFont::Monospace);
    } else {
        font.setFamilies(familiesForLanguage(L10n::effectiveCode()));
    }
    setPixelSize(font, scaledSize(size));
    font.setWeight(qtWeight(weight));
    return font;
}

} // namespace qnt::AppFont
