#pragma once
// Class ids registered to factories. Creating an id that has no factory fails with
// REGDB_E_CLASSNOTREG, which is how an optional filter that is not installed behaves.

#include "platform/media/MediaObject.h"
#include "platform/media/MediaTypes.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace platform::media
{

class ClassRegistry
{
public:
    using Factory = std::function<std::shared_ptr<MediaObject>()>;

    // The registry of the process, with the layer's own classes registered.
    static ClassRegistry& Instance();

    // Replaces a factory; a null factory removes the id.
    void Register(const Clsid& clsid, Factory factory);
    bool IsRegistered(const Clsid& clsid) const;

    HRESULT CreateObject(const Clsid& clsid, std::shared_ptr<MediaObject>* out) const;

    // Creates an object and hands it out as T; E_NOINTERFACE when the object is no T.
    template <typename T> HRESULT Create(const Clsid& clsid, std::shared_ptr<T>* out) const
    {
        if (!out)
            return E_POINTER;
        out->reset();
        std::shared_ptr<MediaObject> object;
        const HRESULT hr = CreateObject(clsid, &object);
        if (FAILED(hr))
            return hr;
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (!typed)
            return E_NOINTERFACE;
        *out = std::move(typed);
        return S_OK;
    }

private:
    ClassRegistry();
    mutable std::mutex m_mutex;
    std::map<Clsid, Factory> m_factories;
};

} // namespace platform::media
