/*
 * Tests TServerSession, the IRC session logic, by feeding it raw server lines and calls and
 * comparing the effects it returns, each turned into a short line of text. Every test builds a
 * Fixture, which pins the wall time, drives the monotonic clock by hand and gives the session a
 * temporary data folder, so flood limits, timing texts and cache files come out the same on every
 * run. The data-driven rows in lines() and namesNeverReachADccChat() list the input lines and the
 * effects expected from the last one only. Other tests walk through sequences of calls where order
 * matters: connect phases, holding lines behind a DCC chat request, pending joins, and closing
 * windows.
 */
#include "chat/ChatTexts.h"
#include "chat/ServerSession.h"
#include "chat/U_GlobalConfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Zentrel;

namespace {

// 12:34:56.789: 45296789 ms since midnight.
const QDateTime kNow(QDate(2024, 1, 2), QTime(12, 34, 56, 789));

// One session with its own transfer table, a hand-driven clock and a throwaway folder; each test
// builds a fresh one, so no state carries over between rows.
struct Fixture
{
    TDccTransfers transfers;
    // Declared after transfers on purpose: members are built in declaration order, so the table
    // exists before the session is given a reference to it.
    TServerSession session{transfers};
    // Milliseconds handed to the session as its monotonic time. Tests add 10000 or 60000 to it so
    // that flood and offer limits measured against it run out.
    qint64 clock = 1000000;
    // The folder is deleted when the fixture is destroyed. DataFolder points to a "data" folder
    // inside it, which the channel cache writes into.
    QTemporaryDir dir;

    Fixture()
    {
        // The nick box and the current nick start equal, so lines addressed to "me" count as our
        // own.
        session.NickBox = "me";
        session.CurrentNick = "me";
        session.ServerText = QStringLiteral("irc.test");
        // A fixed wall time keeps time-based texts such as CTCP PING reply delays the same on
        // every run.
        session.Now = [] { return kNow; };
        // Captures this and reads clock at each call, so a later "f.clock += ..." is seen by the
        // session. The session must not outlive the fixture, which holds because it is a member.
        session.MonotonicMs = [this] { return clock; };
        // The channel cache file is created under this folder; channelListCache() checks that it
        // stays there.
        session.DataFolder = dir.path() + QStringLiteral("/data");
    }
};

// The effects as text, the raw log left out.
QByteArrayList describe(const TEffects& fx)
{
    // Raw effects are dropped so that the expected lists hold only what the user sees or what is
    // sent.
    QByteArrayList out;
    for (const TEffect& e : fx)
        if (e.kind != TEffect::Raw)
            out << e.Describe();
    return out;
}

// Hands each line to HandleLine in turn and keeps only the last line's effects. Earlier lines
// serve as setup, and their effects are discarded.
TEffects feed(TServerSession& s, const QByteArrayList& lines)
{
    TEffects fx;
    for (const QByteArray& line : lines)
        fx = s.HandleLine(line);
    return fx;
}

// Our own join of #chan, which creates child window 1 in a fresh fixture.
const QByteArray kJoin = ":me!u@h JOIN :#chan";
// Another user joining #chan; it only has an effect once kJoin has made the window.
const QByteArray kBobJoins = ":bob!b@h JOIN #chan";
// Names with operator and voice prefixes and mixed letter case, used to check the order of the
// nick list.
const QByteArray kNames = ":srv 353 me = #chan :@op +voice alice Bob";
// The CTCP delimiter byte that wraps VERSION, PING, ACTION and DCC requests.
const QByteArray c1 = "\x01";

} // namespace

