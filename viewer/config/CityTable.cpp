/*
 * Fills the fixed slots of the country list: SetCity checks the range, Append builds on it, and
 * FillStandard restarts from the country rows.
 */
#include "config/CityTable.h"

#include "config/CountryTable.h"

bool CityTable::SetCity(int index, const QString& name, double utcOffset)
{
    if (index < 0 || index >= kSlots)
        return false;
    m_rows[static_cast<std::size_t>(index)] = CityEntry { name, utcOffset };
    return true;
}

bool CityTable::Append(const QString& name, double utcOffset)
{
    if (!SetCity(m_count, name, utcOffset))
        return false;
    ++m_count;
    return true;
}

void CityTable::FillStandard()
{
    // Old rows stay in their slots but fall beyond the count.
    m_count = 0;
    const config::CountryRow* rows = config::CountryRows();
    for (int i = 0; i < config::kCountryRowCount; ++i)
        Append(QString::fromUtf8(rows[i].name), rows[i].utcOffset);
}
