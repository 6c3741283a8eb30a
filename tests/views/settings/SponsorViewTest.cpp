#include "views/settings/SponsorView.h"
#include "l10n/L10n.h"
#include "platform/Bundle.h"
#include "views/settings/SponsorQRCodeCard.h"
#include "views/style/Theme.h"

#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QImage>
#include <QLabel>

#include <optional>

namespace qnt {
namespace {

class SponsorViewTest : public ::testing::Test {
protected:
    SponsorViewTest() {
        L10n::setOverrideCode("zh-Hans");
        Bundle::setResourcesDirectory(resources.path());
    }
    ~SponsorViewTest() override {
        Bundle::setResourcesDirectory(QNT_SHARE_DIR);
        L10n::setOverrideCode(std::nullopt);
    }

    // A wide image: red on the left half, blue on the right.
    void writeCode(const char* name) const {
        QImage image(40, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        for (int y = 0; y < 10; ++y) {
            for (int x = 20; x < 40; ++x) {
                image.setPixelColor(x, y, Qt::blue);
            }
        }
        ASSERT_TRUE(image.save(QString::fromStdString(resources / name)));
    }

    // The payment code card of that name: "alipayCard" on the left, "wepayCard" on the right.
    static SponsorQRCodeCard* card(const SponsorView& page, const char* name) {
        return part<SponsorQRCodeCard>(page, name);
    }

    // The colour at a point of a card's 196-point code area (0..1 across and down).
    static QColor codeColor(SponsorQRCodeCard* card, double fx, double fy) {
        const QImage shot = card->grab().toImage();
        QWidget* tile = card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0);
        const QPoint origin = tile->geometry().topLeft() + QPoint(14, 14);
        const QPoint at = origin + QPoint(int(fx * 195), int(fy * 195));
        return shot.pixelColor(at * shot.devicePixelRatio());
    }

    test::TempDir resources{"qnt-sponsor-"};
};

TEST_F(SponsorViewTest, MissingCodesShowThePlaceholderAndCaptionsStay) {
    SponsorView page;
    page.resize(1000, 800);
    page.show();
    maybeSaveRender(page, "sponsor");
    for (const char* name : {"alipayCard", "wepayCard"}) {
        EXPECT_FALSE(card(page, name)->image().has_value()) << name;
        EXPECT_EQ(codeColor(card(page, name), 0.1, 0.1), QColor(Qt::white)) << name;
    }
    EXPECT_EQ(part<QLabel>(*card(page, "alipayCard"), "caption")->text(), "支付宝");
    EXPECT_EQ(part<QLabel>(*card(page, "wepayCard"), "caption")->text(), "微信支付");
}

// The tile is white in either appearance: its "暂不可用" must stay readable when the palette is dark.
TEST_F(SponsorViewTest, ThePlaceholderTextReadsOnTheWhiteTileInTheDarkAppearance) {
    const QPalette before = QApplication::palette();
    QApplication::setPalette(Theme::darkPalette());
    SponsorView page;
    page.resize(1000, 800);
    page.show();
    SponsorQRCodeCard* alipay = card(page, "alipayCard");
    const QImage shot = alipay->grab().toImage();
    QWidget* tile = alipay->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0);
    // The text sits in the middle band of the code area; find its darkest pixel there.
    const QRect band = QRect(tile->geometry().topLeft() + QPoint(14 + 40, 14 + 88), QSize(116, 20));
    int darkest = 255;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            darkest = std::min(darkest, qGray(shot.pixel(QPoint(x, y) * shot.devicePixelRatio())));
        }
    }
    QApplication::setPalette(before);
    EXPECT_LT(darkest, 160) << "the placeholder text is too faint on white";
}

TEST_F(SponsorViewTest, ACodeIsLookedUpOnEveryDrawAndStretchedToTheSquare) {
    writeCode("wepay-qr.png");
    test::writeFile(resources / "alipay-qr.png", "not an image");
    SponsorView page;
    page.resize(1000, 800);
    page.show();
    SponsorQRCodeCard* alipay = card(page, "alipayCard");
    SponsorQRCodeCard* wepay = card(page, "wepayCard");
    EXPECT_FALSE(alipay->image().has_value()) << "an unreadable file is no image";
    ASSERT_TRUE(wepay->image().has_value());
    // The wide image fills the square: red down the left side, blue down the right, top to bottom.
    for (double fy : {0.02, 0.5, 0.98}) {
        EXPECT_EQ(codeColor(wepay, 0.02, fy), QColor(Qt::red)) << fy;
        EXPECT_EQ(codeColor(wepay, 0.98, fy), QColor(Qt::blue)) << fy;
    }
    EXPECT_EQ(codeColor(alipay, 0.02, 0.5), QColor(Qt::white));

    // A code that appears while the page is open shows at the next draw.
    writeCode("alipay-qr.png");
    EXPECT_EQ(codeColor(alipay, 0.02, 0.5), QColor(Qt::red));
}

} // namespace
} // namespace qnt