// Each slot builds its own Fixture. Slots without _data run once; the lines and
// namesNeverReachADccChat slots run once per row of their _data function.
class TestServerSession : public QObject
{
    Q_OBJECT

private slots:
    // Each row: lines received in turn; the effects of the last one.
    void lines_data()
    {
        // Raw lines or setup words (AUTOJOIN, NICKBOX, AUTORENAME, OPEN), handled in order by
        // lines().
        QTest::addColumn<QByteArrayList>("input");
        // The described effects of the last input only, with raw effects removed.
        QTest::addColumn<QByteArrayList>("effects");

        // PING
        QTest::newRow("ping") << QByteArrayList{"PING :tok"} << QByteArrayList{"send PONG :tok"};
        // A server prefix before PING is skipped; only the token is echoed.
        QTest::newRow("ping with prefix")
            << QByteArrayList{":irc.test PING :tok"} << QByteArrayList{"send PONG :tok"};
        // The trailing CR is stripped, and a token without a colon is echoed without one.
        QTest::newRow("ping without colon")
            << QByteArrayList{"PING tok\r"} << QByteArrayList{"send PONG tok"};

        // Server lines and numerics
        QTest::newRow("welcome") << QByteArrayList{":srv 001 me :Welcome to the net me!u@h"}
                                 << QByteArrayList{"close-ident",
                                                   "status Welcome to the net me!u@h"};
        // A 002 whose text is a single word is shown in full after "<srv>", not as the bare text.
        QTest::newRow("one-word text shows the default line")
            << QByteArrayList{":srv 002 me :word"} << QByteArrayList{"status <srv> 002 me :word"};
        // NOTICE AUTH loses its leading "*** ", while the server NOTICE in the next row keeps it.
        QTest::newRow("notice auth") << QByteArrayList{"NOTICE AUTH :*** Looking up your hostname"}
                                     << QByteArrayList{"status Looking up your hostname"};
        QTest::newRow("server notice") << QByteArrayList{":srv NOTICE me :*** Found it"}
                                       << QByteArrayList{"status *** Found it"};
        // 265 is shown with "*** " put in front of its text.
        QTest::newRow("265") << QByteArrayList{":srv 265 me :Current local users: 3"}
                             << QByteArrayList{"status *** Current local users: 3"};
        // A count that is not a number leaves ChannelTotal alone, as state() checks; everything
        // after our nick is shown.
        QTest::newRow("254 with text is shown and counts nothing")
            << QByteArrayList{":srv 254 me lots :channels formed"}
            << QByteArrayList{"status lots :channels formed"};
        // The 254 sets a total of 4 channels, so one 322 row gives gauge 25, one row in four as a
        // percentage. The row is added at index 0.
        QTest::newRow("list rows and gauge")
            << QByteArrayList{":srv 254 me 4 :channels formed", ":srv 321 me Channel :Users Name",
                              ":srv 322 me #a 5 :topic a"}
            << QByteArrayList{"list-row 0", "gauge 25"};
        // No 254 came first, so the total is unknown and the gauge stays at 0.
        QTest::newRow("list row without channel total")
            << QByteArrayList{":srv 321 me Channel :Users Name", ":srv 322 me #a 5 :t"}
            << QByteArrayList{"list-row 0", "gauge 0"};
        // "a" lacks a channel prefix, so the 322 adds no row and produces no effect at all.
        QTest::newRow("a row that is no channel is not added")
            << QByteArrayList{":srv 321 me Channel :Users", ":srv 322 me a 5 :t"}
            << QByteArrayList{};
        QTest::newRow("list begins")
            << QByteArrayList{":srv 321 me Channel :Users Name"} << QByteArrayList{"list-begin"};
        // 323 ends the list and reports how many rows were collected, here 1.
        QTest::newRow("list ends")
            << QByteArrayList{":srv 321 me C :U", ":srv 322 me #a 5 :t", ":srv 323 me :End"}
            << QByteArrayList{"list-end", "status Completed list total 1 channels shown"};
        // The \x02 formatting byte is removed from both the caption and the status text.
        QTest::newRow("332 sets the caption")
            << QByteArrayList{kJoin, ":srv 332 me #chan :the \x02topic"}
            << QByteArrayList{"caption 1 #chan - the topic", "status #chan :the topic"};
        // Each "+n:" inserts a name at position n: the operator first, then the voiced user, then
        // the rest, with prefixes kept in the entries.
        QTest::newRow("names fill the list")
            << QByteArrayList{kJoin, kNames}
            << QByteArrayList{"nicks 1 +0:@op +1:+voice +2:alice +3:Bob",
                              "status = #chan :@op +voice alice Bob"};
        // After 366 for #chan, a later 353 leaves its nick list alone and is only echoed to
        // status.
        QTest::newRow("names after their end are ignored")
            << QByteArrayList{kJoin, ":srv 366 me #chan :End of NAMES", ":srv 353 me = #chan :x"}
            << QByteArrayList{"status = #chan :x"};
        // Double and trailing blanks produce no empty names, and the status copy loses its
        // trailing blank.
        QTest::newRow("names with double blanks")
            << QByteArrayList{kJoin, ":srv 353 me = #chan :a  b "}
            << QByteArrayList{"nicks 1 +0:a +1:b", "status = #chan :a  b"};
        // AUTOJOIN sets AutoJoinChannel without a prefix; 376 joins it with "#" put in front.
        QTest::newRow("motd end joins")
            << QByteArrayList{"AUTOJOIN test", ":srv 376 me :End of MOTD command"}
            << QByteArrayList{"send JOIN #test", "status End of MOTD command"};
        QTest::newRow("missing motd joins too")
            << QByteArrayList{"AUTOJOIN test", ":srv 422 me :MOTD File is missing"}
            << QByteArrayList{"send JOIN #test", "status MOTD File is missing"};
        // With AUTORENAME on, a 433 before any other numeric renames us to the first four letters
        // of "seventh" followed by "4529". The nick box is updated and NICK is sent. state() shows
        // the same suffix after "othe".
        QTest::newRow("433 renames while registering")
            << QByteArrayList{"NICKBOX seventh", "AUTORENAME",
                              ":srv 433 * seventh :Nickname is already in use"}
            << QByteArrayList{"nickbox seve4529", "send NICK seve4529",
                              "status seventh :Nickname is already in use"};
        // A 001 already arrived, so registration is over and a 433 is only shown.
        QTest::newRow("433 after another numeric does not")
            << QByteArrayList{"AUTORENAME", ":srv 001 me :Welcome there",
                              ":srv 433 me x :Nickname is already in use"}
            << QByteArrayList{"status x :Nickname is already in use"};

        // User commands
        QTest::newRow("own join creates the channel")
            << QByteArrayList{kJoin}
            << QByteArrayList{"create 1 #chan +nicks behind tab=#chan",
                              "show 1 *** JOIN: me (u@h) http:#chan"};
        // Our nick is matched regardless of case, while the channel keeps the case the server
        // sent.
        QTest::newRow("own join, letter case of the nick box")
            << QByteArrayList{":ME!u@h JOIN #Chan"}
            << QByteArrayList{"create 1 #Chan +nicks behind tab=#Chan",
                              "show 1 *** JOIN: ME (u@h) http:#Chan"};
        QTest::newRow("someone joins")
            << QByteArrayList{kJoin, kBobJoins}
            << QByteArrayList{"nicks 1 +0:bob", "show 1 *** JOIN: bob (b@h) http:#chan"};
        // Nobody else's join creates a window, so without one the line has no effect.
        QTest::newRow("someone joins a channel without window")
            << QByteArrayList{kBobJoins} << QByteArrayList{};
        // Our second join of the same channel clears its list instead of creating a new window;
        // bob's entry goes with it.
        QTest::newRow("own join again lists anew")
            << QByteArrayList{kJoin, kBobJoins, kJoin}
            << QByteArrayList{"nicks 1 clear", "show 1 *** JOIN: me (u@h) http:#chan"};
        // A private message opens a query "behind", without taking focus, and the text goes into
        // that new window.
        QTest::newRow("private message opens a query")
            << QByteArrayList{":bob!b@h PRIVMSG me :hi there"}
            << QByteArrayList{"create 1 bob behind tab=bob", "show 1 <bob> hi there"};
        // Channel names in text become http: links, each part of a comma-separated list on its
        // own.
        QTest::newRow("channel message")
            << QByteArrayList{kJoin, ":bob!b@h PRIVMSG #chan :see #other,#third"}
            << QByteArrayList{"show 1 <bob> see http:#other http:#third"};
        QTest::newRow("channel message without window is dropped")
            << QByteArrayList{":bob!b@h PRIVMSG #other :hi"} << QByteArrayList{};
        // A sender whose "nick" is a channel's name has no conversation: a
        // line to us stays in the status log, not in the channel's window.
        QTest::newRow("private message from a channel name")
            << QByteArrayList{kJoin, ":#chan!u@h PRIVMSG me :hi"}
            << QByteArrayList{"status <#chan> hi"};
        QTest::newRow("action from a channel name")
            << QByteArrayList{kJoin, ":#chan!u@h PRIVMSG me :" + c1 + "ACTION waves" + c1}
            << QByteArrayList{"status * #chan waves"};
        // Our JOIN to a name with no channel prefix makes no window.
        QTest::newRow("own join of what is no channel makes no window")
            << QByteArrayList{":me!u@h JOIN :bob"} << QByteArrayList{};
        // A PRIVMSG without a text parameter shows the whole line after the sender.
        QTest::newRow("message without text")
            << QByteArrayList{":bob!b@h PRIVMSG me"} << QByteArrayList{"status <bob> PRIVMSG me"};
        // \x03 and its colour number 4 are removed from the text.
        QTest::newRow("notice") << QByteArrayList{":bob!b@h NOTICE me :hello \x03"
                                                  "4red"}
                                << QByteArrayList{"status --bob-- hello red"};
        // "-0" removes bob, who stood at position 0 of the list.
        QTest::newRow("part") << QByteArrayList{kJoin, kBobJoins, ":bob!b@h PART #chan :bye"}
                              << QByteArrayList{"nicks 1 -0",
                                                "show 1 *** PART: bob (b@h) http:#chan :bye"};
        // TOPIC changes the caption and is shown in the channel window.
        QTest::newRow("topic") << QByteArrayList{kJoin, ":bob!b@h TOPIC #chan :new topic"}
                               << QByteArrayList{
                                      "caption 1 #chan - new topic",
                                      "show 1 *** TOPIC: changed to \"new topic\" by bob (b@h)"};
        // The kicked nick is removed from the list; the reason text follows "because".
        QTest::newRow("kick") << QByteArrayList{kJoin, kBobJoins, ":op!o@h KICK #chan bob :spam"}
                              << QByteArrayList{
                                     "nicks 1 -0",
                                     "show 1 *** KICK: bob has been kicked from http:#chan by op "
                                     "because spam."};
        // With no reason given, the text reads "because nothing."
        QTest::newRow("kick without reason")
            << QByteArrayList{kJoin, kBobJoins, ":op!o@h KICK #chan bob"}
            << QByteArrayList{"nicks 1 -0",
                              "show 1 *** KICK: bob has been kicked from http:#chan by op "
                              "because nothing."};
        // When we are kicked, the list is cleared, a beep is raised and a JOIN goes out to the
        // same channel, before the kick line is shown.
        QTest::newRow("kicked ourselves: rejoin with an empty list")
            << QByteArrayList{kJoin, kNames, ":op!o@h KICK #chan me :out"}
            << QByteArrayList{"nicks 1 clear", "beep", "send JOIN #chan",
                              "show 1 *** KICK: me has been kicked from http:#chan by op because "
                              "out."};
        // Only a channel that has a window is joined again.
        QTest::newRow("kicked from a channel without window")
            << QByteArrayList{kJoin, ":op!o@h KICK #other me :out"} << QByteArrayList{};
        // KICK naming a query's name is shown in that query but leads to no JOIN.
        QTest::newRow("kicked from a query's name")
            << QByteArrayList{":bob!b@h PRIVMSG me :x", ":op!o@h KICK bob me :out"}
            << QByteArrayList{"show 1 *** KICK: me has been kicked from bob by op because out."};
        // Window 2 (#two) never listed bob, so the effects touch only window 1.
        QTest::newRow("quit leaves every channel that lists the nick")
            << QByteArrayList{kJoin, ":me!u@h JOIN #two", kBobJoins, ":bob!b@h QUIT :gone"}
            << QByteArrayList{"nicks 1 -0", "show 1 *** QUIT: bob (b@h) gone"};
        // bob is renamed at position 0 in #chan and his query, window 3, gets a new caption and
        // tab. #two lists no bob and so changes nothing.
        QTest::newRow("nick of someone else")
            << QByteArrayList{kJoin, ":me!u@h JOIN #two", kBobJoins, ":bob!b@h PRIVMSG me :x",
                              ":bob!b@h NICK :robert"}
            << QByteArrayList{"nicks 1 -0 +0:robert", "show 1 *** bob is known as robert",
                              "caption 3 robert", "tab 3 robert",
                              "status *** bob is known as robert"};
        // The "$" window keeps its "$" in the caption but not in the tab.
        QTest::newRow("nick of an encrypted-mode window")
            << QByteArrayList{"OPEN $bob", ":bob!b@h NICK rob"}
            << QByteArrayList{"caption 1 $rob", "tab 1 rob", "status *** bob is known as rob"};
        // Our own new nick goes to the nick box; state() checks that CurrentNick follows too.
        QTest::newRow("own nick") << QByteArrayList{":me!u@h NICK :myself"}
                                  << QByteArrayList{"nickbox myself",
                                                    "status *** me is known as myself"};
        // A NICK that names no new nick changes nothing (the raw log has it).
        QTest::newRow("own nick to nothing")
            << QByteArrayList{":me!u@h NICK :"} << QByteArrayList{};
        // NICK without any parameter changes nothing either.
        QTest::newRow("own nick without parameter")
            << QByteArrayList{":me!u@h NICK"} << QByteArrayList{};
        // A new nick made only of a blank and a control byte is ignored, so no list, query or
        // status changes.
        QTest::newRow("nick to blanks and controls")
            << QByteArrayList{kJoin, kBobJoins, ":bob!b@h PRIVMSG me :x", ":bob!b@h NICK : \x01"}
            << QByteArrayList{};
        // A "nick" that names a channel leaves the query its name: what is
        // typed there would go to the channel.
        QTest::newRow("nick to a channel name")
            << QByteArrayList{kJoin, kBobJoins, ":bob!b@h PRIVMSG me :x", ":bob!b@h NICK #chan"}
            << QByteArrayList{"nicks 1 -0 +0:#chan", "show 1 *** bob is known as http:#chan",
                              "status *** bob is known as #chan"};
        // The 353 sorts to @bob, alice, carol. +o alice moves her from 1 to @alice at 0; -o bob
        // moves him from 1 to plain bob at 1. The +v for carol gives no nicks effect.
        QTest::newRow("mode gives and takes operator status")
            << QByteArrayList{kJoin, ":srv 353 me = #chan :alice @bob carol",
                              ":op!o@h MODE #chan +o-o+v alice bob carol"}
            << QByteArrayList{"nicks 1 -1 +0:@alice", "nicks 1 -1 +1:bob",
                              "show 1 *** Mode change http:#chan \"+o-o+v alice bob carol\" by op "
                              "(o@h) "};
        // b, k, v and l each take the next argument (m, key, x, 5), so o is paired with alice.
        QTest::newRow("mode arguments consumed by b, v, k, l")
            << QByteArrayList{kJoin, ":srv 353 me = #chan :alice",
                              ":op!o@h MODE #chan +bkvlo m key x 5 alice"}
            << QByteArrayList{"nicks 1 -0 +0:@alice",
                              "show 1 *** Mode change http:#chan \"+bkvlo m key x 5 alice\" by op "
                              "(o@h) "};
        // The colon that marks the last parameter is dropped from the nick argument, but the mode
        // text shows the line as sent.
        QTest::newRow("mode argument with the colon of a last parameter")
            << QByteArrayList{kJoin, ":srv 353 me = #chan :alice", ":op!o@h MODE #chan +o :alice"}
            << QByteArrayList{"nicks 1 -0 +0:@alice",
                              "show 1 *** Mode change http:#chan \"+o :alice\" by op (o@h) "};
        // A mode string without arguments changes no list and is only shown.
        QTest::newRow("mode string without arguments")
            << QByteArrayList{kJoin, ":op!o@h MODE #chan +m"}
            << QByteArrayList{"show 1 *** Mode change http:#chan \"+m\" by op (o@h) "};
        // Any other command from a user goes to status behind the sender's nick.
        QTest::newRow("other user command") << QByteArrayList{":bob!b@h INVITE me :#chan"}
                                            << QByteArrayList{"status <bob> INVITE me :#chan"};

        // CTCP
        QTest::newRow("ctcp version")
            << QByteArrayList{":bob!b@h PRIVMSG me :" + c1 + "VERSION" + c1}
            << QByteArrayList{"send NOTICE bob :" + c1 + "VERSION " + Texts::VersionReply() + c1,
                              "status *** CTCP VERSION from bob"};
        // The CTCP name is matched regardless of case; the status line keeps the case that was
        // sent.
        QTest::newRow("ctcp clientinfo")
            << QByteArrayList{":bob!b@h PRIVMSG me :" + c1 + "clientinfo" + c1}
            << QByteArrayList{"send NOTICE bob :" + c1 + "CLIENTINFO " + Texts::ClientInfoReply() +
                                  c1,
                              "status *** CTCP clientinfo from bob"};
        // A CTCP to a channel is answered to the sender. The trailing blank of the argument is
        // trimmed in the reply.
        QTest::newRow("ctcp ping")
            << QByteArrayList{":bob!b@h PRIVMSG #chan :" + c1 + "PING 123 " + c1}
            << QByteArrayList{"send NOTICE bob :" + c1 + "PING 123" + c1,
                              "status *** CTCP PING from bob"};
        // A PING without an argument is answered with the word PING as its argument.
        QTest::newRow("ctcp ping without argument")
            << QByteArrayList{":bob!b@h PRIVMSG me :" + c1 + "PING" + c1}
            << QByteArrayList{"send NOTICE bob :" + c1 + "PING PING" + c1,
                              "status *** CTCP PING from bob"};
        // NUL and CR are dropped from the nick and the argument, so the reply stays a single line
        // with no injected command.
        QTest::newRow("ctcp from a nick with CR and NUL cannot inject")
            << QByteArrayList{QByteArray(":b") + '\0' + "ob!x@h PRIVMSG me :\x01PING a\rQUIT\x01"}
            << QByteArrayList{"send NOTICE bob :" + c1 + "PING aQUIT" + c1,
                              QByteArray("status *** CTCP PING from bob")};
        // An ACTION is shown with "*" in the channel's window.
        QTest::newRow("ctcp action to a channel")
            << QByteArrayList{kJoin, ":bob!b@h PRIVMSG #chan :" + c1 + "ACTION waves" + c1}
            << QByteArrayList{"show 1 * bob waves"};
        // An ACTION to us opens a query behind, just like a message does.
        QTest::newRow("ctcp action to us opens a query")
            << QByteArrayList{":bob!b@h PRIVMSG me :" + c1 + "ACTION waves" + c1}
            << QByteArrayList{"create 1 bob behind tab=bob", "show 1 * bob waves"};
        // OPEN sets up the "$bob" window first; the RSACRYPTED payload is shown there marked
        // "<!bob!>", with an empty text.
        QTest::newRow("rsacrypted shows in the $ window")
            << QByteArrayList{"OPEN $bob", ":bob!b@h PRIVMSG me :" + c1 + "RSACRYPTED xx" + c1}
            << QByteArrayList{"show 1 <!bob!> "};
        // A CTCP with no handler gets no reply.
        QTest::newRow("other ctcp is only shown")
            << QByteArrayList{":bob!b@h PRIVMSG me :" + c1 + "FINGER" + c1}
            << QByteArrayList{"status *** CTCP FINGER from bob"};
        // The reply's number is taken as milliseconds since midnight and compared with kNow's
        // 45296789.
        QTest::newRow("ctcp ping reply")
            << QByteArrayList{":bob!b@h NOTICE me :" + c1 + "PING 45295789" + c1}
            << QByteArrayList{"status *** CTCP PING reply from bob : 2 secs"};
        // A sent time later than now counts as the previous day: 86400000 - 86399000 + 45296789 =
        // 45297789 ms, shown as 45298 secs.
        QTest::newRow("ctcp ping reply over midnight")
            << QByteArrayList{":bob!b@h NOTICE me :" + c1 + "PING 86399000" + c1}
            << QByteArrayList{"status *** CTCP PING reply from bob : 45298 secs"};
        // More than one number is not a timestamp, so the argument is shown unchanged.
        QTest::newRow("ctcp ping reply that is no number")
            << QByteArrayList{":bob!b@h NOTICE me :" + c1 + "PING 1700000000 12" + c1}
            << QByteArrayList{"status *** CTCP PING reply from bob 1700000000 12"};
        // Other CTCP replies are shown with their text.
        QTest::newRow("ctcp version reply")
            << QByteArrayList{":bob!b@h NOTICE me :" + c1 + "VERSION irssi 1.4" + c1}
            << QByteArrayList{"status *** CTCP VERSION reply from bob irssi 1.4"};
        // A PUBKEYREQ reply has no visible effect.
        QTest::newRow("pubkeyreq reply shows nothing")
            << QByteArrayList{":bob!b@h NOTICE me :" + c1 + "PUBKEYREQ" + c1} << QByteArrayList{};

        // DCC offers
        const QByteArray offer = ":bob!b@h PRIVMSG me :" + c1 + "DCC ";
        QTest::newRow("dcc send")
            << QByteArrayList{offer + "SEND \"my file.txt\" 2130706433 5000 2500" + c1}
            << QByteArrayList{"status *** CTCP DCC SEND \"my file.txt\" 2130706433 5000 2500 from "
                              "bob",
                              "dcc-send bob 127.0.0.1:5000 my file.txt 2500"};
        QTest::newRow("dcc send of a path keeps the base name")
            << QByteArrayList{offer + "SEND ../../.bashrc 3232235777 5000" + c1}
            << QByteArrayList{"status *** CTCP DCC SEND ../../.bashrc 3232235777 5000 from bob",
                              "dcc-send bob 192.168.1.1:5000 _bashrc 0"};
        QTest::newRow("dcc send of a file named CHAT")
            << QByteArrayList{offer + "SEND CHAT 4294967295 5000 5000000000" + c1}
            << QByteArrayList{"status *** CTCP DCC SEND CHAT 4294967295 5000 5000000000 from bob",
                              "dcc-send bob 255.255.255.255:5000 CHAT 5000000000"};
        // 4294967296 is 2^32 and no longer fits in an IPv4 address, so the offer is refused.
        QTest::newRow("dcc send with a bad address")
            << QByteArrayList{offer + "SEND x 4294967296 5000" + c1}
            << QByteArrayList{"status *** CTCP DCC SEND x 4294967296 5000 from bob",
                              "status *** DCC SEND from bob refused: bad address"};
        // ".." has no usable base name, so the offer is refused.
        QTest::newRow("dcc send of ..")
            << QByteArrayList{offer + "SEND .. 1 5000" + c1}
            << QByteArrayList{"status *** CTCP DCC SEND .. 1 5000 from bob",
                              "status *** DCC SEND from bob refused: not a file name"};
        // A chat offer updates the server caption, then asks to open the chat.
        QTest::newRow("dcc chat") << QByteArrayList{offer + "CHAT chat 2130706433 5001" + c1}
                                  << QByteArrayList{
                                         "status *** CTCP DCC CHAT chat 2130706433 5001 from bob",
                                         "server-caption CHAT chat 2130706433 5001",
                                         "dcc-chat bob 127.0.0.1:5001"};
        // A CHAT without a port is refused after the CTCP line.
        QTest::newRow("dcc chat without port")
            << QByteArrayList{offer + "CHAT chat 2130706433" + c1}
            << QByteArrayList{"status *** CTCP DCC CHAT chat 2130706433 from bob",
                              "status *** DCC CHAT from bob refused: no port"};
        // Any DCC kind other than those handled is refused by name.
        QTest::newRow("unknown dcc")
            << QByteArrayList{offer + "XMIT x" + c1}
            << QByteArrayList{"status *** CTCP DCC XMIT x from bob",
                              "status *** DCC XMIT from bob refused: unknown request"};
        // Three SENDs and a CHAT are accepted; the fifth offer is refused, so CHAT counts toward
        // the same limit.
        QTest::newRow("dcc offers are limited per nick")
            << QByteArrayList{offer + "SEND a 1 5000" + c1, offer + "CHAT chat 1 5000" + c1,
                              offer + "SEND b 1 5000" + c1, offer + "SEND c 1 5000" + c1,
                              offer + "SEND d 1 5000" + c1}
            << QByteArrayList{"status *** CTCP DCC SEND d 1 5000 from bob",
                              "status *** DCC SEND from bob refused: too many offers (at most 4 "
                              "per nick in 30 s)"};
    }
    // Runs each lines_data row against a fresh fixture, keeping only the effects of the last
    // input.
    void lines()
    {
        QFETCH(QByteArrayList, input);
        QFETCH(QByteArrayList, effects);
        // A new fixture per row, so window ids start at 1 in every row.
        Fixture f;
        TEffects fx;
        for (const QByteArray& line : input) {
            // A few words set up the window's state instead of a line.
            if (line.startsWith("AUTOJOIN "))
                f.session.AutoJoinChannel = line.mid(9);
            else if (line.startsWith("NICKBOX "))
                f.session.NickBox = line.mid(8);
            else if (line == "AUTORENAME")
                f.session.AutoRenameNick = true;
            else if (line.startsWith("OPEN "))
                fx = f.session.OpenQueryWindow(line.mid(5));
            else
                fx = f.session.HandleLine(line);
        }
        // The setup words leave fx unchanged, so a row must end with a received line or an OPEN.
        QCOMPARE(describe(fx), effects);
    }

