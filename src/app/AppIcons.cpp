#include "app/AppIcons.h"

#include <QAbstractFileIconProvider>
#include <QFile>
#include <QFileInfo>

namespace qnt::AppIcons {

QIcon iconForFile(const std::string& path) {
    // Made per call: cheap, and nothing of it outlives the application object.
    const QAbstractFileIconProvider provider;
    return provider.icon(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))));
}

} // namespace qnt::AppIcons
