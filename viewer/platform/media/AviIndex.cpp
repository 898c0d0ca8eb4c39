#include "platform/media/AviIndex.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace platform::media
{

namespace
{

constexpr std::uint32_t FourCc(const char (&id)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(id[0]))
        | static_cast<std::uint32_t>(static_cast<unsigned char>(id[1])) << 8
        | static_cast<std::uint32_t>(static_cast<unsigned char>(id[2])) << 16
        | static_cast<std::uint32_t>(static_cast<unsigned char>(id[3])) << 24;
}

constexpr std::uint32_t kRiff = FourCc("RIFF");
constexpr std::uint32_t kAvi = FourCc("AVI ");
constexpr std::uint32_t kAvix = FourCc("AVIX");
constexpr std::uint32_t kList = FourCc("LIST");
constexpr std::uint32_t kHdrl = FourCc("hdrl");
constexpr std::uint32_t kMovi = FourCc("movi");
constexpr std::uint32_t kIdx1 = FourCc("idx1");
constexpr std::uint32_t kAvih = FourCc("avih");
constexpr std::uint32_t kStrl = FourCc("strl");
constexpr std::uint32_t kStrh = FourCc("strh");
constexpr std::uint32_t kStrf = FourCc("strf");
constexpr std::uint32_t kIndx = FourCc("indx");
constexpr std::uint32_t kVids = FourCc("vids");

// The main header's flag that the file has an idx1: without it the demuxer does not look for one.
constexpr std::uint32_t kHasIndex = 0x10;
// An idx1 entry's key-frame flag.
constexpr std::uint32_t kKeyFrame = 0x10;
// Headers larger than this are taken as damaged, not read.
constexpr std::uint32_t kMaxHeaderBytes = 1u << 20;
// An idx1 larger than this (some four million chunks) is not read to check its marks.
constexpr std::uint32_t kMaxIndexBytes = 64u << 20;
// Bytes of a video chunk read first to tell its kind of picture, and at most.
constexpr std::int64_t kFirstLook = 256;
constexpr std::int64_t kLongestLook = 64 * 1024;
// Entries of a complete idx1 whose pictures are checked against their key marks.
constexpr int kMarksChecked = 8;
// Pictures from the start of an intact file looked at for B-frames: encoders that use them do
// from the first group of pictures on.
constexpr int kOrderChecked = 12;

std::uint32_t U32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

bool InSet(std::uint32_t codec, std::initializer_list<const char*> ids)
{
    for (const char* id : ids)
        if (std::memcmp(&codec, id, 4) == 0)
            return true;
    return false;
}

enum class Codec { H264, Hevc, Mpeg4, Other };

Codec CodecOf(std::uint32_t codec)
{
    if (InSet(codec, { "H264", "h264", "X264", "x264", "AVC1", "avc1", "DAVC", "VSSH" }))
        return Codec::H264;
    if (InSet(codec, { "HEVC", "hevc", "H265", "h265", "HVC1", "hvc1" }))
        return Codec::Hevc;
    if (InSet(codec,
            { "XVID", "xvid", "DIVX", "divx", "DX50", "dx50", "FMP4", "fmp4", "MP4V", "mp4v", "M4S2",
                "m4s2" }))
        return Codec::Mpeg4;
    return Codec::Other;
}

// Reads unsigned Exp-Golomb numbers from the start of a NAL unit's payload, with the emulation
// prevention bytes (00 00 03) taken out.
class BitReader
{
public:
    BitReader(const unsigned char* data, std::int64_t size)
    {
        int zeros = 0;
        for (std::int64_t i = 0; i < size && m_size < static_cast<int>(sizeof m_bytes); ++i) {
            if (zeros >= 2 && data[i] == 3) {
                zeros = 0;
                continue;
            }
            zeros = data[i] == 0 ? zeros + 1 : 0;
            m_bytes[m_size++] = data[i];
        }
    }

    // False when the bits run out.
    bool ReadUe(std::uint32_t* value)
    {
        int leading = 0;
        int bit = 0;
        while ((bit = Bit()) == 0)
            if (++leading > 31)
                return false;
        if (bit < 0)
            return false;
        std::uint32_t rest = 0;
        for (int i = 0; i < leading; ++i) {
            const int b = Bit();
            if (b < 0)
                return false;
            rest = rest << 1 | static_cast<std::uint32_t>(b);
        }
        *value = (1u << leading) - 1 + rest;
        return true;
    }

private:
    int Bit()
    {
        if (m_pos >= m_size * 8)
            return -1;
        const int b = m_bytes[m_pos / 8] >> (7 - m_pos % 8) & 1;
        ++m_pos;
        return b;
    }

    unsigned char m_bytes[32] = {};
    int m_size = 0;
    int m_pos = 0;
};

using Picture = AviIndex::Picture;

// The kind of picture of one NAL unit (header byte first), or Unknown when the unit is no slice.
Picture ClassifyH264Unit(const unsigned char* unit, std::int64_t size)
{
    if (size < 1)
        return Picture::Unknown;
    const int type = unit[0] & 0x1f;
    if (type == 5)
        return Picture::Key;
    if (type >= 2 && type <= 4)
        return Picture::Delta; // data partitions: never an intra refresh on their own
    if (type != 1)
        return Picture::Unknown;
    BitReader bits(unit + 1, size - 1);
    std::uint32_t firstMb = 0;
    std::uint32_t sliceType = 0;
    if (!bits.ReadUe(&firstMb) || !bits.ReadUe(&sliceType))
        return Picture::Unknown;
    switch (sliceType % 5) {
    case 1:
        return Picture::Bidirectional;
    case 2:
    case 4:
        return Picture::Intra;
    default:
        return Picture::Delta;
    }
}

Picture ClassifyHevcUnit(const unsigned char* unit, std::int64_t size)
{
    if (size < 2)
        return Picture::Unknown;
    const int type = unit[0] >> 1 & 0x3f;
    if (type >= 16 && type <= 21)
        return Picture::Key; // random access points: IDR, CRA, BLA
    if (type <= 15)
        return Picture::Delta;
    return Picture::Unknown;
}

using UnitClassifier = Picture (*)(const unsigned char*, std::int64_t);

// The kind of the first picture among the NAL units of data: start-code delimited, or else
// prefixed with their 32-bit big-endian lengths.
Picture ClassifyNalUnits(const unsigned char* data, std::int64_t size, UnitClassifier classify)
{
    const bool startCodes = size >= 3 && data[0] == 0 && data[1] == 0
        && (data[2] == 1 || (size >= 4 && data[2] == 0 && data[3] == 1));
    if (startCodes) {
        std::int64_t i = 0;
        while (i + 3 <= size) {
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
                const std::int64_t unit = i + 3;
                std::int64_t next = unit;
                while (next + 3 <= size && !(data[next] == 0 && data[next + 1] == 0 && data[next + 2] <= 1))
                    ++next;
                const Picture picture = classify(data + unit, (next + 3 <= size ? next : size) - unit);
                if (picture != Picture::Unknown)
                    return picture;
                i = next;
            } else {
                ++i;
            }
        }
        return Picture::Unknown;
    }
    std::int64_t at = 0;
    while (at + 5 <= size) {
        const std::int64_t length = qFromBigEndian<quint32>(data + at);
        if (length <= 0 || length > (1 << 28))
            return Picture::Unknown;
        const Picture picture = classify(data + at + 4, std::min(length, size - at - 4));
        if (picture != Picture::Unknown)
            return picture;
        at += 4 + length;
    }
    return Picture::Unknown;
}

