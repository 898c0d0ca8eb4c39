#pragma once
// Opens a user's file in a pipeline, the one way every pipeline of the media layer does it:
// filesrc (the path as a property, never part of a pipeline description), or for an AVI whose
// index cannot be trusted the same file through a rebuilt index (RepairedAviSource), into decodebin or
// parsebin, decoders with the number of threads asked for, the read gate that keeps the errors of
// a file the demuxer cannot read (HoldReadsUntilPlugged), and every exposed stream that its owner
// does not take drained into a sink of its own. Internal to the media layer.

#include <gst/gst.h>

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::media
{

struct FileSourceOptions {
    enum class Chain {
        Decode, // decodebin: raw pictures and sound
        Parse, // parsebin: the streams as they are stored, split and parsed
    };
    Chain chain = Chain::Decode;
    // Threads of each decoder; 0 leaves the decoder its own choice.
    int decoderThreads = 0;
    // False: sound is not decoded (its stream is exposed as stored, and drained unless taken).
    bool decodeSound = true;
    // Called on a streaming thread with each exposed stream; true when the owner took the pad
    // (linked it, or holds it to link later). A pad not taken is drained at once.
    std::function<bool(GstPad*)> onPad;
    // Called once every stream has been exposed.
    std::function<void()> onNoMorePads;
    // Called with each element the chain plugs (its decoders, parsers, demuxers), as it is added.
    std::function<void(GstElement*)> onElement;
    // When set, counts what moves in the chain: every buffer read from the file or handed on by a
    // plugged element, and every element plugged (a wait can tell a slow file from a stuck one).
    std::shared_ptr<std::atomic<std::uint64_t>> progress;
};

// What the builder learned of the file on the way.
struct FileFacts {
    // The video's pictures are stored in another order than they are shown and the container
    // gives no times to tell them apart (B-frames in an AVI): decoding backwards cannot tell
    // which picture is which.
    bool picturesReordered = false;
};

class FileSourceBuilder
{
public:
    // Adds the file's source and chain to pipeline and links them. The chain element (decodebin
    // or parsebin), owned by the pipeline, or null when the elements cannot be made or linked
    // (what was added is then removed again). source, when given, receives the file's source
    // element; facts, when given, what was learned of the file.
    static GstElement* Build(GstElement* pipeline, const QString& path, FileSourceOptions options,
        GstElement** source = nullptr, FileFacts* facts = nullptr);

    // Test seam: called on the building thread with the path and the file source of every chain
    // built from now on, before data flows (tests add pad probes to make a file slow or its
    // streaming thread hang). Null removes it.
    using SourceHook = std::function<void(const QString& path, GstElement* source)>;
    static void SetSourceHook(SourceHook hook);
};

} // namespace platform::media
