#pragma once
// The list's copy of recordings and their data files into a chosen folder, run as work of the
// viewer's one owner of threads (platform::media::WorkerThreads), so that the window stays live
// while a slow card or stick takes the bytes. The worker touches no widget and no document: it
// gets the paths when it starts and hands what it has to say back to the user-interface thread
// through the job's token, which dies with the job or when it is stopped; from then on nothing
// reaches the list.
//
// What comes back, in this order: how far the copy is (the share of all the selected files'
// bytes, 0 to 100, only ever rising), one failure for each file that could not be copied, and
// the end, with whether everything was copied. After a failure the worker waits until the list
// has told the user, so each box comes after the files before it and before the files after it.
// A stop (the job going with the window, the program's end) ends the copy after the piece under
// way: the file being written is thrown away and never left under its name, and nothing more
// comes back.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace platform::media
{
class WorkerStop;
}

class ContentCopyJob
{
public:
    struct Recording {
        QString mediaPath;
        QString dataPath; // empty: the recording has no data file
    };
    enum class Failure {
        Media, // the media file was not copied; its data file is skipped
        DataFolder, // the "data" folder could not be made; the data file is not copied
        Data // the data file was not copied
    };
    // Called on the user-interface thread.
    struct Events {
        std::function<void(int percent)> progress;
        // path: the source media or data file, or the data folder that could not be made.
        std::function<void(Failure failure, const QString& path)> failed;
        std::function<void(bool allCopied)> finished;
    };

    ContentCopyJob();
    // Stops the copy.
    ~ContentCopyJob();
    ContentCopyJob(const ContentCopyJob&) = delete;
    ContentCopyJob& operator=(const ContentCopyJob&) = delete;

    // Copies each recording's media file into folder and its data file into folder's "data"
    // folder, in order, never replacing a file. False, with nothing started, while a copy runs or
    // once the program is ending.
    bool Start(const QString& folder, std::vector<Recording> recordings, Events events);
    // From Start until the end has been handed back, or the copy was stopped.
    bool IsRunning() const { return m_running; }
    // Ends the copy after the piece under way; nothing of it comes back any more.
    void Stop();

private:
    struct Shared;
    class Tally;
    using Token = std::shared_ptr<ContentCopyJob*>;
    static void Run(const QString& folder, const std::vector<Recording>& recordings,
        const std::weak_ptr<ContentCopyJob*>& token, const std::shared_ptr<Shared>& shared,
        const platform::media::WorkerStop& owner);

    Token m_token;
    std::shared_ptr<Shared> m_shared; // the running copy's stop and replies
    Events m_events;
    bool m_running = false;
};
