#pragma once
// Thumbnails already taken, keyed by the file's path, size and modification time, so that a
// reload of the same card decodes nothing again while a file rewritten in place is taken anew.
// A failed grab is remembered too (as a null image): a file that cannot be decoded is not tried
// again until it changes. Safe to use from several threads.

#include <QCache>
#include <QImage>
#include <QString>

#include <cstdint>
#include <mutex>

struct ThumbnailKey {
    QString path;
    std::int64_t size = -1;
    std::int64_t mtimeNs = -1;

    // The key of the file as it is now on disk; false when it cannot be read (the file is gone).
    static bool Of(const QString& path, ThumbnailKey* key);
};

class ThumbnailCache
{
public:
    explicit ThumbnailCache(int maxEntries = 20000);

    // True when key's picture (possibly null: the grab failed) is known.
    bool Find(const ThumbnailKey& key, QImage* image) const;
    void Insert(const ThumbnailKey& key, const QImage& image);
    int Count() const;
    void Clear();

private:
    struct Entry {
        std::int64_t size;
        std::int64_t mtimeNs;
        QImage image;
    };
    mutable std::mutex m_mutex;
    mutable QCache<QString, Entry> m_entries; // by path; QCache evicts the least recently used
};
