#pragma once
// The index of an AVI file as the demuxer should see it.
//
// A recorder that loses its power while it writes leaves an AVI without its idx1 (the index is
// written last), with headers that still claim the whole recording and a last chunk cut short.
// Without an index the demuxer scans the chunks and takes every one for a key frame: a seek then
// starts decoding at a frame that is no key frame, and the picture shown is a smear or a frame
// other than the one asked for. Where the file's own index cannot be trusted, this learns the key
// frames from the video bitstream and describes a repaired view of the file: its bytes up to the
// end of the last whole chunk with a few header fields set right, and a rebuilt idx1 after them.
// The file itself is never written; the view lives in memory. Internal to the media layer; no
// GStreamer in here, so that it can be checked on plain bytes.

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace platform::media
{

struct AviRepair {
    // Bytes [0, keptBytes) come from the file, with the 32-bit little-endian values of `patches`
    // (file offset, value) laid over them.
    std::uint64_t keptBytes = 0;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> patches;
    // Served right after keptBytes: a padding byte where the last chunk needs one, then the
    // rebuilt idx1 chunk.
    QByteArray tail;
    // What the rebuilt index holds of the video stream.
    std::int64_t videoFrames = 0;
    std::int64_t keyFrames = 0;

    std::uint64_t Size() const { return keptBytes + static_cast<std::uint64_t>(tail.size()); }
};

class AviIndex
{
public:
    // Reads up to `length` bytes at `offset` of the file into `out`; the bytes read (fewer only at
    // the end of the file), or -1 when the file cannot be read.
    using Reader = std::function<std::int64_t(std::uint64_t offset, char* out, std::int64_t length)>;

    // The repaired view of the AVI of fileSize bytes read through read, or nothing when the file
    // is to be read as it is: not an AVI, an AVI whose own index the demuxer can trust, or one
    // that a rebuilt index cannot make better (an OpenDML index, no whole video chunk, a read
    // error). reordered, when given, tells whether the video's pictures are stored in another order
    // than they are shown (B-frames): the container's timestamps then say nothing of which picture
    // is which, and only decoding forward from a key frame finds it.
    static std::optional<AviRepair> Examine(
        const Reader& read, std::uint64_t fileSize, bool* reordered = nullptr);

    // Copies [offset, offset + length) of the repaired view into out; the bytes copied (fewer
    // only at the end of the view), or -1 when the file cannot be read.
    static std::int64_t Read(
        const AviRepair& repair, const Reader& read, std::uint64_t offset, char* out, std::int64_t length);

    // What a video chunk holds, from the first bytes of its data.
    enum class Picture {
        Key, // decoding can start here: an IDR picture, an intra-only codec's frame
        Intra, // an intra picture that later pictures may see past (H.264 without IDR)
        Delta, // needs the pictures before it
        Bidirectional, // needs pictures stored before it that are shown after it (a B-frame)
        Unknown, // cannot tell
    };
    // codec: the stream's four-character code as stored (little-endian "H264", "MJPG", ...).
    static Picture Classify(std::uint32_t codec, const char* data, std::int64_t size);
    // Whether the codec's pictures may depend on earlier ones (its key marks matter).
    static bool IsInterFrameCodec(std::uint32_t codec);
};

} // namespace platform::media
