/*
 * Maps a recording kind code to its Korean display text with one case per kind from Continuous to
 * ParkingAudio; any other code, Unknown included, falls to the default text.
 */
#include "catalogue/RecordingKind.h"

namespace RecordingKind
{

QString GetText(int kind)
{
    switch (kind) {
    case Continuous:
        return QStringLiteral(u"상시");
    case Event:
        return QStringLiteral(u"이벤트");
    case User:
        return QStringLiteral(u"사용자");
    case Audio:
        return QStringLiteral(u"오디오");
    case ParkingEvent:
        return QStringLiteral(u"주차이벤트");
    case ParkingMotion:
        return QStringLiteral(u"주차모션");
    case ParkingAudio:
        return QStringLiteral(u"주차오디오");
    default:
        return QStringLiteral(u"알수없음");
    }
}

} // namespace RecordingKind
