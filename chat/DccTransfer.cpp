/*
 * Implements the DCC bookkeeping that involves no socket or window. TDccTransfers keeps live
 * transfers by role, port and nick so that an incoming RESUME or ACCEPT is matched once and then
 * stops matching. TDccUnfinished records this run's receptions and which files are being written,
 * so later offers neither resume into nor replace a file in use. The 4-byte acknowledgement is
 * written big-endian, reassembled by TDccAckReader and widened back to 64 bits against the bytes
 * sent. TDccSendProgress then releases one block per acknowledgement.
 */
#include "chat/DccTransfer.h"

#include "chat/IrcText.h"

namespace Zentrel {

int TDccTransfers::Add(Role role, quint16 port, QByteArrayView nick, quint64 fileSize,
                       quint64 position)
{
    Entry e;
    // Ids start at 1 and only grow, so 0 never names an entry; Match uses 0 to mean refused.
    e.Id = nextId_++;
    e.role = role;
    e.Port = port;
    e.Nick = nick.toByteArray();
    e.FileSize = fileSize;
    e.Position = position;
    entries_.append(e);
    return e.Id;
}

// Port 0 is the mark live() skips, so the entry stays visible to Find and Count but no request can
// match it again.
void TDccTransfers::StopMatching(int id)
{
    for (Entry& e : entries_)
        if (e.Id == id)
            e.Port = 0;
}

void TDccTransfers::Finish(int id)
{
    entries_.removeIf([id](const Entry& e) { return e.Id == id; });
}

void TDccTransfers::Clear()
{
    entries_.clear();
}

const TDccTransfers::Entry* TDccTransfers::Find(int id) const
{
    for (const Entry& e : entries_)
        if (e.Id == id)
            return &e;
    return nullptr;
}

// Both StopMatching and a match set Port to 0, so refusing port 0 here keeps a request with port 0
// from reaching entries that have stopped matching.
TDccTransfers::Entry* TDccTransfers::live(Role role, quint16 port, QByteArrayView nick)
{
    if (port == 0)
        return nullptr;
    for (Entry& e : entries_)
        if (e.role == role && e.Port == port && EqualsNoCase(e.Nick, nick))
            return &e;
    return nullptr;
}

TDccTransfers::Match TDccTransfers::MatchResume(quint16 port, QByteArrayView nick, quint64 position)
{
    Entry* e = live(Role::Sending, port, nick);
    if (!e)
        return {0, "no transfer waits on that port"};
    // A position equal to the size is allowed, so a resume of a complete file sends nothing:
    // FileSize 1000 accepts 1000 and refuses 1001.
    if (position > e->FileSize)
        return {0, "position beyond the end of the file"};
    // Clearing the port before answering means a repeated RESUME on the same port and nick is
    // refused.
    e->Port = 0;
    e->Position = position;
    return {e->Id, {}};
}

TDccTransfers::Match TDccTransfers::MatchAccept(quint16 port, QByteArrayView nick, quint64 position)
{
    Entry* e = live(Role::Receiving, port, nick);
    if (!e)
        return {0, "no resume was asked on that port"};
    // The ACCEPT must carry the stored position exactly; any other value is refused and the entry
    // keeps matching.
    if (position != e->Position)
        return {0, "not the position asked for"};
    e->Port = 0;
    return {e->Id, {}};
}

TDccTransfers& DCCTransfers()
{
    static TDccTransfers table;
    return table;
}

void TDccUnfinished::Started(QByteArrayView nick, QByteArrayView offeredName, quint64 size,
                             const QString& path, bool resumable, std::optional<TFileId> id)
{
    // An earlier entry for the same path that nothing writes is replaced by this one, so a path is
    // listed once among the idle entries.
    entries_.removeIf([&](const Entry& e) { return !e.Writing && e.Path == path; });
    // Bounded: the oldest that nothing writes go first. (Those written now
    // are as many as the receptions alive.)
    constexpr qsizetype kMaxEntries = 256;
    // The loop skips writing entries and removes idle ones from the front until fewer than 256
    // remain or the end is reached. With 256 entries whose first two are writing, index 2 goes,
    // leaving 255, and the append brings it back to 256.
    for (qsizetype i = 0; i < entries_.size() && entries_.size() >= kMaxEntries;) {
        if (entries_[i].Writing)
            ++i;
        else
            entries_.removeAt(i);
    }
    entries_.append(
        {nick.toByteArray(), offeredName.toByteArray(), size, path, id, true, resumable});
}

void TDccUnfinished::Stopped(const QString& path)
{
    // (A reception that is not resumable has nothing to leave.)
    entries_.removeIf([&](const Entry& e) { return e.Writing && e.Path == path && !e.Resumable; });
    for (Entry& e : entries_)
        if (e.Path == path)
            e.Writing = false;
}

void TDccUnfinished::Completed(const QString& path)
{
    // Every entry for the path goes, whether it is being written or not.
    entries_.removeIf([&](const Entry& e) { return e.Path == path; });
}

QList<TDccUnfinished::Entry>
TDccUnfinished::Resumable(QByteArrayView nick, QByteArrayView offeredName, quint64 size) const
{
    QList<Entry> out;
    // Walking backwards gives the latest first, because Started appends. An entry is also skipped
    // while its file is written by another live reception, under the same path or under the same
    // file id.
    for (auto it = entries_.crbegin(); it != entries_.crend(); ++it)
        if (!it->Writing && it->Resumable && it->Size == size && it->OfferedName == offeredName &&
            EqualsNoCase(it->Nick, nick) && !Writing(it->Path, it->Id))
            out << *it;
    return out;
}

bool TDccUnfinished::Writing(const QString& path, std::optional<TFileId> id) const
{
    // Matching by file id as well catches the same file reached through another name.
    for (const Entry& e : entries_)
        if (e.Writing && (e.Path == path || (id && e.Id == id)))
            return true;
    return false;
}

TDccUnfinished& DccUnfinished()
{
    static TDccUnfinished table;
    return table;
}

QByteArray DccAcknowledgement(quint64 transferred)
{
    // Only the low 32 bits are sent: 4294967297 bytes (2^32 + 1) go out as 00 00 00 01.
    const auto v = quint32(transferred);
    QByteArray out(4, Qt::Uninitialized);
    out[0] = char(v >> 24);
    out[1] = char(v >> 16);
    out[2] = char(v >> 8);
    out[3] = char(v);
    return out;
}

QList<quint32> TDccAckReader::Feed(QByteArrayView data)
{
    QList<quint32> acks;
    for (const char c : data) {
        // The partial acknowledgement waits in bytes_ between calls. Feeding 6 bytes returns one
        // value and keeps 2 pending; the next 2 bytes complete the second.
        bytes_[fill_++] = static_cast<unsigned char>(c);
        if (fill_ == 4) {
            acks.append(quint32(bytes_[0]) << 24 | quint32(bytes_[1]) << 16 |
                        quint32(bytes_[2]) << 8 | quint32(bytes_[3]));
            fill_ = 0;
        }
    }
    return acks;
}

quint64 ExpandAcknowledgement(quint32 ack, quint64 sent)
{
    // The unsigned subtraction wraps. With sent = 4294967306 (2^32 + 10) and ack 5, behind is 5
    // and the result is 4294967301. With sent 10 and ack 20, behind becomes 4294967286, which
    // exceeds sent, so the result is 0.
    const quint32 behind = quint32(sent) - ack; // modulo 2^32
    return behind > sent ? 0 : sent - behind;
}

int DccPercent(quint64 done, quint64 size)
{
    if (size == 0)
        return 0;
    if (done >= size)
        return 100;
    // The 128-bit product keeps done * 100 from overflowing for huge counts; rounding is down, so
    // 999 of 1000 gives 99.
    return int((unsigned __int128)done * 100 / size);
}

TDccSendProgress::TDccSendProgress(quint64 size, quint32 blockSize)
    : size_(size), block_(qBound<quint32>(1, blockSize, 65536))
{}

void TDccSendProgress::Seek(quint64 position)
{
    // Sent and acknowledged both move to the position, so nothing counts as in flight after a
    // resume.
    sent_ = qMin(position, size_);
    acked_ = sent_;
}

quint64 TDccSendProgress::NextBlock() const
{
    // sent_ never exceeds size_, because Seek and BlockSent clamp it, so the subtraction cannot
    // wrap.
    return qMin<quint64>(block_, size_ - sent_);
}

bool TDccSendProgress::MaySend() const
{
    // With block 1024, sent 2048 and acknowledged 1500, 548 bytes wait and another block may go.
    return sent_ < size_ && sent_ - acked_ < block_;
}

void TDccSendProgress::BlockSent(quint64 length)
{
    sent_ = qMin(size_, sent_ + length);
}

TDccSendProgress::Ack TDccSendProgress::OnAck(quint32 ack)
{
    Ack r;
    // acked_ only grows, so a repeated or stale acknowledgement cannot lower it.
    acked_ = qMax(acked_, ExpandAcknowledgement(ack, sent_));
    r.Acknowledged = acked_;
    // Both counts must reach the size; for a file of size 0 the first acknowledgement completes
    // it.
    r.Complete = acked_ >= size_ && sent_ >= size_;
    r.SendNext = !r.Complete && MaySend();
    return r;
}

// Here a size of 0 means the offer named no size.
TDccReceiveProgress::TDccReceiveProgress(quint64 size, quint64 start)
    : TDccReceiveProgress(size, start, size > 0)
{}

TDccReceiveProgress::TDccReceiveProgress(quint64 size, quint64 start, bool sized)
    : size_(size), transferred_(sized ? qMin(start, size) : start), sized_(sized)
{}

quint64 TDccReceiveProgress::Accept(quint64 length)
{
    quint64 take = length;
    // With size 100, 90 transferred and 30 received, 10 are taken and 20 are counted as excess; an
    // unsized reception takes everything.
    if (sized_)
        take = transferred_ >= size_ ? 0 : qMin(length, size_ - transferred_);
    excess_ += length - take;
    transferred_ += take;
    return take;
}

QByteArray DccByteText(quint64 done, quint64 size)
{
    return QByteArray::number(done) + '/' + QByteArray::number(size);
}

QByteArray DccRowCaption(bool receiving, QByteArrayView fileName)
{
    return (receiving ? "<-- " : "--> ") + fileName.toByteArray();
}

QByteArray DccPercentText(int percent)
{
    return QByteArray::number(percent) + '%';
}

QByteArray DccWindowCaption(int percent)
{
    // Percent 0 reads "(uncount)% DCC Transfer Module"; any other value shows its number.
    return (percent == 0 ? QByteArray("(uncount)") : QByteArray::number(percent)) +
           "% DCC Transfer Module";
}

QByteArray DccSendCaption()
{
    return QByteArrayLiteral("DCC Transfer Module (Send)");
}

} // namespace Zentrel
