#pragma once

#include <QString>

// One row of the country list: the name shown in the list and its UTC offset in hours.
struct CityEntry {
    QString name;
    double utcOffset = 0.0;
};
