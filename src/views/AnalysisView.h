#pragma once

#include "app/AppState.h"

#include <QWidget>

class QStackedLayout;

namespace qnt {

class ScanOverlayView;
class WelcomeView;

// The analysis destination: the welcome page while there is no scan tree, the tree view once
// there is one, and the scan overlay laid over either while a scan runs.
class AnalysisView : public QWidget {
    Q_OBJECT
public:
    explicit AnalysisView(AppState& state, QWidget* parent = nullptr);

    [[nodiscard]] WelcomeView* welcome() const { return m_welcome; }
    [[nodiscard]] ScanOverlayView* overlay() const { return m_overlay; }
    [[nodiscard]] QWidget* treeView() const { return m_tree; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    AppState& m_state;
    WelcomeView* m_welcome = nullptr;
    QWidget* m_tree = nullptr;
    ScanOverlayView* m_overlay = nullptr;
    FileNode* m_shownRoot = nullptr;
};

} // namespace qnt
