#pragma once

#include "services/ExtensionsScanner.h"
#include "views/extensions/InventoryCard.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace qnt {

class ExtensionsView;

// The page's third card: the launch agents and daemons of the job folders and the items inside
// applications, Apple's hidden unless "显示 Apple 项" is ticked. Each row reveals its file and
// either hands the owning application to the apps page or asks (in the page's dialog) for the job
// to be cleaned; nothing is deleted.
class BackgroundItemsCard : public InventoryCard {
    Q_OBJECT
public:
    BackgroundItemsCard(ExtensionsView& page, QWidget* parent = nullptr);

    // What the row says about the job's state: where it runs from when launchd does not list it,
    // else running (with its process id), loaded or not loaded.
    struct Status {
        QString text;
        bool emphasised = false; // medium weight
        QColor color;
    };
    [[nodiscard]] static Status status(const BackgroundItem& item);
    // The row's symbol: a gear for daemons, a play mark for everything else.
    [[nodiscard]] static const char* icon(const BackgroundItem& item);

    void refresh();

private:
    QWidget* backgroundItemRow(const BackgroundItem& item, QWidget* parent);
    ExtensionsView& m_page;
};

} // namespace qnt
