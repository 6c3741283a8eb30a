#include "views/desktop/DesktopServices.h"

#include "l10n/Formatters.h"
#include "platform/PathUtils.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <utility>

namespace qnt::DesktopServices {

namespace {

bool showItemsOverSessionBus(const QStringList& uris) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusInterface fileManager(QStringLiteral("org.freedesktop.FileManager1"),
                               QStringLiteral("/org/freedesktop/FileManager1"),
                               QStringLiteral("org.freedesktop.FileManager1"), bus);
    if (!fileManager.isValid()) {
        return false;
    }
    const QDBusReply<void> reply = fileManager.call(QStringLiteral("ShowItems"), uris, QString());
    return reply.isValid();
}

FileManagerCall& fileManagerCall() {
    static FileManagerCall call = &showItemsOverSessionBus;
    return call;
}

} // namespace

QString fileUri(const std::string& path) {
    const QByteArray bytes(path.data(), qsizetype(path.size()));
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

void setFileManagerCall(FileManagerCall call) {
    fileManagerCall() = call ? std::move(call) : FileManagerCall(&showItemsOverSessionBus);
}

void revealInFileManager(const std::string& path) {
    if (fileManagerCall()({fileUri(path)})) {
        return;
    }
    // Parsed from its encoded form, the URI keeps the bytes the default handler is given.
    QDesktopServices::openUrl(QUrl::fromEncoded(fileUri(PathUtils::deletingLastComponent(path)).toLatin1()));
}

void openUrl(const std::string& url) {
    const QUrl u(QString::fromStdString(url));
    if (u.isValid()) {
        QDesktopServices::openUrl(u);
    }
}

void copyToClipboard(const std::string& text) {
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
}

bool copyPath(const std::string& path) {
    // The one-line form changes exactly what plain text cannot carry as it is (spaces at the ends
    // it only marks for the eye: plain text carries them).
    const bool asText = oneLineText(path, EdgeSpaces::kept) == path;
    if (auto* clipboard = QGuiApplication::clipboard()) {
        const QString uri = fileUri(path);
        auto* data = new QMimeData;
        // Set as bytes: a URL object would decode and encode the path again.
        data->setData(QStringLiteral("text/uri-list"), uri.toLatin1() + "\r\n");
        data->setText(asText ? QString::fromUtf8(path.data(), qsizetype(path.size())) : uri);
        clipboard->setMimeData(data);
    }
    return asText;
}

} // namespace qnt::DesktopServices
