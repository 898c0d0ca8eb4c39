/*
 * Checks the graph view's key handling against a table. Each row sets a zoom and a current frame,
 * sends one key through OnKeyDown, then compares several results: the frame and zoom afterwards,
 * whether the view announced itself to the other views through the counter's senders list, how
 * many keys reached the control bar, and how many mute toggles it got. The first test repeats the
 * whole table for video states 0 to 3 in single and grid layouts, and checks Space on its own,
 * since only Space depends on them. The other tests check that keys sent as window messages or Qt
 * key presses take the same path, and that a graph without a frame still seeks and zooms.
 */
#include "GraphFakeFrameTest.h"

#include "platform/WindowMessages.h"

#include <QTest>

using namespace graphtest;

namespace
{

// What a key is expected to do, whatever the video view's state and layout (Space aside).
struct KeyCase {
    // Shown in SCOPED_TRACE so that a failure names the row, state and layout.
    const char* name;
    UINT vk;
    std::int64_t startFrame;
    unsigned startZoom;
    std::int64_t frame; // position afterwards
    unsigned zoom; // zoom afterwards
    bool updates; // the other views are told of a new position
    // Only Up and Down go to the control bar, and each is checked to arrive with the key code,
    // repeat count and flags unchanged.
    int barKeys; // keys handed to the control bar
    int muteToggles;
};

// The rows fix the limits. Zoom doubles up to 8 and halves down to 1, and stays put at either end.
// The position runs from 0 to 300 for the recording opened below. A move that would leave that
// range changes nothing and sends no update.
const KeyCase kKeys[] = {
    { "PageUp", VK_PRIOR, 5, 1, 5, 2, false, 0, 0 },
    { "PageUp at 8", VK_PRIOR, 5, 8, 5, 8, false, 0, 0 },
    { "keypad plus", VK_ADD, 5, 2, 5, 4, false, 0, 0 },
    { "PageDown", VK_NEXT, 5, 4, 5, 2, false, 0, 0 },
    { "PageDown at 1", VK_NEXT, 5, 1, 5, 1, false, 0, 0 },
    { "keypad minus", VK_SUBTRACT, 5, 2, 5, 1, false, 0, 0 },
    { "End", VK_END, 5, 1, 300, 1, true, 0, 0 },
    { "Home", VK_HOME, 5, 1, 0, 1, true, 0, 0 },
    { "Left", VK_LEFT, 5, 1, 4, 1, true, 0, 0 },
    { "Left at 0", VK_LEFT, 0, 1, 0, 1, false, 0, 0 },
    { "Right", VK_RIGHT, 5, 1, 6, 1, true, 0, 0 },
    { "Right to the end", VK_RIGHT, 299, 1, 300, 1, true, 0, 0 },
    { "Right at the end", VK_RIGHT, 300, 1, 300, 1, false, 0, 0 },
    { "Up", VK_UP, 5, 1, 5, 1, false, 1, 0 },
    { "Down", VK_DOWN, 5, 1, 5, 1, false, 1, 0 },
    { "Delete", VK_DELETE, 5, 1, 5, 1, false, 0, 1 },
    { "Enter", VK_RETURN, 5, 1, 5, 1, false, 0, 0 },
    { "Escape", VK_ESCAPE, 5, 1, 5, 1, false, 0, 0 },
    { "A", 'A', 5, 1, 5, 1, false, 0, 0 },
};

// Zooms out to 1 and then in until the target is reached, so a row's start zoom never depends on
// the row before. For example, 4 is reached through 1, 2, 4.
void SetZoom(CAccelSensorGraphView* view, unsigned zoom)
{
    while (view->GetZoom() > 1)
        view->ZoomOut();
    while (view->GetZoom() < zoom)
        view->ZoomIn();
}

// An empty result means the video view must get no call. In grid layout that holds for every
// state; in single layout only states 0 to 2 give a call.
std::string SpaceResult(int state, BOOL multi)
{
    if (multi)
        return "";
    switch (state) {
    case 0:
        return "pause";
    case 1:
    case 2:
        return "start";
    default:
        return "";
    }
}

} // namespace