    // Checks that the raw effect comes first and carries the line with leading blanks and the CR
    // removed.
    void everyReceivedLineGoesToTheRawLogTrimmed()
    {
        Fixture f;
        const TEffects fx = f.session.HandleLine(" :srv 001 me :hi \r");
        // first() is the raw effect; describe() would drop it.
        QCOMPARE(fx.first().Describe(), QByteArray("raw :srv 001 me :hi"));
        // PING is answered without a trace; an empty line does nothing.
        QCOMPARE(describe(f.session.HandleLine("PING :x")), QByteArrayList{"send PONG :x"});
        // A line that is blank after trimming gives an empty list, without even a raw effect.
        QVERIFY(f.session.HandleLine(" \r").isEmpty());
    }

    // Checks the session fields that the lines change, rather than the effects.
    void state()
    {
        Fixture f;
        feed(f.session, {":srv 254 me 42 :channels formed"});
        // The number from 254 is stored as the channel total.
        QCOMPARE(f.session.ChannelTotal, qint64(42));
        feed(f.session, {":srv 254 me lots :channels"});
        // A 254 whose count is not a number keeps the earlier total of 42.
        QCOMPARE(f.session.ChannelTotal, qint64(42));
        feed(f.session, {":me!u@h NICK :other"});
        QCOMPARE(f.session.NickBox, QByteArray("other"));
        QCOMPARE(f.session.CurrentNick, QByteArray("other"));
        f.session.AutoJoinChannel = "x";
        // The MOTD end uses AutoJoinChannel once and then empties it.
        feed(f.session, {":srv 376 me :End of MOTD"});
        QVERIFY(f.session.AutoJoinChannel.isEmpty());
        f.session.AutoRenameNick = true;
        // The rename keeps the first four letters of "other"; AutoRenameNick stays on while
        // registration goes on.
        feed(f.session, {":srv 433 * other :in use"});
        QCOMPARE(f.session.NickBox, QByteArray("othe4529"));
        QVERIFY(f.session.AutoRenameNick);
        // The welcome ends registration and clears AutoRenameNick.
        feed(f.session, {":srv 001 othe4529 :Welcome you"});
        QVERIFY(!f.session.AutoRenameNick);
    }

