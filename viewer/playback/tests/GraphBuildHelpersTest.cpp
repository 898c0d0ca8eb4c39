// The player's graph-building free functions on filters and pins whose answers the tests choose.

#include "playback/GraphBuildHelpers.h"
#include "platform/media/ClassRegistry.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/PassiveFilter.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace platform::media;

namespace
{

// A pin whose connection and direction queries return results chosen at construction. It always
// reports no peer and always reports Input, so only those chosen results decide how the helpers
// treat it.
class FailingPin : public Pin
{
public:
    FailingPin(Filter* owner, HRESULT connectResult, HRESULT directionResult)
        : Pin(owner, PinDirection::Input, QStringLiteral("failing"), MediaKind::Other)
        , m_connect(connectResult)
        , m_direction(directionResult)
    {
    }
    // The peer is cleared whatever the result, so a caller sees no peer even when m_connect is
    // S_OK. The tests pass E_FAIL here, or VFW_E_NOT_CONNECTED to stand for a free pin.
    HRESULT ConnectedTo(std::shared_ptr<Pin>* peer) const override
    {
        peer->reset();
        return m_connect;
    }
    // The direction written is always Input. m_direction alone decides whether asking for it
    // fails.
    HRESULT QueryDirection(PinDirection* direction) const override
    {
        *direction = PinDirection::Input;
        return m_direction;
    }

private:
    HRESULT m_connect;
    HRESULT m_direction;
};

// Each instance gets a fresh random id. Tests can add ordinary pins or FailingPins in a chosen
// order, and can make pin enumeration fail.
class TestFilter : public Filter
{
public:
    TestFilter()
        : Filter(QUuid::createUuid())
    {
    }
    std::shared_ptr<Pin> Add(PinDirection direction)
    {
        return AddPin(direction, QStringLiteral("p"), MediaKind::Other);
    }
    void AddFailing(HRESULT connect, HRESULT direction)
    {
        AddExistingPin(std::make_shared<FailingPin>(this, connect, direction));
    }
    // Any failure code set here is returned by EnumPins before the base filter lists its pins. The
    // default S_OK lets the base enumerate normally.
    HRESULT enumResult = S_OK;
    HRESULT EnumPins(std::shared_ptr<PinEnumerator>* out) const override
    {
        if (FAILED(enumResult))
            return enumResult;
        return Filter::EnumPins(out);
    }
};

// Sets the peer on both pins, so each side reports itself connected. The pin on the other filter
// then counts as linked too.
void Connect(const std::shared_ptr<Pin>& a, const std::shared_ptr<Pin>& b)
{
    a->SetPeer(b);
    b->SetPeer(a);
}

} // namespace

TEST(GraphBuildHelpers, AddFilterFromClsid)
{
    FilterGraph graph;
    std::shared_ptr<Filter> filter = std::make_shared<PassiveFilter>(CLSID_Colour);
    // The out filter already holds a PassiveFilter, so the check after the unregistered-class call
    // shows that a failure clears it.
    EXPECT_EQ(AddFilterFromClsid(nullptr, CLSID_Colour, &filter, QStringLiteral("x")), E_POINTER);
    EXPECT_EQ(AddFilterFromClsid(&graph, CLSID_Colour, nullptr, QStringLiteral("x")), E_POINTER);

    // The ffdshow decoder class is not registered, so the call fails with REGDB_E_CLASSNOTREG and
    // adds nothing to the graph.
    EXPECT_EQ(AddFilterFromClsid(
                  &graph, CLSID_FfdshowVideoDecoder, &filter, QStringLiteral("ffdshow Video Decoder")),
        REGDB_E_CLASSNOTREG);
    EXPECT_EQ(filter, nullptr); // cleared on failure
    EXPECT_TRUE(graph.Filters().empty());

    ASSERT_EQ(AddFilterFromClsid(&graph, CLSID_AviSplitter, &filter, QStringLiteral("AVI Splitter")), S_OK);
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(graph.Filters().size(), 1u);
    EXPECT_EQ(graph.Filters()[0], filter);
    EXPECT_EQ(filter->Name(), QStringLiteral("AVI Splitter"));
    EXPECT_EQ(filter->Graph(), &graph);
}

