#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;

namespace qnt {

class AppState;

// The warning shown under the analysis header when the last scan skipped unreadable directories.
class PermissionWarningBanner : public QWidget {
    Q_OBJECT
public:
    explicit PermissionWarningBanner(AppState& state, QWidget* parent = nullptr);
    void setCount(std::int64_t count);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_message = nullptr;
};

} // namespace qnt
