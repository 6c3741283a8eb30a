#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <string_view>

class QAbstractItemView;
class QBoxLayout;
class QHBoxLayout;
class QDialog;
class QListView;
class QVBoxLayout;
class QFrame;
class QHelpEvent;
class QLayout;
class QLineEdit;
class QMargins;
class QMessageBox;
class QScrollArea;
class QStyleOptionViewItem;
class QToolButton;

namespace qnt {
class ReflowRow;
}

// Small building blocks the pages share: styled labels, hairline dividers, filled backgrounds and
// the helpers that replace a page's content.
namespace qnt::Widgets {

// A label with the given font and text colour.
[[nodiscard]] QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
// The same set on as many lines as its width asks, and never narrower than its longest word: for the
// program's own words (titles, notes, captions), which wrap rather than shorten (a WordWrapLabel).
[[nodiscard]] QLabel* wordWrapLabel(const QString& text, const QFont& font, const QColor& color,
                                    QWidget* parent = nullptr);
// The same on one line that gives way to its neighbours: where its row cannot give it its whole
// width it is shortened with an ellipsis, and hovering it shows the whole text. For a name, a path
// or a version in a header or a row, which would otherwise push the window wider than it is; the
// program's own words wrap instead (wordWrapLabel).
[[nodiscard]] QLabel* shrinkingLabel(const QString& text, const QFont& font, const QColor& color,
                                     QWidget* parent = nullptr);
// text as a hover text over widget shows it: as it is, unless it is too long for the screen (a path
// thousands of levels deep), which gets lines of a readable width and loses its middle lines to an
// ellipsis until it fits the screen's height. Its cost follows the screen, not the text.
[[nodiscard]] QString fittedToScreen(const QString& text, const QWidget* widget);
// Shows text whole (fittedToScreen) as the tooltip over area of widget (all of it by default), for a text the widget
// draws shortened: read as plain text whatever it holds. event is the widget's ToolTip event (a
// QHelpEvent); returns true, for an event handler to return.
bool showWholeText(QWidget* widget, const QEvent* event, const QString& text, const QRect& area = QRect());
// Sets the widget's tooltip, shown as written: a name or path in it is never taken for markup.
void setPlainToolTip(QWidget* widget, const QString& text);
// The text setPlainToolTip gave the widget, as written, for a widget that shows it together with
// another text (converted once more, the tooltip itself would show its markup).
[[nodiscard]] QString plainToolTip(const QWidget* widget);
// For a delegate's helpEvent: shows the index's tooltip text (its ToolTipRole) as written over the
// item; returns whether the event was a tooltip request.
bool showItemToolTip(const QHelpEvent* event, const QAbstractItemView* view, const QStyleOptionViewItem& option,
                     const QModelIndex& index);
// A label showing a symbol of the icon font.
[[nodiscard]] QLabel* symbol(std::string_view name, double size, const QColor& color, QWidget* parent = nullptr);
void setColor(QLabel* label, const QColor& color);
// A borderless text button, like a link: the text in the given font and colour, no chrome.
[[nodiscard]] QToolButton* textButton(const QString& text, const QFont& font, const QColor& color,
                                      QWidget* parent = nullptr);
// The same that gives way in a crowded row: its text is shortened with an ellipsis and shows whole
// on hover (a ShrinkingToolButton). For a name (a breadcrumb's folder), never the program's words.
[[nodiscard]] QToolButton* shrinkingTextButton(const QString& text, const QFont& font, const QColor& color,
                                               QWidget* parent = nullptr);
// A page header's search box, width points wide (or as wide as its placeholder needs to read
// whole): a magnifier, a frameless field with the placeholder, and a clear button shown while the field holds any text.
// The frame is a faint fill, with a hairline inside its edge when outlined. The caller connects the clear button and
// follows the field's text.
struct SearchBox {
    QWidget* frame;
    QLineEdit* field;
    QToolButton* clear;
};
[[nodiscard]] SearchBox searchBox(const QString& placeholder, int width, bool outlined, QWidget* parent);
// A header's square button that opens the sort menu the caller gives it.
[[nodiscard]] QToolButton* sortMenuButton(QWidget* parent);
[[nodiscard]] QFrame* divider(Qt::Orientation orientation, QWidget* parent = nullptr);
// A page's title block, for its header: the title in large bold rounded type over the subtitle in
// the secondary colour, spacing points apart, each wrapping between its words where the row is
// short of room. The caller adds the layout to its row.
[[nodiscard]] QVBoxLayout* pageTitles(const QString& title, const QString& subtitle, QWidget* parent, int spacing = 2);
// A page's header row: the title block of pageTitles at the leading edge, and the controls the
// caller adds (ReflowRow::addPart, as one part) at the trailing one. They stand side by side while
// the title fits on one line beside the controls, the subtitle wrapping under it where it must;
// else the titles take the row's whole width and the controls go under them. The caller adds the
// row to its header.
[[nodiscard]] ReflowRow* pageHeader(const QString& title, const QString& subtitle, QWidget* parent, int spacing = 2);
// The controls' part of a page header: a row, 12 points apart, that the caller fills (its widgets
// made with the layout's parentWidget() as their parent).
[[nodiscard]] QHBoxLayout* headerControls(ReflowRow* header);
// A horizontal divider that starts indent points in from the leading edge, as between list rows
// whose icons it leaves whole.
[[nodiscard]] QWidget* insetDivider(int indent, QWidget* parent);
// Paints the widget's whole area in one colour behind its children.
void fillBackground(QWidget* widget, const QColor& color);
// A frameless scroll area whose widget takes the area's width and scrolls vertically only: no
// horizontal scroll bar is ever offered.
[[nodiscard]] QScrollArea* verticalScrollArea(QWidget* parent);
// The same with no fill of its own: what lies behind it (a sheet's or a column's background)
// shows through.
[[nodiscard]] QScrollArea* clearVerticalScrollArea(QWidget* parent);
// Lays the page out as one column in a frameless vertical scroll area: the column is at most
// maxWidth wide and centred within the margins. Returns the column's host, which the caller
// gives its layout.
[[nodiscard]] QWidget* centeredScrollingColumn(QWidget* page, int maxWidth, const QMargins& margins);
// Sets a list view up for rows its delegate paints in full: no frame, selection or editing,
// smooth scrolling, hover tracking, and the given background behind the rows.
void paintedRowList(QListView* list, const QColor& background);
// Lets each row of a list be as tall as its delegate says for the list's width, and lays the rows
// out again when that width changes (a scroll bar coming or going too): for rows whose texts wrap.
void rowsOfTheirOwnHeight(QListView* list);
// Undoes rowsOfTheirOwnHeight: every row is as tall as the first.
void rowsOfOneHeight(QListView* list);
// Makes the dialog a sheet of the given fixed size on the window background, modal to its window,
// and returns its column (no margins, no spacing) for the caller to fill.
[[nodiscard]] QVBoxLayout* sheetColumn(QDialog* sheet, QSize size, const QString& title);
// A sheet's header: the icon beside a title over a subtitle, padded 18, 11 apart.
[[nodiscard]] QWidget* sheetHeader(QWidget* icon, QLabel* title, QLabel* subtitle, QWidget* parent);
// Takes a widget that is being replaced out of its layout and deletes it once control returns to
// the event loop (a click handler inside it may still be running); nothing for null.
void discard(QLayout* layout, QWidget* widget);
// Empties the layout the same way: every widget in it hidden and deleted later, every item gone.
void discardAll(QLayout* layout);
// Adds a widget to a layout and shows it at once: a child added to a widget already on screen is
// otherwise shown only on a later turn of the event loop, and a capture taken before that would
// miss it.
void place(QBoxLayout* layout, QWidget* widget);
// Sets the message box's informative text, shown as written: it can hold a file's path or name,
// which a label left to guess its format would take for markup. QMessageBox passes its text format
// on to neither label, so every label of the box is made plain text here.
void setPlainInformativeText(QMessageBox* box, const QString& text);
// Sets the message box's heading, shown as written and broken inside a name too long for its line.
void setAlertHeading(QMessageBox* box, const QString& heading);
// A new message box with the window title and the heading, every text of it in the
// interface font at the text size in force, as every other text of the window is (the heading bold
// and larger, the message and the buttons as body text), and shown as written. Every alert and
// confirmation the program puts up is made here: the platform's own font does not follow the
// text-size setting. The caller adds the icon, the buttons, the message and how it opens.
[[nodiscard]] QMessageBox* alert(const QString& title, const QString& heading, QWidget* parent);
// Opens the window-modal move-to-Trash confirmation: a warning with the title, the message, "取消"
// (the default button, also on Escape) and the destructive "移到废纸篓", which runs onTrash while
// context lives. The alert deletes itself when it closes.
QMessageBox* openTrashAlert(const QString& title, const QString& message, QWidget* parent, QObject* context,
                            std::function<void()> onTrash);

} // namespace qnt::Widgets
