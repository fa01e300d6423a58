/*
 * Exercises the DCC chat and file-transfer code through Qt Test: parsing the arguments of incoming
 * DCC requests, building outgoing request lines, turning offered names into local file names and
 * save plans, the table of unfinished receptions, disk-space and address checks, matching of
 * RESUME and ACCEPT, acknowledgement framing and send/receive flow control, and the transfer file
 * itself. Each private slot is its own case, and a slot ending in _data supplies the rows for the
 * slot of the same name. Filesystem cases work inside a QTemporaryDir, so every file they create
 * disappears with it. The describe helper flattens a parse result into one line of text so a whole
 * offer compares with one QCOMPARE.
 */
#include "chat/DccFiles.h"
#include "chat/DccListen.h"
#include "chat/DccOffer.h"
#include "chat/DccTransfer.h"

#include "platform/Cp874.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Zentrel;

namespace {

// The 0x01 byte that frames a DCC request inside a PRIVMSG; the expected outgoing lines and chat
// texts are built around it.
const QByteArray c1 = "\x01";

// Flattens a parse result into text: "refused <kind>: <reason>" when no offer came out, otherwise
// a per-kind summary with the file name in brackets so blanks inside it stay visible. For example
// "SEND file.txt 2130706433 4000" gives "send [file.txt] 2130706433 4000 -", the dash standing for
// an absent size.
QByteArray describe(const TDccParse& p)
{
    // A refusal still reports the request word it saw; for input with no words that is empty,
    // which is why the "nothing" row expects "refused : no request".
    if (!p.Offer)
        return "refused " + p.Kind + ": " + p.Reason;
    const TDccOffer& o = *p.Offer;
    switch (o.Kind) {
    case TDccKind::Chat:
        // A chat offer carries no file name or size, so only address and port are shown.
        return "chat " + QByteArray::number(o.Address) + ' ' + QByteArray::number(o.Port);
    case TDccKind::Send:
        return "send [" + o.FileName + "] " + QByteArray::number(o.Address) + ' ' +
               QByteArray::number(o.Port) + ' ' +
               (o.HasSize ? QByteArray::number(o.Size) : QByteArray("-"));
    // RESUME and ACCEPT carry no address, only the port of the original offer and the byte
    // position, so they share one format and differ only in the leading word.
    case TDccKind::Resume:
    case TDccKind::Accept:
        return QByteArray(o.Kind == TDccKind::Resume ? "resume [" : "accept [") + o.FileName +
               "] " + QByteArray::number(o.Port) + ' ' + QByteArray::number(o.Position);
    }
    // Keeps every path returning; an empty result matches none of the expected texts, so an
    // unlisted kind would fail the comparison.
    return {};
}

// Creates or truncates the file and fills it with size 'x' bytes; transferFiles relies on that
// content when it checks the resumed file. QVERIFY here only returns from the helper, so a failed
// open marks the case failed while the caller goes on.
void touch(const QString& path, qint64 size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The bytes reach the file when the QFile is destroyed and closes at the end of the helper.
    f.write(QByteArray(size, 'x'));
}

} // namespace

