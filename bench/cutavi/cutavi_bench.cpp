// A one-minute 1080p recording as recorders write it (H.264 with a key frame every 25 frames and
// 16-bit PCM sound in an AVI) against the same file cut to its first half, as a power loss leaves
// it (no idx1, the last chunk cut short), in the same run:
//   learn   reading the cut file's chunks to rebuild its index, from the page cache and with the
//           file's pages dropped first; the same look at the intact file (its own index is kept)
//   seek    the first picture after a seek into the middle of a group of pictures, player on the
//           cut file against player on the intact file          goal: ratio <= 1.5
//   open    open to the first frame of the intact file, player against a bare pipeline (as
//           media_bench measures it)                              goal: unchanged (within noise)
// Every picture shown after a seek is read back by its barcode: a wrong frame is reported.
// `cutavi_bench --learn FILE` measures only the learning, on a recording of one's own (a camera's
// file is larger than the barcoded one, and its chunks further apart).

#include "common/BarePipeline.h"
#include "common/BenchApplication.h"
#include "common/Figures.h"
#include "common/OpenToFirstFrame.h"
#include "common/PlayerOwner.h"

#include "FrameBarcode.h"
#include "platform/media/AviIndex.h"
#include "platform/media/VideoRenderer.h"
#include "playback/GraphPlayer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using platform::media::AviIndex;

