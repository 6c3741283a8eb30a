#pragma once

#include "app/FolderPicker.h"

#include <QString>

#include <memory>

#include <optional>
#include <string>

class QFileDialog;

// The modal folder panel behind the state's choose-a-folder operations.
namespace qnt::FolderPanel {

struct Choice {
    std::optional<std::string> path; // the chosen folder's bytes, when it exists
    std::string problem;             // otherwise what to tell the user, translated
};

// Turns the folder the panel hands back as text into a path.
[[nodiscard]] Choice pathFromPanel(const QString& chosen);

// The panel, ready to show: the toolkit's own labels in the interface language, each folder's
// date and time as the other pages write dates (from lstat, the year whole), ordered by date on
// those times, and each column as wide as its texts need.
[[nodiscard]] std::unique_ptr<QFileDialog> panel(const FolderPickerRequest& request);

// Shows the panel; a choice that names no existing folder is explained in an alert and counts as
// cancelled.
[[nodiscard]] std::optional<std::string> pick(const FolderPickerRequest& request);

// The modal alert that explains why a choice was refused.
void showProblem(const QString& title, const QString& problem);

} // namespace qnt::FolderPanel
