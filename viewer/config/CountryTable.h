#pragma once
// The recorder's country list: the configuration file stores a country as its row number, so the
// rows, their order and their UTC offsets are part of the file format.

namespace config
{

inline constexpr int kCountryRowCount = 241;
inline constexpr int kDefaultCountryRow = 116; // Korea, South

struct CountryRow {
    const char* name; // UTF-8, exactly as shown in the country list
    double utcOffset; // hours, no daylight-saving adjustment
};

// Rows 0 .. kCountryRowCount - 1 in file order.
const CountryRow* CountryRows();

} // namespace config
