#pragma once
// Where a captured video frame goes: the captured-frame viewer, run modally for owner with the
// picture and its frame number.

#include <QImage>

#include <cstdint>
#include <functional>

class QWidget;

void ShowCapturedFrame(QWidget* owner, const QImage& image, std::int64_t frame);

// Tests replace the viewer with a handler that records what it was given (null: the viewer).
using CapturedFrameHandler = std::function<void(QWidget* owner, const QImage& image, std::int64_t frame)>;
void SetCapturedFrameHandler(CapturedFrameHandler handler);