    // Runs a mix of JOIN, NICK, MODE and PART on #chan, then reads the stored list directly.
    void nickListsFollowTheLines()
    {
        Fixture f;
        // x joins; alice becomes Zed; op loses operator status, becoming plain "op"; voice leaves.
        feed(f.session, {kJoin, kNames, ":x!y@z JOIN #chan", ":alice!a@h NICK :Zed",
                         ":op!o@h MODE #chan -o op", ":voice!v@h PART #chan"});
        // Child(1) gives the window's data or null, hence the QVERIFY before its use.
        const auto* c = f.session.Child(1);
        QVERIFY(c);
        // Entries without prefixes sort by letter regardless of case: Bob, op, x, Zed.
        QCOMPARE(c->Names.Entries(), (QList<QByteArray>{"Bob", "op", "x", "Zed"}));
    }

    // Checks both CTCP reply limits: at most 2 per nick and at most 5 in all, each within 10 s of
    // the monotonic clock.
    void ctcpRepliesAreLimitedPerSenderAndInAll()
    {
        Fixture f;
        // Returns the described effects of one VERSION request from the given nick.
        auto version = [&](const QByteArray& nick) {
            return describe(
                f.session.HandleLine(":" + nick + "!u@h PRIVMSG me :" + c1 + "VERSION" + c1));
        };
        QVERIFY(version("bob").first().startsWith("send NOTICE bob"));
        QVERIFY(version("bob").first().startsWith("send NOTICE bob"));
        // The third request from bob in the window still shows the CTCP line but is refused a
        // reply.
        QCOMPARE(version("bob"),
                 (QByteArrayList{"status *** CTCP VERSION from bob",
                                 "status *** CTCP flood: no VERSION reply to bob (at most 2 per "
                                 "nick in 10 s)"}));
        // bob's two replies plus these three make the five allowed in all.
        for (const QByteArray nick : {"n1", "n2", "n3"})
            QVERIFY(version(nick).first().startsWith("send NOTICE " + nick));
        // n4 has used nothing, but the overall limit is reached.
        QCOMPARE(version("n4").last(), QByteArray("status *** CTCP flood: no VERSION reply to n4 "
                                                  "(at most 5 in all in 10 s)"));
        // Moving the clock 10 s forward lets the earlier replies expire, so bob is answered again.
        f.clock += 10000;
        QVERIFY(version("bob").first().startsWith("send NOTICE bob"));
    }

