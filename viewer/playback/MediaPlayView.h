#pragma once
// The video of the current recording, in one view or a grid of panes.

#include "links/QuorvelView.h"

class CMediaPlayView : public QuorvelView
{
    Q_OBJECT
public:
    explicit CMediaPlayView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CMediaPlayView() override;

    // Repaints the video (the frame calls it after it moved or was resized).
    void RepaintAll();
};
