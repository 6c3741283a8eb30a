#pragma once

#include "app/AppState.h"

#include <QWidget>

namespace qnt {

class PermissionWarningBanner;
class ScanErrorBanner;
class ScanOverlayView;
class TreemapView;
class WelcomeView;

// The analysis destination: the welcome page while there is no scan tree; once there is one,
// the header, the permission banner and the treemap beside the side panel (children list over
// the inspector); the scan overlay laid over either while a scan runs. The message of a scan that
// could not read its folder stands above either until the next scan starts.
class AnalysisView : public QWidget {
    Q_OBJECT
public:
    explicit AnalysisView(AppState& state, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The explorer shown while there is a scan tree, and the parts of it the page updates.
    struct Explorer {
        QWidget* root = nullptr;
        PermissionWarningBanner* banner = nullptr;
        TreemapView* treemap = nullptr;
    };
    void refresh();
    [[nodiscard]] Explorer buildExplorer();
    AppState& m_state;
    ScanErrorBanner* m_scanError = nullptr;
    WelcomeView* m_welcome = nullptr;
    Explorer m_explorer;
    ScanOverlayView* m_overlay = nullptr;
};

} // namespace qnt