    // Covers DCC RESUME against a transfer we send and DCC ACCEPT against one we receive, each
    // matched by nick and port.
    void resumeAndAcceptMatchLiveTransfers()
    {
        Fixture f;
        // A transfer sent to bob on port 5000, with a file of 2500 bytes; Add returns its id.
        const int sending = f.transfers.Add(TDccTransfers::Role::Sending, 5000, "bob", 2500);
        // A transfer received from bob on port 6000 that asked to resume at 300.
        const int receiving =
            f.transfers.Add(TDccTransfers::Role::Receiving, 6000, "bob", 9000, 300);
        const QByteArray dcc = ":bob!b@h PRIVMSG me :" + c1 + "DCC ";
        // Returns the effects after the raw line and the CTCP status line, which every request
        // produces first.
        auto last = [&](const QByteArray& text) {
            TEffects fx = f.session.HandleLine(dcc + text + c1);
            fx.removeFirst(); // raw
            fx.removeFirst(); // the CTCP line
            return describe(fx);
        };
        // 3000 is past the end of the 2500-byte file.
        QCOMPARE(last("RESUME file.txt 5000 3000"),
                 QByteArrayList{"status *** DCC RESUME from bob refused: position beyond the end "
                                "of the file"});
        // Port 0 matches no transfer and is refused with its own text.
        QCOMPARE(last("RESUME file.txt 0 300"),
                 QByteArrayList{"status *** DCC RESUME from bob refused: port 0 (passive DCC is "
                                "not supported)"});
        // Port 5000 waits for bob, not eve, so her request finds nothing.
        QCOMPARE(f.session.HandleLine(":eve!e@h PRIVMSG me :" + c1 + "DCC RESUME f 5000 1" + c1)
                     .last()
                     .Describe(),
                 QByteArray("status *** DCC RESUME from eve refused: no transfer waits on that "
                            "port"));
        // The answer goes once the sender's file stands there.
        QCOMPARE(last("RESUME file.txt 5000 300"),
                 (QByteArrayList{"dcc-resume " + QByteArray::number(sending) +
                                 " 300 then PRIVMSG "
                                 "bob :" +
                                 c1 + "DCC ACCEPT file.ext  5000 300" + c1}));
        // Answered once: a second request finds nothing.
        QCOMPARE(last("RESUME file.txt 5000 300"),
                 QByteArrayList{"status *** DCC RESUME from bob refused: no transfer waits on "
                                "that port"});
        // A sender's port never matches an ACCEPT, nor a wrong position.
        QCOMPARE(last("ACCEPT file.ext 5000 300"),
                 QByteArrayList{"status *** DCC ACCEPT from bob refused: no resume was asked on "
                                "that port"});
        // The receiving transfer asked for 300, so 301 is refused.
        QCOMPARE(last("ACCEPT file.ext 6000 301"),
                 QByteArrayList{"status *** DCC ACCEPT from bob refused: not the position asked "
                                "for"});
        // Double blanks between the parameters still parse.
        QCOMPARE(last("ACCEPT file.ext  6000 300"),
                 QByteArrayList{"dcc-accept " + QByteArray::number(receiving) + " 300"});
        // The accepted resume is used up, so only the refusal is left.
        QCOMPARE(last("ACCEPT file.ext 6000 300").size(), 1);
    }

    // A stream cut anywhere gives the same effects; an overlong line is
    // reported and the connection keeps answering PING.
    void receiveSurvivesHostileStreams()
    {
        // One stream holding a welcome, a 3000-byte line, a nick with a bare CR, two malformed
        // numerics and a PING.
        QByteArray stream = ":srv 001 me :Welcome to it\r\n";
        stream += QByteArray(3000, 'A') + "\r\n";
        stream += ":b\rad!x@y PRIVMSG me :" + c1 + "VERSION" + c1 + "\r\n";
        stream += ":srv 254 me many :x y\r\n:srv 322 me #a notanumber :t\r\n";
        stream += "PING :still-here\r\n";
        QByteArrayList whole;
        {
            Fixture f;
            // The whole stream in one read gives the reference effects.
            whole = describe(f.session.Receive(stream));
        }
        // Nine effects come in all: two from the welcome, the overlong notice, reply and status
        // for VERSION, the rest from the numerics and the PING.
        QCOMPARE(whole.size(), 9);
        // The overlong line produces only the notice, which comes right after the welcome's two
        // effects.
        QCOMPARE(whole[2], OverlongLineNotice().prepend("status "));
        // The nick's CR cannot end the reply early.
        QVERIFY(whole[3].startsWith("send NOTICE bad :"));
        QCOMPARE(whole.last(), QByteArray("send PONG :still-here"));
        // Cut sizes from 1 byte upward, so every CR LF and every line gets split across reads.
        for (const int chunk : {1, 2, 3, 7, 1023}) {
            Fixture f;
            QByteArrayList pieces;
            // The last piece is shorter when the stream size is not a multiple of the chunk size.
            for (qsizetype i = 0; i < stream.size(); i += chunk)
                pieces += describe(f.session.Receive(
                    QByteArrayView(stream).sliced(i, qMin<qsizetype>(chunk, stream.size() - i))));
            QCOMPARE(pieces, whole);
        }
    }

    // Ids count up from 1 per window created; typing and closing act on the window with that id.
    void childWindowsAndTheirCommandLines()
    {
        Fixture f;
        feed(f.session, {kJoin, ":bob!b@h PRIVMSG me :hi"});
        QCOMPARE(f.session.ChildIds(), (QList<int>{1, 2}));
        // Windows are found by name regardless of case.
        QCOMPARE(f.session.FindWindow("BOB"), 2);
        // Plain text in a channel window is sent to the channel and echoed with our nick.
        QCOMPARE(describe(f.session.CommandLine(1, "hello all")),
                 (QByteArrayList{"send PRIVMSG #chan :hello all", "show 1 <me> hello all"}));
        // "/part" with a channel, typed in the server window, sends PART with trailing blanks
        // trimmed and closes that channel's window.
        QCOMPARE(describe(f.session.CommandLine(0, "/part #chan  ")),
                 (QByteArrayList{"send PART #chan", "close 1"}));
        // Closing a channel window also sends PART.
        QCOMPARE(describe(f.session.ChildClosed(1)), QByteArrayList{"send PART #chan"});
        // In a query, "/part" without a channel sends a bare PART and closes the query.
        QCOMPARE(describe(f.session.CommandLine(2, "/part")),
                 (QByteArrayList{"send PART", "close 2"}));
        // Closing a query sends nothing.
        QCOMPARE(describe(f.session.ChildClosed(2)), QByteArrayList{});
        // "/part" in the server window (id 0) closes the server window itself.
        QCOMPARE(describe(f.session.CommandLine(0, "/part")),
                 (QByteArrayList{"send PART", "close-server"}));
        // A window that has gone is not touched.
        QCOMPARE(describe(f.session.CommandLine(7, "hello")), QByteArrayList{});
        // Both child windows are gone, although only ChildClosed removed them.
        QVERIFY(f.session.ChildIds().isEmpty());
    }

    // The unread "*" mark in captions, lookups that ignore it, and queries opened by name.
    void unreadMarkAndQueryWindows()
    {
        Fixture f;
        feed(f.session, {kJoin});
        // The new caption, "*#chan", marks the window as unread.
        QCOMPARE(describe(f.session.SetChildCaption("#chan", "*#chan", true)),
                 QByteArrayList{"caption 1 *#chan"});
        // The lookup ignores the "*" and letter case.
        QCOMPARE(describe(f.session.PostToWindow("*#CHAN", "x", false)),
                 QByteArrayList{"show 1 x"});
        // Activating the window drops the mark from its caption.
        QCOMPARE(describe(f.session.ChildActivated(1)), QByteArrayList{"caption 1 #chan"});
        // Opening a query on an existing channel's name activates that window instead of making a
        // new one.
        QCOMPARE(describe(f.session.OpenQueryWindow("#chan")), QByteArrayList{"activate 1"});
        QCOMPARE(describe(f.session.OpenQueryWindow("carol")),
                 QByteArrayList{"create 2 carol tab=carol"});
        // The colon and the CR LF are dropped before the lookup, so "ca:rol" finds carol's window.
        QCOMPARE(describe(f.session.PostToWindow("ca:rol\r\n", "x", true)),
                 QByteArrayList{"show 2 x"});
    }

