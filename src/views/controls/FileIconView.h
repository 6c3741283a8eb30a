#pragma once

#include "model/DirectoryKnowledge.h"
#include "model/FileNode.h"

#include <QHash>
#include <QImage>
#include <QWidget>

#include <optional>
#include <string>

namespace qnt {

// Application icons by path, fetched once per path and kept for the process (main thread only).
namespace AppIconCache {
// The icon of the file at path shrunk to 64 by 64; nothing when the platform has none for it.
[[nodiscard]] std::optional<QImage> icon(const std::string& path);
} // namespace AppIconCache

// The icon of a scanned item: an application's own icon when it has one, else a symbol in the
// colour of the item's category on a tinted rounded square.
class FileIconView : public QWidget {
    Q_OBJECT
public:
    FileIconView(FileNode::Ptr node, double size, QWidget* parent = nullptr);

    // The symbol for a node and its explanation (packages, categories, file extensions).
    [[nodiscard]] static std::string symbolName(const FileNode& node, const DirectoryInfo& info);
    // Paints the icon of node in the square rect (for list delegates).
    static void paint(QPainter& painter, const QRectF& rect, const FileNode& node);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FileNode::Ptr m_node;
    double m_size;
};

} // namespace qnt
