/*
 * Runs a minimal HTTP responder on its own QThread. The constructor moves a Worker there, queues a
 * call that makes it listen on a free loopback port, and waits up to 10 s for that port. The
 * worker gathers each socket's bytes until the header block ends, records the request through the
 * owner, and then answers by the owner's route for the path. Routes, the request log and the hook
 * are shared with the test thread under one mutex, and the condition variable wakes test threads
 * that wait for a request.
 */
#include "LoopbackServer.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <future>

class LoopbackServer::Worker : public QObject
{
public:
    explicit Worker(LoopbackServer& owner)
        : m_owner(owner)
    {
    }

    // Runs on the server thread, so the QTcpServer is created there with the worker as its parent.
    // Port 0 lets the system pick a free port, and returning 0 on failure leaves IsListening
    // false.
    quint16 Listen()
    {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several pending sockets, so all of them are
            // drained here.
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnData(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return m_server->serverPort();
    }

private:
    void OnData(QTcpSocket* socket)
    {
        // Bytes arrive in pieces, so they gather per socket until an empty line ends the headers.
        // Only the request line is used: for GET /a HTTP/1.1 the words are GET, /a and HTTP/1.1.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.clear();
        if (requestLine.size() < 2) {
            socket->abort();
            return;
        }
        const QString method = QString::fromLatin1(requestLine[0]);
        const QString path = QString::fromLatin1(requestLine[1]);
        // The request is recorded before any answer is written, so the hook and any waiters see it
        // before the first response byte.
        m_owner.Record(method, path);
        Answer(socket, method, path);
    }

    void Answer(QTcpSocket* socket, const QString& method, const QString& path)
    {
        const Route route = m_owner.RouteFor(path);
        const bool head = method == QLatin1String("HEAD");
        // Content-Length always gives the full body length, even when only half is sent, so the
        // client can detect a short transfer. HEAD gets the same headers with no body.
        const auto headers = [](const char* status, qint64 length) {
            return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: application/octet-stream\r\n"
                + "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
        };
        switch (route.mode) {
        case Mode::Serve:
            socket->write(headers("200 OK", route.body.size()));
            if (!head)
                socket->write(route.body);
            socket->disconnectFromHost();
            break;
        case Mode::NotFound: {
            const QByteArray body("<html><body>404 Not Found</body></html>\n");
            socket->write(headers("404 Not Found", body.size()));
            if (!head)
                socket->write(body);
            socket->disconnectFromHost();
            break;
        }
        case Mode::StallBeforeHeaders:
            break;
        // For a 40960-byte body, the headers announce 40960 bytes, 20480 are sent, and the socket
        // stays open.
        case Mode::StallAfterPart:
            socket->write(headers("200 OK", route.body.size()));
            if (!head)
                socket->write(route.body.left(route.body.size() / 2));
            socket->flush();
            break;
        case Mode::Cut:
            socket->write(headers("200 OK", route.body.size()));
            if (!head)
                socket->write(route.body.left(route.body.size() / 2));
            socket->flush();
            socket->disconnectFromHost(); // after the bytes above, then closed
            break;
        }
    }

    LoopbackServer& m_owner;
    QTcpServer* m_server = nullptr;
    std::map<QTcpSocket*, QByteArray> m_buffers;
};

LoopbackServer::LoopbackServer()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("LoopbackServer"));
    m_worker = new Worker(*this);
    m_worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
    std::promise<quint16> port;
    auto listening = port.get_future();
    // The promise carries the port back from the server thread. If 10 s pass first, m_port stays
    // 0.
    QMetaObject::invokeMethod(m_worker, [this, &port] { port.set_value(m_worker->Listen()); });
    if (listening.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        m_port = listening.get();
}

LoopbackServer::~LoopbackServer()
{
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void LoopbackServer::SetRoute(const QString& path, Route route)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes[path] = std::move(route);
}

LoopbackServer::Route LoopbackServer::RouteFor(const QString& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_routes.find(path);
    return it == m_routes.end() ? Route { Mode::NotFound, {} } : it->second;
}

void LoopbackServer::Record(const QString& method, const QString& path)
{
    // The hook is copied under the lock and called after the lock is released, so a hook that
    // calls back into this object does not deadlock on the non-recursive mutex.
    std::function<void(const QString&, const QString&)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests << method + QLatin1Char(' ') + path;
        hook = m_onRequest;
    }
    m_requestArrived.notify_all();
    if (hook)
        hook(method, path);
}

QStringList LoopbackServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int LoopbackServer::CountRequests(const QString& method, const QString& path) const
{
    return int(Requests().count(method + QLatin1Char(' ') + path));
}

bool LoopbackServer::WaitForRequest(const QString& path, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is tested before waiting and after every wake, so an earlier request returns
    // true at once. section(' ', 1) keeps the path, whatever the method.
    return m_requestArrived.wait_for(lock, timeout, [&] {
        for (const QString& r : m_requests) {
            if (r.section(QLatin1Char(' '), 1) == path)
                return true;
        }
        return false;
    });
}

void LoopbackServer::SetOnRequest(std::function<void(const QString&, const QString&)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onRequest = std::move(hook);
}
