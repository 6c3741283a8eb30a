#include "app/AppIcons.h"

#include <QAbstractFileIconProvider>
#include <QFile>
#include <QFileInfo>

namespace qnt::AppIcons {

QIcon iconForFile(const std::string& path) {
    static const QAbstractFileIconProvider provider;
    return provider.icon(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))));
}

} // namespace qnt::AppIcons
