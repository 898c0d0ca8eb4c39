#pragma once
// The six values of the recorder's configuration file that the viewer edits, with the values a
// new card gets.

struct BlackBoxSettings {
    int cityIndex = 116; // CITY_INDEX: row of the country list
    double timezoneInfo = 9.0; // TIMEZONE_INFO: hours from GMT
    int recordMode = 2; // RECORD_MODE: 0 VGA 30 fps, 1 D1 20 fps, 2 HD
    int withAudio = 1; // WITH_AUDIO: 0 off, 1 on, 2 event recordings only
    int overlayInfo = 7; // OVERLAY_INFO: bits 1 time, 2 G-sensor, 4 GPS km/h, 8 GPS mile/h
    int gSensitivity = 50; // G_SENSITIVITY: 0 no events, else the threshold

    friend bool operator==(const BlackBoxSettings&, const BlackBoxSettings&) = default;
};
