#pragma once
// The three kinds of file system platform::AtomicFileWriter meets, for tests that run a write on
// each: one with unnamed temporary files (ext4, tmpfs), one with named partial files and an
// exclusive rename (vfat and exFAT in the kernel), and one with neither an exclusive rename nor
// hard links (FAT and exFAT through FUSE, some network shares).

#include "platform/AtomicFileWriter.h"

enum class WriterFileSystem { Unnamed, Named, NoLinks };

inline const char* WriterFileSystemName(WriterFileSystem kind)
{
    switch (kind) {
    case WriterFileSystem::Unnamed:
        return "Unnamed";
    case WriterFileSystem::Named:
        return "Named";
    case WriterFileSystem::NoLinks:
        return "NoLinks";
    }
    return "?";
}

// Every writer of the process sees the file system as `kind` while this lives.
class AsOnFileSystem
{
public:
    explicit AsOnFileSystem(WriterFileSystem kind) { Set(kind); }
    ~AsOnFileSystem() { Set(WriterFileSystem::Unnamed); }
    AsOnFileSystem(const AsOnFileSystem&) = delete;
    AsOnFileSystem& operator=(const AsOnFileSystem&) = delete;

    static void Set(WriterFileSystem kind)
    {
        platform::AtomicFileWriter::SetUnnamedFilesAllowed(kind == WriterFileSystem::Unnamed);
        platform::AtomicFileWriter::SetLinksAllowed(kind != WriterFileSystem::NoLinks);
    }
};
