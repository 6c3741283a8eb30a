#pragma once

#include <QCoreApplication>
#include <QSize>
#include <QWidget>

#include <memory>
#include <utility>

// Shows a page at a window's size, laid out, and hands it to holder, which lets go of the page it
// held before (a test that looks at several pages keeps one at a time).
template <class W> W& showPage(std::unique_ptr<QWidget>& holder, std::unique_ptr<W> made, QSize size) {
    W& page = *made;
    holder = std::move(made);
    page.resize(size);
    page.show();
    QCoreApplication::processEvents();
    return page;
}
