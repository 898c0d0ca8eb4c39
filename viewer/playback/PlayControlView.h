#pragma once
// The play-control bar under the video.

#include "links/QuorvelView.h"

class CPlayControlView : public QuorvelView
{
    Q_OBJECT
public:
    explicit CPlayControlView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CPlayControlView() override;
};