namespace
{

constexpr int kFrames = 1500; // one minute at 25 frames a second
constexpr LONGLONG kFrameTime = 400000;

QString MakeRecording()
{
    const QString path = QStringLiteral(QUORVEL_BENCH_DIR "/cutavi-1080p-%1.avi").arg(kFrames);
    if (QFileInfo::exists(path))
        return path;
    QProcess gen;
    gen.start(QStringLiteral(QUORVEL_VIDEOGEN),
        { QStringLiteral("--out"), path, QStringLiteral("--container"), QStringLiteral("avi"),
            QStringLiteral("--h264"), QStringLiteral("--gop"), QStringLiteral("25"), QStringLiteral("--size"),
            QStringLiteral("1920x1080"), QStringLiteral("--frames"), QString::number(kFrames),
            QStringLiteral("--fps"), QStringLiteral("25") });
    if (!gen.waitForFinished(900000) || gen.exitCode() != 0)
        return {};
    return path;
}

QString CutCopy(const QString& intact)
{
    const QString path = QStringLiteral(QUORVEL_BENCH_DIR "/cutavi-1080p-%1-cut.avi").arg(kFrames);
    if (QFileInfo::exists(path))
        return path;
    QFile in(intact);
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return {};
    const QByteArray head = in.read(in.size() / 2);
    return out.write(head) == head.size() ? path : QString();
}

struct Learned {
    double ms = 0;
    long long reads = 0;
    long long bytes = 0;
    bool repaired = false;
};

// Examines the file as the media layer does on its first open; dropCache: its pages are dropped
// from the page cache first, so that every byte read comes from the disk.
Learned Learn(const QString& path, bool dropCache)
{
    Learned learned;
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return learned;
    if (dropCache) {
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    }
    const AviIndex::Reader read = [&](std::uint64_t offset, char* out, std::int64_t length) -> std::int64_t {
        ++learned.reads;
        const ssize_t n = pread(fd, out, static_cast<size_t>(length), static_cast<off_t>(offset));
        learned.bytes += n > 0 ? n : 0;
        return n;
    };
    QElapsedTimer t;
    t.start();
    learned.repaired
        = AviIndex::Examine(read, static_cast<std::uint64_t>(QFileInfo(path).size())).has_value();
    learned.ms = Ms(t);
    close(fd);
    return learned;
}

bool OpenPlayer(PlayerOwner& owner, const QString& path)
{
    if (owner.player.OpenMedia(path) != S_OK || FAILED(owner.player.Pause()))
        return false;
    return owner.player.WaitUntilSettled(10000) == S_OK;
}

int ShownBarcode(CGraphPlayer& player)
{
    QImage image;
    if (!player.GetWindowlessControl() || player.GetWindowlessControl()->GetCurrentImage(&image) != S_OK)
        return -1;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    return videogen::ReadBarcode(
        rgb.width(), rgb.height(), [&](int x, int y) { return qGray(rgb.pixel(x, y)); });
}

void PrintLearning(const QString& path, const char* what)
{
    std::vector<double> warm;
    std::vector<double> cold;
    Learned last;
    for (int run = 0; run < 5; ++run) {
        cold.push_back(Learn(path, true).ms);
        last = Learn(path, false);
        warm.push_back(last.ms);
    }
    std::printf("learn %s (%.1f MB, %s): %.1f ms from the page cache, %.1f ms with its pages dropped first;"
                " %lld reads, %.1f KB read\n",
        what, QFileInfo(path).size() / 1e6, last.repaired ? "index rebuilt" : "index kept as it is",
        Median(warm), Median(cold), last.reads, last.bytes / 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    if (argc > 2 && std::string(argv[1]) == "--learn") {
        PrintLearning(QFile::decodeName(argv[2]), "the file given");
        return 0;
    }
    const QString intact = MakeRecording();
    const QString cut = intact.isEmpty() ? QString() : CutCopy(intact);
    if (cut.isEmpty()) {
        std::fprintf(stderr, "cutavi_bench: cannot make the recordings\n");
        return 1;
    }
    std::printf("files: %s (%.1f MB, 1920x1080 H.264 + PCM, %d frames, 25 fps, key frame every 25)\n"
                "       and its first half (%.1f MB, no idx1, last chunk cut short)\n",
        QFile::encodeName(intact).constData(), QFileInfo(intact).size() / 1e6, kFrames,
        QFileInfo(cut).size() / 1e6);

    // --- learning the index ---
    PrintLearning(cut, "the cut file's index (one minute's half)");
    PrintLearning(intact, "the intact file's index");

    // --- first picture after a seek ---
    PlayerOwner onIntact;
    PlayerOwner onCut;
    if (!OpenPlayer(onIntact, intact) || !OpenPlayer(onCut, cut)) {
        std::fprintf(stderr, "cutavi_bench: cannot open the recordings\n");
        return 1;
    }
    const LONGLONG cutFrames = onCut.player.GetFrameCount();
    std::vector<double> intactSeek;
    std::vector<double> cutSeek;
    int wrong = 0;
    const int targets = 20;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < targets; ++i) {
            // Spread over the cut file, each in the middle of its group of pictures (13 of 25).
            const LONGLONG frame = (i * (cutFrames - 26) / targets) / 25 * 25 + 13;
            for (int who = 0; who < 2; ++who) {
                const bool cutNow = ((i + round + who) % 2) == 0;
                PlayerOwner& owner = cutNow ? onCut : onIntact;
                QElapsedTimer t;
                t.start();
                owner.player.SeekToFrame(frame);
                owner.player.WaitUntilSettled(10000);
                (cutNow ? cutSeek : intactSeek).push_back(Ms(t));
                if (ShownBarcode(owner.player) != frame)
                    ++wrong;
            }
        }
    }
    const double seekRatio = Median(cutSeek) / Median(intactSeek);
    std::printf("first picture after a seek: cut file %.1f ms, intact file %.1f ms, ratio %.2f (goal <= 1.5);"
                " %d of %d pictures not the frame asked for\n",
        Median(cutSeek), Median(intactSeek), seekRatio, wrong, 2 * 2 * targets);

    // --- open to first frame of the intact file ---
    OpenFigures open;
    if (!MeasureOpenToFirstFrame(intact, 10, OpenPlayer, &open))
        return 1;
    std::printf("open to first frame, intact file: player %.1f ms, bare pipeline %.1f ms, ratio %.2f"
                " (media_bench's goal <= 1.3; the index look above is once per file)\n",
        open.player, open.bare, open.player / open.bare);
    return wrong == 0 ? 0 : 2;
}
