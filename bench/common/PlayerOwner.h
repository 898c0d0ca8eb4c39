#pragma once
// A widget that owns a player as the video view does: the graph's events come to it as messages
// and are drained on the user-interface thread. complete tells whether the recording's end came.

#include "platform/Message.h"
#include "platform/media/MediaTypes.h"
#include "playback/GraphEventCallback.h"
#include "playback/GraphPlayer.h"

#include <QEvent>
#include <QWidget>

class PlayerOwner : public QWidget, public GraphEventCallback
{
public:
    CGraphPlayer player { this };
    bool complete = false;
    PlayerOwner() { player.SetNotifyTarget(this, WM_GRAPHNOTIFY); }
    void OnFilterGraphEvent(long code, platform::media::LONG_PTR, platform::media::LONG_PTR) override
    {
        if (code == platform::media::EC_COMPLETE)
            complete = true;
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == platform::MessageEvent::EventType()) {
            player.DrainEvents(this);
            return true;
        }
        return QWidget::event(e);
    }
};
