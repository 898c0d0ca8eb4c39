/*
 * Provides a GStreamer byte source that serves an AVI file through a repair computed by
 * AviIndex::Examine, along with a process-wide cache of those findings keyed by file identity.
 * Study looks the file up in the cache or examines it once. Make creates the element, which holds
 * the path and the repair. The element opens the file in start, serves byte ranges in fill through
 * AviIndex::Read, and closes the file in stop, or in finalize if stop never ran.
 */
#include "platform/media/RepairedAviSource.h"

#include <gst/base/gstbasesrc.h>

#include <QFile>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::media
{

namespace
{

// Reads from an open file descriptor: a whole range unless the file ends first.
AviIndex::Reader ReaderOf(int fd)
{
    // Returns the bytes read, fewer only when the file ends first, or -1 on a read error. pread
    // leaves the descriptor's offset untouched, so callers never depend on a shared position.
    return [fd](std::uint64_t offset, char* out, std::int64_t length) -> std::int64_t {
        std::int64_t done = 0;
        while (done < length) {
            const ssize_t n = pread(fd, out + done, static_cast<size_t>(length - done),
                static_cast<off_t>(offset + static_cast<std::uint64_t>(done)));
            // A read interrupted by a signal is retried rather than reported as an error.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            // End of file: asking for 100 bytes at 40 bytes before the end returns 40.
            if (n == 0)
                break;
            done += n;
        }
        return done;
    };
}

class FileDescriptor
{
public:
    // A failed open leaves m_fd at -1; Get reports that value and the destructor skips close.
    explicit FileDescriptor(const QByteArray& path)
        : m_fd(open(path.constData(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// What was learned of each file, by path, size, modification time and inode: an edited or
// replaced file is examined again.
struct Learned {
    // Set under the mutex only after study holds the final result; waiting callers test this flag.
    bool done = false;
    AviStudy study;
};

class RepairCache
{
public:
    AviStudy Get(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        struct stat info {
        };
        // A missing path or a non-regular file gets an empty study and is not cached.
        if (stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
            return {};
        // Key example: "/a.avi|4096|10.5|7" for size 4096, mtime 10 s plus 5 ns, inode 7. Any
        // change to these values produces a new key.
        const QString key = path
            + QStringLiteral("|%1|%2.%3|%4")
                  .arg(info.st_size)
                  .arg(info.st_mtim.tv_sec)
                  .arg(info.st_mtim.tv_nsec)
                  .arg(info.st_ino);
        std::shared_ptr<Learned> learned;
        bool examine = false;
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_learned.find(key);
            if (found != m_learned.end()) {
                learned = found->second;
            } else {
                // A card holds a few hundred recordings; forgetting them all now and then is
                // cheaper than keeping an order.
                if (m_learned.size() >= kMaxFiles)
                    m_learned.clear();
                learned = std::make_shared<Learned>();
                m_learned.emplace(key, learned);
                examine = true;
            }
        }
        // Examination runs outside the lock, so lookups of other files are not held up by this
        // read.
        if (examine) {
            // Only the first caller reads the file; the others (a grid's panes) wait for it.
            AviStudy study;
            const FileDescriptor fd(name);
            if (fd.Get() >= 0) {
                // Examine also fills study.reordered. When it returns nothing, study.repair stays
                // null.
                std::optional<AviRepair> found = AviIndex::Examine(
                    ReaderOf(fd.Get()), static_cast<std::uint64_t>(info.st_size), &study.reordered);
                if (found)
                    study.repair = std::make_shared<const AviRepair>(std::move(*found));
            }
            std::lock_guard lock(m_mutex);
            learned->study = std::move(study);
            learned->done = true;
            // The result is published before erasing, so callers already waiting still wake with
            // it through their shared_ptr.
            if (fd.Get() < 0)
                m_learned.erase(key); // not learned: the next open tries again
            m_done.notify_all();
            return learned->study;
        }
        std::unique_lock lock(m_mutex);
        // The predicate guards against spurious wakeups and against a notify that came before this
        // wait started.
        m_done.wait(lock, [&] { return learned->done; });
        return learned->study;
    }

private:
    static constexpr std::size_t kMaxFiles = 1024;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::map<QString, std::shared_ptr<Learned>> m_learned;
};

RepairCache& Cache()
{
    static RepairCache cache;
    return cache;
}

// Per-element state: fd is -1 whenever the element is stopped.
struct SourceData {
    QByteArray path;
    std::shared_ptr<const AviRepair> repair;
    int fd = -1;
};

} // namespace

} // namespace platform::media

// The element itself, a GObject type of its own.
extern "C" {
struct QuorvelAviSrc {
    // GstBaseSrc must be the first member so that pointers cast between the base type and this
    // struct.
    GstBaseSrc parent;
    platform::media::SourceData* data;
};
struct QuorvelAviSrcClass {
    GstBaseSrcClass parentClass;
};
}

// Registers the type on the first call to quorvel_avi_src_get_type and defines
// quorvel_avi_src_parent_class, which Finalize chains up to.
G_DEFINE_TYPE(QuorvelAviSrc, quorvel_avi_src, GST_TYPE_BASE_SRC)

namespace
{

using platform::media::AviIndex;
using platform::media::SourceData;

GstStaticPadTemplate g_sourceTemplate
    = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

SourceData& DataOf(GstBaseSrc* src)
{
    return *reinterpret_cast<QuorvelAviSrc*>(src)->data;
}

gboolean Start(GstBaseSrc* src)
{
    SourceData& data = DataOf(src);
    data.fd = open(data.path.constData(), O_RDONLY | O_CLOEXEC);
    if (data.fd < 0) {
        // The error is posted on the element's bus, and returning FALSE fails the state change.
        GST_ELEMENT_ERROR(src, RESOURCE, OPEN_READ,
            ("Could not open file \"%s\" for reading.", data.path.constData()), ("%s", std::strerror(errno)));
        return FALSE;
    }
    return TRUE;
}

gboolean Stop(GstBaseSrc* src)
{
    SourceData& data = DataOf(src);
    if (data.fd >= 0)
        close(data.fd);
    data.fd = -1;
    return TRUE;
}

gboolean IsSeekable(GstBaseSrc*)
{
    return TRUE;
}

gboolean GetSize(GstBaseSrc* src, guint64* size)
{
    *size = DataOf(src).repair->Size();
    return TRUE;
}

GstFlowReturn Fill(GstBaseSrc* src, guint64 offset, guint length, GstBuffer* buffer)
{
    SourceData& data = DataOf(src);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE))
        return GST_FLOW_ERROR;
    const std::int64_t n = AviIndex::Read(*data.repair, platform::media::ReaderOf(data.fd), offset,
        reinterpret_cast<char*>(map.data),
        std::min<std::int64_t>(length, static_cast<std::int64_t>(map.size)));
    gst_buffer_unmap(buffer, &map);
    if (n < 0) {
        GST_ELEMENT_ERROR(src, RESOURCE, READ, (nullptr), ("%s", std::strerror(errno)));
        return GST_FLOW_ERROR;
    }
    // Nothing read at this offset means the stream has ended.
    if (n == 0)
        return GST_FLOW_EOS;
    gst_buffer_resize(buffer, 0, n);
    GST_BUFFER_OFFSET(buffer) = offset;
    GST_BUFFER_OFFSET_END(buffer) = offset + static_cast<guint64>(n);
    return GST_FLOW_OK;
}

void Finalize(GObject* object)
{
    auto* self = reinterpret_cast<QuorvelAviSrc*>(object);
    // Closes a descriptor left open when stop never ran, then frees the data before chaining up.
    if (self->data && self->data->fd >= 0)
        close(self->data->fd);
    delete self->data;
    self->data = nullptr;
    G_OBJECT_CLASS(quorvel_avi_src_parent_class)->finalize(object);
}

} // namespace

static void quorvel_avi_src_class_init(QuorvelAviSrcClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &g_sourceTemplate);
    gst_element_class_set_static_metadata(element, "Repaired AVI source", "Source/File",
        "Reads an AVI file through an index rebuilt from its chunks", "Quorvel");
    GstBaseSrcClass* base = GST_BASE_SRC_CLASS(klass);
    base->start = Start;
    base->stop = Stop;
    base->is_seekable = IsSeekable;
    base->get_size = GetSize;
    base->fill = Fill;
}

static void quorvel_avi_src_init(QuorvelAviSrc* self)
{
    self->data = new SourceData;
    // Runs for every instance. The byte format makes the offsets passed to fill byte offsets into
    // the repaired stream.
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_BYTES);
}

namespace platform::media
{

AviStudy RepairedAviSource::Study(const QString& path)
{
    // Concurrent calls for the same unchanged file examine it only once; the other callers wait
    // for that result.
    return Cache().Get(path);
}

GstElement* RepairedAviSource::Make(const QString& path, std::shared_ptr<const AviRepair> repair)
{
    // No element is made without a repair, so GetSize and Fill can always dereference it.
    if (!repair)
        return nullptr;
    auto* self = static_cast<QuorvelAviSrc*>(g_object_new(quorvel_avi_src_get_type(), nullptr));
    self->data->path = QFile::encodeName(path);
    self->data->repair = std::move(repair);
    return GST_ELEMENT(self);
}

} // namespace platform::media
