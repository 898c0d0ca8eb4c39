#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the update tests, running in a thread of its own so
// that it answers while the test's thread sits in a modal dialog. Each path has a route that
// serves a body, fails with 404, stalls (before the headers or after part of the body), or cuts
// the connection after part of the body. Unknown paths get 404. Every request is recorded.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class QThread;

class LoopbackServer
{
public:
    enum class Mode {
        Serve, // 200 with the body and its length
        NotFound, // 404
        StallBeforeHeaders, // reads the request and never answers
        StallAfterPart, // headers with the full length, the first half of the body, then nothing
        Cut, // headers with the full length, the first half of the body, then the connection closes
    };
    struct Route {
        Mode mode = Mode::Serve;
        QByteArray body;
    };

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // False when the server could not listen.
    bool IsListening() const { return m_port != 0; }
    quint16 Port() const { return m_port; }
    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    void SetRoute(const QString& path, Route route);
    void Serve(const QString& path, const QByteArray& body) { SetRoute(path, { Mode::Serve, body }); }

    // "GET /path" or "HEAD /path", in the order they arrived.
    QStringList Requests() const;
    int CountRequests(const QString& method, const QString& path) const;
    // Waits until a request for path (any method) has arrived; false after timeout.
    bool WaitForRequest(const QString& path, std::chrono::milliseconds timeout) const;
    // Called on the server's thread for each request, after it was recorded.
    void SetOnRequest(std::function<void(const QString& method, const QString& path)> hook);

    // Route lookup, used by the server's thread.
    Route RouteFor(const QString& path) const;
    void Record(const QString& method, const QString& path);

private:
    class Worker;
    QThread* m_thread = nullptr;
    Worker* m_worker = nullptr;
    quint16 m_port = 0;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_requestArrived;
    std::map<QString, Route> m_routes;
    QStringList m_requests;
    std::function<void(const QString&, const QString&)> m_onRequest;
};