TEST(GraphBuildHelpers, QueryPinConnectedAndDirection)
{
    TestFilter filter;
    auto in = filter.Add(PinDirection::Input);
    auto out = filter.Add(PinDirection::Output);
    // Starting at 7, which is neither TRUE nor FALSE, shows that each successful call really
    // writes the flag.
    BOOL value = 7;
    EXPECT_EQ(QueryPinConnected(nullptr, &value), E_POINTER);
    EXPECT_EQ(QueryPinConnected(in, nullptr), E_POINTER);
    EXPECT_EQ(QueryPinConnected(in, &value), S_OK);
    EXPECT_EQ(value, FALSE);
    Connect(in, out);
    EXPECT_EQ(QueryPinConnected(in, &value), S_OK);
    EXPECT_EQ(value, TRUE);

    auto failing = std::make_shared<FailingPin>(&filter, E_FAIL, E_OUTOFMEMORY);
    // The pin's own ConnectedTo failure comes back unchanged. The direction query is not reached,
    // or its E_OUTOFMEMORY would show.
    EXPECT_EQ(QueryPinConnected(failing, &value), E_FAIL);

    EXPECT_EQ(QueryPinDirection(nullptr, PinDirection::Input, &value), E_POINTER);
    EXPECT_EQ(QueryPinDirection(in, PinDirection::Input, nullptr), E_POINTER);
    EXPECT_EQ(QueryPinDirection(in, PinDirection::Input, &value), S_OK);
    EXPECT_EQ(value, TRUE);
    EXPECT_EQ(QueryPinDirection(in, PinDirection::Output, &value), S_OK);
    EXPECT_EQ(value, FALSE);
    // A failed direction query is handed back as is rather than read as a mismatch.
    EXPECT_EQ(QueryPinDirection(failing, PinDirection::Input, &value), E_OUTOFMEMORY);
}

// The pins are listed in the order freeIn, linkedOut, linkedIn. A rule picks the first pin that
// matches both the connection state and the direction. No free Output pin exists, so that case
// gives VFW_E_NOT_FOUND.
TEST(GraphBuildHelpers, FindPinByRule)
{
    auto filter = std::make_shared<TestFilter>();
    auto peerOwner = std::make_shared<TestFilter>();
    auto freeIn = filter->Add(PinDirection::Input);
    auto linkedOut = filter->Add(PinDirection::Output);
    auto linkedIn = filter->Add(PinDirection::Input);
    Connect(linkedOut, peerOwner->Add(PinDirection::Input));
    Connect(linkedIn, peerOwner->Add(PinDirection::Output));

    struct Case {
        BOOL connected;
        PinDirection direction;
        std::shared_ptr<Pin> expected;
    } cases[] = {
        { FALSE, PinDirection::Input, freeIn },
        { TRUE, PinDirection::Output, linkedOut },
        { TRUE, PinDirection::Input, linkedIn },
        { FALSE, PinDirection::Output, nullptr },
    };
    for (const auto& c : cases) {
        // Starting each search from linkedOut shows that a miss resets the out pointer to null
        // rather than leaving it as it was.
        std::shared_ptr<Pin> found = linkedOut;
        const HRESULT hr = FindPinByRule(filter, PinMatchRule { c.connected, c.direction }, &found);
        EXPECT_EQ(hr, c.expected ? S_OK : VFW_E_NOT_FOUND);
        EXPECT_EQ(found, c.expected);
    }
    std::shared_ptr<Pin> found;
    // FindLinkedPin with Input skips the free freeIn and returns linkedIn. It behaves like a
    // connected-Input rule.
    EXPECT_EQ(FindLinkedPin(filter, PinDirection::Input, &found), S_OK);
    EXPECT_EQ(found, linkedIn);
    EXPECT_EQ(FindPinByRule(nullptr, PinMatchRule {}, &found), E_POINTER);
    EXPECT_EQ(FindPinByRule(filter, PinMatchRule {}, nullptr), E_POINTER);

    // A pin whose test fails ends the search, even when a later pin would match.
    auto broken = std::make_shared<TestFilter>();
    broken->AddFailing(E_FAIL, S_OK);
    broken->Add(PinDirection::Input);
    // The result is VFW_E_NOT_FOUND, not the failing pin's E_FAIL, and the out pointer is null.
    EXPECT_EQ(FindPinByRule(broken, PinMatchRule { FALSE, PinDirection::Input }, &found), VFW_E_NOT_FOUND);
    EXPECT_EQ(found, nullptr);

    // A failure to enumerate is handed back unchanged.
    broken->enumResult = E_OUTOFMEMORY;
    EXPECT_EQ(FindPinByRule(broken, PinMatchRule {}, &found), E_OUTOFMEMORY);
}

