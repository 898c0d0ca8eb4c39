#pragma once
// One GPS fix of a data file, as read from its "$GPRMC" sentence.

#include "platform/WinTypes.h"

#include <QString>

struct tagGPSINFO {
    SYSTEMTIME time; // two-digit year; date and time fields of the sentence
    char status = 'V'; // 'A' valid, else 'V'; readers list every fix whatever its status
    double rawLatitude = 0; // ddmm.mmmm as written, no sign
    double rawLongitude = 0; // dddmm.mmmm as written, no sign
    double speedKnots = 0; // as written
    double course = 0; // whole degrees, fraction dropped towards zero
    QString dateText; // "2012/01/23"
    QString timeText; // "13:14:15"
    QString latitudeText; // "%f" of latitude
    QString longitudeText; // "%f" of longitude
    QString speedText; // "19 Km/h"
    QString headingText; // 16-point Korean compass name
    double latitude = 0; // decimal degrees, negative in the south
    double longitude = 0; // decimal degrees, negative in the west
};
