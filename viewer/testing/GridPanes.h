#pragma once
// The grid's panes open on worker threads after the layout command has returned, and so does the
// single view's player when a grid goes: tests that look at them wait for them first.

#include "platform/media/WorkerThreads.h"
#include "playback/MediaPlayView.h"

#include <QCoreApplication>
#include <QTest>

namespace quorvel_test
{

// True once every pane of view's grid has opened (or failed to), within timeoutMs.
inline bool WaitForPanes(const CMediaPlayView* view, int timeoutMs = 30000)
{
    return view && QTest::qWaitFor([view] { return view->OpeningPaneCount() == 0; }, timeoutMs);
}

// True once the single view's player, opening again after a grid went, is back (or has found
// that it cannot open), within timeoutMs.
inline bool WaitForSingleView(const CMediaPlayView* view, int timeoutMs = 30000)
{
    return view && QTest::qWaitFor([view] { return !view->SingleViewOpening(); }, timeoutMs);
}

// True once no worker of the media layer runs any more and what the workers handed back to this
// thread has been delivered, within timeoutMs: panes given up while they opened are done with.
// A test that leaves such panes behind waits for this, so that no open is still on its way back
// when the test program ends.
inline bool WaitForWorkers(int timeoutMs = 60000)
{
    const bool idle = QTest::qWaitFor(
        [] {
            QCoreApplication::sendPostedEvents();
            return platform::media::WorkerThreads::Instance().Running() == 0;
        },
        timeoutMs);
    // A worker may have handed something back just before it finished.
    QCoreApplication::sendPostedEvents();
    return idle;
}

} // namespace quorvel_test
