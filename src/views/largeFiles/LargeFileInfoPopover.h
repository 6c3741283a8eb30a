#pragma once

#include <QFrame>

#include <optional>
#include <string>

namespace qnt {

// The explanation of one large file, opened under its row's information button: its name, the
// owning application when there is one, what the file is for and what deleting it does. Closes
// on a click anywhere outside it.
class LargeFileInfoPopover : public QFrame {
    Q_OBJECT
public:
    LargeFileInfoPopover(const std::string& name, const std::optional<std::string>& ownerName,
                         const std::string& purpose, const std::string& impact, QWidget* parent = nullptr);

    // Opens with its top edge under anchor (global coordinates), centred on it, kept on screen.
    void showBelow(const QRect& anchor);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qnt
