#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>
#include <typeinfo>

// Tests reach the parts of a page the way an accessibility tool does: by the object name the page
// gives the widget (or the dialog, model or action), never through accessors of the page.
//
// A page may still hold widgets it has replaced and not yet deleted (they are hidden and go on the
// next turn of the event loop). findPart() and part() ignore those when a name matches several
// objects; shownPart() and shownParts() look only at what shows once root does.

namespace parts_detail {

// Whether object would show once root does: no widget between them is hidden.
inline bool showsWith(const QObject* object, const QObject& root) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    const auto* rootWidget = qobject_cast<const QWidget*>(&root);
    if (widget == nullptr || rootWidget == nullptr) {
        return true;
    }
    return widget->isVisibleTo(rootWidget);
}

template <class T> QList<T*> shownOnly(const QList<T*>& all, const QObject& root) {
    QList<T*> shown;
    for (T* candidate : all) {
        if (showsWith(candidate, root)) {
            shown.append(candidate);
        }
    }
    return shown;
}

template <class T> T* single(const QList<T*>& found, const char* name) {
    if (found.size() > 1) {
        throw std::logic_error(std::string("several parts named \"") + name + "\" of type " + typeid(T).name());
    }
    return found.isEmpty() ? nullptr : found.front();
}

} // namespace parts_detail

// The parts of type T below root that show once root does, in the order they were made; only
// those of that name when one is given.
template <class T = QWidget> QList<T*> shownParts(const QObject& root, const QString& name = QString()) {
    return parts_detail::shownOnly(root.findChildren<T*>(name), root);
}

// The part named `name` below root that shows once root does, or null; several are a fault of
// the page and fail the test.
template <class T = QWidget> T* shownPart(const QObject& root, const char* name) {
    return parts_detail::single(shownParts<T>(root, QString::fromUtf8(name)), name);
}

// The part named `name` below root, or null when root has none; several current parts of that
// name are a fault of the page and fail the test.
template <class T = QWidget> T* findPart(const QObject& root, const char* name) {
    QList<T*> found = root.findChildren<T*>(QString::fromUtf8(name));
    if (found.size() > 1) {
        found = parts_detail::shownOnly(found, root);
    }
    return parts_detail::single(found, name);
}

// The part named `name` below root; the test fails (by exception, which the test runner reports
// with the name) when there is none.
template <class T = QWidget> T* part(const QObject& root, const char* name) {
    T* found = findPart<T>(root, name);
    if (found == nullptr) {
        throw std::logic_error(std::string("no part named \"") + name + "\" of type " + typeid(T).name() + " below " +
                               root.metaObject()->className());
    }
    return found;
}
