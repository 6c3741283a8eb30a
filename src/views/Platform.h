#pragma once

#include <string>

// Desktop services the screens call: revealing a file, opening a link, the clipboard.
namespace qnt::Platform {

// Shows the item selected in the file manager: the freedesktop FileManager1 call over the
// session bus, else the item's parent folder opened with the default handler.
void revealInFileManager(const std::string& path);
// Opens a web, mail or settings link with the default handler; failures are ignored (a settings
// link of another platform simply opens nothing).
void openUrl(const std::string& url);
// Puts a path on the clipboard as text.
void copyToClipboard(const std::string& text);

} // namespace qnt::Platform
