#include "views/settings/SponsorQRCodeCard.h"

#include "platform/Bundle.h"
#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QFile>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace qnt {

namespace {

constexpr double kSide = 196;
constexpr double kPadding = 14;

// The white tile with the code (or its placeholder); repainted, and so looked up, on every draw.
class CodeTile : public QWidget {
public:
    explicit CodeTile(SponsorQRCodeCard* card) : QWidget(card), m_card(card) {
        setFixedSize(int(kSide + 2 * kPadding), int(kSide + 2 * kPadding));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(Painting::roundedRect(rect(), 10));
        painter.fillRect(rect(), Qt::white);
        const QRectF area(kPadding, kPadding, kSide, kSide);
        if (const auto image = m_card->image()) {
            // Stretched to the square, with sharp pixel edges.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(area, *image);
            return;
        }
        // The tile stays white in the dark appearance too, so its placeholder keeps the light
        // appearance's hairline and label colours (black at their alphas): the palette's own
        // would draw light grey on white there.
        Painting::strokeInside(painter, area, 8, QColor::fromRgbF(0, 0, 0, 0.18F * 0.6F), 1);
        painter.setFont(AppFont::make(9));
        painter.setPen(QColor::fromRgbF(0, 0, 0, 0.55F));
        painter.drawText(area, Qt::AlignCenter, qs(L10n::t("暂不可用")));
    }

private:
    const SponsorQRCodeCard* m_card;
};

} // namespace

SponsorQRCodeCard::SponsorQRCodeCard(std::string resource, std::string title, QWidget* parent)
    : QWidget(parent), m_resource(std::move(resource)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);
    column->addWidget(new CodeTile(this), 0, Qt::AlignHCenter);
    auto* caption =
        Widgets::label(translated(title), AppFont::make(11, AppFont::Weight::semibold), Theme::label(), this);
    caption->setObjectName("caption");
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption, 0, Qt::AlignHCenter);
}

std::optional<QImage> SponsorQRCodeCard::image() const {
    const auto path = Bundle::pathForResource(m_resource, "png");
    if (!path) {
        return std::nullopt;
    }
    QImage image(QFile::decodeName(QByteArray::fromStdString(*path)));
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

} // namespace qnt