Picture ClassifyMpeg4(const unsigned char* data, std::int64_t size)
{
    for (std::int64_t i = 0; i + 4 < size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xb6)
            switch (data[i + 4] >> 6) {
            case 0:
                return Picture::Key;
            case 2:
                return Picture::Bidirectional;
            default:
                return Picture::Delta;
            }
    return Picture::Unknown;
}

// One chunk of the movi list as the rebuilt index lists it.
struct Entry {
    std::uint32_t id = 0;
    std::uint32_t flags = 0;
    std::uint32_t offset = 0; // of the chunk's header, from the movi list's "movi" code
    std::uint32_t size = 0;
};

// What the file's headers say.
struct Layout {
    std::uint64_t avih = 0; // data of the main header
    std::uint64_t videoStrh = 0; // data of the video stream's header
    int videoStream = -1; // its number, as the chunk ids carry it
    std::uint32_t codec = 0;
    std::uint32_t mainFlags = 0;
    bool superIndex = false; // an OpenDML index, which the demuxer reads instead of idx1
    std::uint64_t movi = 0; // the movi list's header
    std::uint64_t moviEnd = 0; // where its size says it ends
    std::uint64_t idx1 = 0; // the idx1 chunk's header, 0 when there is none
    std::uint32_t idx1Size = 0;
    bool extended = false; // a second RIFF of an OpenDML file
};