// The audio renderer has a pin linked upstream and stays in the graph. The video renderer has no
// links, so it is removed and the flag reads TRUE.
TEST(GraphBuildHelpers, DropUnconnectedRenderer)
{
    FilterGraph graph;
    std::shared_ptr<Filter> video;
    std::shared_ptr<Filter> audio;
    ASSERT_EQ(AddFilterFromClsid(&graph, CLSID_VideoMixingRenderer, &video, QStringLiteral("VMR-7")), S_OK);
    ASSERT_EQ(AddFilterFromClsid(&graph, CLSID_DSoundRender, &audio, QStringLiteral("Audio Renderer")), S_OK);
    auto upstream = std::make_shared<TestFilter>();
    // The audio renderer's first pin is linked to an output pin of a filter that is not in the
    // graph.
    Connect(audio->Pins().front(), upstream->Add(PinDirection::Output));

    BOOL removed = 7;
    EXPECT_EQ(DropUnconnectedRenderer(nullptr, video, &removed), E_POINTER);
    EXPECT_EQ(DropUnconnectedRenderer(&graph, nullptr, &removed), E_POINTER);
    EXPECT_EQ(DropUnconnectedRenderer(&graph, video, nullptr), E_POINTER);

    EXPECT_EQ(DropUnconnectedRenderer(&graph, audio, &removed), S_OK);
    EXPECT_EQ(removed, FALSE);
    EXPECT_EQ(DropUnconnectedRenderer(&graph, video, &removed), S_OK);
    EXPECT_EQ(removed, TRUE);
    ASSERT_EQ(graph.Filters().size(), 1u);
    EXPECT_EQ(graph.Filters()[0], audio);
    // Dropping it again: it is no longer in the graph.
    EXPECT_EQ(DropUnconnectedRenderer(&graph, video, &removed), VFW_E_NOT_IN_GRAPH);
    // The failing call does not reset the flag to FALSE.
    EXPECT_EQ(removed, TRUE);
}

// On any failure the control pointer stays null. A filter without the windowless interface gives
// E_NOINTERFACE, and a null window makes the call fail.
TEST(GraphBuildHelpers, SetUpWindowlessRenderer)
{
    QWidget window;
    std::shared_ptr<WindowlessControl> control;
    std::shared_ptr<Filter> vmr;
    ASSERT_EQ(ClassRegistry::Instance().Create(CLSID_VideoMixingRenderer, &vmr), S_OK);
    EXPECT_EQ(SetUpWindowlessRenderer(nullptr, &window, &control), E_POINTER);
    EXPECT_EQ(SetUpWindowlessRenderer(vmr, &window, nullptr), E_POINTER);
    EXPECT_EQ(SetUpWindowlessRenderer(std::make_shared<PassiveFilter>(CLSID_Colour), &window, &control),
        E_NOINTERFACE);
    EXPECT_EQ(control, nullptr);
    EXPECT_TRUE(FAILED(SetUpWindowlessRenderer(vmr, nullptr, &control)));
    EXPECT_EQ(control, nullptr);

    ASSERT_EQ(SetUpWindowlessRenderer(vmr, &window, &control), S_OK);
    ASSERT_NE(control, nullptr);
    // LetterBox is set beforehand so the check shows the getter writing None.
    AspectRatioMode mode = AspectRatioMode::LetterBox;
    EXPECT_EQ(control->GetAspectRatioMode(&mode), S_OK);
    EXPECT_EQ(mode, AspectRatioMode::None); // stretched to the rectangle
}

