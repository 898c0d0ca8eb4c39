/*
 * Maps class ids to factories behind one mutex. Instance builds a single registry for the process,
 * filled by the constructor with the layer's own classes. Register and IsRegistered change or read
 * the map under the lock. CreateObject looks a factory up under the lock and calls it after the
 * lock is released.
 */
#include "platform/media/ClassRegistry.h"

#include "platform/media/AudioRenderer.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/PassiveFilter.h"
#include "platform/media/VideoRenderer.h"

namespace platform::media
{

ClassRegistry& ClassRegistry::Instance()
{
    // A function-local static: built once, on the first call, and its construction is safe across
    // threads.
    static ClassRegistry registry;
    return registry;
}

ClassRegistry::ClassRegistry()
{
    // No lock is taken here, because no other thread can reach the registry before its constructor
    // returns.
    m_factories[CLSID_FilterGraph] = [] { return FilterGraph::Create(); };
    m_factories[CLSID_VideoMixingRenderer] = [] { return std::make_shared<VideoRenderer>(); };
    m_factories[CLSID_DSoundRender] = [] { return std::make_shared<AudioRenderer>(); };
    // Format conversion and splitting happen inside the source's decoding chain; these two keep
    // their place in the graph as filters that nothing needs to connect.
    m_factories[CLSID_Colour] = [] { return std::make_shared<PassiveFilter>(CLSID_Colour); };
    m_factories[CLSID_AviSplitter] = [] { return std::make_shared<PassiveFilter>(CLSID_AviSplitter); };
}

void ClassRegistry::Register(const Clsid& clsid, Factory factory)
{
    std::lock_guard lock(m_mutex);
    // Erasing an id that was never registered changes nothing.
    if (factory)
        m_factories[clsid] = std::move(factory);
    else
        m_factories.erase(clsid);
}

bool ClassRegistry::IsRegistered(const Clsid& clsid) const
{
    std::lock_guard lock(m_mutex);
    return m_factories.count(clsid) != 0;
}

HRESULT ClassRegistry::CreateObject(const Clsid& clsid, std::shared_ptr<MediaObject>* out) const
{
    if (!out)
        return E_POINTER;
    // Cleared first, so every failure leaves out empty.
    out->reset();
    Factory factory;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_factories.find(clsid);
        if (it == m_factories.end())
            return REGDB_E_CLASSNOTREG;
        // The factory is copied and then called outside the lock, so a factory may use the
        // registry itself without deadlocking on the non-recursive mutex.
        factory = it->second;
    }
    auto object = factory();
    // A factory that returns null is reported as E_OUTOFMEMORY.
    if (!object)
        return E_OUTOFMEMORY;
    *out = std::move(object);
    return S_OK;
}

} // namespace platform::media
