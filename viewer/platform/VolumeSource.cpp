/*
 * Picks the volume list the viewer reads: a source installed by ScopedVolumeSource wins, else one
 * lazily built RemovableVolumes; each scope restores its predecessor, so scopes nest.
 */
#include "platform/VolumeSource.h"

#include "platform/RemovableVolumes.h"

namespace platform
{

namespace
{

const VolumeSource* g_installed = nullptr;

} // namespace

const VolumeSource& Volumes()
{
    if (g_installed)
        return *g_installed;
    static const RemovableVolumes system;
    return system;
}

ScopedVolumeSource::ScopedVolumeSource(const VolumeSource* source)
    : m_previous(g_installed)
{
    g_installed = source;
}

ScopedVolumeSource::~ScopedVolumeSource()
{
    g_installed = m_previous;
}

} // namespace platform