TEST(GraphBuildHelpers, PinRuleAsksTheDirectionOnlyOfPinsInTheWantedState)
{
    // Not connected, and its direction cannot be asked: a search for connected pins passes over
    // it without asking, a search for free pins asks and gives up.
    auto filter = std::make_shared<TestFilter>();
    // VFW_E_NOT_CONNECTED makes this pin count as free, not as a failed query. Its direction query
    // then fails with E_FAIL.
    filter->AddFailing(VFW_E_NOT_CONNECTED, E_FAIL);
    auto linkedIn = filter->Add(PinDirection::Input);
    auto peerOwner = std::make_shared<TestFilter>();
    Connect(linkedIn, peerOwner->Add(PinDirection::Output));

    BOOL matches = 7;
    const auto free = filter->Pins().front();
    // The connected rule rejects the free pin on its state alone, so the failing direction query
    // is never made.
    EXPECT_EQ((PinMatchRule { TRUE, PinDirection::Input }.Test(free, &matches)), S_OK);
    EXPECT_EQ(matches, FALSE);
    // The free rule matches the state, asks the direction, and returns that E_FAIL with the flag
    // set to FALSE.
    EXPECT_EQ((PinMatchRule { FALSE, PinDirection::Input }.Test(free, &matches)), E_FAIL);
    EXPECT_EQ(matches, FALSE);
    EXPECT_EQ((PinMatchRule { TRUE, PinDirection::Input }.Test(linkedIn, &matches)), S_OK);
    EXPECT_EQ(matches, TRUE);
    EXPECT_EQ((PinMatchRule { TRUE, PinDirection::Output }.Test(linkedIn, &matches)), S_OK);
    EXPECT_EQ(matches, FALSE);

    std::shared_ptr<Pin> found;
    EXPECT_EQ(FindLinkedPin(filter, PinDirection::Input, &found), S_OK);
    EXPECT_EQ(found, linkedIn);
    // The first pin's failed direction query ends the search, so linkedIn is never tried and the
    // out pointer is cleared.
    EXPECT_EQ(FindPinByRule(filter, PinMatchRule { FALSE, PinDirection::Output }, &found), VFW_E_NOT_FOUND);
    EXPECT_EQ(found, nullptr);
}

TEST(GraphBuildHelpers, RendererWhosePinsCannotBeListedIsDropped)
{
    FilterGraph graph;
    auto renderer = std::make_shared<TestFilter>();
    auto linkedIn = renderer->Add(PinDirection::Input);
    auto upstream = std::make_shared<TestFilter>();
    Connect(linkedIn, upstream->Add(PinDirection::Output));
    // The renderer's only pin is linked upstream, so it would be kept if its pins could be listed.
    ASSERT_EQ(graph.AddFilter(renderer, QStringLiteral("renderer")), S_OK);
    renderer->enumResult = E_OUTOFMEMORY; // the search fails: counts as nothing connected
    BOOL removed = FALSE;
    // The failed enumeration still gives S_OK here, with the renderer removed and the graph left
    // empty.
    EXPECT_EQ(DropUnconnectedRenderer(&graph, renderer, &removed), S_OK);
    EXPECT_EQ(removed, TRUE);
    EXPECT_TRUE(graph.Filters().empty());
}