// One Qt Test object; every private slot runs as its own case, in declaration order, with no state
// shared between slots.
class TestDcc : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the text after "DCC" and the describe() summary it must yield. The accepted
    // rows show that the request word is case-insensitive, runs of blanks count as one separator,
    // words beyond the last expected field are ignored, double quotes allow blanks in a name, and
    // addresses are decimal 32-bit numbers.
    void parseOffer_data()
    {
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QByteArray>("offer");

        QTest::newRow("send") << QByteArray("SEND file.txt 2130706433 4000 2500")
                              << QByteArray("send [file.txt] 2130706433 4000 2500");
        QTest::newRow("send without size") << QByteArray("SEND file.txt 2130706433 4000")
                                           << QByteArray("send [file.txt] 2130706433 4000 -");
        // Lower-case "send", doubled blanks and the trailing "token" are all tolerated; the size
        // is the fifth word and nothing after it is read.
        QTest::newRow("send, lower case, extra words")
            << QByteArray("send  a  1  2  3 token") << QByteArray("send [a] 1 2 3");
        QTest::newRow("quoted name with blanks")
            << QByteArray("SEND \"my file.txt\" 3232235777 4000 10")
            << QByteArray("send [my file.txt] 3232235777 4000 10");
        // Upper limits: 4294967295 is 2^32-1, the largest address, 65535 the largest port, and
        // 9223372036854775807 is 2^63-1, the largest size, one below the "size beyond 63 bits"
        // row.
        QTest::newRow("address above 2^31, size above 4 GiB")
            << QByteArray("SEND big 4294967295 65535 9223372036854775807")
            << QByteArray("send [big] 4294967295 65535 9223372036854775807");
        // Fields are taken by position, so the word after SEND is the file name even when it reads
        // CHAT.
        QTest::newRow("a file named CHAT")
            << QByteArray("SEND CHAT 1 4000 5") << QByteArray("send [CHAT] 1 4000 5");
        // For CHAT the word after the protocol is the address and the one after that the port; a
        // fifth word, here SEND, is ignored.
        QTest::newRow("a file named SEND offered as chat")
            << QByteArray("CHAT chat 1 4000 SEND") << QByteArray("chat 1 4000");
        QTest::newRow("chat") << QByteArray("CHAT chat 2130706433 4001")
                              << QByteArray("chat 2130706433 4001");
        QTest::newRow("resume") << QByteArray("RESUME file.txt 4000 300")
                                << QByteArray("resume [file.txt] 4000 300");
        // Two blanks before the port parse like one; this is the exact shape DccAcceptLine
        // produces in outgoingTexts.
        QTest::newRow("accept with two blanks")
            << QByteArray("ACCEPT file.ext  4000 300") << QByteArray("accept [file.ext] 4000 300");
        QTest::newRow("resume of a quoted name")
            << QByteArray("RESUME \"a b\" 4000 1") << QByteArray("resume [a b] 4000 1");

        // Only blanks: no request word at all, hence the empty kind before the colon.
        QTest::newRow("nothing") << QByteArray("  ") << QByteArray("refused : no request");
        QTest::newRow("unknown") << QByteArray("XMIT a 1 2")
                                 << QByteArray("refused XMIT: unknown request");
        // 4294967296 is 2^32, one past the largest address.
        QTest::newRow("address too big")
            << QByteArray("SEND a 4294967296 4000") << QByteArray("refused SEND: bad address");
        QTest::newRow("negative address")
            << QByteArray("SEND a -1 4000") << QByteArray("refused SEND: bad address");
        // A well-formed zero address gets its own reason, distinct from a malformed one.
        QTest::newRow("address 0")
            << QByteArray("SEND a 0 4000") << QByteArray("refused SEND: address 0");
        // Dotted form is not accepted in an offer; only the single decimal number is.
        QTest::newRow("dotted address")
            << QByteArray("CHAT chat 127.0.0.1 4000") << QByteArray("refused CHAT: bad address");
        // Port 0 is refused with its own reason even though the size and a further word follow it.
        QTest::newRow("port 0") << QByteArray("SEND a 1 0 5 77")
                                << QByteArray(
                                       "refused SEND: port 0 (passive DCC is not supported)");
        QTest::newRow("port too big")
            << QByteArray("SEND a 1 65536") << QByteArray("refused SEND: bad port");
        QTest::newRow("no port") << QByteArray("SEND a 1") << QByteArray("refused SEND: no port");
        QTest::newRow("bad size") << QByteArray("SEND a 1 4000 12k")
                                  << QByteArray("refused SEND: bad size");
        // 2^63 no longer fits a signed 64-bit size, so it is refused instead of wrapping.
        QTest::newRow("size beyond 63 bits") << QByteArray("SEND a 1 4000 9223372036854775808")
                                             << QByteArray("refused SEND: bad size");
        // Only decimal digits are read; a 0x prefix makes the whole address bad.
        QTest::newRow("hex number")
            << QByteArray("SEND a 0x7f000001 4000") << QByteArray("refused SEND: bad address");
        // An opening quote needs a closing one, and the closing quote must end the word, as the
        // next row shows.
        QTest::newRow("unclosed quote")
            << QByteArray("SEND \"a b 1 4000") << QByteArray("refused SEND: bad quoted file name");
        QTest::newRow("quote glued to a word")
            << QByteArray("SEND \"a\"b 1 4000") << QByteArray("refused SEND: bad quoted file name");
        QTest::newRow("empty quoted name")
            << QByteArray("SEND \"\" 1 4000") << QByteArray("refused SEND: empty file name");
        // The missing-field rows reveal the field order each request expects: SEND name, address,
        // port, optional size; CHAT protocol, address, port; RESUME name, port, position.
        QTest::newRow("no file") << QByteArray("SEND") << QByteArray("refused SEND: no file name");
        QTest::newRow("chat without address")
            << QByteArray("CHAT chat") << QByteArray("refused CHAT: no address");
        QTest::newRow("chat without protocol")
            << QByteArray("CHAT") << QByteArray("refused CHAT: no protocol");
        QTest::newRow("resume without position")
            << QByteArray("RESUME f 4000") << QByteArray("refused RESUME: no position");
        // A position is unsigned; a minus sign makes it bad rather than missing.
        QTest::newRow("resume with a negative position")
            << QByteArray("RESUME f 4000 -5") << QByteArray("refused RESUME: bad position");
    }
    // Parses one row's arguments and compares the flattened result with the expected summary.
    void parseOffer()
    {
        QFETCH(QByteArray, arguments);
        QFETCH(QByteArray, offer);
        QCOMPARE(describe(ParseDccOffer(arguments)), offer);
    }

    // Covers address conversion in both directions and the exact bytes of each outgoing line, plus
    // how a received chat line is shown.
    void outgoingTexts()
    {
        // 192*2^24 + 168*2^16 + 1*2^8 + 1 = 3232235777, so the first dotted part is the high byte.
        QCOMPARE(DottedAddress(3232235777u), QByteArray("192.168.1.1"));
        QCOMPARE(ParseDottedAddress("192.168.1.1"), std::optional<quint32>(3232235777u));
        // Fewer than four parts, or any part above 255, yields no address.
        QCOMPARE(ParseDottedAddress("1.2.3"), std::nullopt);
        QCOMPARE(ParseDottedAddress("1.2.3.256"), std::nullopt);
        // Each blank becomes its own underscore; runs are not collapsed.
        QCOMPARE(SpacesToUnderscores("a b  c"), QByteArray("a_b__c"));
        QCOMPARE(DccChatOfferLine("bob", 2130706433, 4000),
                 "PRIVMSG bob :" + c1 + "DCC CHAT chat 2130706433 4000" + c1);
        // The notice keeps the name as given, blanks included, and shows the address in dotted
        // form.
        QCOMPARE(DccSendNoticeLine("bob", "my file.txt", 2130706433),
                 QByteArray("NOTICE bob :DCC Send my file.txt (127.0.0.1)"));
        // In the SEND line both the blank and the 0x01 byte inside the name become underscores, so
        // the name cannot end the frame early or split into fields; a size past 2^32 is printed in
        // full.
        QCOMPARE(DccSendOfferLine("bob", "my file\x01.txt", 3232235777u, 4000, 5000000000ull),
                 "PRIVMSG bob :" + c1 + "DCC SEND my_file_.txt 3232235777 4000 5000000000" + c1);
        // Only the last path component is offered, converted to Cp874; its blank survives here and
        // is replaced only when the SEND line is built.
        QCOMPARE(OfferFileName(QStringLiteral("/home/u/Docs/เอกสาร 1.txt")),
                 Cp874::fromUnicode(QStringLiteral("เอกสาร 1.txt")));
        // The nick is trimmed, and a name with a blank is quoted instead of underscored, matching
        // the quoted-name parse rows.
        QCOMPARE(DccResumeLine(" bob ", "a b.txt", 4000, 300),
                 "PRIVMSG bob :" + c1 + "DCC RESUME \"a b.txt\" 4000 300" + c1);
        // ACCEPT does not repeat the real name: it always sends "file.ext" followed by two blanks,
        // which the parser accepts.
        QCOMPARE(DccAcceptLine("bob", 4000, 300),
                 "PRIVMSG bob :" + c1 + "DCC ACCEPT file.ext  4000 300" + c1);
        // Surrounding blanks and the trailing carriage return are dropped before the line is shown
        // with the nick.
        QCOMPARE(DccChatTexts::Received("bob", " hi \r"), QByteArray("<bob> hi"));
        // An action inside the chat shows as one.
        QCOMPARE(DccChatTexts::Received("bob", c1 + "ACTION waves" + c1 + "\r"),
                 QByteArray("* bob waves"));
        // A leading blank before 0x01 is tolerated, ACTION is matched case-insensitively, and the
        // closing 0x01 may be missing.
        QCOMPARE(DccChatTexts::Received("bob", " " + c1 + "action waves"),
                 QByteArray("* bob waves"));
        // An action with no text still shows as an action, just the nick.
        QCOMPARE(DccChatTexts::Received("bob", c1 + "ACTION" + c1), QByteArray("* bob"));
        // Without the 0x01 prefix the word ACTION is ordinary text.
        QCOMPARE(DccChatTexts::Received("bob", "ACTION waves"), QByteArray("<bob> ACTION waves"));
        // Any other framed request is shown as plain text, with both 0x01 bytes removed.
        QCOMPARE(DccChatTexts::Received("bob", c1 + "VERSION" + c1), QByteArray("<bob> VERSION"));
        // Framing counts only at the start: here the inner 0x01 stays in the shown text and only
        // the final one is removed.
        QCOMPARE(DccChatTexts::Received("bob", "x " + c1 + "ACTION y" + c1),
                 "<bob> x " + c1 + "ACTION y");
    }

    // Where auto-receive connects without asking: not to multicast,
    // broadcast, reserved or 0.0.0.0/8 addresses, not below port 1024, and
    // to loopback only when the server is there too. LAN addresses stay.
    void autoConnectRefusal_data()
    {
        // An empty refusal means auto-receive may connect; otherwise it is the exact reason text.
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("serverOnLoopback");
        QTest::addColumn<QByteArray>("refusal");
        // Port 1024 itself passes, as the next row shows; the refusal applies only below it.
        QTest::newRow("lan") << QByteArray("192.168.1.5") << 5000 << false << QByteArray();
        QTest::newRow("private 10/8") << QByteArray("10.1.2.3") << 1024 << false << QByteArray();
        QTest::newRow("public") << QByteArray("203.0.113.9") << 65535 << false << QByteArray();
        QTest::newRow("zero") << QByteArray("0.0.0.0") << 5000 << true
                              << QByteArray("address 0.0.0.0 in 0.0.0.0/8");
        QTest::newRow("0/8") << QByteArray("0.1.2.3") << 5000 << false
                             << QByteArray("address 0.1.2.3 in 0.0.0.0/8");
        QTest::newRow("multicast low") << QByteArray("224.0.0.1") << 5000 << false
                                       << QByteArray("multicast address 224.0.0.1");
        QTest::newRow("multicast high") << QByteArray("239.255.255.255") << 5000 << true
                                        << QByteArray("multicast address 239.255.255.255");
        QTest::newRow("broadcast") << QByteArray("255.255.255.255") << 5000 << true
                                   << QByteArray("broadcast address 255.255.255.255");
        QTest::newRow("reserved") << QByteArray("240.0.0.1") << 5000 << false
                                  << QByteArray("reserved address 240.0.0.1");
        QTest::newRow("loopback, server elsewhere")
            << QByteArray("127.0.0.1") << 5000 << false
            << QByteArray("loopback address 127.0.0.1 while the server is not on loopback");
        QTest::newRow("loopback 127/8, server elsewhere")
            << QByteArray("127.9.9.9") << 5000 << false
            << QByteArray("loopback address 127.9.9.9 while the server is not on loopback");
        QTest::newRow("loopback with the server")
            << QByteArray("127.0.0.1") << 5000 << true << QByteArray();
        QTest::newRow("low port") << QByteArray("192.168.1.5") << 1023 << false
                                  << QByteArray("port 1023 below 1024");
        // The port rule still applies when loopback itself would be allowed.
        QTest::newRow("port 22 on loopback")
            << QByteArray("127.0.0.1") << 22 << true << QByteArray("port 22 below 1024");
    }
    void autoConnectRefusal()
    {
        QFETCH(QByteArray, address);
        QFETCH(int, port);
        QFETCH(bool, serverOnLoopback);
        QFETCH(QByteArray, refusal);
        // Every address in the rows is valid dotted text, so dereferencing the parse result is
        // sound here.
        QCOMPARE(AutoConnectRefusal(*ParseDottedAddress(address), quint16(port), serverOnLoopback),
                 refusal);
    }

    void receivedFileName_data()
    {
        QTest::addColumn<QByteArray>("offered");
        QTest::addColumn<QString>("name"); // empty: refused
        QTest::newRow("plain") << QByteArray("file.txt") << "file.txt";
        QTest::newRow("parent folders") << QByteArray("../x") << "x";
        QTest::newRow("absolute") << QByteArray("/etc/passwd") << "passwd";
        QTest::newRow("backslashes") << QByteArray("..\\..\\boot.ini") << "boot.ini";
        QTest::newRow("leading dot") << QByteArray(".bashrc") << "_bashrc";
        // The literal is split after \x01 because a hex escape would otherwise swallow the
        // following c; the row expects CR, 0x01 and 0x7f each to become an underscore.
        QTest::newRow("control characters") << QByteArray("a\rb\x01"
                                                          "c\x7f")
                                            << "a_b_c_";
        QTest::newRow("thai") << Cp874::fromUnicode(QStringLiteral("ไฟล์.txt"))
                              << QStringLiteral("ไฟล์.txt");
        // Inputs that leave no usable last component (nothing, a lone dot or dots, a bare
        // separator, or a path ending in ..) are refused.
        QTest::newRow("empty") << QByteArray("") << "";
        QTest::newRow("dot") << QByteArray(".") << "";
        QTest::newRow("dot dot") << QByteArray("..") << "";
        QTest::newRow("slash") << QByteArray("/") << "";
        QTest::newRow("backslash") << QByteArray("\\") << "";
        QTest::newRow("folder then dot dot") << QByteArray("a/..") << "";
    }
    void receivedFileName()
    {
        QFETCH(QByteArray, offered);
        QFETCH(QString, name);
        const TReceivedName r = ReceivedFileName(offered);
        QCOMPARE(r.Name, name);
        // ok() must agree with a non-empty name.
        QCOMPARE(r.ok(), !name.isEmpty());
        // Any refusal must carry a reason text.
        QVERIFY(r.ok() || !r.Reason.isEmpty());
    }

    // U+0E01 takes 3 bytes in UTF-8, so 200 of them plus ".txt" come to 604 bytes; the name must
    // be cut to at most 240 bytes and still keep its extension.
    void longNamesAreCut()
    {
        const QString thai = QString(200, QChar(0x0E01)) + QStringLiteral(".txt");
        const TReceivedName r = ReceivedFileName(Cp874::fromUnicode(thai));
        QVERIFY(r.ok());
        QVERIFY(r.Name.toUtf8().size() <= 240);
        QVERIFY(r.Name.endsWith(QStringLiteral(".txt")));
    }

    void savePlanNeverOverwrites()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        // Nothing there: receive under the offered name.
        const TDccUnfinished none;
        // Shortcut for the auto-receive choice with the empty table and sender "bob".
        auto automatic = [&](const TDccSavePlan& p, const QByteArray& name, quint64 size) {
            return PlanAutoReceive(p, "bob", name, size, none).Choice;
        };
        // Nothing named new.bin exists, so the plan neither resumes nor calls it complete and
        // receives under the offered name.
        TDccSavePlan plan = PlanDccSave(folder, QStringLiteral("new.bin"), 2500, none);
        QVERIFY(!plan.ResumeEnabled && !plan.Complete);
        QCOMPARE(plan.ReceivePath, folder + QStringLiteral("/new.bin"));
        QCOMPARE(automatic(plan, "new.bin", 2500), TDccAutoChoice::Receive);

        // A partial file: the prompt offers to resume at its size, or to
        // receive under a new name; auto-receive, which resumes only what it
        // left unfinished itself, takes the new name.
        touch(folder + QStringLiteral("/part.bin"), 300);
        plan = PlanDccSave(folder, QStringLiteral("part.bin"), 2500, none);
        QVERIFY(plan.ResumeEnabled);
        QCOMPARE(plan.ResumePosition, quint64(300));
        // The free name inserts " (2)" before the extension, not after it.
        QCOMPARE(plan.ReceivePath, folder + QStringLiteral("/part (2).bin"));
        QCOMPARE(automatic(plan, "part.bin", 2500), TDccAutoChoice::Receive);
        QCOMPARE(PlanAutoReceive(plan, "bob", "part.bin", 2500, none).Path,
                 folder + QStringLiteral("/part (2).bin"));

        // An offer without size never resumes.
        plan = PlanDccSave(folder, QStringLiteral("part.bin"), 0, none);
        QVERIFY(!plan.ResumeEnabled && !plan.Complete);
        QCOMPARE(automatic(plan, "part.bin", 0), TDccAutoChoice::Receive);

        // An empty file does not resume either.
        touch(folder + QStringLiteral("/empty.bin"), 0);
        // Called without a table, the plan still sees the 0-byte file as taken.
        plan = PlanDccSave(folder, QStringLiteral("empty.bin"), 100);
        QVERIFY(!plan.ResumeEnabled);
        QCOMPARE(plan.ReceivePath, folder + QStringLiteral("/empty (2).bin"));

        // As large as the offer, or larger: complete, nothing to do.
        plan = PlanDccSave(folder, QStringLiteral("part.bin"), 300);
        QVERIFY(plan.Complete && !plan.ResumeEnabled);
        QCOMPARE(automatic(plan, "part.bin", 300), TDccAutoChoice::Skip);
        QCOMPARE(PlanAutoReceive(plan, "bob", "part.bin", 300, none).SkipReason,
                 QByteArray("the file is already complete"));
        plan = PlanDccSave(folder, QStringLiteral("part.bin"), 200);
        QVERIFY(plan.Complete);

        // A symbolic link, even a dangling one, is never written through.
        QVERIFY(QFile::link(folder + QStringLiteral("/nowhere"), folder + QStringLiteral("/link")));
        // PathOccupied reports the dangling link as taken, so its name is not reused.
        QVERIFY(PathOccupied(folder + QStringLiteral("/link")));
        plan = PlanDccSave(folder, QStringLiteral("link"), 100);
        QVERIFY(!plan.ResumeEnabled && !plan.Complete);
        // A name without an extension gets " (2)" at the end.
        QCOMPARE(plan.ReceivePath, folder + QStringLiteral("/link (2)"));

        // Names in use are skipped.
        touch(folder + QStringLiteral("/part (2).bin"), 1);
        // part (2).bin is now taken as well, so numbering moves on to 3.
        QCOMPARE(UniqueFileName(folder, QStringLiteral("part.bin")),
                 QStringLiteral("part (3).bin"));
        // A name that is free comes back unchanged.
        QCOMPARE(UniqueFileName(folder, QStringLiteral("_bashrc")), QStringLiteral("_bashrc"));
        QDir().mkdir(folder + QStringLiteral("/dir"));
        // A directory occupies its name just as a file does.
        QCOMPARE(UniqueFileName(folder, QStringLiteral("dir")), QStringLiteral("dir (2)"));
    }

    // Auto-receive resumes a reception of this run that did not complete,
    // in the file it wrote (here "part (2).bin"), for the same sender,
    // offered name and size only, and never while a reception still writes the file;
    // the prompt never offers to resume a file that is being written.
    void autoReceiveResumesOnlyWhatThisRunLeftUnfinished()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        // A file the user already had is never in the table, so auto-receive will not resume into
        // it.
        touch(folder + QStringLiteral("/part.bin"), 100); // the user's own
        const QString ours = folder + QStringLiteral("/part (2).bin");
        TDccUnfinished table;
        // Registers bob's 2500-byte offer as being written into ours; the file itself is created
        // only on the next line.
        table.Started("bob", "part.bin", 2500, ours);
        touch(ours, 700);
        // This plan is made while ours is being written and is reused below; the later results
        // change only with the table and the files, which shows PlanAutoReceive reads both at the
        // time it is called.
        const TDccSavePlan plan = PlanDccSave(folder, QStringLiteral("part.bin"), 2500, table);
        // Still being written: neither the prompt nor auto-receive resumes.
        QVERIFY(table.Writing(ours));
        QCOMPARE(PlanAutoReceive(plan, "bob", "part.bin", 2500, table).Choice,
                 TDccAutoChoice::Receive);
        // part (2).bin is occupied by the reception under way, so the new name is part (3).bin.
        QCOMPARE(PlanAutoReceive(plan, "bob", "part.bin", 2500, table).Path,
                 folder + QStringLiteral("/part (3).bin"));
        table.Started("bob", "x.bin", 50, folder + QStringLiteral("/x.bin"));
        touch(folder + QStringLiteral("/x.bin"), 10);
        // x.bin holds 10 of 50 bytes but is being written, so the prompt's Resume stays off; once
        // Stopped it is enabled.
        QVERIFY(!PlanDccSave(folder, QStringLiteral("x.bin"), 50, table).ResumeEnabled);
        table.Stopped(folder + QStringLiteral("/x.bin"));
        QVERIFY(PlanDccSave(folder, QStringLiteral("x.bin"), 50, table).ResumeEnabled);

        // Interrupted: resumed at its size, in its own file (a later try
        // that stopped before its first byte leaves nothing to resume).
        table.Stopped(ours);
        // A second try of the same offer into part (3).bin stops with 0 bytes; that entry must not
        // displace ours, which holds 700 bytes.
        table.Started("bob", "part.bin", 2500, folder + QStringLiteral("/part (3).bin"));
        touch(folder + QStringLiteral("/part (3).bin"), 0);
        table.Stopped(folder + QStringLiteral("/part (3).bin"));
        TDccAutoPlan a = PlanAutoReceive(plan, "bob", "part.bin", 2500, table);
        QCOMPARE(a.Choice, TDccAutoChoice::Resume);
        QCOMPARE(a.Path, ours);
        QCOMPARE(a.ResumePosition, quint64(700));
        // Only the same offer resumes it: from the same sender (its nick
        // compared case-insensitively, ASCII letters only), of the same
        // name and size. Any other offer, another user's who knows both
        // too, is received under the free name.
        const TDccSavePlan now = PlanDccSave(folder, QStringLiteral("part.bin"), 2500, table);
        QCOMPARE(now.ReceivePath, folder + QStringLiteral("/part (4).bin"));
        // Each offer either resumes into ours or goes to the plan's free name. Nick case is
        // ignored, but the name comparison is case-sensitive ("Part.bin" fails) and the size must
        // match exactly (2501 fails).
        const struct
        {
            const char* nick;
            const char* name;
            quint64 size;
            bool resumed;
        } offers[] = {
            {"bob", "part.bin", 2500, true},  {"BoB", "part.bin", 2500, true},
            {"eve", "part.bin", 2500, false}, {"bobby", "part.bin", 2500, false},
            {"bo", "part.bin", 2500, false},  {"", "part.bin", 2500, false},
            {"bob", "part.bin", 2501, false}, {"bob", "Part.bin", 2500, false},
        };
        for (const auto& o : offers) {
            const TDccAutoPlan got = PlanAutoReceive(now, o.nick, o.name, o.size, table);
            QVERIFY2(got.Choice == (o.resumed ? TDccAutoChoice::Resume : TDccAutoChoice::Receive),
                     o.nick);
            QCOMPARE(got.Path, o.resumed ? ours : now.ReceivePath);
        }
        // The file gone, replaced by a link, or emptied: nothing to resume.
        QFile::remove(ours);
        // ours replaced by a link to the user's part.bin: no longer resumed.
        QVERIFY(QFile::link(folder + QStringLiteral("/part.bin"), ours));
        QCOMPARE(PlanAutoReceive(plan, "bob", "part.bin", 2500, table).Choice,
                 TDccAutoChoice::Receive);
        QFile::remove(ours);
        touch(ours, 0);
        QCOMPARE(PlanAutoReceive(plan, "bob", "part.bin", 2500, table).Choice,
                 TDccAutoChoice::Receive);
        // Completed: the entry goes.
        touch(ours, 700);
        QVERIFY(PlanAutoReceive(plan, "bob", "part.bin", 2500, table).Choice ==
                TDccAutoChoice::Resume);
        table.Completed(ours);
        QCOMPARE(PlanAutoReceive(plan, "bob", "part.bin", 2500, table).Choice,
                 TDccAutoChoice::Receive);
        // Three receptions were started and only ours was completed; the other two entries stay
        // counted.
        QCOMPARE(table.Count(), 2);
    }

    // A reception holds its file from the moment it creates or opens it,
    // whatever its offer's size: while it writes, no offer of that name
    // resumes into the file or counts it as complete (the prompt's Resume
    // is off, receiving and auto-receive go to a new name), under that name
    // or another of the same file. One without a size (or of size 0) is
    // never resumable afterwards.
    void aFileBeingWrittenHasOneWriter_data()
    {
        // -1 means the first offer had no size at all, 0 a size of zero; only 5000 makes its
        // reception sized. The loops yield 18 rows.
        QTest::addColumn<qint64>("first"); // the first offer's size; -1: none
        QTest::addColumn<QByteArray>("nick");
        QTest::addColumn<qint64>("second");
        for (const qint64 first : {qint64(-1), qint64(0), qint64(5000)})
            for (const char* nick : {"bob", "BOB", "eve"})
                for (const qint64 second : {qint64(5000), qint64(800)})
                    QTest::addRow("first %lld, then %s offers %lld", first, nick, second)
                        << first << QByteArray(nick) << second;
    }
    void aFileBeingWrittenHasOneWriter()
    {
        QFETCH(qint64, first);
        QFETCH(QByteArray, nick);
        QFETCH(qint64, second);
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QString path = folder + QStringLiteral("/s.bin");
        TDccUnfinished table;
        // Only a positive size makes the reception resumable later.
        const bool sized = first > 0;
        touch(path, 1000);
        // The longer form also passes whether the offer was sized and the file's id; -1 is clamped
        // to size 0.
        table.Started("bob", "s.bin", quint64(qMax<qint64>(first, 0)), path, sized, FileIdOf(path));
        QVERIFY(table.Writing(path));
        // The same file under another name (a hard link) is written too.
        const QString other = folder + QStringLiteral("/t.bin");
        // POSIX link() makes a hard link and returns 0 on success, giving the same file a second
        // name.
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()),
                 0);
        // By path alone t.bin is not seen as written; its file id, which equals that of s.bin, is
        // what matches.
        QVERIFY(!table.Writing(other));
        QVERIFY(table.Writing(other, FileIdOf(other)));
        for (const QString& name : {QStringLiteral("s.bin"), QStringLiteral("t.bin")}) {
            const TDccSavePlan plan = PlanDccSave(folder, name, quint64(second), table);
            QVERIFY(plan.BeingWritten);
            QVERIFY(!plan.ResumeEnabled && !plan.Complete);
            // completeBaseName drops ".bin", so the free names are s (2).bin and t (2).bin.
            QCOMPARE(plan.ReceivePath, folder + u'/' + QFileInfo(name).completeBaseName() +
                                           QStringLiteral(" (2).bin"));
            const TDccAutoPlan a =
                PlanAutoReceive(plan, nick, name.toLatin1(), quint64(second), table);
            QCOMPARE(a.Choice, TDccAutoChoice::Receive);
            QCOMPARE(a.Path, plan.ReceivePath);
        }
        // It stops early: only a sized offer's reception may be resumed, by
        // its own sender and offer.
        table.Stopped(path);
        QVERIFY(!table.Writing(path, FileIdOf(path)));
        // Stopped keeps the entry only for a sized offer; the unsized and zero-size ones leave
        // nothing.
        QCOMPARE(table.Count(), sized ? 1 : 0);
        const TDccSavePlan plan = PlanDccSave(folder, QStringLiteral("s.bin"), 5000, table);
        const TDccAutoPlan a = PlanAutoReceive(plan, nick, "s.bin", 5000, table);
        // bob and BOB are the same sender by case-insensitive comparison; eve never resumes.
        const bool resumed = sized && nick != "eve";
        QCOMPARE(a.Choice, resumed ? TDccAutoChoice::Resume : TDccAutoChoice::Receive);
        // Without a resume, s.bin is taken, so the new reception goes to s (2).bin.
        QCOMPARE(a.Path, resumed ? path : folder + QStringLiteral("/s (2).bin"));
    }

    // The table is bounded, but never forgets a file that is being written.
    void unfinishedTableKeepsWhatIsBeingWritten()
    {
        // 300 receptions, the even-numbered ones sized; all are being written at once.
        TDccUnfinished table;
        for (int i = 0; i < 300; ++i)
            table.Started("bob", "f", 10, QStringLiteral("/w/%1").arg(i), i % 2 == 0);
        for (int i = 0; i < 300; ++i)
            QVERIFY(table.Writing(QStringLiteral("/w/%1").arg(i)));
        for (int i = 0; i < 300; ++i)
            table.Stopped(QStringLiteral("/w/%1").arg(i));
        // After stopping, only the 150 sized entries stay.
        QCOMPARE(table.Count(), 150); // the sized ones
        for (int i = 0; i < 300; ++i)
            table.Started("bob", "g", 10, QStringLiteral("/v/%1").arg(i));
        // 300 new writers plus 150 stopped entries would exceed the bound, so every new writer is
        // kept while stopped entries are the ones dropped.
        QVERIFY(table.Count() <= 300);
        for (int i = 0; i < 300; ++i)
            QVERIFY(table.Writing(QStringLiteral("/v/%1").arg(i)));
    }

    // Auto-receive takes an offer only when the receive folder has room
    // for it beside what the receptions under way still expect.
    void diskSpaceRefusal_data()
    {
        // needed must fit in available less expected; an empty reason means auto-receive may go
        // ahead.
        QTest::addColumn<quint64>("needed");
        QTest::addColumn<qint64>("available"); // -1: unknown
        QTest::addColumn<quint64>("expected");
        QTest::addColumn<QByteArray>("why");
        QTest::newRow("room") << quint64(100) << qint64(1000) << quint64(0) << QByteArray();
        // 600 equals 1000 less 400, so exact fit passes.
        QTest::newRow("just room") << quint64(600) << qint64(1000) << quint64(400) << QByteArray();
        // A zero-byte offer passes even with no free space and more expected.
        QTest::newRow("nothing needed") << quint64(0) << qint64(0) << quint64(5) << QByteArray();
        QTest::newRow("too big")
            << quint64(1001) << qint64(1000) << quint64(0)
            << QByteArray(
                   "1001 bytes offered, more than the 1000 bytes free in the receive folder");
        QTest::newRow("taken by receptions under way")
            << quint64(601) << qint64(1000) << quint64(400)
            << QByteArray("601 bytes offered, more than the 1000 bytes free in the receive folder "
                          "less the 400 that receptions under way still expect");
        // Expected beyond free must not wrap the unsigned difference; 1 byte is still refused.
        QTest::newRow("more expected than free")
            << quint64(1) << qint64(1000) << quint64(5000)
            << QByteArray("1 bytes offered, more than the 1000 bytes free in the receive folder "
                          "less the 5000 that receptions under way still expect");
        // 2^62 against 1 free byte is refused with plain numbers, and the "less ..." clause
        // appears only when something is expected.
        QTest::newRow("2^62")
            << quint64(4611686018427387904ull) << qint64(1) << quint64(0)
            << QByteArray("4611686018427387904 bytes offered, more than the 1 bytes free in the "
                          "receive folder");
        // Unknown free space always refuses, even for 1 byte.
        QTest::newRow("unknown") << quint64(1) << qint64(-1) << quint64(0)
                                 << QByteArray("the free space of the receive folder is unknown");
    }
    void diskSpaceRefusal()
    {
        QFETCH(quint64, needed);
        QFETCH(qint64, available);
        QFETCH(quint64, expected);
        QFETCH(QByteArray, why);
        // A negative row value stands for unknown free space and becomes nullopt.
        QCOMPARE(DiskSpaceRefusal(needed,
                                  available < 0 ? std::nullopt
                                                : std::optional<quint64>(quint64(available)),
                                  expected),
                 why);
    }

    // The free space of a folder, or of the one above it while it is not
    // made yet.
    void freeSpace()
    {
        // A path that does not exist yet is measured at the nearest folder above it that does.
        QTemporaryDir dir;
        const auto here = FreeSpace(dir.path());
        QVERIFY(here && *here > 0);
        const auto below = FreeSpace(dir.filePath(QStringLiteral("not/made/yet")));
        QVERIFY(below && *below > 0);
        // Both figures come from the same filesystem; the 64 MiB slack absorbs other writes
        // between the two calls.
        QVERIFY(qAbs(qint64(*below) - qint64(*here)) < 64 * 1024 * 1024);
    }

    void transfersTable()
    {
        // Add returns an id; its arguments are role, port, nick, size, and for a receiver the
        // resume position.
        TDccTransfers t;
        const int send = t.Add(TDccTransfers::Role::Sending, 4000, "Bob", 2500);
        const int other = t.Add(TDccTransfers::Role::Sending, 4001, "carol", 100);
        // MatchResume needs a sending transfer on that port, the same nick ignoring case, and a
        // position no larger than its size.
        QVERIFY(!t.MatchResume(4000, "eve", 10).ok());       // another nick
        QVERIFY(!t.MatchResume(4002, "bob", 10).ok());       // another port
        QVERIFY(!t.MatchResume(4000, "bob", 2501).ok());     // beyond the file
        // Position 2500 equals the size and still matches; a match is spent, so the next try
        // fails.
        QCOMPARE(t.MatchResume(4000, "BOB", 2500).Id, send); // the end is still in the file
        QVERIFY(!t.MatchResume(4000, "bob", 10).ok());       // matched once
        // Once data flows, a transfer no longer matches.
        t.StopMatching(other);
        // After StopMatching the transfer is no longer offered to a resume, and port 0 matches
        // nothing.
        QVERIFY(!t.MatchResume(4001, "carol", 10).ok());
        QVERIFY(!t.MatchResume(0, "carol", 10).ok());
        // Finish removes the transfer; the other one stays findable.
        t.Finish(other);
        QVERIFY(!t.Find(other));
        QVERIFY(t.Find(send));

        const int recv = t.Add(TDccTransfers::Role::Receiving, 5000, "bob", 9000, 300);
        // A receiver is matched only by ACCEPT, and only at the exact position it asked at, 300;
        // like RESUME, once.
        QVERIFY(!t.MatchResume(5000, "bob", 300).ok()); // a receiver is no sender
        QVERIFY(!t.MatchAccept(5000, "bob", 299).ok());
        QCOMPARE(t.MatchAccept(5000, "bob", 300).Id, recv);
        QVERIFY(!t.MatchAccept(5000, "bob", 300).ok());
        t.Clear();
        QCOMPARE(t.Count(), 0);
    }

    void acknowledgements()
    {
        // Acknowledgements are 4 bytes, high byte first: 1024 is 0x00000400. The 64-bit count
        // 0x100000010 keeps only its low 32 bits, 0x10.
        QCOMPARE(DccAcknowledgement(1024), QByteArray("\0\0\x04\0", 4));
        QCOMPARE(DccAcknowledgement(0x1'0000'0010ull), QByteArray("\0\0\0\x10", 4));
        TDccAckReader reader;
        // The reader holds partial bytes: 1 byte gives nothing; adding 5 completes 00 00 04 00 =
        // 1024 and leaves 2 pending; adding 09 c4 ff completes 00 00 09 c4 = 2500 and leaves ff.
        QCOMPARE(reader.Feed(QByteArray("\0", 1)), QList<quint32>{});
        QCOMPARE(reader.Pending(), 1);
        QCOMPARE(reader.Feed(QByteArray("\0\x04\0\0\0", 5)), QList<quint32>{1024});
        QCOMPARE(reader.Pending(), 2);
        QCOMPARE(reader.Feed(QByteArray("\x09\xc4\xff", 3)), (QList<quint32>{2500}));
        QCOMPARE(reader.Pending(), 1);
        // Modulo 2^32: the low bits of a count past 4 GiB.
        QCOMPARE(ExpandAcknowledgement(0x10, 0x1'0000'0010ull), 0x1'0000'0010ull);
        QCOMPARE(ExpandAcknowledgement(0xFFFFFFF0u, 0x1'0000'0010ull), 0xFFFFFFF0ull);
        // An acknowledgement beyond everything sent expands to 0.
        QCOMPARE(ExpandAcknowledgement(5, 3), quint64(0)); // ahead of what was sent
        // A zero total gives 0 percent; near qint64 max the result rounds down to 99 without
        // overflow.
        QCOMPARE(DccPercent(50, 0), 0);
        QCOMPARE(DccPercent(5'000'000'000ull, 10'000'000'000ull), 50);
        QCOMPARE(DccPercent(std::numeric_limits<qint64>::max() - 1,
                            quint64(std::numeric_limits<qint64>::max())),
                 99);
    }

    // 2500 bytes in blocks of 1024: 1024, 1024, 452, closed after the
    // acknowledgement of 2500.
    void senderSendsOneBlockPerAcknowledgement()
    {
        // A 2500-byte file sent in 1024-byte blocks; each acknowledgement of the bytes so far
        // allows the next block.
        TDccSendProgress s(2500, 1024);
        QList<quint64> blocks;
        blocks << s.NextBlock();
        s.BlockSent(blocks.last());
        for (quint32 ack : {1024u, 2048u}) {
            const auto r = s.OnAck(ack);
            QVERIFY(r.SendNext && !r.Complete);
            blocks << s.NextBlock();
            s.BlockSent(blocks.last());
        }
        // The last block is the remainder, 2500 - 2048 = 452.
        QCOMPARE(blocks, (QList<quint64>{1024, 1024, 452}));
        QCOMPARE(s.OnAck(2500).Complete, true);
        QCOMPARE(s.Percent(), 100);
        // Block sizes stay within 1-65536; a resume starts further on.
        QCOMPARE(TDccSendProgress(10, 0).BlockSize(), 1u);
        QCOMPARE(TDccSendProgress(10, 1u << 30).BlockSize(), 65536u);
        TDccSendProgress resumed(2500, 1024);
        // Seeking to 2000 leaves 500 bytes, so the next block is 500; seeking past the end stops
        // at the size.
        resumed.Seek(2000);
        QCOMPARE(resumed.NextBlock(), quint64(500));
        resumed.Seek(9999);
        QCOMPARE(resumed.Sent(), quint64(2500));
    }

    // A peer that acknowledges in small pieces, or repeats an
    // acknowledgement, never gets more than two blocks ahead of it.
    void senderKeepsAtMostTwoBlocksInFlight()
    {
        // After the first 1000-byte block with nothing acknowledged, sending waits.
        TDccSendProgress s(100000, 1000);
        s.BlockSent(s.NextBlock());
        QVERIFY(!s.MaySend());
        // 10 acknowledged lets the second block go, so 2000 bytes are out.
        auto r = s.OnAck(10); // a piece of the first block
        QVERIFY(r.SendNext);
        s.BlockSent(s.NextBlock());
        // Repeated, smaller, zero and too-large acknowledgements all leave 2000 sent and allow
        // nothing more.
        for (quint32 ack : {20u, 20u, 20u, 0u, 5000u /* ahead of what was sent */}) {
            r = s.OnAck(ack);
            QVERIFY2(!r.SendNext, QByteArray::number(ack));
            QCOMPARE(s.Sent(), quint64(2000));
        }
        // At 1500 acknowledged only 500 bytes are outstanding, so the next block may go.
        QVERIFY(s.OnAck(1500).SendNext); // one block's worth caught up
    }

    void senderPastFourGibibytes()
    {
        // size is 0x100001000. After seeking 0x2000 before the end the single block is 0x2000
        // bytes; the acknowledgement of size-0x1000 = 0x100000000 arrives as quint32 0 and must be
        // expanded back.
        const quint64 size = 0x1'0000'1000ull;
        TDccSendProgress s(size, 65536);
        s.Seek(size - 0x2000);
        s.BlockSent(s.NextBlock());
        auto r = s.OnAck(quint32(size - 0x1000));
        QCOMPARE(r.Acknowledged, size - 0x1000);
        // Everything is sent but not all acknowledged, so it is neither complete nor sending more.
        QVERIFY(!r.SendNext && !r.Complete); // all sent, the last ack awaited
        QCOMPARE(s.NextBlock(), quint64(0));
        // quint32(size) is 0x1000, which expands to the full size and completes.
        r = s.OnAck(quint32(size));
        QVERIFY(r.Complete);
    }

    void receiverNeverWritesBeyondTheOffer()
    {
        // A 2500-byte offer resumed at 300; Accept returns how much of the given bytes to write,
        // capped at what the offer still lacks.
        TDccReceiveProgress r(2500, 300); // resumed at 300
        QCOMPARE(r.Accept(1000), quint64(1000));
        QCOMPARE(r.Acknowledgement(), DccAcknowledgement(1300));
        // Only 1200 of 5000 fit (1300 + 1200 = 2500); the other 3800 are counted as excess.
        QCOMPARE(r.Accept(5000), quint64(1200));
        QVERIFY(r.Complete());
        QCOMPARE(r.Excess(), quint64(3800));
        QCOMPARE(r.Accept(10), quint64(0));
        QCOMPARE(r.Transferred(), quint64(2500));
        // Size 0 without the third argument means unknown: everything is taken, it never completes
        // and percent stays 0.
        TDccReceiveProgress unknown(0);
        QCOMPARE(unknown.Accept(1 << 20), quint64(1 << 20));
        QVERIFY(!unknown.Complete());
        QCOMPARE(unknown.Percent(), 0);
        // An offer of 0 bytes is complete at once and takes nothing.
        TDccReceiveProgress empty(0, 0, true);
        QVERIFY(empty.Complete());
        QCOMPARE(empty.Accept(100), quint64(0));
        QCOMPARE(empty.Acknowledgement(), DccAcknowledgement(0));
    }

    // The transfer's file never follows a link, never touches what exists,
    // and resumes only the very file the resume was asked for.
    void transferFiles()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QString outside = folder + QStringLiteral("/outside");
        // outside holds 7 bytes and in/link.bin links to it, so any write through the link would
        // change that size.
        touch(outside, 7);
        QDir().mkdir(folder + QStringLiteral("/in"));
        const QString in = folder + QStringLiteral("/in");
        QVERIFY(QFile::link(outside, in + QStringLiteral("/link.bin")));
        touch(in + QStringLiteral("/old.bin"), 300);

        TDccFile f;
        // CreateNew refuses a link and an existing file, and leaves an error text.
        QVERIFY(!f.CreateNew(in + QStringLiteral("/link.bin")));
        QVERIFY(!f.ErrorText().isEmpty());
        QVERIFY(!f.CreateNew(in + QStringLiteral("/old.bin")));
        QVERIFY(!f.OpenResume(in + QStringLiteral("/link.bin"), 7));
        // OpenResume opens only a regular file whose size equals the position asked; 299 against
        // 300 fails.
        QVERIFY(!f.OpenResume(in + QStringLiteral("/old.bin"), 299)); // not the size asked at
        // CreateUnique picks the free name beside the link instead of following it.
        QVERIFY(f.CreateUnique(in, QStringLiteral("link.bin")));
        QCOMPARE(f.Path(), in + QStringLiteral("/link (2).bin"));
        QVERIFY(f.Write("abc"));
        f.Close();
        QVERIFY(f.OpenResume(in + QStringLiteral("/old.bin"), 300));
        QVERIFY(f.Write("new"));
        f.Close();
        // outside is still 7 bytes, and old.bin grew from 300 to 303 with the new bytes after the
        // old ones.
        QCOMPARE(QFileInfo(outside).size(), 7);
        QCOMPARE(QFileInfo(in + QStringLiteral("/old.bin")).size(), 303);
        QFile old(in + QStringLiteral("/old.bin"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray(300, 'x') + "new");

        // Sending reads plain files only (a FIFO would hold up the open).
        QVERIFY(f.OpenRead(in + QStringLiteral("/old.bin")));
        QCOMPARE(f.Size(), quint64(303));
        // Reading from 300 of 303 returns 3 bytes, then 0 at the end.
        QVERIFY(f.Seek(300));
        char buffer[8];
        QCOMPARE(f.Read(buffer, sizeof buffer), qint64(3));
        QCOMPARE(f.Read(buffer, sizeof buffer), qint64(0));
        // A directory is refused for reading.
        QVERIFY(!f.OpenRead(in));
        QVERIFY(::mkfifo(QFile::encodeName(folder + QStringLiteral("/fifo")).constData(), 0600) ==
                0);
        QVERIFY(!f.OpenRead(folder + QStringLiteral("/fifo")));
        // Nor is a FIFO resumed (found where the partial file was planned):
        // the open returns at once, without a reader.
        QVERIFY(!f.OpenResume(folder + QStringLiteral("/fifo"), 0));
        QVERIFY(!f.OpenRead(folder + QStringLiteral("/missing")));
        // A missing file gives the system's error text.
        QVERIFY(f.ErrorText().contains("No such file"));
    }

    void localAddressIsAnInterfaceAddress()
    {
        // Whatever the machine, an IPv4 address in dotted form (loopback at
        // least), found without a name lookup.
        const QByteArray address = LocalAddress();
        // Only the form is checked, since the actual address depends on the machine.
        QVERIFY(ParseDottedAddress(address).has_value());
    }

    void displayTexts()
    {
        QCOMPARE(DccByteText(300, 2500), QByteArray("300/2500"));
        QCOMPARE(DccRowCaption(true, "f"), QByteArray("<-- f"));
        QCOMPARE(DccRowCaption(false, "f"), QByteArray("--> f"));
        QCOMPARE(DccPercentText(42), QByteArray("42%"));
        // A 0 percent figure shows as "(uncount)" instead of a number.
        QCOMPARE(DccWindowCaption(0), QByteArray("(uncount)% DCC Transfer Module"));
        QCOMPARE(DccWindowCaption(12), QByteArray("12% DCC Transfer Module"));
        QCOMPARE(DccSendCaption(), QByteArray("DCC Transfer Module (Send)"));
    }

    void probeSkipsTakenPorts()
    {
        // A port taken by a listener on loopback (the kernel picks it).
        const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
        // Binding loopback with port 0 lets the kernel choose a free port, which getsockname then
        // reads back.
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        QCOMPARE(::bind(taken, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        QCOMPARE(::listen(taken, 1), 0);
        QCOMPARE(::getsockname(taken, reinterpret_cast<sockaddr*>(&sa), &len), 0);
        const quint16 port = ntohs(sa.sin_port);
        // Probing starts at the taken port while the listener is still open, so the result must be
        // a later port.
        const quint16 probed = ProbeListenPort("127.0.0.1", port);
        ::close(taken);
        QVERIFY(probed > port);
        // An unparsable address, or a start port of 0, gives 0.
        QCOMPARE(ProbeListenPort("not an address"), quint16(0));
        QCOMPARE(ProbeListenPort("127.0.0.1", 0), quint16(0));
    }
};

// Runs the object without creating a QApplication; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_APPLESS_MAIN(TestDcc)
#include "test_dcc.moc"
