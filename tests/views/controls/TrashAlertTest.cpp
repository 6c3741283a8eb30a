#include "views/controls/Widgets.h"

#include "../language/TextFitCheck.h"
#include "FreshDefaults.h"
#include "LanguageAtSize.h"
#include "PaintedText.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <string>

namespace qnt {
namespace {

// The painted lines that make up path, which starts a line of its own, or none when no run of
// lines joins back to it.
QStringList linesOf(const QStringList& lines, const QString& path) {
    for (qsizetype first = 0; first < lines.size(); ++first) {
        QString joined;
        for (qsizetype last = first; last < lines.size() && path.startsWith(joined + lines[last]); ++last) {
            joined += lines[last];
            if (joined == path) {
                return lines.mid(first, last - first + 1);
            }
        }
    }
    return {};
}

// The Trash confirmation shows the path it deletes as it is, however it has to be broken: every
// part of it inside the alert (a folder name of 200 bytes too), its lines joining back to it, and
// no line broken beside a space, which at a line's end or start would read as none. The names
// are tried behind folders of many lengths, so that the breaks fall everywhere around them.
TEST(TrashAlertTest, APathReadsWholeOnItsLines) {
    const test::FreshDefaults defaults;
    const QString names[] = {
        QString(200, QLatin1Char('n')),
        QStringLiteral("a  b"),
        QStringLiteral(" a"),
        QStringLiteral("a folder /report of the year.pdf"),
        QStringLiteral("Quarterly reports and deliverables (final) ") + QString(90, QLatin1Char('q')) +
            QStringLiteral(" end.pdf"),
        QString::fromUtf8("フォルダー名_プロジェクト資料/") + QString::fromUtf8("日本語のとても長い名前").repeated(8),
    };
    QWidget window;
    window.resize(1120, 720);
    window.show();
    for (const test::LanguageAtSize size : {test::LanguageAtSize{"en", 100}, test::LanguageAtSize{"de", 140}}) {
        const test::InterfaceAt interface(size);
        for (const QString& name : names) {
            for (int folder = 1; folder <= 61; folder += 4) {
                const QString path =
                    QStringLiteral("/tmp/") + QString(folder, QLatin1Char('f')) + QStringLiteral("/names/") + name;
                SCOPED_TRACE(test::caseName(size) + " " + path.toStdString());
                QPointer<QMessageBox> box = Widgets::openTrashAlert(
                    QStringLiteral("Move to Trash?"), path + QStringLiteral("\n\n1.2 MB"), &window, &window, [] {});
                const QStringList lines = linesOf(paintedLines(*box), path);
                ASSERT_FALSE(lines.isEmpty()) << paintedLines(*box).join(QLatin1Char('\n')).toStdString();
                qsizetype at = 0;
                for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
                    at += lines[i].size();
                    EXPECT_FALSE(path[at - 1].isSpace() || path[at].isSpace())
                        << lines.join(QLatin1Char('|')).toStdString();
                }
                const auto faults = textfit::check(*box, {});
                EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
                box->close();
                delete box;
            }
        }
    }
}

} // namespace
} // namespace qnt
