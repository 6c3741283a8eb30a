#pragma once

#include "app/AppState.h"

#include <QObject>
#include <QPointer>

class QMessageBox;

namespace qnt {

// The user's wish to end the program, which never cuts a deletion short: quitting in the middle
// of one would leave its items half deleted without a word.
class QuitRequest : public QObject {
    Q_OBJECT
public:
    // Ends the application at once when no deletion runs. Otherwise shows a notice (named
    // "quitNotice", over the main window, or on its own when none is open) that the program ends
    // once the deletion has ended, with one button to stay; asked again meanwhile, it raises that
    // notice. When the deletion ends the notice closes, and the application ends as soon as no
    // alert is left to read (a deletion that failed in part says so first). Staying forgets the
    // request.
    static void ask(AppState& state);
    // The system asks the program to end (a terminate, interrupt or hang-up signal): no question
    // and no notice. A running deletion stops after the item it is at, and the application ends
    // once it has, whatever alert it leaves; a notice of an earlier ask closes.
    static void askBySignal(AppState& state);
    // The request that waits for the state's deletion; null when none does.
    [[nodiscard]] static QuitRequest* pending(const AppState& state);

private:
    explicit QuitRequest(AppState& state);
    void showNotice();
    // Ends the application once no deletion runs and no alert is up; nothing before then.
    void quitWhenDone();
    // Lets go of the request: the next ask starts afresh.
    void forget();

    AppState& m_state;
    QPointer<QMessageBox> m_notice;
    bool m_bySignal = false; // no one is left to read an alert or to choose to stay
};

} // namespace qnt
