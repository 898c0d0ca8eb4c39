#pragma once
// Recording kind codes, taken from the data file's name, and their display texts (recordings list
// and printed report).

#include <QString>

namespace RecordingKind
{
constexpr int Unknown = -1;
constexpr int Continuous = 0;
constexpr int Event = 1;
constexpr int User = 2;
constexpr int Audio = 3;
constexpr int ParkingEvent = 4;
constexpr int ParkingMotion = 5;
constexpr int ParkingAudio = 6;

// "상시", "이벤트", ...; any code outside 0..6 shows "알수없음".
QString GetText(int kind);
} // namespace RecordingKind