    // A DCC chat window is opened, offered, fed with partial data and typed into.
    void dccChatWindows()
    {
        Fixture f;
        int window = 0;
        // The leading "@" is removed from the nick; the new window id is written to window.
        QCOMPARE(describe(f.session.OpenDccChat("@bob", &window)),
                 (QByteArrayList{"create 1 DCC-CHAT (bob) dcc tab=DCC-bob",
                                 "show 1 *** Waiting for connection from bob ***"}));
        QCOMPARE(window, 1);
        // The offer goes to the window's nick with the address and port as given.
        QCOMPARE(describe(f.session.SendDccChatOffer(1, 4294967295u, 4000)),
                 QByteArrayList{"send PRIVMSG bob :" + c1 + "DCC CHAT chat 4294967295 4000" + c1});
        // No offer for a window that has gone, nor a window for no nick.
        QCOMPARE(describe(f.session.SendDccChatOffer(9, 2130706433, 4000)), QByteArrayList{});
        // "@" alone leaves no nick: no window, and window is set to 0.
        QCOMPARE(describe(f.session.OpenDccChat("@", &window)), QByteArrayList{});
        QCOMPARE(window, 0);
        // Data without a line end is kept until the rest arrives.
        QCOMPARE(describe(f.session.DccChatData(1, "hel")), QByteArrayList{});
        // "hel" joins "lo ", the trailing blank is trimmed, and both CR LF and a bare LF end
        // lines.
        QCOMPARE(describe(f.session.DccChatData(1, "lo \r\nsecond\n")),
                 (QByteArrayList{"show 1 <bob> hello", "show 1 <bob> second"}));
        QCOMPARE(describe(f.session.DccChatData(1, c1 + "ACTION waves" + c1 + "\r\n")),
                 QByteArrayList{"show 1 * bob waves"});
        // What the window shows of typed text waits until it is sent.
        QCOMPARE(describe(f.session.CommandLine(1, "typed\r\ntext")),
                 QByteArrayList{"dcc-text 1 typedtext | <me> typed\r\ntext"});
        // "/me" becomes a CTCP ACTION for the partner and a "*" line in the window.
        QCOMPARE(describe(f.session.CommandLine(1, "/me waves")),
                 QByteArrayList{"dcc-text 1 " + c1 + "ACTION waves" + c1 + " | * me waves"});
        QCOMPARE(describe(f.session.AcceptDccChat("carol", &window)),
                 QByteArrayList{"create 2 DCC-CHAT (carol) dcc tab=DCC-carol"});
        // The window kind, not the "DCC-" caption, marks a chat window.
        QCOMPARE(f.session.Child(2)->Kind, TWindowKind::DccChat);
    }

    // Hostile nicks and targets never reach a DCC chat window (1, with bob)
    // nor turn it into anything else; the channel window is 2. Each row: the
    // lines received (or "OPEN name", "TYPE text" in the server window) and
    // the effects of the last one.
    void namesNeverReachADccChat_data()
    {
        // Raw lines, "OPEN name" or "TYPE text" typed in the server window.
        QTest::addColumn<QByteArrayList>("input");
        QTest::addColumn<QByteArrayList>("effects");
        // Nicks spelled like the DCC chat caption, in both letter cases and with the unread "*".
        for (const QByteArray nick : {"DCC-CHAT", "dcc-chat", "*DCC-CHAT"}) {
            const QByteArray from = ':' + nick + "!u@h ";
            // A leading "*" is dropped from the nick when the query window is named.
            const QByteArray window = nick.startsWith('*') ? nick.mid(1) : nick;
            // A message from such a nick opens a new query, id 3, and never reaches window 1.
            QTest::newRow(nick + " sends to us")
                << QByteArrayList{from + "PRIVMSG me :hi"}
                << QByteArrayList{"create 3 " + window + " behind tab=" + window,
                                  "show 3 <" + nick + "> hi"};
            QTest::newRow(nick + " acts to us")
                << QByteArrayList{from + "PRIVMSG me :" + c1 + "ACTION waves" + c1}
                << QByteArrayList{"create 3 " + window + " behind tab=" + window,
                                  "show 3 * " + nick + " waves"};
            // Without a query, the rename is only shown in status.
            QTest::newRow(nick + " renamed")
                << QByteArrayList{from + "NICK eve"}
                << QByteArrayList{"status *** " + nick + " is known as eve"};
            QTest::newRow(nick + " renamed with its query")
                << QByteArrayList{from + "PRIVMSG me :hi", from + "NICK eve"}
                << QByteArrayList{"caption 3 eve", "tab 3 eve",
                                  "status *** " + nick + " is known as eve"};
            // A DCC-like name is not a channel, so a message to it is dropped.
            QTest::newRow(nick + " as a target")
                << QByteArrayList{":eve!e@h PRIVMSG " + nick + " :hi"} << QByteArrayList{};
            QTest::newRow(nick + " as a topic")
                << QByteArrayList{":eve!e@h TOPIC " + nick + " :x"} << QByteArrayList{};
            QTest::newRow(nick + " in 332") << QByteArrayList{":srv 332 me " + nick + " :x y"}
                                            << QByteArrayList{"status " + nick + " :x y"};
            // None of these lines touch the chat window or create one.
            QTest::newRow(nick + " joins, parts, is kicked, quits")
                << QByteArrayList{from + "JOIN " + nick, from + "PART " + nick,
                                  ":eve!e@h KICK " + nick + " me :x", from + "QUIT :gone"}
                << QByteArrayList{};
            QTest::newRow(nick + " mode")
                << QByteArrayList{":eve!e@h MODE " + nick + " +o bob"} << QByteArrayList{};
            QTest::newRow(nick + " names") << QByteArrayList{":srv 353 me = " + nick + " :a b"}
                                           << QByteArrayList{"status = " + nick + " :a b"};
            // The query gets a new window; it does not activate the chat window.
            QTest::newRow(nick + " opened as a query")
                << QByteArrayList{"OPEN " + nick}
                << QByteArrayList{"create 3 " + window + " tab=" + window};
            // The PART goes to the server only, and no window closes.
            QTest::newRow(nick + " parted by the command line")
                << QByteArrayList{"TYPE /part " + nick} << QByteArrayList{"send PART " + nick};
        }
        // A "$" name opens an encrypted query, not the chat window.
        QTest::newRow("$DCC-CHAT sends to us")
            << QByteArrayList{":$DCC-CHAT!u@h PRIVMSG me :hi"}
            << QByteArrayList{"create 3 $DCC-CHAT encrypted behind tab=$DCC-CHAT",
                              "show 3 <$DCC-CHAT> hi"};
        QTest::newRow("$DCC-CHAT opened") << QByteArrayList{"OPEN $DCC-CHAT"}
                                          << QByteArrayList{"create 3 $DCC-CHAT encrypted "
                                                            "tab=$DCC-CHAT"};
        // Without a "$" window for that nick, the payload has no effect.
        QTest::newRow("rsacrypted from DCC-CHAT")
            << QByteArrayList{":DCC-CHAT!u@h PRIVMSG me :" + c1 + "RSACRYPTED x" + c1}
            << QByteArrayList{};
        // The channel window's name as a nick: its window is no
        // conversation of that nick.
        QTest::newRow("#chan renamed") << QByteArrayList{":#chan!u@h NICK eve"}
                                       << QByteArrayList{"status *** #chan is known as eve"};
        // The channel's name, in any letter case, activates window 2.
        QTest::newRow("#chan opened as a query")
            << QByteArrayList{"OPEN #CHAN"} << QByteArrayList{"activate 2"};
        // A channel that has no window is not opened as a query.
        QTest::newRow("a channel without window opened as a query")
            << QByteArrayList{"OPEN #other"} << QByteArrayList{};
    }
    // Runs each row after opening a DCC chat with bob as window 1 and joining #chan as window 2.
    void namesNeverReachADccChat()
    {
        QFETCH(QByteArrayList, input);
        QFETCH(QByteArrayList, effects);
        Fixture f;
        int dcc = 0;
        f.session.AcceptDccChat("bob", &dcc);
        QCOMPARE(dcc, 1);
        feed(f.session, {kJoin});
        TEffects fx;
        TEffects all;
        for (const QByteArray& line : input) {
            if (line.startsWith("OPEN "))
                fx = f.session.OpenQueryWindow(line.mid(5));
            else if (line.startsWith("TYPE "))
                fx = f.session.CommandLine(0, line.mid(5));
            else
                fx = f.session.HandleLine(line);
            // Collects every effect, not only the last line's, so that none can name window 1.
            all += fx;
        }
        QCOMPARE(describe(fx), effects);
        for (const TEffect& e : all)
            QVERIFY2(e.Window != dcc, e.Describe().constData());
        const auto* chat = f.session.Child(dcc);
        QVERIFY(chat);
        // The caption and kind are the ones AcceptDccChat gave.
        QCOMPARE(chat->Caption, QByteArray("DCC-CHAT (bob)"));
        QCOMPARE(chat->Kind, TWindowKind::DccChat);
        // No lookup by the name DCC-CHAT may return the chat window.
        QCOMPARE(f.session.FindWindow("DCC-CHAT") == dcc, false);
        // What the user types there still goes to the partner only.
        QCOMPARE(describe(f.session.CommandLine(dcc, "hello")),
                 QByteArrayList{"dcc-text 1 hello | <me> hello"});
        // And closing it sends nothing.
        QCOMPARE(describe(f.session.ChildClosed(dcc)), QByteArrayList{});
    }

