/*
 * A window that carries one DCC file transfer, either sending a file it offers or receiving one
 * offered to it. For a send, StartSend opens the file, listens on the first free port from 4000 up
 * and returns the offer line; clientConnect takes the single peer, sendBlocks pushes blocks as the
 * send state allows, and senderData feeds acknowledgements back into it. For a reception,
 * StartReceive prepares the client socket; receiverConnected opens the file, and receiverData
 * writes each burst and acknowledges it. Both sides end in finish or fail, which set done_ so
 * later socket events do nothing, then close the window; release, run from FormClose and the
 * destructor, stops the sockets, files the unfinished-file state and gives the transfer id back.
 * Two module-wide registries are shared by all windows: the list of live windows and the map from
 * transfer id to window.
 */
#include "chat/plugin/FrmDCC.h"

#include "chat/DccListen.h"
#include "chat/DccOffer.h"
#include "chat/IrcText.h"
#include "chat/U_GlobalConfig.h"
#include "chat/plugin/FrmDCCSave.h"
#include "chat/plugin/FrmMDIServer.h"

#include "net/WSocket.h"
#include "net/WSocketS.h"
#include "platform/Cp874.h"
#include "toolkit/ComCtrls.h"
#include "toolkit/Controls.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QVBoxLayout>

#include <arpa/inet.h>

