#pragma once

#include "app/AppState.h"

#include <QWidget>

#include <cstdint>

class QVBoxLayout;

namespace qnt {

// The overview dashboard: full disk access, the current or last scan, the six largest items of
// the scanned tree, the application list (or what to authorise for it) and cleaning tips. It is
// rebuilt from the state whenever the state announces a change.
class OverviewView : public QWidget {
    Q_OBJECT
public:
    explicit OverviewView(AppState& state, QWidget* parent = nullptr);

    // The fill width of a top-directory bar of width barWidth for a child of a root.
    [[nodiscard]] static double barFillWidth(std::int64_t childSize, std::int64_t rootSize, double barWidth);

private:
    void rebuild();
    QWidget* header(QWidget* parent);
    QWidget* volumeCard(QWidget* parent);
    QWidget* scanCard(QWidget* parent);
    QWidget* topDirectories(const FileNode::Ptr& root, QWidget* parent);
    QWidget* appsCard(QWidget* parent);
    QWidget* tipsCard(QWidget* parent);

    AppState& m_state;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
    bool m_rebuildQueued = false;
};

} // namespace qnt
