/*
 * Checks two routing pieces against tables and single cases. RouteNavigation sorts a URL into a
 * banner, telnet, plug-in, refuse or load step, given a TNavigationContext and whether the
 * navigation is in the top-level document. TUserLinkChoice remembers the link under the user's
 * Enter or press, so that one later follow of that exact link within a time window is granted.
 * Each routes row starts from the shared context() and then sets its own banner and telnet
 * switches. The userLinkChoice rows are small scripts run step by step against one
 * TUserLinkChoice, with the serial from the latest Begin passed to answers, landings and give-ups.
 */
#include "shell/navigation/NavigationPipeline.h"
#include "shell/navigation/UserLinkChoice.h"

#include <QTest>

class TestNavigationPipeline : public QObject
{
    Q_OBJECT

    static TNavigationContext context()
    {
        // Shared starting context: routes() overwrites useBanner and useTelnet for each row, while
        // the page test uses the context as built.
        TNavigationContext c;
        // The second value is what URLs are matched against at their start: "abcdef" routes to
        // Banner through "abc", while "ABCDEF" does not, so the match keeps letter case.
        c.banners.append(QStringLiteral("Ad"), QStringLiteral("abc"));
        c.banners.append(QStringLiteral(""), QStringLiteral("")); // skipped
        c.claimingPlugin = [](const QString& url) {
            return url.toUpper().contains(QLatin1String("IRC:")) ? 0 : -1;
        };
        return c;
    }

private slots:
    void routes_data()
    {
        QTest::addColumn<bool>("useBanner");
        QTest::addColumn<bool>("useTelnet");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("topLevel");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("address");
        // Steps are held as int so they fit a plain int column; routes() casts the result the same
        // way before comparing.
        const int banner = int(TNavigationStep::Banner), telnet = int(TNavigationStep::Telnet),
                  plugin = int(TNavigationStep::Plugin), refuse = int(TNavigationStep::Refuse),
                  load = int(TNavigationStep::Load);
        QTest::newRow("banner prefix") << true << true << "abcdef" << true << banner << "";
        // A URL with the banner prefix in a frame (topLevel false) just loads, whereas a telnet or
        // plug-in URL in a frame is refused.
        QTest::newRow("banner in a frame loads") << true << true << "abcdef" << false << load << "";
        QTest::newRow("banner is case-sensitive") << true << true << "ABCDEF" << true << load << "";
        QTest::newRow("banners off") << false << true << "abcdef" << true << load << "";
        QTest::newRow("telnet") << true << true << "telnet://host:23/" << true << telnet
                                << "telnet:host:23";
        QTest::newRow("telnet in a frame")
            << true << true << "telnet://host/" << false << refuse << "";
        QTest::newRow("telnet is case-sensitive")
            << true << true << "TELNET://h/" << true << load << "";
        // With telnet off, the telnet URL is offered to plug-ins instead; the claim function finds
        // no "IRC:" in it and returns -1, so it loads.
        QTest::newRow("telnet off: plug-ins, then load")
            << true << false << "telnet://h/" << true << load << "";
        QTest::newRow("plug-in claims")
            << true << true << "see irc://Server/#Chan" << true << plugin << "";
        QTest::newRow("plug-in address in a frame")
            << true << true << "IRC://s/" << false << refuse << "";
        QTest::newRow("page") << true << true << "http://example.org/" << true << load << "";
    }
    void routes()
    {
        QFETCH(bool, useBanner);
        QFETCH(bool, useTelnet);
        QFETCH(QString, url);
        QFETCH(bool, topLevel);
        QFETCH(int, step);
        QFETCH(QString, address);
        TNavigationContext c = context();
        c.useBanner = useBanner;
        c.useTelnet = useTelnet;
        const TNavigationRoute route = RouteNavigation(c, url, topLevel);
        QCOMPARE(int(route.step), step);
        // Only Telnet rows fill the address column; for any other step it is not compared.
        if (route.step == TNavigationStep::Telnet)
            QCOMPARE(route.address, address);
    }

