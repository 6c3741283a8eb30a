#pragma once

#include "services/AppInventory.h"

#include <QRectF>
#include <QStyledItemDelegate>

namespace qnt {

class AppState;

// Paints one application row: icon, name with the running mark, the system badge and version,
// and the size; the selection fill comes from the shared state, the hover fill from the view
// (never in screenshots). Its tooltips: "正在运行" over the running mark, else the bundle path.
class AppRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit AppRowDelegate(AppState& state, QObject* parent = nullptr);

    // Where the parts of a row go inside its rectangle.
    struct Geometry {
        QRectF background;
        QRectF icon;
        QRectF name;
        QRectF runningDot;  // empty when the application does not run
        QRectF systemBadge; // empty for other applications
        QRectF version;
        QRectF size;
        QString nameText; // shortened in the middle to fit
        QString sizeText;
        QString versionText;
    };
    [[nodiscard]] static Geometry geometry(const QRectF& row, const InstalledApp& app, bool running);
    [[nodiscard]] static double rowHeight();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    AppState& m_state;
};

} // namespace qnt
