#include "shell/navigation/PagePolicy.h"

#include <utility>

void TPagePolicy::ProgramNavigates()
{
    choice_.Clear();
    mayOfferFile_ = true;
}

void TPagePolicy::ProgramLoads()
{
    if (!retired_)
        ++programLoads_;
}

void TPagePolicy::UserNavigates()
{
    mayOfferFile_ = true;
}

void TPagePolicy::OpenedOnUserInput()
{
    mayOfferFile_ = true;
}

void TPagePolicy::UserActivation()
{
    mayOfferFile_ = true;
}

void TPagePolicy::UserInput(TUserInput input, qint64 now)
{
    switch (input) {
    case TUserInput::Release:
        // The click follows the release.
        choice_.Touch(now);
        break;
    case TUserInput::Press:
        // Another button's press chooses no link.
        choice_.Answer(choice_.Begin(now, TUserLinkChoice::TBy::Press), QString());
        break;
    }
}

int TPagePolicy::ChoiceAsked(qint64 now, TUserLinkChoice::TBy by)
{
    return choice_.Begin(now, by);
}

void TPagePolicy::ChoiceAnswered(int serial, const QString& link)
{
    choice_.Answer(serial, link);
}

void TPagePolicy::ChoiceGivenUp(int serial)
{
    choice_.GiveUp(serial);
}

void TPagePolicy::PressLanded(int serial, bool inDocument)
{
    choice_.Landed(serial, inDocument);
}

void TPagePolicy::Retire()
{
    retired_ = true;
    choice_.Clear();
    programLoads_ = 0;
    mayOfferFile_ = false;
}

void TPagePolicy::ProgramEnds()
{
    ending_ = true;
}

void TPagePolicy::StopDialogs()
{
    dialogsStopped_ = true;
}

void TPagePolicy::UserNavigationGoesAhead(const QString& document)
{
    // The document the user leaves: the first one after it begins anew.
    // (Several navigations before one has replaced it leave the same.)
    if (!leaving_)
        leftDocument_ = document;
    leaving_ = true;
}

void TPagePolicy::UserNavigationGivenUp()
{
    leaving_ = false;
}

TDialogPermit TPagePolicy::permit(const QString& document, int& count)
{
    if (leaving_ && document != leftDocument_) {
        // The user's navigation has replaced the document: its dialogs are
        // counted from the first again, and shown.
        leaving_ = false;
        dialogs_ = prints_ = 0;
        dialogsStopped_ = false;
    }
    if (!MayAsk() || dialogsStopped_)
        return TDialogPermit::Refuse;
    // Only the first is told from the others: the count stops at two.
    if (count < 2)
        ++count;
    return count > 1 ? TDialogPermit::ShowWithStop : TDialogPermit::Show;
}

TDialogPermit TPagePolicy::Dialog(const QString& document)
{
    return permit(document, dialogs_);
}

TDialogPermit TPagePolicy::Print(const QString& document)
{
    return permit(document, prints_);
}

TNavigationOrigin TPagePolicy::Navigation(const QUrl& url, TNavigationKind kind, bool mainFrame,
                                          qint64 now)
{
    if (retired_)
        return TNavigationOrigin::Page;
    // The program's load reaches the engine as typed; its address passed
    // BeforeNavigate2 as the text the program gave (the engine's form of it
    // may differ in case).
    if (mainFrame && kind == TNavigationKind::Typed && programLoads_ > 0) {
        --programLoads_;
        return TNavigationOrigin::Program;
    }
    // The engine reports a script's click() on a link, and a location that
    // a script sets while handling the user's input, as a clicked link too:
    // only the link the user's own input chose is the user's.
    if (mainFrame && kind == TNavigationKind::LinkClicked && choice_.Follow(url, now))
        return TNavigationOrigin::User;
    return TNavigationOrigin::Page;
}

bool TPagePolicy::MayOfferFile()
{
    return !retired_ && !ending_ && std::exchange(mayOfferFile_, false);
}
