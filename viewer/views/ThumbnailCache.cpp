/*
 * Remembers one thumbnail per path with the file size and nanosecond modification time it was
 * taken at; Find accepts an entry only while both still match, under one mutex.
 */
#include "views/ThumbnailCache.h"

#include <QFile>

#include <sys/stat.h>

bool ThumbnailKey::Of(const QString& path, ThumbnailKey* key)
{
    struct stat st {
    };
    // A missing file, a directory or any other non-regular file gives false and leaves key
    // untouched.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    key->path = path;
    key->size = static_cast<std::int64_t>(st.st_size);
    key->mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

ThumbnailCache::ThumbnailCache(int maxEntries)
    : m_entries(maxEntries)
{
}

bool ThumbnailCache::Find(const ThumbnailKey& key, QImage* image) const
{
    std::lock_guard lock(m_mutex);
    // object() also counts as a use for eviction order, hence the mutable cache; a stale entry
    // stays until Insert replaces it.
    const Entry* entry = m_entries.object(key.path);
    if (!entry || entry->size != key.size || entry->mtimeNs != key.mtimeNs)
        return false;
    if (image)
        *image = entry->image;
    return true;
}

void ThumbnailCache::Insert(const ThumbnailKey& key, const QImage& image)
{
    std::lock_guard lock(m_mutex);
    m_entries.insert(key.path, new Entry { key.size, key.mtimeNs, image });
}

int ThumbnailCache::Count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_entries.count());
}

void ThumbnailCache::Clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}
