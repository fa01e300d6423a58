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
