#pragma once

#include <QWidget>

namespace qnt {

// The sponsor page: every function is free and sponsoring unlocks nothing; two payment codes
// from the bundle's images. Static: no state, no actions.
class SponsorView : public QWidget {
    Q_OBJECT
public:
    explicit SponsorView(QWidget* parent = nullptr);

private:
    QWidget* header(QWidget* parent);
    QWidget* sectionTitle(QWidget* parent);
    QWidget* contentCard(QWidget* parent);
    QWidget* footerNote(QWidget* parent);
};

} // namespace qnt
