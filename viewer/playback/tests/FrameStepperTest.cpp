// The stepping rules on their own: no widget, no player.

#include "playback/FrameStepper.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using Step = FrameStepper::Step;
using Mode = FrameStepper::PlayMode;

TEST(FrameStepper, NextFrameForEveryRateAndBound)
{
    const struct {
        LONGLONG current;
        double rate;
        LONGLONG count;
        Step expected;
    } cases[] = {
        // Forward, inside the recording.
        { 10, 2.0, 100, { 12, false } },
        { 10, 32.0, 100, { 42, false } },
        { 0, 2.0, 100, { 2, false } },
        // Fractions are cut toward zero after the addition.
        { 10, 1.5, 100, { 11, false } },
        // Forward to or past the end: the frame count, at the bound.
        { 98, 2.0, 100, { 100, true } },
        { 97, 2.0, 100, { 99, false } },
        { 90, 32.0, 100, { 100, true } },
        { 100, 2.0, 100, { 100, true } },
        // Backward, inside the recording.
        { 50, -1.0, 100, { 49, false } },
        { 50, -32.0, 100, { 18, false } },
        { 50, -1.5, 100, { 48, false } },
        // Backward to or past the start: frame 0, at the bound.
        { 1, -1.0, 100, { 0, true } },
        { 20, -32.0, 100, { 0, true } },
        { 0, -2.0, 100, { 0, true } },
        // No frames: every step is at a bound.
        { 0, 2.0, 0, { 0, true } },
        { 0, -2.0, 0, { 0, true } },
        // Far beyond any real position the arithmetic stays defined: held at 9e18.
        { std::numeric_limits<LONGLONG>::max() - 1, 32.0, std::numeric_limits<LONGLONG>::max(),
            { 9000000000000000000, false } },
        { 10, 1.0e300, 100, { 100, true } },
        { 10, -1.0e300, 100, { 0, true } },
    };
    for (const auto& c : cases) {
        const Step got = FrameStepper::Next(c.current, c.rate, c.count);
        EXPECT_EQ(got.frame, c.expected.frame) << c.current << " " << c.rate << " " << c.count;
        EXPECT_EQ(got.atBound, c.expected.atBound) << c.current << " " << c.rate << " " << c.count;
    }
}

TEST(FrameStepper, PlayModeForRateAndGraph)
{
    const struct {
        double rate;
        bool canPlayBackwards;
        Mode expected;
    } cases[] = {
        { 1.0, false, Mode::Native },
        { 0.5, false, Mode::Native },
        { 0.0, false, Mode::Native },
        { 1.0, true, Mode::Native },
        { 2.0, false, Mode::Stepped },
        { 32.0, false, Mode::Stepped },
        { -1.0, false, Mode::Stepped },
        { -0.5, false, Mode::Stepped },
        { 2.0, true, Mode::NativeAnyRate },
        { -1.0, true, Mode::NativeAnyRate },
        { -32.0, true, Mode::NativeAnyRate },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameStepper::ModeFor(c.rate, c.canPlayBackwards), c.expected)
            << c.rate << " " << c.canPlayBackwards;
}

TEST(FrameStepper, WhatATickDoes)
{
    using Tick = FrameStepper::TickAction;
    const struct {
        bool playing;
        bool grid;
        bool stepping;
        Tick expected;
    } cases[] = {
        { false, false, false, Tick::PublishOnly },
        { false, false, true, Tick::PublishOnly },
        { false, true, false, Tick::PublishOnly },
        { false, true, true, Tick::PublishOnly },
        // Native play: the graph moves by itself and the tick only publishes.
        { true, false, false, Tick::PublishOnly },
        { true, false, true, Tick::Step },
        // The grid always steps while it plays, whatever the stepping flag says.
        { true, true, false, Tick::StepGrid },
        { true, true, true, Tick::StepGrid },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameStepper::ForTick(c.playing, c.grid, c.stepping), c.expected)
            << c.playing << c.grid << c.stepping;
}

TEST(FrameStepper, TimerPeriodIsNeverZero)
{
    const struct {
        LONGLONG frameTime;
        int period;
    } cases[] = { { 333333, 33 }, { 400000, 40 }, { 10000, 1 }, { 9999, 1 }, { 0, 1 }, { -400000, 1 },
        { std::numeric_limits<LONGLONG>::max(), 0x7FFFFFFF } };
    for (const auto& c : cases)
        EXPECT_EQ(FrameStepper::TimerPeriodFromFrameTime(c.frameTime), c.period) << c.frameTime;
}

TEST(FrameStepper, GivesUpAfterFiveFailedStepsInARow)
{
    using Failure = FrameStepper::Failure;
    // Each string is a run of steps: F failed, S succeeded; the expected answers to the failures
    // in order (R retry, P pause).
    const struct {
        const char* steps;
        const char* answers;
    } cases[] = {
        { "FFFF", "RRRR" },
        { "FFFFF", "RRRRP" },
        { "FFFFSFFFF", "RRRRRRRR" },
        { "FFFFSFFFFF", "RRRRRRRRP" },
        // After giving up the count starts again.
        { "FFFFFFFFFF", "RRRRPRRRRP" },
        { "SSSSFFFFF", "RRRRP" },
    };
    for (const auto& c : cases) {
        FrameStepper stepper;
        std::string answers;
        for (const char* s = c.steps; *s; ++s) {
            if (*s == 'S') {
                stepper.StepSucceeded();
                EXPECT_EQ(stepper.FailedSteps(), 0);
            } else {
                answers += stepper.StepFailed() == Failure::Pause ? 'P' : 'R';
            }
        }
        EXPECT_EQ(answers, c.answers) << c.steps;
    }
}

TEST(FrameStepper, ResetForgetsEarlierFailures)
{
    FrameStepper stepper;
    for (int i = 0; i < FrameStepper::kMaxFailedSteps - 1; ++i)
        EXPECT_EQ(stepper.StepFailed(), FrameStepper::Failure::Retry);
    EXPECT_EQ(stepper.FailedSteps(), FrameStepper::kMaxFailedSteps - 1);
    stepper.Reset();
    EXPECT_EQ(stepper.FailedSteps(), 0);
    EXPECT_EQ(stepper.StepFailed(), FrameStepper::Failure::Retry);
}
