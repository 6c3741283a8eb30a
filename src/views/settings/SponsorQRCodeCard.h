#pragma once

#include <QImage>
#include <QWidget>

#include <optional>
#include <string>

namespace qnt {

// One payment code with its caption: the bundle's PNG image stretched onto a white 196-point
// square, or a "暂不可用" placeholder when the image is missing or unreadable. The image is looked
// up again on every draw.
class SponsorQRCodeCard : public QWidget {
    Q_OBJECT
public:
    // resource: the image's base name among the resources; title: the caption's translation key.
    SponsorQRCodeCard(std::string resource, std::string title, QWidget* parent = nullptr);

    // The image as it reads now; nothing when the resource is missing or no readable image.
    [[nodiscard]] std::optional<QImage> image() const;

private:
    std::string m_resource;
};

} // namespace qnt
