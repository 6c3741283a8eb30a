#pragma once

// The applications page's lists of parts, read the way a user reads them: the rows and captions
// the leftover section shows, the warnings and names the confirmation lists, the applications
// the list shows. Single parts are found with part<T>() and findPart<T>() from Parts.h.

#include "services/AppInventory.h"
#include "views/apps/AppListModel.h"
#include "views/apps/DeleteConfirmationSheet.h"
#include "views/apps/LeftoverRow.h"
#include "views/apps/LeftoverSection.h"
#include "views/controls/ElidedLabel.h"

#include "Parts.h"

#include <QLabel>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

namespace qnt::test {

// The leftover rows, bundle first, then by group.
inline QList<LeftoverRow*> rows(const LeftoverSection& section) {
    return shownParts<LeftoverRow>(section);
}

// The captions above the bundle row and the groups, in order.
inline QStringList captions(const LeftoverSection& section) {
    QStringList texts;
    for (const QLabel* label : shownParts<QLabel>(section, QStringLiteral("caption"))) {
        texts << label->text();
    }
    return texts;
}

// The warnings the confirmation shows, in order.
inline std::vector<DeleteConfirmationSheet::Warning> shownWarnings(const DeleteConfirmationSheet& sheet) {
    using W = DeleteConfirmationSheet::Warning;
    const std::pair<W, const char*> names[] = {{W::running, "runningWarning"},
                                               {W::sharedContainer, "sharedContainerWarning"},
                                               {W::userData, "userDataWarning"},
                                               {W::administrator, "administratorWarning"}};
    std::vector<W> shown;
    for (const QWidget* row : shownParts<QWidget>(sheet)) {
        for (const auto& [warning, name] : names) {
            if (row->objectName() == QLatin1String(name)) {
                shown.push_back(warning);
            }
        }
    }
    return shown;
}

// The names of the items the confirmation lists, in order.
inline QStringList listedNames(const DeleteConfirmationSheet& sheet) {
    QStringList names;
    for (const ElidedLabel* label : shownParts<ElidedLabel>(sheet, QStringLiteral("itemName"))) {
        names << label->text();
    }
    return names;
}

// The applications the list shows, in order.
inline std::vector<InstalledApp> shownApps(const AppListModel& model) {
    std::vector<InstalledApp> apps;
    for (int row = 0; row < model.rowCount(); ++row) {
        apps.push_back(*model.appAt(row));
    }
    return apps;
}

// The row of the application with that bundle path, or -1.
inline int rowOf(const AppListModel& model, const std::string& bundlePath) {
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.appAt(row)->url == bundlePath) {
            return row;
        }
    }
    return -1;
}

} // namespace qnt::test
