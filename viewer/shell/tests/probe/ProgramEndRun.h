#pragma once
// One run of the program-end probe (quorvel-end-probe run ...), watched from outside: how it
// ended (exit code or signal, and whether the sanitizers reported anything), and the times from
// the main window's close to the window gone and to the process gone. The probe prints its marks
// ("mark <name> <steady clock ns>") on its standard output; the process's end is seen through a
// process file descriptor, at the moment it happens.

#include "DataGenerator.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace program_end
{

struct RunResult {
    bool started = false;
    bool timedOut = false; // still running at the limit: killed
    int exitCode = -1; // when it exited
    int signal = 0; // when a signal ended it
    bool sanitizerReport = false; // AddressSanitizer or UndefinedBehaviorSanitizer said something
    std::map<std::string, long long> marks; // name -> steady clock ns
    std::map<std::string, long long> figures; // name -> what the probe counted ("figure <name> <n>")
    long long goneNs = -1; // steady clock ns when the process was seen gone
    std::vector<std::string> errors; // what the probe said went wrong ("error ..." lines)
    std::string errorOutput; // the tail of its standard error

    bool Has(const std::string& mark) const { return marks.count(mark) != 0; }
    // Milliseconds from mark `from` to mark `to` ("gone": the process's end); -1 when missing.
    double Ms(const std::string& from, const std::string& to) const
    {
        const auto a = marks.find(from);
        const long long end = to == "gone" ? goneNs : (marks.count(to) ? marks.at(to) : -1);
        if (a == marks.end() || end < 0)
            return -1;
        return static_cast<double>(end - a->second) / 1e6;
    }
    // Ended by itself with status 0, no sanitizer report, no error of the probe's.
    bool Clean() const
    {
        return started && !timedOut && signal == 0 && exitCode == 0 && !sanitizerReport && errors.empty();
    }
    std::string Describe() const
    {
        std::string s;
        if (!started)
            return "not started";
        if (timedOut)
            s += "still running at the limit (killed); ";
        if (signal != 0)
            s += "ended by signal " + std::to_string(signal) + "; ";
        else if (!timedOut)
            s += "exit code " + std::to_string(exitCode) + "; ";
        if (sanitizerReport)
            s += "sanitizer report; ";
        for (const std::string& e : errors)
            s += e + "; ";
        return s;
    }
};

// How a probe's program starts: settings of its own in settings (it never reads or writes the
// user's profile) and sound into a silent sink (a headless machine has no sound device). False
// when settings cannot be used.
inline bool IsolateProgram(const QTemporaryDir& settings)
{
    QStandardPaths::setTestModeEnabled(true);
    if (!settings.isValid())
        return false;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    if (qEnvironmentVariableIsEmpty("QUORVEL_AUDIO_SINK"))
        qputenv("QUORVEL_AUDIO_SINK", "fakesink sync=true");
    return true;
}

inline long long SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs `program args...` and watches it for at most limitMs, and at most closeLimitMs after its
// "close" mark; then it is killed. Its standard error goes to errorFile (kept for a look
// afterwards).
inline RunResult RunProbe(
    const QString& program, const QStringList& args, const QString& errorFile, int limitMs, int closeLimitMs)
{
    RunResult result;
    int out[2] = { -1, -1 };
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    const QByteArray programBytes = program.toLocal8Bit();
    std::vector<QByteArray> argBytes { programBytes };
    for (const QString& a : args)
        argBytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray errorPath = errorFile.toLocal8Bit();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned
        = ::posix_spawn(&pid, programBytes.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return result;
    }
    result.started = true;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);

    std::string pending;
    const auto readMarks = [&] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            pending.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t newline = 0;
        while ((newline = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            char name[64] = {};
            long long ns = 0;
            if (std::sscanf(line.c_str(), "mark %63s %lld", name, &ns) == 2)
                result.marks[name] = ns;
            else if (std::sscanf(line.c_str(), "figure %63s %lld", name, &ns) == 2)
                result.figures[name] = ns;
            else if (line.rfind("error ", 0) == 0)
                result.errors.push_back(line.substr(6));
        }
    };

    const long long deadline = SteadyNs() + static_cast<long long>(limitMs) * 1000000LL;
    int status = 0;
    bool reaped = false;
    bool pipeOpen = true;
    while (!reaped) {
        pollfd fds[2] = { { pidfd, POLLIN, 0 }, { pipeOpen ? out[0] : -1, POLLIN, 0 } };
        long long end = deadline;
        if (result.Has("close"))
            end = std::min(end, result.marks["close"] + static_cast<long long>(closeLimitMs) * 1000000LL);
        const long long left = (end - SteadyNs()) / 1000000LL;
        if (left <= 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        // Without a process descriptor (an old kernel), the end is looked for every 5 ms.
        const int wait = pidfd >= 0 ? static_cast<int>(std::min(left, 1000LL)) : 5;
        if (::poll(fds, 2, wait) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            readMarks();
            if ((fds[1].revents & POLLHUP) && !(fds[1].revents & POLLIN))
                pipeOpen = false;
        }
        if (pidfd < 0 || (fds[0].revents & POLLIN)) {
            const pid_t waited = ::waitpid(pid, &status, pidfd >= 0 ? 0 : WNOHANG);
            if (waited == pid) {
                result.goneNs = SteadyNs();
                reaped = true;
            }
        }
    }
    if (pidfd >= 0)
        ::close(pidfd);
    readMarks();
    ::close(out[0]);
    if (!result.timedOut) {
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
    }

    if (std::FILE* f = std::fopen(errorPath.constData(), "rb")) {
        std::string text;
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
        result.sanitizerReport = text.find("ERROR: AddressSanitizer") != std::string::npos
            || text.find("ERROR: LeakSanitizer") != std::string::npos
            || text.find("runtime error:") != std::string::npos;
        result.errorOutput = text.size() > 4000 ? text.substr(text.size() - 4000) : text;
    }
    return result;
}

// A video of `size` "WxH", `frames` frames at 29.97 frames a second, made with videogen into
// path in the container ("mp4": H.264 with a keyframe every 30 frames and sound; "avi": MJPEG and
// PCM). True when it was made.
inline bool MakeVideo(
    const QString& videogen, const QString& path, const QString& container, const QString& size, int frames)
{
    QProcess gen;
    gen.start(videogen,
        { QStringLiteral("--out"), path, QStringLiteral("--container"), container, QStringLiteral("--size"),
            size, QStringLiteral("--fps"), QStringLiteral("29.97"), QStringLiteral("--frames"),
            QString::number(frames) });
    return gen.waitForFinished(1200000) && gen.exitStatus() == QProcess::NormalExit && gen.exitCode() == 0;
}

// A card with one recording of `seconds` seconds (its data file with a moving track, and an H.264
// video of `size` "WxH" at 29.97 frames a second with a keyframe every 30 frames and sound) under
// root, made with videogen when not there yet. True when the card is there.
inline bool MakeCard(const QString& root, const QString& videogen, const QString& size, int seconds)
{
    const QString complete = root + QStringLiteral("/.complete");
    if (QFileInfo::exists(complete))
        return true;
    QDir(root).removeRecursively();
    datagen::RecordingSpec recording;
    recording.folder = "NORMAL";
    recording.stem = "20261204_083000N";
    recording.extension = "mp4";
    recording.data.seconds = seconds;
    recording.data.turnPerSecond = 4.0;
    try {
        datagen::WriteCard(root.toStdString(), { recording });
    } catch (const std::exception&) {
        return false;
    }
    // The card's video is a placeholder: the real one goes in its place.
    const QString video = root + QStringLiteral("/NORMAL/20261204_083000N.mp4");
    if (!MakeVideo(videogen, video, QStringLiteral("mp4"), size, seconds * 30))
        return false;
    QFile mark(complete);
    return mark.open(QIODevice::WriteOnly);
}

// A card of `count` recordings of 10 s whose videos are all broken, the ways a recorder's power
// loss or a bad copy leaves them, made from good `size` videos by turns: an MP4 cut to its first
// 20% (its index, at the end, gone), an MP4 whose frames were overwritten with zeros (its index
// intact), an MP4 cut to 60%, a file of zeros, and an AVI cut to a third (its index gone). Their
// data files are fine: the list shows every one. True when the card is there.
inline bool MakeBrokenCard(const QString& root, const QString& videogen, const QString& size, int count)
{
    const QString complete = root + QStringLiteral("/.complete");
    if (QFileInfo::exists(complete))
        return true;
    QDir(root).removeRecursively();
    if (!QDir().mkpath(root))
        return false;
    const QString goodMp4 = root + QStringLiteral("/.good.mp4");
    const QString goodAvi = root + QStringLiteral("/.good.avi");
    if (!MakeVideo(videogen, goodMp4, QStringLiteral("mp4"), size, 300)
        || !MakeVideo(videogen, goodAvi, QStringLiteral("avi"), size, 300))
        return false;
    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray mp4 = read(goodMp4);
    const QByteArray avi = read(goodAvi);
    const qsizetype mdat = mp4.indexOf("mdat");
    const qsizetype moov = mp4.indexOf("moov");
    if (mp4.isEmpty() || avi.isEmpty() || mdat < 0 || moov < mdat)
        return false;
    QByteArray zeroedFrames = mp4;
    zeroedFrames.replace(mdat + 4, moov - 4 - (mdat + 4), QByteArray(moov - 4 - (mdat + 4), '\0'));
    const QByteArray broken[] = { mp4.left(mp4.size() / 5), zeroedFrames, mp4.left(mp4.size() * 3 / 5),
        QByteArray(mp4.size() / 5, '\0'), avi.left(avi.size() / 3) };
    std::vector<datagen::RecordingSpec> layout = datagen::MakeCardLayout(count, 10);
    for (std::size_t i = 0; i < layout.size(); ++i)
        layout[i].extension = i % 5 == 4 ? "avi" : "mp4";
    try {
        datagen::WriteCard(root.toStdString(), layout);
    } catch (const std::exception&) {
        return false;
    }
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const QString video = root + QLatin1Char('/') + QString::fromStdString(layout[i].folder)
            + QLatin1Char('/') + QString::fromStdString(layout[i].stem) + QLatin1Char('.')
            + QString::fromStdString(layout[i].extension);
        QFile f(video);
        const QByteArray& bytes = broken[i % 5];
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return false;
    }
    QFile::remove(goodMp4);
    QFile::remove(goodAvi);
    QFile mark(complete);
    return mark.open(QIODevice::WriteOnly);
}

} // namespace program_end
