#pragma once
// The set-up every benchmark that drives the player shares: no window system (offscreen), sound
// into a synchronised fakesink unless QUORVEL_AUDIO_SINK says otherwise, a QApplication and
// GStreamer initialised with the program's arguments.

#include <QApplication>
#include <QByteArray>

#include <gst/gst.h>

class BenchApplication : public QApplication
{
public:
    BenchApplication(int& argc, char** argv)
        : QApplication(PrepareEnvironment(argc), argv)
    {
        gst_init(&argc, &argv);
    }

private:
    // Runs before QApplication reads the environment.
    static int& PrepareEnvironment(int& argc)
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("QUORVEL_AUDIO_SINK"))
            qputenv("QUORVEL_AUDIO_SINK", "fakesink sync=true");
        return argc;
    }
};