    void thePageItselfCannotOpenTerminalsOrPlugins()
    {
        const TNavigationContext c = context();
        // With the fourth argument true, the same context refuses telnet and plug-in URLs even at
        // top level, while a banner prefix and an ordinary page route as they do in the routes
        // rows.
        QCOMPARE(RouteNavigation(c, QStringLiteral("telnet://h/"), true, true).step,
                 TNavigationStep::Refuse);
        QCOMPARE(RouteNavigation(c, QStringLiteral("irc://s/"), true, true).step,
                 TNavigationStep::Refuse);
        QCOMPARE(RouteNavigation(c, QStringLiteral("abcdef"), true, true).step,
                 TNavigationStep::Banner);
        QCOMPARE(RouteNavigation(c, QStringLiteral("http://x/"), true, true).step,
                 TNavigationStep::Load);
    }

    // Steps: "enter@T" (Enter begins a choice), "press@T" (a left press
    // does), "release@T" (milliseconds), "answer LINK" ("-" for no link),
    // "answer-earlier LINK" (for the choice before the last), "landed
    // yes|no" (the press reached the top-level document, or not),
    // "landed-earlier yes", "give up", "clear", "follow URL@T yes|no".
    void userLinkChoice_data()
    {
        QTest::addColumn<QStringList>("steps");
        // Most rows answer with this one link and then follow it; a follow of any other URL, even
        // another telnet one, is expected to fail and to leave the choice standing for the
        // answered link.
        const QString l = QStringLiteral("telnet:127.0.0.1:23");
        // One follow within the window succeeds and uses the choice up: the same link at 20 is
        // refused.
        QTest::newRow("the answered link, once") << QStringList{
            "enter@0", "answer " + l, "follow " + l + "@10 yes", "follow " + l + "@20 no"};
        QTest::newRow("no answer yet") << QStringList{"enter@0", "follow " + l + "@5 no"};
        QTest::newRow("no link under the press")
            << QStringList{"enter@0", "answer -", "follow " + l + "@5 no"};
        QTest::newRow("another link does not use it up") << QStringList{
            "enter@0", "answer " + l, "follow telnet:evil.example@5 no", "follow " + l + "@6 yes"};
        // 1001 ms after Begin at 0 is past the window. In the next row, Touch at 900 restarts the
        // window, so 1800, which is 900 ms after the release, still succeeds.
        QTest::newRow("too long after the input")
            << QStringList{"enter@0", "answer " + l, "follow " + l + "@1001 no"};
        QTest::newRow("the release starts the time again")
            << QStringList{"enter@0", "answer " + l, "release@900", "follow " + l + "@1800 yes"};
        // Begin at 10 replaces the choice begun at 0. The follow at 20 finds the new choice
        // unanswered, the answer sent to serial - 1 is ignored, and the new choice's own answer of
        // no link grants nothing either.
        QTest::newRow("a later press takes its place") << QStringList{"enter@0",
                                                                      "answer " + l,
                                                                      "enter@10",
                                                                      "follow " + l + "@20 no",
                                                                      "answer-earlier " + l,
                                                                      "follow " + l + "@30 no",
                                                                      "answer -",
                                                                      "follow " + l + "@40 no"};
        // The answer sent to the first choice's serial does not count for the second choice, which
        // then succeeds only with its own answer, here an http link followed at 11.
        QTest::newRow("an answer for an earlier press is not this one's")
            << QStringList{"enter@0",
                           "enter@5",
                           "answer-earlier " + l,
                           "follow " + l + "@10 no",
                           "answer http://a.example/",
                           "follow http://a.example/@11 yes"};
        // After GiveUp for the current serial, a late answer for that serial is not taken.
        QTest::newRow("an answer after giving up")
            << QStringList{"enter@0", "give up", "answer " + l, "follow " + l + "@5 no"};
        // Clear drops an answered choice, so the follow at 5 fails.
        QTest::newRow("the program navigates")
            << QStringList{"enter@0", "answer " + l, "clear", "follow " + l + "@5 no"};
        // A press chooses its link once it has landed in the top-level
        // document; a press on a frame never lands there.
        QTest::newRow("a press that landed") << QStringList{"press@0",
                                                            "answer " + l,
                                                            "follow " + l + "@5 no",
                                                            "landed yes",
                                                            "follow " + l + "@6 yes",
                                                            "follow " + l + "@7 no"};
        // landed no ends the choice: the later landed yes for the same serial does not bring it
        // back.
        QTest::newRow("a press that went to a frame") << QStringList{
            "press@0",    "answer " + l,          "landed no", "follow " + l + "@5 no",
            "landed yes", "follow " + l + "@6 no"};
        // The second press replaces the first. The first press's landing, sent with serial - 1,
        // does not land the second press, so its answered link is refused.
        QTest::newRow("the landing of an earlier press") << QStringList{"press@0",
                                                                        "answer " + l,
                                                                        "landed yes",
                                                                        "press@10",
                                                                        "answer " + l,
                                                                        "landed-earlier yes",
                                                                        "follow " + l + "@20 no"};
        // A landing that arrives before the answer does not count, even though the answer then
        // comes for the same serial.
        QTest::newRow("a landing before the answer")
            << QStringList{"press@0", "landed yes", "answer " + l, "follow " + l + "@5 no"};
        // Only a choice begun by a press waits for a landing; an Enter choice may be followed as
        // soon as it is answered.
        QTest::newRow("Enter needs no landing")
            << QStringList{"enter@0", "answer " + l, "follow " + l + "@5 yes"};
    }
    void userLinkChoice()
    {
        QFETCH(QStringList, steps);
        TUserLinkChoice choice;
        // Holds the value returned by the latest Begin; the "-earlier" steps send serial - 1,
        // which the rows take to name the choice begun just before.
        int serial = 0;
        // Reads the number after the last '@', so "enter@10" gives 10 and "URL@20" gives 20 even
        // if the URL itself holds an '@'.
        const auto at = [](const QString& step) { return step.section(u'@', -1).toLongLong(); };
        for (const QString& step : steps) {
            // The second space-separated word: the link for answers, yes or no for landings, and
            // URL@T for follows; "-" becomes a null QString meaning no link.
            const QString arg = step.section(u' ', 1, 1);
            const QString link = arg == QLatin1String("-") ? QString() : arg;
            if (step.startsWith(QLatin1String("enter@")) ||
                step.startsWith(QLatin1String("press@"))) {
                serial = choice.Begin(at(step), step.startsWith(QLatin1String("press@"))
                                                    ? TUserLinkChoice::TBy::Press
                                                    : TUserLinkChoice::TBy::Enter);
                // A fresh Begin leaves the choice waiting, whatever state the previous choice was
                // in.
                QVERIFY(choice.Waiting());
            } else if (step.startsWith(QLatin1String("release@"))) {
                choice.Touch(at(step));
            } else if (step.startsWith(QLatin1String("answer "))) {
                choice.Answer(serial, link);
            } else if (step.startsWith(QLatin1String("answer-earlier "))) {
                choice.Answer(serial - 1, link);
            } else if (step.startsWith(QLatin1String("landed "))) {
                choice.Landed(serial, arg == QLatin1String("yes"));
            } else if (step.startsWith(QLatin1String("landed-earlier "))) {
                choice.Landed(serial - 1, arg == QLatin1String("yes"));
            } else if (step == QLatin1String("give up")) {
                choice.GiveUp(serial);
            } else if (step == QLatin1String("clear")) {
                choice.Clear();
            } else if (step.startsWith(QLatin1String("follow "))) {
                // Everything before the last '@' is the URL. The time is read with at(arg) rather
                // than at(step), because the whole step ends in " yes" or " no".
                const QString url = arg.section(u'@', 0, -2);
                const bool expected = step.endsWith(QLatin1String(" yes"));
                QVERIFY2(choice.Follow(QUrl(url), at(arg)) == expected, qPrintable(step));
            } else {
                // A step that no branch knows fails the row, so a mistyped step cannot pass
                // unnoticed.
                QFAIL(qPrintable("unknown step " + step));
            }
        }
    }

    void bannerTitles()
    {
        TLinkPairs banners;
        banners.append(QStringLiteral("โฆษณา"), QStringLiteral("http://ads/"));
        banners.append(QString(), QStringLiteral("http://x/"));
        // A title that starts with a banner's title is reported as a banner title; a title sharing
        // no banner title is not.
        QVERIFY(IsBannerTitle(banners, QStringLiteral("โฆษณา ลดราคา")));
        QVERIFY(!IsBannerTitle(banners, QStringLiteral("ข่าว")));
        // An empty title is not a banner title, even though one banner pair has an empty title.
        QVERIFY(!IsBannerTitle(banners, QString()));
    }
};

// No QApplication is made: these tests build no widgets.
QTEST_APPLESS_MAIN(TestNavigationPipeline)
#include "test_navigationpipeline.moc"