class FileView
{
public:
    FileView(const AviIndex::Reader& read, std::uint64_t size)
        : m_read(read)
        , m_size(size)
    {
    }

    std::uint64_t Size() const { return m_size; }

    // Exactly length bytes at offset, or false.
    bool Get(std::uint64_t offset, char* out, std::int64_t length) const
    {
        if (offset > m_size || static_cast<std::uint64_t>(length) > m_size - offset)
            return false;
        return m_read(offset, out, length) == length;
    }

    QByteArray Get(std::uint64_t offset, std::int64_t length) const
    {
        QByteArray bytes(length, Qt::Uninitialized);
        return Get(offset, bytes.data(), length) ? bytes : QByteArray();
    }

private:
    const AviIndex::Reader& m_read;
    std::uint64_t m_size;
};

// The stream a chunk id ("00dc", "01wb") names, or -1 when the id names none.
int StreamOfChunk(std::uint32_t id)
{
    const auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'  ? c - 'a' + 10
            : c >= 'A' && c <= 'F'  ? c - 'A' + 10
                                    : -1;
    };
    char c[4];
    std::memcpy(c, &id, 4);
    const int high = digit(c[0]);
    const int low = digit(c[1]);
    if (high < 0 || low < 0)
        return -1;
    const auto letter = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); };
    return letter(c[2]) && letter(c[3]) ? high * 16 + low : -1;
}

