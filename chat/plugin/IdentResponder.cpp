/*
 * A single process-wide responder answers ident queries on TCP port 113 for the connections its
 * owners register. Each owner gets a numeric id, and each registration adds a row of id, local
 * address, local port and server port to the table. One listener runs per local address: Register
 * starts it, and stopUnused drops any listener whose address no row uses any more. Each accepted
 * client joins a bounded crowd and gets a timeout, and its bytes go to a TIdentReader. The reader
 * asks nickOf for the owner of the port pair, then either replies and closes or just closes.
 */
#include "chat/plugin/IdentResponder.h"

#include "chat/plugin/PluginHost.h"

#include "net/WSocketS.h"
#include "platform/Cp874.h"

#include <QTimer>

#include <memory>

namespace Zentrel {

TIdentResponder& TIdentResponder::Instance()
{
    static TIdentResponder responder;
    return responder;
}

// Linear search over the owners; 0 means the owner has no id yet.
int TIdentResponder::ownerId(QObject* owner) const
{
    for (auto it = owners_.begin(); it != owners_.end(); ++it)
        if (it->object == owner)
            return it.key();
    return 0;
}

// A returning owner keeps its id but gets the new nick callback, and every call adds another table
// row. The result is the listener's error text, empty when it listens or already was listening.
QByteArray TIdentResponder::Register(QObject* owner, const QByteArray& address, quint16 localPort,
                                     quint16 serverPort, std::function<QByteArray()> nick)
{
    if (!owner)
        return {};
    int id = ownerId(owner);
    if (!id) {
        id = nextOwner_++;
        owners_.insert(id, {owner, {}});
    }
    owners_[id].nick = std::move(nick);
    table_.Add({id, address, localPort, serverPort});
    // An address that no longer has a connection of ours lets its listener go.
    stopUnused();
    return listen(address);
}

// A row with local port 0 never counts for IsRegistered, so this only keeps the address's listener
// running; true means no listen error.
bool TIdentResponder::Prepare(QObject* owner, const QByteArray& address)
{
    // Held for the owner with no pair yet: nothing is named for it.
    return Register(owner, address, 0, 0, {}).isEmpty();
}

void TIdentResponder::Unregister(QObject* owner)
{
    // Owners that have gone are forgotten too.
    for (auto it = owners_.begin(); it != owners_.end();) {
        if (it->object == owner || !it->object) {
            table_.Remove(it.key());
            it = owners_.erase(it);
        } else {
            ++it;
        }
    }
    stopUnused();
}

bool TIdentResponder::IsRegistered(QObject* owner) const
{
    // A null or unknown owner gives id 0, so no row matches.
    const int id = owner ? ownerId(owner) : 0;
    for (const TIdentTable::Entry& e : table_.Entries())
        if (id && e.Owner == id && e.LocalPort != 0)
            return true;
    return false;
}

bool TIdentResponder::Listening(const QByteArray& address) const
{
    const QPointer<TWSocketServer> l = listeners_.value(address);
    return l && l->State() == wsListening;
}

QByteArray TIdentResponder::listen(const QByteArray& address)
{
    if (Listening(address))
        return {};
    // A listener that exists but no longer listens is replaced; deleteLater is used because its
    // own callbacks may still be running.
    if (const QPointer<TWSocketServer> old = listeners_.take(address))
        old->deleteLater();
    auto* server = new TWSocketServer;
    server->SetName(QStringLiteral("IdentServer"));
    // No banner: the reply is all an ident client reads.
    server->Banner.clear();
    server->BannerToBusy.clear();
    server->OnClientConnect = [this, address, guard = QPointer<TWSocketServer>(server)](
                                  QObject*, TWSocketClient* c, quint16 error) {
        Guard(guard, [&] {
            if (!error && c)
                client(address, c);
        });
    };
    try {
        server->SetAddr(QString::fromLatin1(address));
        server->SetPort(QStringLiteral("113"));
        server->SetProto(QStringLiteral("tcp"));
        server->Listen();
    } catch (const std::exception& e) {
        server->OnClientConnect = {};
        delete server;
        // IRC connects all the same; the server will not see our ident.
        return Cp874::fromUnicode(QString::fromLocal8Bit(e.what()).simplified());
    }
    listeners_.insert(address, server);
    return {};
}

void TIdentResponder::stopUnused()
{
    for (auto it = listeners_.begin(); it != listeners_.end();) {
        if (table_.Uses(it.key())) {
            ++it;
            continue;
        }
        // The map holds QPointers, so an entry whose server is already gone is just erased.
        if (TWSocketServer* server = it->data()) {
            server->OnClientConnect = {};
            try {
                server->Close();
            } catch (...) {
            }
            // Its clients may be inside their own handlers.
            server->deleteLater();
        }
        it = listeners_.erase(it);
    }
}

std::optional<QByteArray> TIdentResponder::nickOf(const QByteArray& address, quint16 ours,
                                                  quint16 theirs) const
{
    const int id = table_.Find(address, ours, theirs);
    const auto owner = owners_.constFind(id);
    // A row whose owner has been destroyed, or has no nick callback, is answered as unknown.
    if (!id || owner == owners_.constEnd() || !owner->object || !owner->nick)
        return std::nullopt;
    return owner->nick();
}

void TIdentResponder::client(const QByteArray& address, TWSocketClient* client)
{
    QPointer<TWSocketClient> c(client);
    // A bounded crowd: the oldest silent client makes room for this one.
    const quint64 id = client->Serial();
    // Admit names the ids to evict; the new client itself is never closed here.
    for (const quint64 gone : crowd_.Admit(id))
        if (const QPointer<TWSocketClient> old = clients_.take(gone); old && old != client)
            if (old->State() != wsClosed)
                old->Close();
    clients_.insert(id, c);
    auto leave = [this, id] {
        crowd_.Gone(id);
        clients_.remove(id);
    };
    // Both destruction and a session close forget the id, so the crowd and clients_ do not keep a
    // dead client.
    QObject::connect(client, &QObject::destroyed, client, leave);
    client->OnSessionClosed = [leave](QObject*, quint16) { leave(); };
    auto reader = std::make_shared<TIdentReader>();
    // A client that never sends its query is let go.
    auto* timeout = new QTimer(client);
    timeout->setSingleShot(true);
    QObject::connect(timeout, &QTimer::timeout, client, [c] {
        if (c && c->State() == wsConnected)
            c->Close();
    });
    timeout->start(kIdentTimeoutMs);
    client->OnDataAvailable = [this, c, reader, address](QObject*, quint16) {
        Guard(c, [&] {
            if (!c)
                return;
            // One byte over the query limit is read so the reader can see an overlong query. The
            // shared reader keeps partial input across calls.
            char buffer[kMaxIdentQuery + 1];
            const int n = c->Receive(buffer, sizeof buffer);
            if (n <= 0)
                return;
            // Data arrived, so this client is no longer the silent one to evict.
            crowd_.Heard(c->Serial());
            QByteArray reply;
            const TIdentLookup lookup = [this, &address](quint16 ours, quint16 theirs) {
                return nickOf(address, ours, theirs);
            };
            switch (reader->Feed(QByteArrayView(buffer, n), lookup, &reply)) {
            case TIdentReader::State::NeedMore:
                return;
            case TIdentReader::State::Reply:
                c->SendText(reply);
                c->Close();
                return;
            case TIdentReader::State::Refuse:
                c->Close();
                return;
            }
        });
    };
}

} // namespace Zentrel
