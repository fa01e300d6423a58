#pragma once

#include "shell/navigation/UserLinkChoice.h"

#include <QString>
#include <QUrl>

// Who started a navigation of a page.
enum class TNavigationOrigin {
    // An address the program itself loads (typed, a favorite, the history,
    // the start page, a plug-in's): it has passed BeforeNavigate2 already.
    Program,
    // The link that the user's own press or Enter chose in the top-level
    // document.
    User,
    // Everything else: the page's scripts (setting the location, clicking
    // a link, submitting a form, opening a window), frames, redirects and
    // refreshes.
    Page,
};

// How the engine reports a navigation, as far as the policy tells them
// apart: an address loaded by the program, a link followed (by the user or
// by a script: the engine reports both alike), or anything else.
enum class TNavigationKind { Typed, LinkClicked, Other };

// The user's input as it reaches the page, other than the press or Enter
// that chooses a link (which ask the page, see ChoiceAsked).
enum class TUserInput {
    Release, // a mouse button released: the click that follows is the user's
    Press,   // a press of a button that follows no link
};

// Whether a dialog the page asks for (an alert, a confirm, a prompt, the
// leave-page question, or the question before its print) is shown.
enum class TDialogPermit {
    Refuse,       // answered at once, as if cancelled
    Show,         // shown
    ShowWithStop, // shown, offering the user to stop the page's dialogs
};

// What one page may do, and what only the user may have it do. The rules
// rest on the user's own recent input, what browsers call "user
// activation": only real input events of the view count, never what the
// page's scripts do or dispatch. The page asks, the control and its input
// gate report what happens; nothing here knows the engine or a widget, so
// every rule can be driven from a table.
//
//  - A navigation is the program's when the program asked for that load,
//    the user's when it goes to the link the user's press or Enter chose
//    (shortly after that input, once), and the page's otherwise. Only the
//    program and the user may hand an address to the terminal or a
//    plug-in.
//  - A page offers one file on its own; one more needs the user's press
//    or key on the page first, or a navigation the user asked for.
//  - From a page's second dialog on (an alert, confirm or prompt, or the
//    leave-page question) the dialog offers the user to stop its dialogs,
//    and so does the question that comes before its print from its second
//    window.print() on (the first opens the print dialog at once). Once
//    stopped, the page's dialogs are answered at once as if cancelled and
//    its prints are ignored, until the user navigates in the window:
//    typed, a favorite, the history, back, forward, refresh or a link the
//    user chose. A navigation the page starts itself changes nothing, so
//    that a page cannot reload itself into dialogs again. The page left
//    behind keeps running until the user's navigation replaces its
//    document, and stays stopped until then: the first dialog of another
//    document (the page tells each by a key) ends the stop, and the counts
//    begin again there.
//  - A page whose control has gone is only kept for the downloads it may
//    still be offered: it may do nothing any more.
//  - From the program's end on, a page asks nobody anything and offers no
//    file.
class TPagePolicy
{
public:
    // How long after the user's last input the chosen link may follow.
    static constexpr qint64 ChoiceWindow = TUserLinkChoice::Window;

    // --- what happens ---
    // The program asks to navigate the page (BeforeNavigate2 may still
    // refuse): no link chosen before follows after it, and the page may
    // offer a file.
    void ProgramNavigates();
    // The program loads the address it asked for: that load's navigation
    // is the program's.
    void ProgramLoads();
    // The user goes back, forward or reloads: the page may offer a file.
    void UserNavigates();
    // The page was opened as a new window on the user's input (a link with
    // a target that the user clicked, or the opener's script handling the
    // user's click): the page may offer a file.
    void OpenedOnUserInput();
    // A press of a mouse button or a key of the user's reached the page's
    // view: the page may offer one more file.
    void UserActivation();
    // Other input of the user at `now` (milliseconds of the page's clock).
    void UserInput(TUserInput input, qint64 now);
    // A left press or Enter at `now` asks the page which link it chooses;
    // returns the serial its answer carries.
    int ChoiceAsked(qint64 now, TUserLinkChoice::TBy by);
    // The page's answer for choice `serial`: the link, empty for none.
    void ChoiceAnswered(int serial, const QString& link);
    // The page did not answer choice `serial` in time: it chose nothing.
    void ChoiceGivenUp(int serial);
    // Whether the press of choice `serial`, handed on to the page, reached
    // its top-level document; a press that landed in a frame (or could not
    // be told in time) chose nothing.
    void PressLanded(int serial, bool inDocument);
    // The page's control has gone; the page is kept, stopped, only for the
    // downloads it started.
    void Retire();
    // The program ends: nobody is left to answer the page.
    void ProgramEnds();
    // The user chose, in one of the page's dialogs, to stop its dialogs.
    void StopDialogs();
    // A navigation that the user started goes ahead (the program loads an
    // address, back, forward, refresh, or the link the user chose) while
    // `document` (the key of the page's current document) is shown.
    void UserNavigationGoesAhead(const QString& document);
    // The user's navigation has been given up before it replaced the
    // document (the user stopped it, or stayed on the page when asked).
    void UserNavigationGivenUp();

    // --- what the page asks ---
    // Whether the page may navigate at all.
    bool MayNavigate() const { return !retired_; }
    // Who started a navigation to `url` of the kind given, in the main
    // frame or a frame, reported at `now`. Asking uses up what it grants:
    // the program's load is the program's once, the user's choice followed
    // once.
    TNavigationOrigin Navigation(const QUrl& url, TNavigationKind kind, bool mainFrame, qint64 now);
    // Whether the page may open a new window. The engine asks only on the
    // user's input (scripts are not allowed to open windows on their own).
    bool MayOpenWindow() const { return !retired_; }
    // Whether the page may show a dialog (alert, confirm, prompt, the file
    // chooser); when not, the engine's dialog is answered at once as if
    // cancelled.
    bool MayAsk() const { return !retired_ && !ending_; }
    // Whether the page may offer a file for download now. A granted offer
    // is used up.
    bool MayOfferFile();
    // Whether the page's alert, confirm, prompt or leave-page question is
    // shown, asked while `document` is shown; asking counts.
    TDialogPermit Dialog(const QString& document);
    // What the page's window.print() does: Show opens the print dialog,
    // ShowWithStop asks the user first, Refuse ignores it. Asking counts.
    TDialogPermit Print(const QString& document);
    bool DialogsStopped() const { return dialogsStopped_; }

private:
    TUserLinkChoice choice_;
    // Loads the program asked for whose navigation has not been seen yet.
    int programLoads_ = 0;
    bool mayOfferFile_ = false;
    bool retired_ = false;
    bool ending_ = false;
    // The page's dialogs and prints since the user's last navigation.
    int dialogs_ = 0;
    int prints_ = 0;
    bool dialogsStopped_ = false;
    // The user's navigation has not replaced the document left yet.
    bool leaving_ = false;
    QString leftDocument_;
    TDialogPermit permit(const QString& document, int& count);
};
