/*
 * Exercises the WinSock-style platform layer over loopback TCP. A HiddenWindow receives posted
 * messages through its procedure. WSAAsyncSelect turns socket state changes into such messages,
 * whose LParam carries the event bit and an error word. Each test builds a window whose procedure
 * appends to a local list, drives a socket against a Listener peer, and waits with the QTRY macros
 * for the event loop to deliver. Tests end by closing sockets and calling destroy on the window,
 * which also drops anything still queued for it.
 */
#include "LoopbackPeer.h"
#include "platform/HiddenWindow.h"
#include "platform/WinSock.h"

#include <QPointer>
#include <QTest>

#include <cerrno>

using namespace Loopback;
using namespace WinSock;

// The platform layer on its own: posted messages, and the event rules of the
// WinSock-style select.
class TestWinSock : public QObject
{
    Q_OBJECT

    static constexpr quint32 Msg = WM_USER + 1;

    // Reduces each message to its event bit with WSAGETSELECTEVENT, so a whole sequence is checked
    // by one QCOMPARE; a completed connect followed by its first write notice gives {FD_CONNECT,
    // FD_WRITE}.
    static QList<int> bits(const QList<TMessage>& messages)
    {
        QList<int> out;
        for (const TMessage& m : messages)
            out << WSAGETSELECTEVENT(m.LParam);
        return out;
    }

private slots:
    // Delivery is asynchronous: each PostMessage returns true while nothing has run yet, and the
    // three messages reach the procedure in posting order only once the event loop turns.
    void postedMessagesArriveInOrder()
    {
        QList<quint32> seen;
        auto* w = new HiddenWindow([&](TMessage& m) { seen << m.Msg; });
        for (quint32 i = 1; i <= 3; ++i)
            QVERIFY(PostMessage(w, WM_USER + i));
        QVERIFY(seen.isEmpty());
        QTRY_COMPARE(seen, (QList<quint32>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
        w->destroy();
        // A null target is refused with false rather than queued.
        QVERIFY(!PostMessage(nullptr, WM_USER));
    }

    // A message posted before destroy never reaches the procedure, even after 20 ms of event loop
    // time.
    void destroyingDropsQueuedMessages()
    {
        int seen = 0;
        auto* w = new HiddenWindow([&](TMessage&) { ++seen; });
        PostMessage(w, WM_USER);
        w->destroy();
        QTest::qWait(20);
        QCOMPARE(seen, 0);
    }

    // The procedure destroys its own window on the first message. QPointer lets the test see the
    // window go away, and the second posted message is dropped, so seen stays at 1.
    void destroyFromOwnProcedure()
    {
        int seen = 0;
        QPointer<HiddenWindow> w;
        w = new HiddenWindow([&](TMessage&) {
            ++seen;
            w->destroy();
        });
        PostMessage(w, WM_USER);
        PostMessage(w, WM_USER);
        QTRY_VERIFY(w.isNull());
        QCOMPARE(seen, 1);
    }

    // Each errno maps to one WinSock code; EPIPE shares 10054 with ECONNRESET, so a broken pipe
    // reads as a reset.
    void errorNumbers_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<int>("wsa");
        QTest::newRow("refused") << ECONNREFUSED << 10061;
        QTest::newRow("reset") << ECONNRESET << 10054;
        QTest::newRow("broken pipe") << EPIPE << 10054;
        QTest::newRow("would block") << EAGAIN << 10035;
        QTest::newRow("in use") << EADDRINUSE << 10048;
        QTest::newRow("not connected") << ENOTCONN << 10057;
        QTest::newRow("timed out") << ETIMEDOUT << 10060;
        QTest::newRow("unreachable") << EHOSTUNREACH << 10065;
    }
    void errorNumbers()
    {
        QFETCH(int, err);
        QFETCH(int, wsa);
        QCOMPARE(errnoToWsa(err), wsa);
    }

    // One connection lifetime with all four events selected: a nonblocking connect, the connect
    // and first write notices, repeated read notices while data remains, and a single close.
    void eventsOfOneSession()
    {
        Listener l;
        QList<TMessage> seen;
        auto* w = new HiddenWindow([&](TMessage& m) { seen << m; });
        const TSocket s = WinSock::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(s != INVALID_SOCKET);
        QCOMPARE(WSAAsyncSelect(s, w, Msg, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), 0);
        // connect does not complete at once: it fails with WSAEWOULDBLOCK, and the outcome arrives
        // later as FD_CONNECT.
        QCOMPARE(WinSock::connect(s, address(l.port())), SOCKET_ERROR);
        QCOMPARE(WSAGetLastError(), int(WSAEWOULDBLOCK));
        const int peer = l.accept();
        // FD_CONNECT once, then FD_WRITE once.
        QTRY_COMPARE(bits(seen), (QList<int>{FD_CONNECT, FD_WRITE}));
        // A successful FD_CONNECT carries error word 0, and WParam names the socket the event is
        // for.
        QCOMPARE(WSAGETSELECTERROR(seen[0].LParam), 0);
        QCOMPARE(TSocket(seen[0].WParam), s);
        seen.clear();

        // FD_READ once until the program receives.
        writeAll(peer, "abc");
        QTRY_COMPARE(bits(seen), QList<int>{FD_READ});
        char buffer[8];
        // Reading only 1 of the 3 bytes re-arms FD_READ, so a second notice follows for the 2
        // bytes left.
        QCOMPARE(WinSock::recv(s, buffer, 1, 0), 1);
        // Data remains: offered again.
        QTRY_COMPARE(bits(seen), (QList<int>{FD_READ, FD_READ}));
        QCOMPARE(WinSock::recv(s, buffer, sizeof buffer, 0), 2);
        // Once drained, recv fails with WSAEWOULDBLOCK rather than returning 0, which would mean
        // the peer closed.
        QCOMPARE(WinSock::recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
        QCOMPARE(WSAGetLastError(), int(WSAEWOULDBLOCK));
        seen.clear();

        // The peer closes: FD_CLOSE once.
        ::close(peer);
        QTRY_COMPARE(bits(seen), QList<int>{FD_CLOSE});
        // The 60 ms wait checks that FD_CLOSE is not repeated.
        QTest::qWait(60);
        QCOMPARE(bits(seen), QList<int>{FD_CLOSE});
        closesocket(s);
        w->destroy();
    }

    // FD_CLOSE waits behind unread data; the peer's close can be asked
    // about without reading.
    void aPeerCloseIsKnownBeforeItsDataIsRead()
    {
        Listener l;
        QList<TMessage> seen;
        auto* w = new HiddenWindow([&](TMessage& m) { seen << m; });
        const TSocket s = WinSock::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(!peerHasClosed(s)); // not connected
        WSAAsyncSelect(s, w, Msg, FD_READ | FD_CONNECT | FD_CLOSE);
        WinSock::connect(s, address(l.port()));
        const int peer = l.accept();
        QTRY_COMPARE(bits(seen), QList<int>{FD_CONNECT});
        QVERIFY(!peerHasClosed(s));
        writeAll(peer, "unread");
        // (Left unread, it is offered again and again.)
        QTRY_VERIFY(bits(seen).contains(FD_READ));
        QVERIFY(!peerHasClosed(s));
        ::close(peer);
        // peerHasClosed turns true while the six bytes are still unread, yet FD_CLOSE is held back
        // through the 60 ms wait.
        QTRY_VERIFY(peerHasClosed(s));
        QTest::qWait(60);
        QVERIFY(!bits(seen).contains(FD_CLOSE));
        char buffer[16];
        // Reading the 6 bytes and then the 0-byte end of stream releases the held FD_CLOSE.
        QCOMPARE(WinSock::recv(s, buffer, sizeof buffer, 0), 6);
        QCOMPARE(WinSock::recv(s, buffer, sizeof buffer, 0), 0);
        QTRY_VERIFY(bits(seen).contains(FD_CLOSE));
        QVERIFY(peerHasClosed(s));
        closesocket(s);
        w->destroy();
    }

    // FD_WRITE comes once after connect and then only after a send has failed with WSAEWOULDBLOCK
    // and room reappears; a successful send earns no notice.
    void writeEventOnlyAfterASendWouldBlock()
    {
        Listener l;
        QList<TMessage> seen;
        auto* w = new HiddenWindow([&](TMessage& m) { seen << m; });
        const TSocket s = WinSock::socket(AF_INET, SOCK_STREAM, 0);
        WSAAsyncSelect(s, w, Msg, FD_WRITE | FD_CONNECT);
        WinSock::connect(s, address(l.port()));
        const int peer = l.accept();
        QTRY_COMPARE(bits(seen), (QList<int>{FD_CONNECT, FD_WRITE}));
        seen.clear();
        QCOMPARE(WinSock::send(s, "x", 1, 0), 1);
        QTest::qWait(40);
        QVERIFY(seen.isEmpty());
        // Fill the pipe until a send would block.
        const QByteArray block(65536, 'b');
        // The loop stops at the first send that returns SOCKET_ERROR; 64 KiB blocks fill the
        // socket buffers in a few rounds.
        while (WinSock::send(s, block.constData(), int(block.size()), 0) > 0) {
        }
        QCOMPARE(WSAGetLastError(), int(WSAEWOULDBLOCK));
        QVERIFY(seen.isEmpty());
        // Room again once the peer reads: one FD_WRITE.
        QTRY_VERIFY((readAvailable(peer), !seen.isEmpty()));
        QCOMPARE(bits(seen), QList<int>{FD_WRITE});
        closesocket(s);
        ::close(peer);
        w->destroy();
    }

    // A connect to a port nobody listens on gives one FD_CONNECT carrying WSAECONNREFUSED, and
    // nothing else arrives within 40 ms.
    void refusedConnectionReportsOnce()
    {
        QList<TMessage> seen;
        auto* w = new HiddenWindow([&](TMessage& m) { seen << m; });
        const TSocket s = WinSock::socket(AF_INET, SOCK_STREAM, 0);
        WSAAsyncSelect(s, w, Msg, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
        WinSock::connect(s, address(quint16(unusedPort())));
        QTRY_COMPARE(bits(seen), QList<int>{FD_CONNECT});
        QCOMPARE(WSAGETSELECTERROR(seen[0].LParam), int(WSAECONNREFUSED));
        QTest::qWait(40);
        QCOMPARE(seen.size(), 1);
        closesocket(s);
        w->destroy();
    }

    // Three lookups return positive handles. The cancelled one yields no message, and a second
    // cancel of it fails. Exactly two replies arrive, matched to their requests by WParam. The
    // reply for the found name carries its addresses in Data.
    void lookups()
    {
        QList<TMessage> seen;
        auto* w = new HiddenWindow([&](TMessage& m) { seen << m; });
        const int found = WSAAsyncGetHostByName(w, Msg, "localhost");
        const int missing = WSAAsyncGetHostByName(w, Msg, "no-such-host.invalid");
        const int cancelled = WSAAsyncGetHostByName(w, Msg, "localhost");
        QVERIFY(found > 0 && missing > 0 && cancelled > 0);
        QCOMPARE(WSACancelAsyncRequest(cancelled), 0);
        QCOMPARE(WSACancelAsyncRequest(cancelled), SOCKET_ERROR);
        QTRY_COMPARE(seen.size(), 2);
        QTest::qWait(50);
        QCOMPARE(seen.size(), 2);
        for (const TMessage& m : seen) {
            if (int(m.WParam) == found) {
                QCOMPARE(WSAGETSELECTERROR(m.LParam), 0);
                QVERIFY(m.Data.toStringList().contains("127.0.0.1"));
            } else {
                QCOMPARE(int(m.WParam), missing);
                QCOMPARE(WSAGETSELECTERROR(m.LParam), int(WSAHOST_NOT_FOUND));
            }
        }
        w->destroy();
    }

private:
    // A loopback port with nothing listening on it.
    static int unusedPort()
    {
        // Binding to port 0 lets the kernel pick a free port. getsockname reads that port back,
        // and the socket is closed, so nothing listens there afterwards.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = address(0);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        return ntohs(a.sin_port);
    }
};

// QTEST_GUILESS_MAIN supplies a QCoreApplication, whose event loop qWait and the QTRY macros spin
// to deliver posted messages.
QTEST_GUILESS_MAIN(TestWinSock)
#include "test_winsock.moc"
