/*
 * Answers ident queries for the connections this program is registering. TIdentReader collects one
 * client's bytes up to the first line end, parses the "port , port" pair and builds either the
 * USERID or the NO-USER reply through the given lookup. TIdentCrowd decides which held clients to
 * let go when a new one arrives, preferring silent ones. TIdentTable maps an address with its
 * local and server ports to the owning server window, one entry per owner.
 */
#include "chat/Ident.h"

#include "chat/IrcLine.h"
#include "chat/IrcText.h"

namespace Zentrel {

std::optional<TIdentQuery> ParseIdentQuery(QByteArrayView query)
{
    // The length is checked before trimming, so an over-long query is refused even when it is
    // mostly blanks.
    if (query.size() > kMaxIdentQuery)
        return std::nullopt;
    const QByteArray trimmed = TrimControls(query);
    const qsizetype comma = trimmed.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    const auto first = ParseDecimal(QByteArrayView(trimmed).first(comma), 65535);
    const auto second = ParseDecimal(QByteArrayView(trimmed).sliced(comma + 1), 65535);
    // ParseDecimal is given 65535 as its bound, and zero is refused here, so each port must lie in
    // 1-65535.
    if (!first || !second || *first == 0 || *second == 0)
        return std::nullopt;
    return TIdentQuery{quint16(*first), quint16(*second), trimmed};
}

QByteArray IdentReply(const TIdentQuery& query, const std::optional<QByteArray>& nick)
{
    if (!nick)
        return WireLine(query.Text + ":ERROR:NO-USER");
    return WireLine(query.Text + ":USERID:UNIX:" + *nick);
}

TIdentReader::State TIdentReader::Feed(QByteArrayView data, const TIdentLookup& lookup,
                                       QByteArray* reply)
{
    const qsizetype lf = data.indexOf('\n');
    // Only the bytes before the first line end are kept; whatever follows it in the same read is
    // ignored.
    line_.append(lf < 0 ? data : data.first(lf));
    // The size is checked before looking for the line end, so 65 bytes without a line end refuse
    // the client at once.
    if (line_.size() > kMaxIdentQuery)
        return State::Refuse;
    if (lf < 0)
        return State::NeedMore;
    const auto query = ParseIdentQuery(line_);
    if (!query)
        return State::Refuse;
    // Without a lookup, or when the lookup names no one, the reply is ERROR:NO-USER.
    if (reply)
        *reply = IdentReply(*query, lookup ? lookup(query->Ours, query->Theirs) : std::nullopt);
    return State::Reply;
}

QList<quint64> TIdentCrowd::Admit(quint64 client)
{
    // Removing the id first keeps a client that is admitted twice from taking two places.
    Gone(client);
    QList<quint64> out;
    while (clients_.size() >= kMaxIdentClients) {
        // When every client has been heard, oldest stays 0, so the oldest client overall is let
        // go.
        qsizetype oldest = 0;
        for (qsizetype i = 0; i < clients_.size(); ++i)
            if (!clients_[i].Heard) {
                oldest = i;
                break;
            }
        out << clients_.takeAt(oldest).Id;
    }
    clients_.append({client, false});
    return out;
}

void TIdentCrowd::Heard(quint64 client)
{
    for (Client& c : clients_)
        if (c.Id == client)
            c.Heard = true;
}

void TIdentCrowd::Gone(quint64 client)
{
    clients_.removeIf([client](const Client& c) { return c.Id == client; });
}

void TIdentTable::Add(const Entry& entry)
{
    // Removing the owner first keeps at most one entry per owner.
    Remove(entry.Owner);
    entries_ << entry;
}

void TIdentTable::Remove(int owner)
{
    entries_.removeIf([owner](const Entry& e) { return e.Owner == owner; });
}

int TIdentTable::Find(QByteArrayView address, quint16 localPort, quint16 serverPort) const
{
    for (const Entry& e : entries_)
        if (e.Address == address && e.LocalPort == localPort && e.ServerPort == serverPort)
            return e.Owner;
    return 0;
}

bool TIdentTable::Uses(QByteArrayView address) const
{
    for (const Entry& e : entries_)
        if (e.Address == address)
            return true;
    return false;
}

} // namespace Zentrel
