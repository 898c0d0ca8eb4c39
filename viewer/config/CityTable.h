#pragma once
// The country list as the configuration dialog holds it: a fixed number of slots of which the
// first Count() are filled. Nothing reads a slot at or beyond the count, so a row number taken
// from a file must pass IsValidRow() before it is used.

#include "config/CityEntry.h"

#include <array>

class CityTable
{
public:
    static constexpr int kSlots = 256;

    // Stores one row; an index outside the slots is refused (returns false, nothing stored).
    bool SetCity(int index, const QString& name, double utcOffset);

    // Appends row Count() and advances the count; false when the slots are full.
    bool Append(const QString& name, double utcOffset);

    // Fills the table with the recorder's 241 countries in file order.
    void FillStandard();

    int Count() const { return m_count; }
    bool IsValidRow(int index) const { return index >= 0 && index < m_count; }
    // Only for IsValidRow(index).
    const CityEntry& Row(int index) const { return m_rows[static_cast<std::size_t>(index)]; }

private:
    std::array<CityEntry, kSlots> m_rows {};
    int m_count = 0;
};
