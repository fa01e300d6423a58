#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A minimal HTTP/1.0 server on 127.0.0.1 for pages the tests load. Every
// request's head is kept; a path without a page gets 404.
class LoopbackHttp : public QObject
{
public:
    struct Page
    {
        QByteArray type;
        QByteArray body;
        QByteArray headers;  // further header lines, each ended by CR LF
        qsizetype sent = -1; // bytes of the body sent before closing, -1 all
        qsizetype held = -1; // bytes of the body sent before the answer waits
                             // for release() or breakOff(), -1 none
        int delayMs = 0;     // the answer waits this long
    };

    LoopbackHttp()
    {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                serve(socket);
        });
        if (!server_.listen(QHostAddress::LocalHost, 0))
            qFatal("cannot listen on 127.0.0.1");
    }

    // Requests for `path` are read and never answered (a stalled image).
    void stall(const QByteArray& path) { stalled_.append(path); }
    void addPage(const QByteArray& path, const QByteArray& body,
                 const QByteArray& type = "text/html; charset=utf-8",
                 const QByteArray& headers = {}, qsizetype sent = -1)
    {
        pages_.insert(path, {type, body, headers, sent});
    }
    // The answer for `path` sends `bytes` of the body at once and the rest
    // only on release(path); breakOff(path) closes it there.
    void hold(const QByteArray& path, const QByteArray& body, qsizetype bytes,
              const QByteArray& headers = {}, const QByteArray& type = "application/octet-stream")
    {
        Page page{type, body, headers};
        page.held = bytes;
        pages_.insert(path, page);
    }
    // The answer for `path` comes only `ms` after the request.
    void delay(const QByteArray& path, int ms) { pages_[path].delayMs = ms; }
    // The answers held for `path` now.
    int heldCount(const QByteArray& path)
    {
        int count = 0;
        for (const Held& held : held_)
            if (held.path == path && held.socket)
                ++count;
        return count;
    }
    void release(const QByteArray& path) { endHeld(path, true); }
    // The engine tries a broken download again: the answers from now on
    // break off where the held one did.
    void breakOff(const QByteArray& path)
    {
        endHeld(path, false);
        Page& page = pages_[path];
        page.sent = page.held;
        page.held = -1;
    }
    QString url(const QByteArray& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2")
            .arg(server_.serverPort())
            .arg(QString::fromLatin1(path));
    }
    // Heads of the requests received so far.
    QList<QByteArray> requests;
    // The head of the last request for `path`, empty when none came.
    QByteArray requestFor(const QByteArray& path) const
    {
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->startsWith("GET " + path + " "))
                return *it;
        return {};
    }

private:
    void serve(QTcpSocket* socket)
    {
        auto* buffer = new QByteArray;
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            requests.append(head);
            const QList<QByteArray> words = head.split(' ');
            const QByteArray path = words.size() > 1 ? words[1] : QByteArray("/");
            if (stalled_.contains(path))
                return;
            if (pages_.contains(path) && pages_[path].delayMs > 0) {
                QTimer::singleShot(pages_[path].delayMs, socket,
                                   [this, socket, path] { answer(socket, path); });
                return;
            }
            answer(socket, path);
        });
    }

    void answer(QTcpSocket* socket, const QByteArray& path)
    {
        QByteArray response;
        if (pages_.contains(path)) {
            const Page& page = pages_[path];
            response = "HTTP/1.0 200 OK\r\nContent-Type: " + page.type +
                       "\r\nContent-Length: " + QByteArray::number(page.body.size()) + "\r\n" +
                       page.headers + "Connection: close\r\n\r\n";
            if (page.held >= 0) {
                socket->write(response + page.body.left(page.held));
                held_.append({path, socket});
                return;
            }
            response += page.sent < 0 ? page.body : page.body.left(page.sent);
        } else {
            response = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        socket->write(response);
        socket->disconnectFromHost();
    }

    void endHeld(const QByteArray& path, bool complete)
    {
        for (qsizetype i = held_.size() - 1; i >= 0; --i) {
            if (held_[i].path != path)
                continue;
            const Held held = held_.takeAt(i);
            if (!held.socket)
                continue;
            if (complete) {
                const Page& page = pages_[path];
                held.socket->write(page.body.mid(page.held));
                held.socket->disconnectFromHost();
            } else {
                held.socket->abort();
            }
        }
    }

    struct Held
    {
        QByteArray path;
        QPointer<QTcpSocket> socket;
    };
    QList<Held> held_;

    QTcpServer server_;
    QHash<QByteArray, Page> pages_;
    QList<QByteArray> stalled_;
};