// A chunk id made of printable characters: anything else is where the written data ends.
bool Printable(std::uint32_t id)
{
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>(id >> (8 * i));
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

bool ParseStreamList(const QByteArray& list, std::uint64_t listData, int number, Layout* layout)
{
    // list: the strl's chunks (after its "strl" code), which start at file offset listData.
    bool video = false;
    std::uint64_t strh = 0;
    qsizetype at = 0;
    while (at + 8 <= list.size()) {
        const std::uint32_t id = U32(list.constData() + at);
        const std::uint32_t size = U32(list.constData() + at + 4);
        if (size > static_cast<std::uint64_t>(list.size() - at - 8))
            break;
        const char* data = list.constData() + at + 8;
        if (id == kStrh && size >= 36) {
            video = U32(data) == kVids;
            strh = listData + static_cast<std::uint64_t>(at) + 8;
            if (video && layout->videoStream < 0)
                layout->codec = U32(data + 4);
        } else if (id == kStrf && video && size >= 20 && layout->videoStream < 0) {
            const std::uint32_t compression = U32(data + 16);
            if (compression != 0)
                layout->codec = compression;
        } else if (id == kIndx && size > 0) {
            layout->superIndex = true;
        }
        at += 8 + size + (size & 1);
    }
    if (video && layout->videoStream < 0) {
        layout->videoStream = number;
        layout->videoStrh = strh;
    }
    return true;
}

bool ParseHeaderList(const FileView& file, std::uint64_t at, std::uint32_t size, Layout* layout)
{
    if (size < 4 || size > kMaxHeaderBytes)
        return false;
    const QByteArray list = file.Get(at + 12, size - 4);
    if (list.isEmpty())
        return false;
    int streams = 0;
    qsizetype pos = 0;
    while (pos + 8 <= list.size()) {
        const std::uint32_t id = U32(list.constData() + pos);
        const std::uint32_t chunk = U32(list.constData() + pos + 4);
        if (chunk > static_cast<std::uint64_t>(list.size() - pos - 8))
            break;
        const std::uint64_t data = at + 12 + static_cast<std::uint64_t>(pos) + 8;
        if (id == kAvih && chunk >= 20) {
            layout->avih = data;
            layout->mainFlags = U32(list.constData() + pos + 8 + 12);
        } else if (id == kList && chunk >= 4 && U32(list.constData() + pos + 8) == kStrl) {
            ParseStreamList(list.mid(pos + 12, chunk - 4), data + 4, streams++, layout);
        }
        pos += 8 + chunk + (chunk & 1);
    }
    return layout->avih != 0 && layout->videoStream >= 0;
}

std::optional<Layout> ReadLayout(const FileView& file)
{
    char head[12];
    if (!file.Get(0, head, 12) || U32(head) != kRiff || U32(head + 8) != kAvi)
        return std::nullopt;
    Layout layout;
    bool header = false;
    std::uint64_t at = 12;
    while (at + 8 <= file.Size()) {
        char chunk[12] = {};
        if (!file.Get(at, chunk, std::min<std::uint64_t>(12, file.Size() - at)))
            return std::nullopt;
        const std::uint32_t id = U32(chunk);
        const std::uint32_t size = U32(chunk + 4);
        const std::uint32_t type = at + 12 <= file.Size() ? U32(chunk + 8) : 0;
        if (id == kList && type == kHdrl) {
            header = ParseHeaderList(file, at, size, &layout);
            if (!header)
                return std::nullopt;
        } else if (id == kList && type == kMovi && layout.movi == 0) {
            layout.movi = at;
            layout.moviEnd = at + 8 + size;
        } else if (id == kIdx1 && layout.idx1 == 0) {
            layout.idx1 = at;
            layout.idx1Size = size;
        } else if (id == kRiff && type == kAvix) {
            layout.extended = true;
        } else if (!Printable(id)) {
            break;
        }
        at += 8 + static_cast<std::uint64_t>(size) + (size & 1);
    }
    if (!header || layout.movi == 0)
        return std::nullopt;
    return layout;
}

// The kind of picture of the video chunk whose data starts at offset; reads a little first and
// more only when that was not enough.
Picture ClassifyChunk(const FileView& file, std::uint32_t codec, std::uint64_t offset, std::uint32_t size)
{
    for (std::int64_t look = kFirstLook;; look = kLongestLook) {
        const std::int64_t length = std::min<std::int64_t>(look, size);
        const QByteArray data = file.Get(offset, length);
        if (data.size() != length)
            return Picture::Unknown;
        const Picture picture = AviIndex::Classify(codec, data.constData(), data.size());
        if (picture != Picture::Unknown || length == size || look == kLongestLook)
            return picture;
    }
}

// Whether the file's own idx1 can lead the demuxer: present where the demuxer looks for it, whole,
// and, for a codec whose pictures depend on each other, not marking every picture a key frame
// where the pictures say otherwise.
bool IndexTrusted(const FileView& file, const Layout& layout)
{
    if (!(layout.mainFlags & kHasIndex) || layout.idx1 == 0 || layout.idx1Size < 16
        || layout.moviEnd > file.Size() || layout.idx1 + 8 + layout.idx1Size > file.Size())
        return false;
    if (!AviIndex::IsInterFrameCodec(layout.codec))
        return true;
    if (layout.idx1Size > kMaxIndexBytes)
        return true; // too large to check; the demuxer reads it as it is
    const QByteArray index = file.Get(layout.idx1 + 8, layout.idx1Size / 16 * 16);
    if (index.isEmpty())
        return false;
    std::vector<qsizetype> video;
    for (qsizetype at = 0; at + 16 <= index.size(); at += 16) {
        const std::uint32_t id = U32(index.constData() + at);
        if (StreamOfChunk(id) != layout.videoStream || (U32(index.constData() + at + 4) & kKeyFrame) == 0) {
            if (StreamOfChunk(id) == layout.videoStream)
                return true; // some pictures are marked as depending on others: the marks are meant
            continue;
        }
        video.push_back(at);
    }
    if (video.size() < 2)
        return true;
    // Every picture marked a key frame: look at a few of them. Offsets count from the "movi" code
    // or from the file's start, as the demuxer tells them apart.
    const std::uint32_t firstOffset = U32(index.constData() + video.front() + 8);
    const std::uint64_t base = firstOffset < layout.movi ? layout.movi + 8 : 0;
    for (int i = 1; i <= kMarksChecked; ++i) {
        const qsizetype entry = video[static_cast<std::size_t>(i) * (video.size() - 1) / kMarksChecked];
        const std::uint64_t chunk = base + U32(index.constData() + entry + 8);
        const std::uint32_t size = U32(index.constData() + entry + 12);
        if (size == 0 || chunk + 8 + size > file.Size())
            continue;
        if (ClassifyChunk(file, layout.codec, chunk + 8, size) == Picture::Delta)
            return false;
    }
    return true;
}

// Walks the chunks of the movi list up to limit, those of a "rec " list one by one, and stops at
// the first one the limit cuts short or that is no chunk at all. visit(at, id, size) gets each
// chunk's header offset, id and size, and returns false to stop. False when a read failed.
template <typename Visit>
bool WalkMoviChunks(const FileView& file, const Layout& layout, std::uint64_t limit, Visit visit)
{
    for (std::uint64_t at = layout.movi + 12; at + 8 <= limit;) {
        char head[8];
        if (!file.Get(at, head, 8))
            return false;
        const std::uint32_t id = U32(head);
        const std::uint32_t size = U32(head + 4);
        if (!Printable(id))
            break;
        if (id == kList) {
            at += 12; // a "rec " list groups chunks
            continue;
        }
        if (size > limit - at - 8 || !visit(at, id, size))
            break;
        at += 8 + static_cast<std::uint64_t>(size) + (size & 1);
    }
    return true;
}

// Whether the first pictures of the movi list include B-frames.
bool StartsWithReorderedPictures(const FileView& file, const Layout& layout)
{
    bool reordered = false;
    int pictures = 0;
    WalkMoviChunks(file, layout, std::min<std::uint64_t>(layout.moviEnd, file.Size()),
        [&](std::uint64_t at, std::uint32_t id, std::uint32_t size) {
            if (StreamOfChunk(id) == layout.videoStream && size > 0) {
                reordered = ClassifyChunk(file, layout.codec, at + 8, size) == Picture::Bidirectional;
                ++pictures;
            }
            return !reordered && pictures < kOrderChecked;
        });
    return reordered;
}

void AppendEntry(QByteArray& index, const Entry& entry)
{
    char bytes[16];
    qToLittleEndian<quint32>(entry.id, bytes);
    qToLittleEndian<quint32>(entry.flags, bytes + 4);
    qToLittleEndian<quint32>(entry.offset, bytes + 8);
    qToLittleEndian<quint32>(entry.size, bytes + 12);
    index.append(bytes, 16);
}

} // namespace

