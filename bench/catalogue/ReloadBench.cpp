// Reloads a generated card of 2,000 recordings (60-second data files: one $GPRMC and ten
// $ACCELERATOR lines a second) and compares the time with `cat` reading the same data files in
// the same run. Both are measured warm (page cache filled first), best of several runs.
//   bench_catalogue_reload [recordings=2000] [seconds=60] [runs=5]
#include "catalogue/QuorvelDoc.h"

#include "DataGenerator.h"

#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// cat FILE... > /dev/null, in chunks that fit any argument limit. False when cat failed.
bool CatAll(const std::vector<std::string>& files)
{
    const char* cat = access("/usr/bin/cat", X_OK) == 0 ? "/usr/bin/cat" : "/bin/cat";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    bool ok = true;
    for (std::size_t first = 0; first < files.size() && ok; first += 1000) {
        std::vector<char*> argv { const_cast<char*>(cat) };
        for (std::size_t i = first; i < std::min(files.size(), first + 1000); ++i)
            argv.push_back(const_cast<char*>(files[i].c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, cat, &actions, nullptr, argv.data(), environ) != 0)
            ok = false;
        int status = 0;
        if (ok && (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0))
            ok = false;
    }
    posix_spawn_file_actions_destroy(&actions);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const int runs = std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // Keep the bench away from the user's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));

    const QString card = dir.filePath("card");
    const auto dataFiles = datagen::WriteCard(card.toStdString(), datagen::MakeCardLayout(count, seconds));
    std::vector<std::string> files;
    for (const auto& p : dataFiles)
        files.push_back(p.string());

    if (!CatAll(files)) { // also fills the page cache
        std::fprintf(stderr, "cat failed\n");
        return 1;
    }
    CQuorvelDoc doc;
    doc.SetFolder(card);
    doc.ReloadRecordings(); // warm-up

    double catBest = 1e30;
    double reloadBest = 1e30;
    for (int r = 0; r < runs; ++r) {
        auto start = Clock::now();
        CatAll(files);
        catBest = std::min(catBest, Seconds(start));
        start = Clock::now();
        doc.ReloadRecordings();
        reloadBest = std::min(reloadBest, Seconds(start));
    }

    std::size_t fixes = 0;
    std::size_t samples = 0;
    for (const tagDATAFILEINFO& info : doc.GetInfoArray()) {
        fixes += info.fixes.size();
        samples += info.samples.size();
    }
    std::printf("recordings %lld (loaded data files %zu), fixes %zu, samples %zu\n",
        static_cast<long long>(doc.GetPathArray().size()), files.size(), fixes, samples);
    std::printf("cat of the data files: %.1f ms\n", catBest * 1000);
    std::printf("catalogue reload:      %.1f ms\n", reloadBest * 1000);
    std::printf("ratio reload / cat:    %.2f (goal <= 3)\n", reloadBest / catBest);
    return doc.GetPathArray().size() == static_cast<qsizetype>(count) ? 0 : 1;
}
