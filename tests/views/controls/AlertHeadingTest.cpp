#include "views/controls/Widgets.h"

#include "../language/TextFitCheck.h"
#include "FreshDefaults.h"
#include "LanguageAtSize.h"
#include "QtPrinters.h"
#include "RenderAid.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

#include <memory>

namespace qnt {
namespace {

// What the alert's labels paint, spaces left out: where a line breaks, its space is not drawn.
QString shownText(QMessageBox& box) {
    QString shown;
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&box)) {
            for (const textfit::PaintedRun& run : textfit::paintedRuns(*label)) {
                shown += run.text;
            }
        }
    }
    return shown.remove(QLatin1Char(' '));
}

// An alert's heading that names something (a background item's identifier, a folder) shows it
// whole at every text size: a name with no room to break in is broken inside it, on as many lines
// as it takes, rather than run past the alert's edge; a heading set anew replaces the old one.
TEST(AlertHeadingTest, ANameTooLongForItsLineReadsWhole) {
    const test::FreshDefaults defaults;
    QWidget window;
    window.resize(1120, 720);
    window.show();
    const QString identifier = QStringLiteral("com.example.") + QString(150, QLatin1Char('q'));
    const QString headings[] = {
        QStringLiteral("Clean up the background item %1?").arg(identifier),
        QStringLiteral("The folder /Volumes/Archive/%1 cannot be read.").arg(QString(200, QLatin1Char('f'))),
    };
    for (const test::LanguageAtSize size : {test::LanguageAtSize{"en", 100}, test::LanguageAtSize{"de", 140}}) {
        const test::InterfaceAt interface(size);
        const std::unique_ptr<QMessageBox> box(Widgets::alert(headings[0], headings[0], &window));
        Widgets::setPlainInformativeText(box.get(), QStringLiteral("Only the related plist is cleaned up."));
        box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box->open();
        for (const QString& heading : headings) {
            SCOPED_TRACE(test::caseName(size) + " " + heading.toStdString());
            Widgets::setAlertHeading(box.get(), heading);
            QCoreApplication::processEvents();
            maybeSaveRender(*box, ("alert-heading-" + test::caseName(size)).c_str());
            EXPECT_EQ(box->text(), heading);
            EXPECT_EQ(
                shownText(*box),
                QString(heading + QStringLiteral("Only the related plist is cleaned up.")).remove(QLatin1Char(' ')));
            const auto faults = textfit::check(*box, {});
            EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
        }
    }
}

} // namespace
} // namespace qnt
