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
// A page may still hold widgets it has discarded and not yet deleted (they are hidden and go on
// the next turn of the event loop); when a name matches several objects, the ones not hidden are
// the page's current parts.

namespace parts_detail {

inline bool hiddenBelow(const QObject* object, const QObject* root) {
    for (const QObject* o = object; o != nullptr && o != root; o = o->parent()) {
        if (const auto* widget = qobject_cast<const QWidget*>(o); widget != nullptr && widget->isHidden()) {
            return true;
        }
    }
    return false;
}

template <class T> QList<T*> current(const QObject& root, const QString& name) {
    QList<T*> all = root.findChildren<T*>(name);
    if (all.size() <= 1) {
        return all;
    }
    QList<T*> shown;
    for (T* candidate : all) {
        if (!hiddenBelow(candidate, &root)) {
            shown.append(candidate);
        }
    }
    return shown;
}

} // namespace parts_detail

// The part named `name` below root, or null when root has none; several current parts of that
// name are a fault of the page and fail the test.
template <class T = QWidget> T* findPart(const QObject& root, const char* name) {
    const QList<T*> found = parts_detail::current<T>(root, QString::fromUtf8(name));
    if (found.size() > 1) {
        throw std::logic_error(std::string("several parts named \"") + name + "\" of type " + typeid(T).name());
    }
    return found.isEmpty() ? nullptr : found.front();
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
