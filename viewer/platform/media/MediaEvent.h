#pragma once
// The graph's event queue and its notification of the owner window.

#include "platform/media/MediaTypes.h"

class QObject;

namespace platform::media
{

class MediaEvent
{
public:
    virtual ~MediaEvent() = default;

    // Takes the oldest event; waits at most timeoutMs for one. E_ABORT when none came.
    virtual HRESULT GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long timeoutMs) = 0;
    virtual HRESULT FreeEventParams(long code, LONG_PTR param1, LONG_PTR param2) = 0;
    // For every event queued from now on, a platform::MessageEvent carrying `message` and `instance`
    // is delivered to `window` on the user-interface thread. A null window stops notification.
    virtual HRESULT SetNotifyWindow(QObject* window, UINT message, LONG_PTR instance) = 0;
};

} // namespace platform::media