    // The lines after a DCC chat request wait until it is answered, in
    // order; a PING among them (or in the same read as the request) is
    // answered at once and only once.
    void aDccChatRequestHoldsTheLinesAfterIt()
    {
        // Lines after a DCC chat request wait until ReleaseHeld, which handles them up to the next
        // request.
        Fixture f;
        const QByteArray chat = ":bob!b@h PRIVMSG me :" + c1 + "DCC CHAT chat 2130706433 5000" + c1;
        const QByteArray carol =
            ":carol!c@h PRIVMSG me :" + c1 + "DCC CHAT chat 2130706433 5001" + c1;
        // The PINGs are answered on arrival. After the request, the message and the NOTICE are
        // held; the incomplete ":bob!b@h PRIV" stays buffered.
        QCOMPARE(describe(f.session.Receive("PING :a\r\n" + chat +
                                            "\r\n:bob!b@h PRIVMSG me :after\r\nPING :b\r\n:srv "
                                            "NOTICE me :x y\r\n:bob!b@h PRIV")),
                 (QByteArrayList{"send PONG :a",
                                 "status *** CTCP DCC CHAT chat 2130706433 5000 from bob",
                                 "server-caption CHAT chat 2130706433 5000",
                                 "dcc-chat bob 127.0.0.1:5000", "send PONG :b"}));
        QVERIFY(f.session.Holding());
        // Two complete lines wait; the partial one does not count.
        QCOMPARE(f.session.HeldCount(), 2);
        // "MSG me :more" completes the buffered line. PING :c is answered, while carol's request
        // and the 001 queue behind it.
        QCOMPARE(describe(f.session.Receive("MSG me :more\r\nPING :c\r\n" + carol +
                                            "\r\n:srv 001 me :end of it\r\n")),
                 QByteArrayList{"send PONG :c"});
        QVERIFY(!f.session.HoldFull());
        // Answered: the held lines in order, up to the next request.
        QCOMPARE(describe(f.session.ReleaseHeld()),
                 (QByteArrayList{"create 1 bob behind tab=bob", "show 1 <bob> after", "status x y",
                                 "show 1 <bob> more",
                                 "status *** CTCP DCC CHAT chat 2130706433 5001 from carol",
                                 "server-caption CHAT chat 2130706433 5001",
                                 "dcc-chat carol 127.0.0.1:5001"}));
        // Carol's request now holds the 001.
        QVERIFY(f.session.Holding());
        QCOMPARE(describe(f.session.ReleaseHeld()),
                 (QByteArrayList{"close-ident", "status end of it"}));
        QVERIFY(!f.session.Holding());
        QCOMPARE(describe(f.session.Receive("PING :d\r\n")), QByteArrayList{"send PONG :d"});

        // The connection closed meanwhile: every held line is handled and a
        // further request is not asked about.
        f.session.Receive(chat + "\r\n" + carol + "\r\n:bob!b@h PRIVMSG me :last\r\n");
        // true means the connection closed: all held lines are handled and carol's request is
        // reported as not asked. Window 1 is the query created at the first release.
        QCOMPARE(describe(f.session.ReleaseHeld(true)),
                 (QByteArrayList{"status *** CTCP DCC CHAT chat 2130706433 5001 from carol",
                                 "server-caption CHAT chat 2130706433 5001",
                                 "status *** DCC CHAT from carol not asked: the connection to "
                                 "the server closed",
                                 "show 1 <bob> last"}));
        QVERIFY(!f.session.Holding());
        // What the server sent before its close and was read only after
        // the answer (the hold was full) comes behind the held lines, a
        // request in it not asked about either. (Later, so that the offers
        // are not taken for a flood.)
        f.clock += 60000;
        f.session.Receive(chat + "\r\n:bob!b@h PRIVMSG me :held\r\n:bob!b@h PRIV");
        // The second argument is read after the held lines; its start completes the buffered
        // partial line.
        QCOMPARE(describe(f.session.ReleaseHeld(true, "MSG me :unread\r\n" + carol +
                                                          "\r\n:srv NOTICE me :x last\r\n")),
                 (QByteArrayList{"show 1 <bob> held", "show 1 <bob> unread",
                                 "status *** CTCP DCC CHAT chat 2130706433 5001 from carol",
                                 "server-caption CHAT chat 2130706433 5001",
                                 "status *** DCC CHAT from carol not asked: the connection to "
                                 "the server closed",
                                 "status x last"}));
        QVERIFY(!f.session.Holding());

        // So much waiting that no more is read.
        f.clock += 60000;
        f.session.Receive(chat + "\r\n");
        QByteArray flood;
        // 5000 held lines are enough to make HoldFull true.
        for (int i = 0; i < 5000; ++i)
            flood += ":srv NOTICE me :line " + QByteArray::number(i) + "\r\n";
        f.session.Receive(flood);
        QVERIFY(f.session.HoldFull());
        // One release handles them all, since no request stands among them.
        QCOMPARE(describe(f.session.ReleaseHeld()).size(), 5000);
        QVERIFY(!f.session.HoldFull());
        QVERIFY(describe(f.session.ConnectionClosed()).contains("status Disconnected"));
        // A static text used when a chat could not be opened.
        QCOMPARE(TServerSession::DccChatNotOpenedLine("bob"),
                 QByteArray("*** DCC CHAT with bob not opened: the connection to the server "
                            "closed"));
    }

    // Channels asked for while the window connects or registers are joined
    // when the welcome ends (after the auto-join channel), each once; once
    // it has ended they are joined at once; a closed connection drops them.
    // A channel ends at a comma, a blank or a control character.
    void pendingChannelsWaitForTheWelcome()
    {
        // Channels asked for before the welcome ends are queued, then joined after the auto-join
        // channel.
        Fixture f;
        f.session.AutoJoinChannel = "auto";
        // The comma ends the name, so "0" is dropped and only "a" is queued.
        QVERIFY(describe(f.session.JoinWhenWelcome("a,0")).isEmpty());
        QVERIFY(describe(f.session.JoinWhenWelcome("b c")).isEmpty());
        // "A" equals the queued "a" regardless of case, so it is not added again.
        QVERIFY(describe(f.session.JoinWhenWelcome("A")).isEmpty());
        // A name cut at the first control byte is empty, so nothing is queued.
        QVERIFY(describe(f.session.JoinWhenWelcome("\r\nQUIT")).isEmpty());
        QCOMPARE(f.session.PendingChannels(), (QList<QByteArray>{"a", "b"}));
        // Connecting alone sends no JOIN; the queue waits for the end of the welcome.
        for (const QByteArray& e : describe(f.session.Connected()))
            QVERIFY2(!e.contains("JOIN"), e.constData());
        // 422 ends the welcome like 376; each name gets "#" put in front.
        QCOMPARE(describe(f.session.HandleLine(":srv 422 me :MOTD File is missing")),
                 (QByteArrayList{"send JOIN #auto", "send JOIN #a", "send JOIN #b",
                                 "status MOTD File is missing"}));
        QVERIFY(f.session.WelcomeEnded());
        // After the welcome, a join goes out at once, cut at the BEL byte.
        QCOMPARE(describe(f.session.JoinWhenWelcome("now\x07x")), QByteArrayList{"send JOIN #now"});
        // A second MOTD joins nothing again.
        QCOMPARE(describe(f.session.HandleLine(":srv 376 me :End of MOTD")),
                 QByteArrayList{"status End of MOTD"});
        // The next connection waits for its own welcome; a closed one drops
        // what waited.
        f.session.Connected();
        // A new connection starts before the welcome again.
        QVERIFY(!f.session.WelcomeEnded());
        f.session.JoinWhenWelcome("late");
        // A closed connection empties the queue, so the next MOTD joins nothing.
        f.session.ConnectionClosed();
        QVERIFY(f.session.PendingChannels().isEmpty());
        f.session.Connected();
        QCOMPARE(describe(f.session.HandleLine(":srv 376 me :End of MOTD")),
                 QByteArrayList{"status End of MOTD"});
        // A lookup or a connection that fails drops them too.
        TZentrelSettings settings;
        settings.IRCPort = QStringLiteral("6667");
        // Pass 0 fails at the lookup; pass 1 fails at the connect after a lookup.
        for (int failure = 0; failure < 2; ++failure) {
            f.session.ConnectionClosed();
            f.session.BeginConnect(settings);
            f.session.JoinWhenWelcome("gone");
            if (failure == 0) {
                f.session.LookupFailed();
            } else {
                bool connect = false;
                f.session.LookupDone("127.0.0.1", &connect);
                f.session.ConnectFailed(10061);
            }
            QVERIFY(f.session.PendingChannels().isEmpty());
        }
    }