namespace Zentrel {

namespace {

// What one read of acknowledgements takes at most in one event.
constexpr int kAckReadLimit = 64 * 1024;
// The labels, the progress bar and the list row are redrawn at most this
// often while data flows (and always at the start and the end).
constexpr qint64 kRefreshMs = 100;

// Every live transfer window: appended in the constructor and removed in the destructor.
// ExpectedBytes, Windows and EndDccTransfers walk it.
QList<TF_DCC*>& windows()
{
    static QList<TF_DCC*> list;
    return list;
}

// Transfer ids mapped to their window. An entry is added when an id is registered and removed in
// release; the QPointer makes a deleted window read as null in FindTransfer.
QHash<int, QPointer<TF_DCC>>& transferWindows()
{
    static QHash<int, QPointer<TF_DCC>> map;
    return map;
}

// Names and nicks from the peer are CP874 bytes; this turns them into label text.
QString text874(const QByteArray& bytes)
{
    return Cp874::toUnicode(bytes);
}

// A caption label; the object name defaults to empty.
TLabel* label(const QString& caption, QWidget* parent, const char* name = "")
{
    auto* l = new TLabel(QString::fromLatin1(name), parent);
    l->SetCaption(caption);
    return l;
}

// The numeric socket error followed by its text in parentheses, for failure reasons.
QByteArray socketError(int code)
{
    return QByteArray::number(code) + " (" + SocketErrorText(code).toLatin1() + ')';
}

// An exception message read as local 8-bit text, with its whitespace collapsed by simplified(),
// then encoded back to CP874 bytes for the status log.
QByteArray exceptionText(const std::exception& e)
{
    return Cp874::fromUnicode(QString::fromLocal8Bit(e.what()).simplified());
}

} // namespace

// The form stays on top and registers itself in windows() last. Every socket callback runs through
// Guard with this window, so an exception in a handler does not escape the socket's event.
TF_DCC::TF_DCC() : TZentrelForm(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("F_DCC"));
    SetCaption(QStringLiteral("DCC Transfer Module"));
    SetFormStyle(fsStayOnTop);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    L_BlockSize = new TLabel(QStringLiteral("L_BlockSize"), this);
    L_FileName = new TLabel(QStringLiteral("L_FileName"), this);
    L_ByteRecv = new TLabel(QStringLiteral("L_ByteRecv"), this);
    L_Nick = new TLabel(QStringLiteral("L_Nick"), this);
    L_Address = new TLabel(QStringLiteral("L_Address"), this);
    // The file name and the nick come from the peer: shown as they are,
    // never read as markup.
    for (TLabel* value : {L_BlockSize, L_FileName, L_ByteRecv, L_Nick, L_Address})
        value->setTextFormat(Qt::PlainText);
    // The add lambda puts each caption in column 0 and its value label in column 1, advancing this
    // row counter.
    int row = 0;
    auto add = [&](const QString& caption, TLabel* value) {
        grid->addWidget(label(caption, this), row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    };
    add(QStringLiteral("ขนาดของ Block:"), L_BlockSize);
    add(QStringLiteral(" แฟ้มข้อมูล:"), L_FileName);
    add(QStringLiteral("จำนวน:"), L_ByteRecv);
    add(QStringLiteral("IRC Nick:"), L_Nick);
    add(QStringLiteral("IP:"), L_Address);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addWidget(label(QStringLiteral("สถานะ"), this));
    PB_Progress = new TProgressBar(QStringLiteral("PB_Progress"), this);
    // A percent range, matching the values DccPercent gives to refresh.
    PB_Progress->setRange(0, 100);
    PB_Progress->SetPosition(0);
    layout->addWidget(PB_Progress);
    Button1 = new TButton(QStringLiteral("Button1"), this);
    Button1->SetCaption(QStringLiteral("ยกเลิก"));
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    // Button1 closes the window the usual way, so the transfer is released as on any other close.
    connect(Button1, &QPushButton::clicked, this, [this] { Close(); });
    resize(340, 190);

    // The listener of a send: no banner, and one peer only.
    ServerSocket = new TWSocketServer(this);
    ServerSocket->SetName(QStringLiteral("ServerSocket"));
    ServerSocket->Banner.clear();
    ServerSocket->BannerToBusy.clear();
    ServerSocket->MaxClients = 1;
    ServerSocket->OnClientConnect = [this](QObject*, TWSocketClient* client, quint16 error) {
        Guard(this, [&] { clientConnect(client, error); });
    };
    ClientSocket = new TWSocket(this);
    ClientSocket->SetName(QStringLiteral("ClientSocket"));
    ClientSocket->OnSessionConnected = [this](QObject*, quint16 error) {
        Guard(this, [&] { receiverConnected(error); });
    };
    ClientSocket->OnDataAvailable = [this](QObject*, quint16) {
        Guard(this, [&] { receiverData(); });
    };
    ClientSocket->OnSessionClosed = [this](QObject*, quint16) {
        Guard(this, [&] { peerClosed(); });
    };

    windows().append(this);
}

// release runs here as well, so a window deleted without being closed (a refused StartSend,
// EndDccTransfers) still stops its sockets and returns its transfer id.
TF_DCC::~TF_DCC()
{
    release();
    windows().removeAll(this);
}

// release may run twice, from FormClose and then from the destructor. heldPath_ and transferId_
// are cleared, so the second call only stops the sockets and closes the file again.
void TF_DCC::release()
{
    done_ = true;
    stopSockets();
    file_.Close();
    // A reception of a sized offer that ended early may be resumed later;
    // a complete one is done with. Only the file this reception opened is
    // accounted for.
    if (!heldPath_.isEmpty()) {
        // completed_ is set only by finish, and only for a reception; a send never files anything
        // here because heldPath_ stays empty.
        if (completed_)
            DccUnfinished().Completed(heldPath_);
        else
            DccUnfinished().Stopped(heldPath_);
        heldPath_.clear();
    }
    if (transferId_) {
        DCCTransfers().Finish(transferId_);
        transferWindows().remove(transferId_);
        transferId_ = 0;
    }
}

// Id 0 stands for "no transfer" and always gives null.
TF_DCC* TF_DCC::FindTransfer(int id)
{
    return id ? transferWindows().value(id).data() : nullptr;
}

QList<TF_DCC*> TF_DCC::Windows()
{
    return windows();
}

// While receiving, the bytes taken in. While sending, the bytes the peer has acknowledged rather
// than the bytes sent. It is 0 before either state exists.
quint64 TF_DCC::Transferred() const
{
    if (receive_)
        return receive_->Transferred();
    return send_ ? send_->Acknowledged() : 0;
}

quint16 TF_DCC::ListenPort() const
{
    return listenPort_;
}

// ---------------------------------------------------------------------------
// Sending

bool TF_DCC::StartSend(TMDIServer* server, const QByteArray& nickIn, QByteArray& line,
                       const QString& fileName)
{
    // On success `line` holds the offer line for the caller to send. On failure it stays empty,
    // done_ is set and the reason goes to the status log.
    server_ = server;
    receiving_ = false;
    nick_ = TrimControls(nickIn);
    fileName_ = OfferFileName(fileName);
    line.clear();
    auto refuse = [&](const QByteArray& reason) {
        done_ = true;
        statusLine("*** DCC SEND of " + fileName_ + " to " + nick_ + " not offered: " + reason);
        return false;
    };
    // The offer goes through the server: without a connection no one
    // would hear of it.
    if (server && server->WSocket->State() != wsConnected)
        return refuse("not connected to the server");
    if (!file_.OpenRead(fileName))
        return refuse(file_.ErrorText());
    size_ = file_.Size();

    // The address the server reaches us on is the one we offer.
    quint32 local = 0;
    // The local address of the server connection, converted from network order. When it is 0 or
    // cannot be read, LocalAddress is the fallback; if that is 0 too, the send is refused.
    sockaddr_in name = {};
    if (server && server->WSocket->GetSockName(name) == 0)
        local = ntohl(name.sin_addr.s_addr);
    if (local == 0)
        local = ParseDottedAddress(LocalAddress()).value_or(0);
    if (local == 0)
        return refuse("no local address");
    const QByteArray dotted = DottedAddress(local);

    // The first free port from 4000 up; one taken meanwhile is skipped.
    quint16 port = 0;
    // Each pass probes from `first`. If the probe returns 4002 but Listen does not reach
    // wsListening, the next pass starts at 4003. After 65535, `first` wraps to 0 and the loop ends
    // rather than restarting at port 0.
    for (quint16 first = 4000; first != 0 && port == 0;) {
        const quint16 probed = ProbeListenPort(dotted, first);
        if (probed == 0)
            break;
        try {
            ServerSocket->SetAddr(QString::fromLatin1(dotted));
            ServerSocket->SetPort(QString::number(probed));
            ServerSocket->SetProto(QStringLiteral("tcp"));
            ServerSocket->Listen();
            if (ServerSocket->State() == wsListening)
                port = probed;
        } catch (const std::exception&) {
        }
        first = probed == 65535 ? 0 : quint16(probed + 1);
    }
    if (port == 0)
        return refuse("no port to listen on");
    listenPort_ = port;

    // The block size comes from the settings at the moment of each offer and is shown in the
    // block-size label.
    blockSize_ = quint32(Settings().DCCBlock);
    send_.emplace(size_, blockSize_);
    L_Nick->SetCaption(text874(nick_));
    L_FileName->SetCaption(text874(fileName_));
    L_ByteRecv->SetCaption(text874(DccByteText(0, size_)));
    L_Address->SetCaption(QString::fromLatin1(dotted) + u':' + QString::number(port));
    L_BlockSize->SetCaption(QString::number(blockSize_));
    // The server gets a notice line directly. The offer line itself goes back to the caller, so
    // StartDccSend sends it only after the window has started.
    if (server)
        server->SendLine(DccSendNoticeLine(nick_, fileName_, local));
    line = DccSendOfferLine(nick_, fileName_, local, port, size_);
    SetCaption(text874(DccSendCaption()));
    // Registered as Sending under the listening port, so that a later RESUME naming this port can
    // be matched to this window.
    transferId_ = DCCTransfers().Add(TDccTransfers::Role::Sending, port, nick_, size_);
    transferWindows().insert(transferId_, this);
    addRow();
    show();
    return true;
}

void TF_DCC::clientConnect(TWSocketClient* client, quint16 error)
{
    if (error || !client)
        return;
    // One peer per offer: any other is let go at once.
    if (done_ || receiving_ || hadPeer_ || !send_) {
        client->Close();
        return;
    }
    // hadPeer_ also keeps AcceptResume from moving the position once a peer is connected.
    hadPeer_ = true;
    peer_ = client;
    peerAddress_ = client->PeerAddr().toLatin1();
    // A RESUME no longer matches once data flows, and no one else connects.
    DCCTransfers().StopMatching(transferId_);
    ServerSocket->Close();
    client->OnDataAvailable = [this](QObject*, quint16) { Guard(this, [&] { senderData(); }); };
    client->OnSessionClosed = [this](QObject*, quint16) { Guard(this, [&] { peerClosed(); }); };
    // A size of 0, or a resume positioned at the very end, finishes at once. The peer is then
    // closed by stopSockets when the window is released.
    if (size_ == 0 || send_->Sent() >= size_) {
        // Nothing to send: the connection itself hands over the empty rest.
        finish();
        return;
    }
    sendBlocks();
}

// Runs while the send state allows another block. Exactly NextBlock bytes are read from the file,
// looping over short reads; a read of 0 before the block is full means the file shrank. Each block
// is recorded with BlockSent, and senderData calls this again after acknowledgements arrive.
void TF_DCC::sendBlocks()
{
    TWSocket* socket = peer_;
    while (!done_ && socket && send_->MaySend()) {
        const qint64 length = qint64(send_->NextBlock());
        // The buffer grows to the largest block asked for and never shrinks.
        if (buffer_.size() < length)
            buffer_.resize(length);
        qint64 got = 0;
        while (got < length) {
            const qint64 n = file_.Read(buffer_.data() + got, length - got);
            if (n < 0)
                return fail(file_.ErrorText());
            if (n == 0)
                return fail("the file got shorter while it was sent");
            got += n;
        }
        try {
            if (socket->Send(buffer_.constData(), int(length)) < 0)
                return fail("cannot send: " + socketError(socket->LastError()));
        } catch (const std::exception& e) {
            return fail("cannot send: " + exceptionText(e));
        }
        send_->BlockSent(quint64(length));
    }
}

void TF_DCC::senderData()
{
    TWSocket* socket = peer_;
    if (done_ || !socket || !send_)
        return;
    // Everything waiting is taken (a piece of an acknowledgement stays in
    // the collector, not in the socket), up to a bound per event.
    char chunk[4096];
    qint64 total = 0;
    // With 4096-byte reads and the 64 KiB bound, one event takes at most 16 full reads.
    while (total < kAckReadLimit) {
        const int n = socket->Receive(chunk, sizeof chunk);
        if (n <= 0)
            break;
        total += n;
        // acks_ keeps a partial acknowledgement across reads and yields only the complete values.
        for (const quint32 ack : acks_.Feed(QByteArrayView(chunk, n)))
            send_->OnAck(ack);
        // A short read took all there was; more brings another event.
        if (n < int(sizeof chunk))
            break;
    }
    if (total == 0)
        return;
    refresh(false);
    // Done only when the whole size has been both sent and acknowledged; otherwise the room freed
    // by the acknowledgements is used for more blocks.
    if (send_->Acknowledged() >= size_ && send_->Sent() >= size_) {
        finish();
        return;
    }
    sendBlocks();
}

// ---------------------------------------------------------------------------
// Receiving

bool TF_DCC::StartReceive(TMDIServer* server, const TDccIncoming& offer, bool connect,
                          const QString& path, quint64 resumeAt)
{
    // With connect false this is a resume: the file is opened at resumeAt now, and connecting
    // waits for AcceptResume. With connect true, the file is created only once the connection is
    // up.
    server_ = server;
    receiving_ = true;
    nick_ = TrimControls(offer.Nick);
    size_ = offer.Size;
    peerAddress_ = DottedAddress(offer.Address);
    peerPort_ = offer.Port;
    const QFileInfo info(path);
    // Until openReceivedFile runs, the name shown is the path's own; that function may replace it
    // with the unique name it actually creates.
    fileName_ = Cp874::fromUnicode(info.fileName());
    receivePath_ = path;
    offeredName_ = offer.FileName;
    resuming_ = !connect;
    // The reception starts counting at resumeAt only when resuming; a fresh reception starts at 0.
    receive_.emplace(size_, resuming_ ? resumeAt : 0, offer.HasSize);
    // One read can take a whole burst: what waits comes in one call.
    buffer_.resize(kDccMaxBurst);
    ClientSocket->SetAddr(QString::fromLatin1(peerAddress_));
    ClientSocket->SetPort(QString::number(peerPort_));
    ClientSocket->SetProto(QStringLiteral("tcp"));
    addRow();
    if (resuming_) {
        if (!file_.OpenResume(path, resumeAt)) {
            fail(file_.ErrorText());
            return false;
        }
        // Never a second writer of a file another reception holds.
        if (DccUnfinished().Writing(file_.Path(), file_.Id())) {
            fail("another reception is writing " + Cp874::fromUnicode(file_.Path()));
            return false;
        }
        holdFile();
    }
    refresh(true);
    show();
    // A false return means the window has already failed: done_ is set, the reason is logged and
    // the window is closing.
    if (connect) {
        try {
            ClientSocket->Connect();
        } catch (const std::exception& e) {
            fail("cannot connect to " + peerAddress_ + ':' + QByteArray::number(peerPort_) + ": " +
                 exceptionText(e));
            return false;
        }
    }
    return true;
}

// Idempotent: a window that already has an id returns it unchanged. The position is passed to the
// registry so that the matching ACCEPT can be found.
int TF_DCC::RegisterResume(quint16 port, const QByteArray& nick, quint64 size, quint64 position)
{
    if (transferId_)
        return transferId_;
    transferId_ = DCCTransfers().Add(TDccTransfers::Role::Receiving, port, TrimControls(nick), size,
                                     position);
    transferWindows().insert(transferId_, this);
    return transferId_;
}

// When receiving, this seeks the open file and starts connecting. When sending, it works only
// before any peer has connected, and moves both the file and the send state so the first block
// starts at the position. It returns false once the window is done.
bool TF_DCC::AcceptResume(quint64 position)
{
    if (done_)
        return false;
    if (receiving_) {
        // The ACCEPT carries exactly the position asked for (matched so):
        // the file is already there.
        if (!file_.Seek(position)) {
            fail(file_.ErrorText());
            return false;
        }
        try {
            ClientSocket->Connect();
        } catch (const std::exception& e) {
            fail("cannot connect to " + peerAddress_ + ':' + QByteArray::number(peerPort_) + ": " +
                 exceptionText(e));
            return false;
        }
        return true;
    }
    if (!send_ || hadPeer_)
        return false;
    if (!file_.Seek(position)) {
        fail(file_.ErrorText());
        return false;
    }
    send_->Seek(position);
    refresh(true);
    return true;
}

void TF_DCC::receiverConnected(quint16 error)
{
    if (done_)
        return;
    if (error) {
        fail("cannot connect to " + peerAddress_ + ':' + QByteArray::number(peerPort_) + ": " +
             socketError(error));
        return;
    }
    hadPeer_ = true;
    // A resume opened its file in StartReceive; only a fresh reception creates one here.
    if (!resuming_ && !openReceivedFile())
        return;
    // Complete right after connecting means an offered size of 0, or a resume already at the full
    // size. The acknowledgement is still sent before finishing.
    if (receive_->Complete()) {
        // An empty file: it is all there.
        ClientSocket->Send(receive_->Acknowledgement());
        finish();
    }
}

// mkpath makes any missing folders of the path. CreateUnique may pick a different name from the
// one asked for, so fileName_ is re-read from the path that was actually created.
bool TF_DCC::openReceivedFile()
{
    const QFileInfo info(receivePath_);
    if (!QDir().mkpath(info.path())) {
        fail("cannot make the folder " + Cp874::fromUnicode(info.path()));
        return false;
    }
    if (!file_.CreateUnique(info.path(), info.fileName())) {
        fail(file_.ErrorText());
        return false;
    }
    fileName_ = Cp874::fromUnicode(QFileInfo(file_.Path()).fileName());
    holdFile();
    refresh(true);
    return true;
}

// holdFile is used by both the resume and the fresh path. The resumable flag passed on is true
// only for a sized offer with a size above 0.
void TF_DCC::holdFile()
{
    // From now on the file is known as being written, whatever the offer's
    // size; only a sized offer's can be resumed should it stop early.
    heldPath_ = file_.Path();
    DccUnfinished().Started(nick_, offeredName_, size_, heldPath_, receive_->Sized() && size_ > 0,
                            file_.Id());
}

// The bytes still to come over all running sized receptions. For example, one at 100 of 300 plus
// one at 0 of 50 gives 250. qMin turns an overrun into 0 left, and the sum saturates at the
// largest quint64 instead of wrapping.
quint64 TF_DCC::ExpectedBytes()
{
    quint64 expected = 0;
    for (const TF_DCC* w : windows())
        if (w->receiving_ && !w->done_ && w->receive_ && w->receive_->Sized()) {
            const quint64 left = w->size_ - qMin(w->size_, w->receive_->Transferred());
            expected = left > ~quint64(0) - expected ? ~quint64(0) : expected + left;
        }
    return expected;
}

void TF_DCC::receiverData()
{
    // The display refresh may run the event loop: no nested burst.
    if (inData_ || done_ || !receive_ || !file_.IsOpen())
        return;
    inData_ = true;
    const auto clear = qScopeGuard([this] { inData_ = false; });
    qint64 burst = 0;
    // One call takes at most kDccMaxBurst bytes and stops early once the offered size is reached.
    while (burst < kDccMaxBurst && !receive_->Complete()) {
        const int room = int(qMin<qint64>(buffer_.size(), kDccMaxBurst - burst));
        const int n = ClientSocket->Receive(buffer_.data(), room);
        if (n <= 0)
            break;
        burst += n;
        // Never beyond an offered size: the rest is dropped.
        const quint64 take = receive_->Accept(quint64(n));
        if (take > 0 && !file_.Write(QByteArrayView(buffer_.constData(), qsizetype(take)))) {
            fail(file_.ErrorText());
            return;
        }
        if (n < room)
            break;
    }
    if (burst == 0)
        return;
    // For a reception, the block-size label shows the size of the last burst.
    blockSize_ = quint32(burst);
    refresh(false);
    try {
        // A single acknowledgement is sent per burst, and only after the whole burst has been
        // written.
        ClientSocket->Send(receive_->Acknowledgement());
    } catch (const std::exception& e) {
        fail("cannot send: " + exceptionText(e));
        return;
    }
    if (receive_->Complete())
        finish();
}

// ---------------------------------------------------------------------------
// Both sides

void TF_DCC::peerClosed()
{
    if (done_)
        return;
    // A reception without a size ends normally when the sender closes. A sized reception ends
    // normally only when it is complete; any other close, and every close on a send that has not
    // finished, is a failure.
    if (receiving_ && receive_ && (!receive_->Sized() || receive_->Complete())) {
        // Without a size the sender's close ends the file.
        finish();
        return;
    }
    fail("the connection closed at " + DccByteText(Transferred(), size_));
}

void TF_DCC::refresh(bool force)
{
    // Redraws are throttled to once per kRefreshMs; force always redraws and restarts the timer.
    if (!force && refreshed_.isValid() && refreshed_.elapsed() < kRefreshMs)
        return;
    refreshed_.start();
    const quint64 done = Transferred();
    const int percent = DccPercent(done, size_);
    L_ByteRecv->SetCaption(text874(DccByteText(done, size_)));
    // Only a reception updates these labels, because its file name can change. A send sets them
    // once in StartSend.
    if (receiving_) {
        L_BlockSize->SetCaption(QString::number(blockSize_));
        L_FileName->SetCaption(text874(fileName_));
        L_Nick->SetCaption(text874(nick_));
        L_Address->SetCaption(QString::fromLatin1(peerAddress_) + u':' +
                              QString::number(peerPort_));
    }
    // With a size of 0 no percentage is drawn, so the bar and the row are left alone; finish then
    // sets the row to 100.
    if (size_ > 0) {
        PB_Progress->SetPosition(percent);
        if (receiving_)
            SetCaption(text874(DccWindowCaption(percent)));
        setRowText(2, DccPercentText(percent));
    }
}

void TF_DCC::finish()
{
    if (done_)
        return;
    // The final refresh runs before done_ is set so the last counts show. completed_ follows
    // receiving_, so release marks a received file as complete.
    refresh(true);
    done_ = true;
    completed_ = receiving_;
    file_.Close();
    if (size_ == 0)
        setRowText(2, DccPercentText(100));
    Close();
}

void TF_DCC::fail(const QByteArray& reason)
{
    // Only the first of finish and fail acts, so a failure is never reported twice.
    if (done_)
        return;
    refresh(true);
    done_ = true;
    file_.Close();
    // The status line names the direction, for example "*** DCC send of a.txt to bob failed: ...".
    const QByteArray what = receiving_ ? "receive of " + fileName_ + " from " + nick_
                                       : "send of " + fileName_ + " to " + nick_;
    statusLine("*** DCC " + what + " failed: " + reason);
    setRowText(2, DccPercentText(DccPercent(Transferred(), size_)) + " failed: " + reason);
    Close();
}

void TF_DCC::stopSockets()
{
    // The callbacks are cleared before the sockets close, so closing cannot call back into a
    // window that is being released. Exceptions are swallowed because this also runs from the
    // destructor.
    ServerSocket->OnClientConnect = {};
    ClientSocket->OnSessionConnected = {};
    ClientSocket->OnDataAvailable = {};
    ClientSocket->OnSessionClosed = {};
    try {
        if (peer_) {
            peer_->OnDataAvailable = {};
            peer_->OnSessionClosed = {};
            if (peer_->State() != wsClosed)
                peer_->Close();
        }
        if (ServerSocket->State() != wsClosed)
            ServerSocket->Close();
        // What is queued (the last acknowledgement) still goes out.
        if (ClientSocket->State() != wsClosed)
            ClientSocket->Close();
    } catch (...) {
    }
}

void TF_DCC::addRow()
{
    // Adds at most one row per window, and only when there is a server; row_ 0 means no row yet.
    if (server_ && row_ == 0)
        row_ = server_->AddDccRow(DccRowCaption(receiving_, fileName_), QByteArray::number(size_),
                                  DccPercentText(0));
}

void TF_DCC::setRowText(int column, const QByteArray& text)
{
    if (server_ && row_)
        server_->SetDccRowText(row_, column, text);
}

void TF_DCC::statusLine(const QByteArray& line)
{
    if (server_)
        server_->StatusLine(line);
}

void TF_DCC::showEvent(QShowEvent* event)
{
    TZentrelForm::showEvent(event);
    // A reception redraws when shown, because its labels are filled only by refresh.
    if (receiving_)
        refresh(true);
}

void TF_DCC::FormClose(TCloseAction& action)
{
    // caFree frees the window once it has closed; release has already given back its sockets, file
    // and id.
    release();
    action = caFree;
}

// ---------------------------------------------------------------------------

TF_DCC* StartDccSend(TMDIServer* server, const QByteArray& nick, const QString& path)
{
    // A refused window is deleted here, and its destructor releases it. Only a started window has
    // its offer line sent.
    auto* window = new TF_DCC;
    QByteArray line;
    if (!window->StartSend(server, nick, line, path)) {
        delete window;
        return nullptr;
    }
    if (server)
        server->SendLine(line);
    return window;
}

void StartDccSendOffer(TMDIServer* server, const QByteArray& nick)
{
    // The file dialog runs the event loop, and the server window may close during it; the QPointer
    // catches that.
    QPointer<TMDIServer> guard(server);
    // Every file: on Windows "*.*" matched names without a dot as well.
    const QString path =
        QFileDialog::getOpenFileName(nullptr, QString(), QString(), QStringLiteral("All (*)"));
    if (path.isEmpty() || !guard)
        return;
    StartDccSend(guard, nick, path);
}

void EndDccTransfers()
{
    // The prompts first: each takes its hidden transfer window along.
    EndDccOfferPrompts();
    // The windows are copied into QPointers first, because each delete removes its window from
    // windows(). A window that is already gone reads as null and is skipped.
    for (const QPointer<TF_DCC>& w : [] {
             QList<QPointer<TF_DCC>> list;
             for (TF_DCC* w : windows())
                 list << w;
             return list;
         }()) {
        if (!w)
            continue;
        try {
            delete w.data();
        } catch (...) {
        }
    }
    // Once all windows are gone, the transfer registry and the id map are emptied as well.
    DCCTransfers().Clear();
    transferWindows().clear();
    // The plug-in goes: what it left unfinished is no longer its own.
    DccUnfinished().Clear();
}

} // namespace Zentrel
