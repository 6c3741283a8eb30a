/*
 * Encodes into an in-memory buffer first, so a failed encoding never touches the file at path;
 * only finished PNG bytes go to the in-place replacement.
 */
#include "app/PngFile.h"

#include "platform/FileWriting.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <cstddef>
#include <string_view>

namespace qnt::PngFile {

std::optional<Failure> write(const QImage& image, const std::string& path) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // A null image, a failed write or an empty buffer all count as an encoding failure.
    if (image.isNull() || !writer.write(image) || png.isEmpty()) {
        return Failure{Failure::Step::encode, {}};
    }
    if (auto error = FileWriting::replaceFileContent(
            path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())))) {
        return Failure{Failure::Step::write, std::move(*error)};
    }
    return std::nullopt;
}

} // namespace qnt::PngFile
