/*
 * Replays scripted rows against a fresh TPagePolicy. run() splits each step into words, turns
 * events into calls on the policy and questions into checks of its answers, so a row's order is
 * the order of the calls. Navigation questions ask Navigation() for an origin, alert and print
 * questions ask for a permit for a given document, and file, window, dialog and navigate questions
 * read yes-or-no permissions. Link choices take the same TBy values as TUserLinkChoice, and the
 * serial from the latest ask is passed to answers, landings and give-ups.
 */
#include "shell/navigation/PagePolicy.h"

#include <QTest>

// What a page may do, driven from tables: each row a sequence of events of
// the program, the user and the page, and the answers the page gets.
class TestPagePolicy : public QObject
{
    Q_OBJECT

    // Events: "program" (the program asks to navigate), "load" (and loads
    // it), "back" (back, forward or refresh), "opened" (made as a window on
    // the user's input), "activation" (a press or key reached the view),
    // "release@T", "press@T" (a button that follows no link), "ask@T" (Enter
    // asks the page), "press-ask@T" (a left press asks the page), "landed
    // yes|no" (the press reached the top-level document, or went to a
    // frame), "answer LINK" ("-" for none),
    // "answer-earlier LINK", "give up", "retire".
    // "end" (the program ends), "stop" (the user stops the page's dialogs),
    // "leave@DOC" (a navigation the user started goes ahead while document
    // DOC is shown), "given-up" (the user stopped it, or stayed when
    // asked).
    // Questions: "typed|link|other main|frame URL@T program|user|page",
    // "file yes|no", "window yes|no", "dialog yes|no", "navigate yes|no",
    // "alert@DOC show|offer|refuse" (an alert, confirm, prompt or the
    // leave-page question while document DOC is shown; offer: shown with
    // the offer to stop), "print@DOC show|offer|refuse" (window.print()).
    void run(const QStringList& steps)
    {
        // One policy per run, so no row inherits another row's state.
        TPagePolicy policy;
        // Holds the serial that ChoiceAsked returned last; "answer-earlier" sends serial - 1 to
        // mean the choice asked before it.
        int serial = 0;
        const auto at = [](const QString& word) { return word.section(u'@', -1).toLongLong(); };
        // Questions end in " yes" or " no"; anything else counts as no.
        const auto yes = [](const QString& step) { return step.endsWith(QLatin1String(" yes")); };
        for (const QString& step : steps) {
            // Words are split on single spaces. The first word is the verb, and name is the verb
            // up to any '@'. Names are compared whole, so "press-ask@0" never falls into the press
            // branch.
            const QStringList words = step.split(u' ');
            const QString& verb = words[0];
            const QString name = verb.section(u'@', 0, 0);
            if (verb == QLatin1String("program")) {
                policy.ProgramNavigates();
            } else if (verb == QLatin1String("load")) {
                policy.ProgramLoads();
            } else if (verb == QLatin1String("back")) {
                policy.UserNavigates();
            } else if (verb == QLatin1String("opened")) {
                policy.OpenedOnUserInput();
            } else if (verb == QLatin1String("activation")) {
                policy.UserActivation();
            } else if (name == QLatin1String("release")) {
                policy.UserInput(TUserInput::Release, at(verb));
            } else if (name == QLatin1String("press")) {
                policy.UserInput(TUserInput::Press, at(verb));
            } else if (name == QLatin1String("ask")) {
                serial = policy.ChoiceAsked(at(verb), TUserLinkChoice::TBy::Enter);
            } else if (name == QLatin1String("press-ask")) {
                serial = policy.ChoiceAsked(at(verb), TUserLinkChoice::TBy::Press);
            } else if (verb == QLatin1String("landed")) {
                // QStringList::value gives an empty string for a missing word, so a bare "landed"
                // counts as no.
                policy.PressLanded(serial, words.value(1) == QLatin1String("yes"));
            } else if (verb == QLatin1String("answer") || verb == QLatin1String("answer-earlier")) {
                const QString link = words.value(1) == QLatin1String("-") ? QString() : words[1];
                policy.ChoiceAnswered(verb == QLatin1String("answer") ? serial : serial - 1, link);
            } else if (step == QLatin1String("give up")) {
                policy.ChoiceGivenUp(serial);
            } else if (verb == QLatin1String("retire")) {
                policy.Retire();
            } else if (verb == QLatin1String("end")) {
                policy.ProgramEnds();
            } else if (verb == QLatin1String("stop")) {
                policy.StopDialogs();
            } else if (verb == QLatin1String("given-up")) {
                policy.UserNavigationGivenUp();
            } else if (name == QLatin1String("leave")) {
                // The document is everything after the first '@', so "leave@a" names document a.
                policy.UserNavigationGoesAhead(verb.section(u'@', 1));
            } else if (name == QLatin1String("alert") || name == QLatin1String("print")) {
                const QString document = verb.section(u'@', 1);
                const TDialogPermit permit = name == QLatin1String("alert")
                                                 ? policy.Dialog(document)
                                                 : policy.Print(document);
                // ShowWithStop is written as offer, to match the rows.
                const QString got = permit == TDialogPermit::Show ? QStringLiteral("show")
                                    : permit == TDialogPermit::ShowWithStop
                                        ? QStringLiteral("offer")
                                        : QStringLiteral("refuse");
                QVERIFY2(got == words.value(1), qPrintable(step + " gave " + got));
            } else if (verb == QLatin1String("typed") || verb == QLatin1String("link") ||
                       verb == QLatin1String("other")) {
                const TNavigationKind kind = verb == QLatin1String("typed") ? TNavigationKind::Typed
                                             : verb == QLatin1String("link")
                                                 ? TNavigationKind::LinkClicked
                                                 : TNavigationKind::Other;
                // Any second word other than main means a frame.
                const bool main = words.value(1) == QLatin1String("main");
                // The URL is the third word up to its last '@', and the time is the part after it.
                const QString url = words.value(2).section(u'@', 0, -2);
                const QString expected = words.value(3);
                const TNavigationOrigin origin =
                    policy.Navigation(QUrl(url), kind, main, at(words.value(2)));
                const QString got = origin == TNavigationOrigin::Program ? QStringLiteral("program")
                                    : origin == TNavigationOrigin::User  ? QStringLiteral("user")
                                                                         : QStringLiteral("page");
                QVERIFY2(got == expected, qPrintable(step + " gave " + got));
            } else if (verb == QLatin1String("file")) {
                QVERIFY2(policy.MayOfferFile() == yes(step), qPrintable(step));
            } else if (verb == QLatin1String("window")) {
                QVERIFY2(policy.MayOpenWindow() == yes(step), qPrintable(step));
            } else if (verb == QLatin1String("dialog")) {
                QVERIFY2(policy.MayAsk() == yes(step), qPrintable(step));
            } else if (verb == QLatin1String("navigate")) {
                QVERIFY2(policy.MayNavigate() == yes(step), qPrintable(step));
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
        }
    }

private slots:
    void navigations_data()
    {
        QTest::addColumn<QStringList>("steps");
        const QString t = QStringLiteral("telnet:127.0.0.1:23");
        // A program load makes only the next main-frame navigation the program's: the same typed
        // URL at 1 is the page's.
        QTest::newRow("the program's load, once") << QStringList{
            "program", "load", "typed main " + t + "@0 program", "typed main " + t + "@1 page"};
        // Without the load step, the program's navigation lends its origin to nothing.
        QTest::newRow("a load the pipeline refused is no one's")
            << QStringList{"program", "typed main " + t + "@0 page"};
        // A frame navigation is the page's and leaves the program's mark for the main frame, whose
        // navigation at the same time is still the program's.
        QTest::newRow("the program's load is never a frame's") << QStringList{
            "program", "load", "typed frame " + t + "@0 page", "typed main " + t + "@0 program"};
        // Before any choice the link is the page's. Once Enter is answered with it, one click at 5
        // is the user's, and the next at 6 is the page's again.
        QTest::newRow("a clicked link is the user's only when the user chose it")
            << QStringList{"link main " + t + "@0 page", "ask@0", "answer " + t,
                           "link main " + t + "@5 user", "link main " + t + "@6 page"};
        QTest::newRow("the chosen link in a frame is the page's")
            << QStringList{"ask@0", "answer " + t, "link frame " + t + "@5 page"};
        // Other and typed navigations to the chosen link stay the page's and do not use the choice
        // up, so the link click at 6 is still the user's.
        QTest::newRow("another kind of navigation to the chosen link is the page's")
            << QStringList{"ask@0", "answer " + t, "other main " + t + "@5 page",
                           "typed main " + t + "@5 page", "link main " + t + "@6 user"};
        QTest::newRow("no link under the press")
            << QStringList{"ask@0", "answer -", "link main " + t + "@5 page"};
        QTest::newRow("no answer yet") << QStringList{"ask@0", "link main " + t + "@5 page"};
        QTest::newRow("a page that does not answer chose nothing")
            << QStringList{"ask@0", "give up", "answer " + t, "link main " + t + "@5 page"};
        QTest::newRow("another link does not use the choice up")
            << QStringList{"ask@0", "answer " + t, "link main telnet:evil.example@5 page",
                           "link main " + t + "@6 user"};
        // The click at 2 comes before the landing and is the page's; after landed yes, the click
        // at 5 is the user's.
        QTest::newRow("a press chooses once it has landed in the top-level document")
            << QStringList{"press-ask@0", "answer " + t, "link main " + t + "@2 page", "landed yes",
                           "link main " + t + "@5 user"};
        QTest::newRow("a press that landed in a frame chooses nothing")
            << QStringList{"press-ask@0", "answer " + t, "landed no", "link main " + t + "@5 page"};
        // Time is counted from the ask at 0, so 1001 is too late. In the next row a release at 900
        // restarts the count, and 1800 is in time.
        QTest::newRow("a page that waits for the choice to go stale")
            << QStringList{"ask@0", "answer " + t, "link main " + t + "@1001 page"};
        QTest::newRow("the release starts the time again")
            << QStringList{"ask@0", "answer " + t, "release@900", "link main " + t + "@1800 user"};
        // A press at 5 ends the choice, so the chosen link at 6 is the page's.
        QTest::newRow("another button's press chooses nothing")
            << QStringList{"ask@0", "answer " + t, "press@5", "link main " + t + "@6 page"};
        // The second ask replaces the first, and an answer sent to the first's serial leaves the
        // second unanswered.
        QTest::newRow("an answer for an earlier press")
            << QStringList{"ask@0", "ask@5", "answer-earlier " + t, "link main " + t + "@10 page"};
        QTest::newRow("the program navigating forgets the choice")
            << QStringList{"ask@0", "answer " + t, "program", "link main " + t + "@5 page"};
        // After retire nothing is the program's or the user's: the program's load and the answered
        // choice are both ignored, and the page may no longer navigate, open windows or ask.
        QTest::newRow("a page whose control went") << QStringList{"program",
                                                                  "load",
                                                                  "ask@0",
                                                                  "answer " + t,
                                                                  "retire",
                                                                  "typed main " + t + "@1 page",
                                                                  "link main " + t + "@2 page",
                                                                  "navigate no",
                                                                  "window no",
                                                                  "dialog no"};
        // A policy that nothing has touched allows all three.
        QTest::newRow("a live page may navigate, open a window and ask")
            << QStringList{"navigate yes", "window yes", "dialog yes"};
    }
    void navigations()
    {
        QFETCH(QStringList, steps);
        run(steps);
    }

    void dialogs_data()
    {
        QTest::addColumn<QStringList>("steps");
        // Within one document the first alert is shown plainly, and each later one comes with the
        // stop box.
        QTest::newRow("the first is shown, the next offer the stop")
            << QStringList{"alert@a show", "alert@a offer", "alert@a offer"};
        // After stop, alerts and prints in a are refused. leave@a ties the user's navigation to a,
        // so a stays refused while b's first alert is shown plainly and its next one offers the
        // stop again.
        QTest::newRow("stopped until the user's navigation replaces the document") << QStringList{
            "alert@a show", "alert@a offer",  "stop",         "alert@a refuse", "print@a refuse",
            "leave@a",      "alert@a refuse", "alert@b show", "alert@b offer"};
        // Documents reached without a user's navigation stay stopped, b and c alike.
        QTest::newRow("the page's own navigations leave it stopped")
            << QStringList{"alert@a show",   "alert@a offer",  "stop",
                           "alert@b refuse", "alert@c refuse", "print@c refuse"};
        // The user's navigation is tied to the document it left, here b, which the page reached on
        // its own; c, the next document, is shown.
        QTest::newRow("the user leaves a document the page went to itself")
            << QStringList{"alert@a show", "alert@a offer",  "stop",        "alert@b refuse",
                           "leave@b",      "alert@b refuse", "alert@c show"};
        // Two leaves from a act as one: a stays refused and b is shown.
        QTest::newRow("several navigations of the user before one replaces the document")
            << QStringList{"alert@a show", "alert@a offer",  "stop",        "leave@a",
                           "leave@a",      "alert@a refuse", "alert@b show"};
        // given-up drops the pending leave, so b and c stay refused.
        QTest::newRow("a navigation of the user's given up leaves it stopped")
            << QStringList{"alert@a show", "alert@a offer",  "stop",          "leave@a",
                           "given-up",     "alert@b refuse", "alert@c refuse"};
        // Without any stop, b's first alert after leave@a is shown plainly again.
        QTest::newRow("the user's navigation begins the count again") << QStringList{
            "alert@a show", "alert@a offer", "leave@a", "alert@b show", "alert@b offer"};
        // Once b has replaced a, the earlier leave is used up: a stop in b refuses c as well.
        QTest::newRow("a navigation of the user leaves the next stop to the next document")
            << QStringList{"alert@a show",  "alert@a offer", "leave@a",        "alert@b show",
                           "alert@b offer", "stop",          "alert@b refuse", "alert@c refuse"};
        // Print and alert counts are kept apart, so the first of each is shown plainly.
        QTest::newRow("prints are counted apart")
            << QStringList{"print@a show", "alert@a show", "print@a offer", "alert@a offer"};
        // A stop chosen while a print is offered stops alerts as well as prints.
        QTest::newRow("a stop in the question before a print stops the dialogs") << QStringList{
            "print@a show", "print@a offer", "stop", "alert@a refuse", "print@a refuse"};
        // After retire, or at the program's end, both alerts and prints are refused.
        QTest::newRow("none from a page whose control went")
            << QStringList{"retire", "alert@a refuse", "print@a refuse"};
        QTest::newRow("none at the program's end")
            << QStringList{"alert@a show", "end", "alert@a refuse", "print@a refuse"};
    }
    void dialogs()
    {
        QFETCH(QStringList, steps);
        run(steps);
    }

    void fileOffers_data()
    {
        QTest::addColumn<QStringList>("steps");
        // File offers need a grant first, and a new policy has none.
        QTest::newRow("none on a page nobody navigated") << QStringList{"file no"};
        // The program's navigation grants one offer, which the first question uses up.
        QTest::newRow("one after the program's navigation")
            << QStringList{"program", "load", "file yes", "file no"};
        // The grant comes with the navigation itself, whether or not a load follows.
        QTest::newRow("one after a navigation the pipeline refused too")
            << QStringList{"program", "file yes", "file no"};
        QTest::newRow("one after back, forward or refresh")
            << QStringList{"back", "file yes", "file no"};
        QTest::newRow("one on a window opened on the user's input")
            << QStringList{"opened", "file yes", "file no"};
        // Each press or key grants one more offer after the first has been used.
        QTest::newRow("one more after each press or key")
            << QStringList{"program", "file yes", "file no", "activation", "file yes", "file no"};
        // Two activations in a row still grant only a single offer.
        QTest::newRow("activations do not add up")
            << QStringList{"activation", "activation", "file yes", "file no"};
        // The releases, asks, answers and presses of a link choice are not activations and grant
        // nothing.
        QTest::newRow("the notes of a choice grant none")
            << QStringList{"release@0", "ask@0", "answer -", "press@1", "file no"};
        // After retire, neither an activation nor back brings the offer back.
        QTest::newRow("none once the control went")
            << QStringList{"program", "retire", "file no", "activation", "back", "file no"};
    }
    void fileOffers()
    {
        QFETCH(QStringList, steps);
        run(steps);
    }
};

// No QApplication is needed: the policy builds no widgets.
QTEST_APPLESS_MAIN(TestPagePolicy)
#include "test_pagepolicy.moc"