    // Steps through the phases Idle, LookingUp, Connecting and back to Idle, including the port
    // parsing and the failure texts.
    void connecting()
    {
        using P = TServerSession::TPhase;
        Fixture f;
        TZentrelSettings settings;
        settings.IRCPort = QStringLiteral("6697");
        f.session.ServerText = QStringLiteral("irc.test");
        QCOMPARE(f.session.Phase(), P::Idle);
        QCOMPARE(describe(f.session.BeginConnect(settings)),
                 QByteArrayList{"status Looking up.. irc.test"});
        QCOMPARE(f.session.Phase(), P::LookingUp);
        // With no port in ServerText, the port setting is used.
        QCOMPARE(f.session.ConnectPort(), QStringLiteral("6697"));
        QVERIFY(f.session.AutoRenameNick);
        // A ":port" in the server text replaces the setting and is cut from the looked-up host.
        f.session.ServerText = QStringLiteral("irc.test:7000");
        QCOMPARE(describe(f.session.BeginConnect(settings)),
                 QByteArrayList{"status Looking up..irc.test"});
        QCOMPARE(f.session.LookupHost(), QStringLiteral("irc.test"));
        QCOMPARE(f.session.ConnectPort(), QStringLiteral("7000"));
        bool connect = false;
        // connect is set true when a port was found and the socket should be opened.
        QCOMPARE(describe(f.session.LookupDone("127.0.0.1", &connect)),
                 QByteArrayList{"status Connecting to 127.0.0.1"});
        QVERIFY(connect);
        QCOMPARE(f.session.Phase(), P::Connecting);
        // 10061 has its own text; other codes, like 10060 below, are shown by number.
        QCOMPARE(describe(f.session.ConnectFailed(10061)),
                 QByteArrayList{"status Connection refused!"});
        QCOMPARE(f.session.Phase(), P::Idle);
        f.session.BeginConnect(settings);
        f.session.LookupDone("127.0.0.1", &connect);
        QCOMPARE(describe(f.session.ConnectFailed(10060)),
                 QByteArrayList{"status Can't connect, error #10060"});
        f.session.ServerText = QStringLiteral("irc.test:x");
        f.session.BeginConnect(settings);
        // The port "x" is only rejected at LookupDone, so no connect is asked for and the phase
        // goes back to Idle.
        QCOMPARE(describe(f.session.LookupDone("127.0.0.1", &connect)),
                 QByteArrayList{"status Can't connect, bad port x"});
        QVERIFY(!connect);
        QCOMPARE(f.session.Phase(), P::Idle);
        // An emptied port setting is a bad port too, not port 0.
        settings.IRCPort.clear();
        f.session.ServerText = QStringLiteral("irc.test");
        f.session.BeginConnect(settings);
        // The port text is empty, so nothing follows "bad port ".
        QCOMPARE(describe(f.session.LookupDone("127.0.0.1", &connect)),
                 QByteArrayList{"status Can't connect, bad port "});
        QVERIFY(!connect);
        f.session.BeginConnect(settings);
        QCOMPARE(describe(f.session.LookupFailed()), QByteArrayList{"status Server name unknow"});
        QCOMPARE(f.session.Phase(), P::Idle);
        // Refused before anything is sent: "!" or "#", and a nick of blanks
        // only (the server would take "NICK " as a syntax error).
        for (const QByteArray nick : {"a!b", "#a", "", " ", "   ", "\t", " \t "})
            QVERIFY2(!TServerSession::NickUsable(nick), nick.constData());
        // Inner blanks and non-ASCII letters are allowed.
        for (const QByteArray nick : {"ok", " ok", "o k", "สมชาย"})
            QVERIFY2(TServerSession::NickUsable(nick), nick.constData());
    }

    // Disconnect in each phase; then the results a cancelled lookup or
    // connect might still bring, which change nothing.
    void disconnectInEachPhase_data()
    {
        // steps are the calls made before Disconnect: "begin", "lookup" or anything else for
        // Connected.
        QTest::addColumn<QByteArrayList>("steps");
        QTest::addColumn<QByteArrayList>("effects");
        // The phase expected after Disconnect, as an int so it fits in a data column.
        QTest::addColumn<int>("after");
        const QByteArray quit = "send " + Texts::DisconnectQuit();
        const int idle = int(TServerSession::TPhase::Idle);
        // Disconnect always sends the quit line; "Disconnected" is shown only while a lookup or
        // connect is cut short.
        QTest::newRow("idle") << QByteArrayList{} << QByteArrayList{quit} << idle;
        QTest::newRow("looking up")
            << QByteArrayList{"begin"} << QByteArrayList{quit, "status Disconnected"} << idle;
        QTest::newRow("connecting") << QByteArrayList{"begin", "lookup"}
                                    << QByteArrayList{quit, "status Disconnected"} << idle;
        // A connection ends when its socket has closed (ConnectionClosed).
        QTest::newRow("connected")
            << QByteArrayList{"begin", "lookup", "connected"} << QByteArrayList{quit}
            << int(TServerSession::TPhase::Connected);
    }
    // For each row, disconnects in the given phase; once Idle, late lookup and connect results
    // change nothing.
    void disconnectInEachPhase()
    {
        QFETCH(QByteArrayList, steps);
        QFETCH(QByteArrayList, effects);
        QFETCH(int, after);
        Fixture f;
        bool connect = false;
        for (const QByteArray& step : steps) {
            if (step == "begin")
                f.session.BeginConnect(TZentrelSettings());
            else if (step == "lookup")
                f.session.LookupDone("127.0.0.1", &connect);
            else
                f.session.Connected();
        }
        QCOMPARE(describe(f.session.Disconnect()), effects);
        QCOMPARE(int(f.session.Phase()), after);
        if (after != int(TServerSession::TPhase::Idle))
            return;
        // Set to true first, so that the check below shows LookupDone clears it.
        connect = true;
        QCOMPARE(describe(f.session.LookupDone("127.0.0.1", &connect)), QByteArrayList{});
        QVERIFY(!connect);
        QCOMPARE(describe(f.session.LookupFailed()), QByteArrayList{});
        QCOMPARE(describe(f.session.ConnectFailed(10061)), QByteArrayList{});
        QCOMPARE(f.session.Phase(), TServerSession::TPhase::Idle);
    }

    // The channel list: a complete LIST writes the cache, and the next
    // connection fills the list from it.
    void channelListCache()
    {
        // The server text holds "../", and the cache file must still land directly in DataFolder.
        Fixture f;
        f.session.ServerText = QStringLiteral("../irc.test:6667");
        // The \x02 in the first topic is removed; "&b" has a user count that is not a number and
        // an empty topic.
        feed(f.session, {":srv 321 me C :U", ":srv 322 me #a 5 :first \x02topic",
                         ":srv 322 me &b x :", ":srv 323 me :End of LIST"});
        const QString file = f.session.ChannelCacheFile();
        QCOMPARE(QFileInfo(file).absolutePath(),
                 QFileInfo(f.session.DataFolder).absoluteFilePath());
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // Each row is three CR LF lines: name, users and topic, with the users text kept as sent.
        QCOMPARE(in.readAll(), QByteArray("#a\r\n5\r\nfirst topic\r\n&b\r\nx\r\n\r\n"));

        // A second session on the same folder and server reads that cache when it connects.
        TServerSession next(f.transfers);
        next.ServerText = f.session.ServerText;
        next.DataFolder = f.session.DataFolder;
        next.NickBox = "me";
        // Connecting renames the tab, marks the session busy, sets the caption, registers with
        // NICK and USER, and resets the list from the cache.
        QCOMPARE(
            describe(next.Connected()),
            (QByteArrayList{"tab 0 IRC:../irc.test:6667", "busy",
                            "server-caption IRC Plugin - ../irc.test:6667", "status Connected",
                            "send NICK me", "send USER bvIRC * * :Brevant++ User", "list-reset"}));
        QCOMPARE(next.ChannelRows().size(), 2);
        QCOMPARE(next.ChannelRows()[0].Topic, QByteArray("first topic"));
        // After sorting by column 1, "&b" comes first.
        next.SortChannelList(1);
        QCOMPARE(next.ChannelRows()[0].Name, QByteArray("&b"));
        QCOMPARE(describe(next.JoinChannels({"#a", "&b"})),
                 (QByteArrayList{"send JOIN #a", "send JOIN &b"}));
        QCOMPARE(describe(next.RetrieveList()), QByteArrayList{"send LIST"});
    }

    // Closing sends the close quit, frees every child, then sends the disconnect quit.
    void closing()
    {
        Fixture f;
        feed(f.session, {kJoin, ":bob!b@h PRIVMSG me :hi"});
        QCOMPARE(describe(f.session.Closing()),
                 (QByteArrayList{"send " + Texts::CloseQuit(), "free 1", "free 2",
                                 "send " + Texts::DisconnectQuit()}));
        QVERIFY(f.session.ChildIds().isEmpty());
        // The window made after Closing gets id 3: ids are not reused.
        feed(f.session, {kJoin});
        QCOMPARE(
            describe(f.session.ConnectionClosed()),
            (QByteArrayList{"tab 0 IRC:Disconnected", "idle", "status Disconnected", "free 3"}));
    }
};

// No QApplication object is created; the tests need no event loop.
QTEST_APPLESS_MAIN(TestServerSession)
#include "test_serversession.moc"
