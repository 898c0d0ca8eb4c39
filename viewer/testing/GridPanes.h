#pragma once
// The grid's panes open on worker threads after the layout command has returned: tests that look
// at the panes wait for them first.

#include "playback/MediaPlayView.h"

#include <QTest>

namespace quorvel_test
{

// True once every pane of view's grid has opened (or failed to), within timeoutMs.
inline bool WaitForPanes(const CMediaPlayView* view, int timeoutMs = 30000)
{
    return view && QTest::qWaitFor([view] { return view->OpeningPaneCount() == 0; }, timeoutMs);
}

} // namespace quorvel_test
