#pragma once
// The update server's version file and the comparison of versions.
//
// The file's first line holds the newest version as a decimal number ("1.2"); the rest of the
// file is ignored. Versions compare as 32-bit floats of their decimal numbers, so that the server's
// 1.1, 1.10 and 1.100 all equal this program's own 1.1.0.0 (normalised to 1.100).

#include <QString>

#include <optional>

// The first line of the text file at path without its line end (CR LF or LF); an empty file gives
// an empty line. Throws platform::FileException when the file cannot be opened or read.
QString ReadVersionFileLine(const QString& path);

// The server's version number when the line is one: optional blanks, digits, optionally a point
// and more digits, optional blanks. Anything else (an error page, an empty line, "v1.2",
// "404 Not Found") is no version number at all, rather than a very old one; so is a number beyond
// a float's range.
std::optional<float> ParseServerVersion(const QString& line);

// The leading decimal number of a text read the C library's way whatever the locale: leading
// white space skipped, an optional sign, digits with '.' as the decimal point, an optional
// exponent; 0 when the text does not start with a number.
double ReadLeadingNumber(const QString& text);

// This program's own version as a float (its normalised "FileVersion").
float OwnVersionNumber();

// A normalised version text (e.g. "1.100") as the float versions compare by; a number beyond a
// float's range is taken as the largest float of its sign.
float VersionAsFloat(const QString& normalised);
