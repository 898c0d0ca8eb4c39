#pragma once
// The work a grid pane hands to worker threads: opening its player, and decoding the full-size
// picture of its frame for the printed report. The single view opens its player the same way when
// it comes back from a grid (a grid of one pane). The media layer's one owner of threads runs each
// job. A job never touches the pane, a widget or the application's settings (what it needs is
// read on the user-interface thread before it starts), and its result comes back on that thread
// through the pane's token: to the pane while it is there and still wants it; otherwise it is let
// go there (a player is released on the user-interface thread, never on the worker, and its
// pipeline is handed to the teardown owner).
//
// How long an open may take: its waits on the pipeline count from the pipeline's last progress,
// so a slow machine does not make a pane fail; a file in which nothing moves for the wait limit
// does fail. The pane going away or the program ending ends the waits at once.

#include "playback/GraphPlayer.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PaneJobs
{
public:
    // What a pane's open needs.
    struct OpenRequest {
        QString path;
        // The grid's start: the pane goes to start + its index, within its bounds; without one
        // to its first frame.
        std::optional<LONGLONG> start;
        int paneIndex = 0;
        int paneCount = 1;
        QRect area; // where the video goes in the pane
        int waitLimitMs = 10000;
    };
    // Runs on the user-interface thread with the player (attached to no window yet) and the
    // open's result; a player whose open failed comes back as well, for that thread to release.
    using Opened = std::function<void(std::unique_ptr<CGraphPlayer> player, HRESULT result)>;
    // How the originals are decoded: path and stream time (100 ns) to the picture at the video's
    // own size. Called on worker threads. Null restores the default (a frame grab from the file
    // within the media setting's time limit, read before the worker starts).
    using OriginalGrabber = std::function<QImage(const QString& path, long long time)>;
    static void SetOriginalGrabber(OriginalGrabber grabber);

    PaneJobs();
    // What comes back later finds nobody, and an open under way is asked to stop.
    ~PaneJobs();
    PaneJobs(const PaneJobs&) = delete;
    PaneJobs& operator=(const PaneJobs&) = delete;

    // Opens player on a worker: the file opened, the pane's frame sought and decoded. opened runs
    // later, never from within this call.
    void Open(std::unique_ptr<CGraphPlayer> player, OpenRequest request, Opened opened);
    // From Open until its result has come back.
    bool IsOpening() const { return m_open != nullptr; }
    // Decodes the original picture of the frame at time on a worker; decoded runs on the
    // user-interface thread with it (a null image when the decode failed), never from within
    // this call.
    void DecodeOriginal(const QString& path, long long time, std::function<void(QImage)> decoded);
    // Nothing that comes back from now on reaches the pane, and an open under way is asked to
    // stop.
    void Abandon();

private:
    struct OpenJob;
    struct HandBack;
    using Token = std::shared_ptr<PaneJobs*>;
    static void FinishOpen(
        const std::weak_ptr<PaneJobs*>& token, std::shared_ptr<OpenJob> job, const Opened& opened);

    Token m_token;
    std::shared_ptr<OpenJob> m_open;
};
