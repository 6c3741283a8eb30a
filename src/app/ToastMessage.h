#pragma once

#include <QUuid>

#include <string>

namespace qnt {

// A transient notice at the bottom of the main window. The text is already translated.
// Made only by AppState::showToast; a fresh id per notice.
struct ToastMessage {
    QUuid id;
    std::string text;

    bool operator==(const ToastMessage&) const = default;
};

} // namespace qnt
