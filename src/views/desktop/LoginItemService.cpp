#include "views/desktop/LoginItemService.h"

#include <QCoreApplication>
#include <QFile>

#include <utility>

namespace qnt {

LoginItemService LoginItemService::mainApp() {
    // The program path as the file system names it: its bytes, not its displayed text.
    const QString program = QCoreApplication::applicationFilePath();
    return {AutostartEntry::standardDirectory(), QFile::encodeName(program).toStdString()};
}

LoginItemService::LoginItemService(std::string autostartDirectory, std::string executable)
    : m_entry(std::move(autostartDirectory), std::move(executable)) {}

} // namespace qnt
