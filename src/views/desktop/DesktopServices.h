#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

// Desktop services the screens call: revealing a file, opening a link, the clipboard.
namespace qnt::DesktopServices {

// Shows the item selected in the file manager: the file manager's call with the item's file URI,
// else the item's parent folder opened with the default handler.
void revealInFileManager(const std::string& path);
// Opens a web, mail or settings link with the default handler; failures are ignored (a settings
// link of another platform simply opens nothing).
void openUrl(const std::string& url);
// Puts a text on the clipboard.
void copyToClipboard(const std::string& text);
// Puts a path on the clipboard exactly: its file URI as a URI list, which file managers and
// terminals paste as the very bytes, and as plain text the path itself when plain text can carry
// it unchanged (valid UTF-8 without line breaks or other control characters), else the URI. A
// name that is not text is never copied with replacement characters, naming a file that does not
// exist, and a line feed never reaches a terminal as one. True when the plain text is the path.
bool copyPath(const std::string& path);

// The file URI of an absolute path: "file://" and the path's bytes, percent-encoded, so that a
// name that is not valid UTF-8 still names the file. Plain ASCII.
[[nodiscard]] QString fileUri(const std::string& path);

// Asks the file manager to show the items of these file URIs selected; true when it took them.
// The default is the freedesktop FileManager1 call over the session bus; tests install their own.
using FileManagerCall = std::function<bool(const QStringList& uris)>;
void setFileManagerCall(FileManagerCall call);

} // namespace qnt::DesktopServices
