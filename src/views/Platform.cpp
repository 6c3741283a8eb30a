/*
 * Carries out desktop actions through Qt: revealing a file through the session bus's FileManager1
 * service, with opening its parent folder as the fallback, opening links, and setting clipboard
 * text. Paths become file URLs from their local 8-bit bytes, while clipboard text is read as
 * UTF-8.
 */
#include "views/Platform.h"

#include "platform/PathUtils.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace qnt::Platform {

namespace {
QUrl fileUrl(const std::string& path) {
    // The URL is built from the path's bytes, so a name that is not valid UTF-8 still names the file.
    return QUrl::fromLocalFile(QString::fromLocal8Bit(path.data(), qsizetype(path.size())));
}
} // namespace

void revealInFileManager(const std::string& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Each step can fail: there may be no session bus, no FileManager1 service, or an error reply.
    // Any of these falls through to opening the parent folder.
    if (bus.isConnected()) {
        QDBusInterface fileManager(QStringLiteral("org.freedesktop.FileManager1"),
                                   QStringLiteral("/org/freedesktop/FileManager1"),
                                   QStringLiteral("org.freedesktop.FileManager1"), bus);
        if (fileManager.isValid()) {
            QDBusReply<void> reply =
                fileManager.call(QStringLiteral("ShowItems"), QStringList{fileUrl(path).toString()}, QString());
            if (reply.isValid()) {
                return;
            }
        }
    }
    // The fallback only opens the containing folder with the default handler, so the item itself
    // is not selected there.
    QDesktopServices::openUrl(fileUrl(PathUtils::deletingLastComponent(path)));
}

void openUrl(const std::string& url) {
    const QUrl u(QString::fromStdString(url));
    // An invalid URL is dropped without a message rather than handed to the desktop.
    if (u.isValid()) {
        QDesktopServices::openUrl(u);
    }
}

void copyToClipboard(const std::string& text) {
    if (auto* clipboard = QGuiApplication::clipboard()) {
        // Clearing first removes whatever the previous owner put on the clipboard, so only this
        // text remains.
        clipboard->clear();
        clipboard->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
}

} // namespace qnt::Platform
