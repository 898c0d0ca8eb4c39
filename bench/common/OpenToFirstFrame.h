#pragma once
// Open to first frame of one file: the player against the bare GStreamer pipeline, in turns so
// that both meet the machine as it is. The medians, in milliseconds.

#include "common/BarePipeline.h"
#include "common/Figures.h"
#include "common/PlayerOwner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <string>
#include <vector>

struct OpenFigures {
    double player = -1;
    double bare = -1;
};

// open(owner, path) opens the owner's player to its first picture, false when it cannot; false
// when an open failed.
template <typename Open>
bool MeasureOpenToFirstFrame(const QString& path, int runs, Open open, OpenFigures* figures)
{
    const std::string nativePath = QFile::encodeName(path).toStdString();
    std::vector<double> player;
    std::vector<double> bare;
    for (int run = 0; run < runs; ++run) {
        for (int who = 0; who < 2; ++who) {
            if ((run + who) % 2 == 0) {
                QElapsedTimer t;
                t.start();
                BarePipeline pipeline(nativePath);
                if (!pipeline.OpenToFirstFrame())
                    return false;
                bare.push_back(Ms(t));
            } else {
                PlayerOwner owner;
                QElapsedTimer t;
                t.start();
                if (!open(owner, path))
                    return false;
                player.push_back(Ms(t));
            }
        }
    }
    figures->player = Median(player);
    figures->bare = Median(bare);
    return true;
}
