#pragma once

#include <optional>
#include <string>

class QImage;

// A captured picture written as PNG to the file a user named on the command line: one writer for
// the off-screen render and the screenshot, so both refuse the same files with the same reasons.
namespace qnt::PngFile {

struct Failure {
    enum class Step { encode, write };
    Step step;
    std::string reason; // for a write: "<path>: <what went wrong>"; empty for an encoding
};

// Encodes image as PNG and puts it in the regular file at path, made or replaced in place
// (FileWriting::replaceFileContent): a link, folder or pipe at path is left alone. Nothing when the
// file holds the picture.
[[nodiscard]] std::optional<Failure> write(const QImage& image, const std::string& path);

} // namespace qnt::PngFile
