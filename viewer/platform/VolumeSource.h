#pragma once
// Where the viewer looks for the recorder's SD card: the mounted removable volumes, in a stable
// order (what drive letters A to Z give on other systems). The system's list comes from
// RemovableVolumes; tests install their own list with ScopedVolumeSource.

#include <QString>
#include <QStringList>

namespace platform
{

class VolumeSource
{
public:
    virtual ~VolumeSource() = default;
    // Mount points of the removable volumes (SD cards, USB sticks), sorted, without a trailing '/'.
    virtual QStringList RemovableRoots() const = 0;
    // The mount point of the volume that holds `path` ("/" when nothing else matches).
    virtual QString VolumeRootOf(const QString& path) const = 0;
};

// The source in use: the installed one, else the system's.
const VolumeSource& Volumes();

// Installs `source` for the lifetime of this object (nests; the previous one comes back).
class ScopedVolumeSource
{
public:
    explicit ScopedVolumeSource(const VolumeSource* source);
    ~ScopedVolumeSource();
    ScopedVolumeSource(const ScopedVolumeSource&) = delete;
    ScopedVolumeSource& operator=(const ScopedVolumeSource&) = delete;

private:
    const VolumeSource* m_previous;
};

} // namespace platform
