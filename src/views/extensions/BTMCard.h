#pragma once

#include "services/AppInventory.h"
#include "services/BTMScanner.h"
#include "views/extensions/InventoryCard.h"

#include <optional>
#include <string>
#include <vector>

namespace qnt {

class ExtensionsView;

// The page's fourth card: the Background Task Management records, read with administrator
// rights when the user asks (the page's loadBTM), then the waiting row, the records or the
// reader's message. Each record offers its way onward; the database is never written and no
// file is deleted.
class BTMCard : public InventoryCard {
    Q_OBJECT
public:
    BTMCard(ExtensionsView& page, QWidget* parent = nullptr);

    // The path of the record's property list: its URL is a file URL of a ".plist" (any case)
    // that exists now; nothing otherwise.
    [[nodiscard]] static std::optional<std::string> btmPlistPath(const BTMItem& item);
    // The installed application the record belongs to: the first whose bundle identifier equals
    // the record's identifier (ignoring case), else the first whose non-empty name equals the
    // record's name (ignoring case).
    [[nodiscard]] static std::optional<InstalledApp> btmApp(const BTMItem& item, const std::vector<InstalledApp>& apps);

    // The row's way onward, the first that applies.
    struct Way {
        enum class Kind {
            propertyList, // clean (the page's dialog) and reveal the property list at path
            installedApp, // hand the application at path to the apps page
            appBundle,    // the URL names an application bundle at path: hand it over
            file,         // reveal the file at path
            none,
        };
        Kind kind = Kind::none;
        std::string path;
        bool operator==(const Way&) const = default;
    };
    [[nodiscard]] static Way way(const BTMItem& item, const std::vector<InstalledApp>& apps);

    void refresh();

private:
    QWidget* btmRow(const BTMItem& item, QWidget* parent);
    ExtensionsView& m_page;
};

} // namespace qnt