TEST(KeyTableTest, EveryKeyInEveryStateAndLayout)
{
    GraphHarness h;
    h.OpenTenSeconds(SampleLine(100, 0.5, 0, 0));
    FakeFrame& f = h.frame;
    CAccelSensorGraphView* view = f.graph;

    for (int state = 0; state <= 3; ++state) {
        for (BOOL multi : { 0, 1 }) {
            f.video->state = state;
            f.video->multi = multi;
            for (const KeyCase& k : kKeys) {
                SCOPED_TRACE(
                    std::string(k.name) + " state " + std::to_string(state) + (multi ? " grid" : " single"));
                // Every fake is reset before the key, so the counts checked below belong to this
                // row alone.
                SetZoom(view, k.startZoom);
                f.doc.SetCurrentFrame(k.startFrame);
                f.counter->senders.clear();
                f.video->calls.clear();
                f.bar->keys.clear();
                f.bar->muteToggles = 0;

                // A repeat count of 3 and flags of 0x15 are used so that the control bar checks
                // can tell they were passed on unchanged rather than replaced.
                view->OnKeyDown(k.vk, 3, 0x15);

                EXPECT_EQ(f.doc.GetCurrentFrame(), k.frame);
                EXPECT_EQ(view->GetZoom(), k.zoom);
                if (k.updates) {
                    ASSERT_EQ(f.counter->senders.size(), 1u);
                    EXPECT_EQ(f.counter->senders[0], view);
                } else {
                    EXPECT_TRUE(f.counter->senders.empty());
                }
                ASSERT_EQ(static_cast<int>(f.bar->keys.size()), k.barKeys);
                if (k.barKeys) {
                    EXPECT_EQ(f.bar->keys[0].vk, k.vk);
                    EXPECT_EQ(f.bar->keys[0].repeat, 3u);
                    EXPECT_EQ(f.bar->keys[0].flags, 0x15u);
                }
                EXPECT_EQ(f.bar->muteToggles, k.muteToggles);
                // No key in the table reaches the video view in any state or layout; only Space
                // may.
                EXPECT_TRUE(f.video->calls.empty());
            }

            SCOPED_TRACE(std::string("Space state ") + std::to_string(state) + (multi ? " grid" : " single"));
            f.doc.SetCurrentFrame(5);
            f.video->calls.clear();
            f.counter->senders.clear();
            // Space must not move the frame from 5 or announce a new position, whatever it asks of
            // the video view.
            view->OnKeyDown(VK_SPACE, 1, 0);
            const std::string expected = SpaceResult(state, multi);
            if (expected.empty()) {
                EXPECT_TRUE(f.video->calls.empty());
            } else {
                ASSERT_EQ(f.video->calls.size(), 1u);
                EXPECT_EQ(f.video->calls[0], expected);
            }
            EXPECT_EQ(f.doc.GetCurrentFrame(), 5);
            EXPECT_TRUE(f.counter->senders.empty());
        }
    }
}

TEST(KeyTableTest, KeysArriveAsMessagesAndAsKeyPresses)
{
    GraphHarness h;
    h.OpenTenSeconds(SampleLine(100, 0.5, 0, 0));
    FakeFrame& f = h.frame;
    f.doc.SetCurrentFrame(5);
    // The control bar and the map view send their keys as messages.
    f.graph->SendMessage(WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(f.doc.GetCurrentFrame(), 300);
    // Keys pressed while the graph has the focus.
    QTest::keyClick(f.graph, Qt::Key_Home);
    EXPECT_EQ(f.doc.GetCurrentFrame(), 0);
    QTest::keyClick(f.graph, Qt::Key_PageUp);
    EXPECT_EQ(f.graph->GetZoom(), 2u);
    QTest::keyClick(f.graph, Qt::Key_Delete);
    EXPECT_EQ(f.bar->muteToggles, 1);
}

TEST(KeyTableTest, KeysWithoutTheOtherViewsDoNothingForThem)
{
    // A graph outside any frame (as the printed report's tests make it) still zooms and seeks.
    CQuorvelDoc doc;
    doc.SetFrameCount(10);
    doc.SetCurrentFrame(3);
    // The view is made with only a document and no frame, so there is no control bar, video view
    // or other view to hand keys to.
    CAccelSensorGraphView view(&doc);
    view.resize(440, 180);
    // Space, Up, Down and Delete act only through those missing views, so here they leave the
    // frame at 3.
    for (UINT vk : { VK_SPACE, VK_UP, VK_DOWN, VK_DELETE })
        view.OnKeyDown(vk, 1, 0);
    EXPECT_EQ(doc.GetCurrentFrame(), 3);
    view.OnKeyDown(VK_RIGHT, 1, 0);
    EXPECT_EQ(doc.GetCurrentFrame(), 4);
    view.OnKeyDown(VK_ADD, 1, 0);
    EXPECT_EQ(view.GetZoom(), 2u);
}