bool AviIndex::IsInterFrameCodec(std::uint32_t codec)
{
    return CodecOf(codec) != Codec::Other;
}

AviIndex::Picture AviIndex::Classify(std::uint32_t codec, const char* data, std::int64_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    switch (CodecOf(codec)) {
    case Codec::H264:
        return ClassifyNalUnits(bytes, size, ClassifyH264Unit);
    case Codec::Hevc:
        return ClassifyNalUnits(bytes, size, ClassifyHevcUnit);
    case Codec::Mpeg4:
        return ClassifyMpeg4(bytes, size);
    case Codec::Other:
        break;
    }
    // Intra-only codecs (MJPEG and the like), and codecs this cannot read: every picture stands
    // on its own, as the demuxer takes them anyway.
    return Picture::Key;
}

std::optional<AviRepair> AviIndex::Examine(const Reader& read, std::uint64_t fileSize, bool* reordered)
{
    if (reordered)
        *reordered = false;
    const FileView file(read, fileSize);
    const std::optional<Layout> found = ReadLayout(file);
    if (!found)
        return std::nullopt;
    const Layout& layout = *found;
    // OpenDML files are indexed by their own super index, and idx1 offsets cannot reach past 4 GiB.
    if (layout.superIndex || layout.extended || layout.movi + 8 > 0xffffffffu || IndexTrusted(file, layout)) {
        if (reordered && AviIndex::IsInterFrameCodec(layout.codec))
            *reordered = StartsWithReorderedPictures(file, layout);
        return std::nullopt;
    }

    // Walk the movi list's chunks up to the first one that is cut short or no chunk at all.
    const std::uint64_t moviData = layout.movi + 8; // the "movi" code, from which idx1 counts
    const std::uint64_t limit = std::min<std::uint64_t>({ layout.moviEnd, fileSize, 0xffffffffu });
    std::vector<Entry> entries;
    std::vector<Picture> pictures; // of the video entries, in order
    std::uint64_t end = layout.movi + 12; // just past the last whole chunk's data
    const bool interFrame = AviIndex::IsInterFrameCodec(layout.codec);
    const auto list = [&](std::uint64_t at, std::uint32_t id, std::uint32_t size) {
        const int stream = StreamOfChunk(id);
        if (stream >= 0) {
            Entry entry { id, kKeyFrame, static_cast<std::uint32_t>(at - moviData), size };
            if (stream == layout.videoStream) {
                // An intra-only codec's pictures all stand on their own: nothing to read.
                pictures.push_back(size == 0 ? Picture::Delta
                        : interFrame         ? ClassifyChunk(file, layout.codec, at + 8, size)
                                             : Picture::Key);
                entry.flags = 0; // set below, once the stream's pictures are known
            }
            entries.push_back(entry);
        }
        end = at + 8 + size;
        return true;
    };
    if (!WalkMoviChunks(file, layout, limit, list))
        return std::nullopt;
    if (pictures.empty())
        return std::nullopt;

    // Decoding starts at key pictures. A stream with none (intra pictures only, no IDR) starts at
    // its intra pictures; one whose pictures cannot be read at all is taken as the demuxer takes
    // it, every picture on its own.
    const auto has
        = [&](Picture p) { return std::find(pictures.begin(), pictures.end(), p) != pictures.end(); };
    const bool anyKey = has(Picture::Key);
    const bool anyIntra = has(Picture::Intra);
    const bool readable = anyKey || anyIntra || has(Picture::Delta) || has(Picture::Bidirectional);
    if (reordered)
        *reordered = has(Picture::Bidirectional);
    AviRepair repair;
    std::size_t picture = 0;
    for (Entry& entry : entries) {
        if (StreamOfChunk(entry.id) != layout.videoStream)
            continue;
        const Picture p = pictures[picture];
        const bool key = !readable || p == Picture::Key || (!anyKey && p == Picture::Intra)
            || (picture == 0 && p == Picture::Unknown);
        entry.flags = key ? kKeyFrame : 0;
        repair.keyFrames += key ? 1 : 0;
        ++picture;
    }
    repair.videoFrames = static_cast<std::int64_t>(pictures.size());

    repair.keptBytes = end;
    const bool pad = (end - moviData) & 1;
    if (pad)
        repair.tail.append('\0');
    QByteArray index;
    index.reserve(static_cast<qsizetype>(entries.size() * 16));
    for (const Entry& entry : entries)
        AppendEntry(index, entry);
    char head[8];
    qToLittleEndian<quint32>(kIdx1, head);
    qToLittleEndian<quint32>(static_cast<quint32>(index.size()), head + 4);
    repair.tail.append(head, 8);
    repair.tail.append(index);

    const std::uint64_t size = repair.Size();
    if (size - 8 > 0xffffffffu)
        return std::nullopt;
    repair.patches = {
        { 4, static_cast<std::uint32_t>(size - 8) }, // the RIFF's size
        { layout.movi + 4, static_cast<std::uint32_t>(end + (pad ? 1 : 0) - moviData) }, // the movi list's
        { layout.avih + 12, layout.mainFlags | kHasIndex },
        { layout.avih + 16, static_cast<std::uint32_t>(repair.videoFrames) }, // total frames
    };
    if (layout.videoStrh != 0)
        repair.patches.push_back({ layout.videoStrh + 32, static_cast<std::uint32_t>(repair.videoFrames) });
    return repair;
}

std::int64_t AviIndex::Read(
    const AviRepair& repair, const Reader& read, std::uint64_t offset, char* out, std::int64_t length)
{
    if (length <= 0 || offset >= repair.Size())
        return 0;
    length = static_cast<std::int64_t>(std::min<std::uint64_t>(length, repair.Size() - offset));
    std::int64_t done = 0;
    if (offset < repair.keptBytes) {
        const auto fromFile
            = static_cast<std::int64_t>(std::min<std::uint64_t>(length, repair.keptBytes - offset));
        if (read(offset, out, fromFile) != fromFile)
            return -1;
        for (const auto& [at, value] : repair.patches) {
            char bytes[4];
            qToLittleEndian<quint32>(value, bytes);
            for (int i = 0; i < 4; ++i)
                if (at + i >= offset && at + i < offset + static_cast<std::uint64_t>(fromFile))
                    out[at + i - offset] = bytes[i];
        }
        done = fromFile;
    }
    if (done < length) {
        const std::uint64_t tailAt = offset + static_cast<std::uint64_t>(done) - repair.keptBytes;
        std::memcpy(out + done, repair.tail.constData() + tailAt, static_cast<std::size_t>(length - done));
        done = length;
    }
    return done;
}

} // namespace platform::media
