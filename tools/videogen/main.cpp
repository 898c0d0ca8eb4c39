// videogen: writes a small test video in which every frame shows its own index as a barcode
// (FrameBarcode.h). Raw grey frames are piped into ffmpeg, which is started by path search
// without a shell; the output path is handed to it as one argument.
//
//   videogen --out FILE --container avi|mp4 [--fps 25|29.97] [--frames N] [--size WxH]
//            [--no-audio] [--audio-only] [--truncate FRACTION] [--h264 [--gop N] [--bframes N]]
//   videogen --out FILE --random BYTES [--seed N]
//
// avi: MJPEG video, 16-bit PCM audio; with --h264, H.264 without B-frames (a keyframe every 30
// frames), as recorders write it; --gop and --bframes set the keyframe interval and the B-frames
// between reference frames of such a file. mp4: H.264 (a keyframe every 30 frames, B-frames), AAC.
// --truncate keeps only the first FRACTION of the file's bytes (mp4 then has its index in front,
// so the cut file still opens but claims more than it holds).
// The file appears under its name only when complete (written to a temporary name first).

#include "FrameBarcode.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

struct Options {
    std::string out;
    std::string container = "avi";
    std::string fps = "25";
    int frames = 75;
    int width = 320;
    int height = 240;
    bool audio = true;
    bool video = true;
    bool h264 = false; // H.264 in an AVI
    int gop = 30; // its keyframe interval
    int bframes = 0; // its B-frames
    double truncate = 0;
    long long randomBytes = -1;
    unsigned seed = 1;
};

[[noreturn]] void Usage(const char* why)
{
    std::fprintf(stderr, "videogen: %s\n", why);
    std::fprintf(stderr,
        "usage: videogen --out FILE --container avi|mp4 [--fps 25|29.97] [--frames N]\n"
        "                [--size WxH] [--no-audio] [--audio-only] [--truncate FRACTION]\n"
        "                [--h264 [--gop N] [--bframes N]]\n"
        "       videogen --out FILE --random BYTES [--seed N]\n");
    std::exit(2);
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                Usage(("missing value for " + a).c_str());
            return argv[++i];
        };
        if (a == "--out")
            o.out = next();
        else if (a == "--container")
            o.container = next();
        else if (a == "--fps")
            o.fps = next();
        else if (a == "--frames")
            o.frames = std::atoi(next().c_str());
        else if (a == "--size") {
            const std::string s = next();
            if (std::sscanf(s.c_str(), "%dx%d", &o.width, &o.height) != 2)
                Usage("bad --size");
        } else if (a == "--no-audio")
            o.audio = false;
        else if (a == "--audio-only")
            o.video = false;
        else if (a == "--h264")
            o.h264 = true;
        else if (a == "--gop")
            o.gop = std::atoi(next().c_str());
        else if (a == "--bframes")
            o.bframes = std::atoi(next().c_str());
        else if (a == "--truncate")
            o.truncate = std::strtod(next().c_str(), nullptr);
        else if (a == "--random")
            o.randomBytes = std::atoll(next().c_str());
        else if (a == "--seed")
            o.seed = static_cast<unsigned>(std::strtoul(next().c_str(), nullptr, 10));
        else
            Usage(("unknown argument " + a).c_str());
    }
    if (o.out.empty())
        Usage("--out is required");
    if (o.container != "avi" && o.container != "mp4")
        Usage("--container must be avi or mp4");
    if (o.fps != "25" && o.fps != "29.97")
        Usage("--fps must be 25 or 29.97");
    if (o.frames <= 0 || o.frames > 65535 || o.width < 32 || o.height < 32 || (o.width % 2) || (o.height % 2))
        Usage("bad frame count or size");
    if (!o.audio && !o.video)
        Usage("nothing to write");
    if (o.gop < 1 || o.gop > 600 || o.bframes < 0 || o.bframes > 4)
        Usage("bad --gop or --bframes");
    return o;
}

bool WriteRandom(const Options& o, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::mt19937 gen(o.seed);
    for (long long i = 0; i < o.randomBytes; ++i)
        std::fputc(static_cast<int>(gen() & 0xFF), f);
    return std::fclose(f) == 0;
}

bool RunFfmpeg(const Options& o, const std::string& path)
{
    const std::string rate = o.fps == "25" ? "25" : "30000/1001";
    const double fpsValue = o.fps == "25" ? 25.0 : 30000.0 / 1001.0;
    char duration[64];
    std::snprintf(duration, sizeof duration, "%.6f", o.frames / fpsValue);
    const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);

    std::vector<std::string> args = { "ffmpeg", "-hide_banner", "-loglevel", "error", "-y" };
    if (o.video) {
        args.insert(
            args.end(), { "-f", "rawvideo", "-pix_fmt", "gray", "-s", size, "-r", rate, "-i", "pipe:0" });
    }
    if (o.audio) {
        args.insert(args.end(),
            { "-f", "lavfi", "-i",
                std::string("sine=frequency=440:sample_rate=44100:duration=") + duration });
    }
    if (o.video) {
        if (o.container == "avi" && o.h264)
            args.insert(args.end(),
                { "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g",
                    std::to_string(o.gop), "-keyint_min", std::to_string(o.gop), "-sc_threshold", "0", "-bf",
                    std::to_string(o.bframes), "-threads", "2" });
        else if (o.container == "avi")
            args.insert(args.end(), { "-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "4" });
        else
            args.insert(args.end(),
                { "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "30", "-keyint_min",
                    "30", "-sc_threshold", "0", "-bf", "2", "-threads", "2" });
    }
    if (o.audio)
        args.insert(args.end(), { "-c:a", o.container == "avi" ? "pcm_s16le" : "aac", "-ac", "1" });
    if (o.container == "mp4" && o.truncate > 0)
        args.insert(args.end(), { "-movflags", "+faststart" });
    args.insert(args.end(), { "-f", o.container == "avi" ? "avi" : "mp4", path });

    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        std::fprintf(stderr, "videogen: cannot start ffmpeg: %s\n", std::strerror(rc));
        return false;
    }
    bool ok = true;
    if (o.video) {
        std::vector<std::uint8_t> frame;
        for (int i = 0; i < o.frames && ok; ++i) {
            videogen::DrawFrame(frame, o.width, o.height, static_cast<std::uint32_t>(i));
            std::size_t done = 0;
            while (done < frame.size()) {
                const ssize_t n = write(fds[1], frame.data() + done, frame.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    ok = false;
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
        }
    }
    close(fds[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    const Options o = Parse(argc, argv);
    const std::string tmp = o.out + ".part" + std::to_string(getpid());
    const bool ok = o.randomBytes >= 0 ? WriteRandom(o, tmp) : RunFfmpeg(o, tmp);
    std::error_code ec;
    if (!ok) {
        std::filesystem::remove(tmp, ec);
        std::fprintf(stderr, "videogen: writing %s failed\n", o.out.c_str());
        return 1;
    }
    if (o.truncate > 0 && o.truncate < 1) {
        const auto size = std::filesystem::file_size(tmp, ec);
        if (!ec)
            std::filesystem::resize_file(tmp, static_cast<std::uintmax_t>(size * o.truncate), ec);
    }
    std::filesystem::rename(tmp, o.out, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        std::fprintf(stderr, "videogen: cannot rename to %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}
