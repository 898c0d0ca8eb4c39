/*
 * Checks the country table that the configuration dialog shows. A fingerprint and a count of rows
 * per offset cover the whole list, and sample rows pin the names and offsets. The same rows are
 * compared against the generated country array, and the table's bounds are tested: a fixed number
 * of slots, a separate row count, and refusal of out-of-range slots and of appends beyond
 * capacity.
 */
#include "config/CityTable.h"
#include "config/CountryTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{

// Fingerprint of the whole list, worked out independently from the recorder's country list:
// FNV-1a (64 bit) over "row|name|offset in hundredths of an hour\n" for every row, names in UTF-8.
constexpr std::uint64_t kListFingerprint = 0x1d8c2a9177a5dcfbULL;

// FNV-1a: start from the 64-bit offset basis, then for each byte XOR it in and multiply by the FNV
// prime. The same table always gives the same value, and any change to a name, an offset or the
// row order changes it.
std::uint64_t Fingerprint(const CityTable& table)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (int i = 0; i < table.Count(); ++i) {
        const QByteArray line = QByteArray::number(i) + '|' + table.Row(i).name.toUtf8() + '|'
            + QByteArray::number(std::lround(table.Row(i).utcOffset * 100)) + '\n';
        for (const char c : line) {
            h ^= static_cast<unsigned char>(c);
            h *= 0x100000001b3ULL;
        }
    }
    return h;
}

CityTable Standard()
{
    CityTable t;
    t.FillStandard();
    return t;
}

TEST(CityTableTest, HoldsTheRecordersCountriesInFileOrder)
{
    const CityTable table = Standard();
    ASSERT_EQ(table.Count(), 241);
    EXPECT_EQ(Fingerprint(table), kListFingerprint);

    struct Spot {
        int row;
        const char* name;
        double offset;
    };
    const Spot spots[] = {
        { 0, "Afghanistan", 4.5 },
        { 12, "Australia(Sydney)", 10 },
        { 14, "Australia(Eucla)", 8.75 },
        { 16, "Australia(X-mas Is.)", 7 },
        { 36, "BurkinaFaso", 0 },
        { 52, "Congo,DemocraticRepublicofthe", 1 },
        { 60, "Coted'Ivoire", 0 },
        { 103, "Iran", 3.5 },
        { 115, "Korea,North(북한)", 9 },
        { 116, "Korea,South(한국)", 9 },
        { 151, "Nepal", 5.75 },
        { 160, "NorfolkIsland", 11.5 },
        { 198, "South Africa", 2 },
        { 208, "SaoTomeandPrincipe", 0 },
        { 215, "Tonga", 13 },
        { 225, "UnitedKingdom", 0 },
        { 226, "UnitedStates Central", -6 },
        { 229, "UnitedStates Pacific", -8 },
        { 233, "Venezuela", -4.5 },
        { 240, "Zimbabwe", 2 },
    };
    for (const Spot& s : spots) {
        EXPECT_EQ(table.Row(s.row).name, QString::fromUtf8(s.name)) << s.row;
        // Exact comparison of doubles works here because each offset is a multiple of 0.25 or 0.5,
        // which a double holds exactly.
        EXPECT_EQ(table.Row(s.row).utcOffset, s.offset) << s.row;
    }

    // How many rows carry each offset, and their sum, counted from the recorder's list.
    const std::map<int, int> expectedPerOffset = { { -1100, 4 }, { -1000, 2 }, { -900, 1 }, { -800, 1 },
        { -700, 1 }, { -600, 8 }, { -500, 12 }, { -450, 1 }, { -400, 24 }, { -300, 6 }, { -100, 1 },
        { 0, 24 }, { 100, 46 }, { 200, 30 }, { 300, 18 }, { 350, 1 }, { 400, 7 }, { 450, 1 }, { 500, 5 },
        { 550, 2 }, { 575, 1 }, { 600, 4 }, { 650, 2 }, { 700, 7 }, { 800, 8 }, { 875, 1 }, { 900, 5 },
        { 950, 1 }, { 1000, 4 }, { 1100, 4 }, { 1150, 1 }, { 1200, 7 }, { 1300, 1 } };
    std::map<int, int> perOffset;
    long sum = 0;
    for (int i = 0; i < table.Count(); ++i) {
        // Rounding to hundredths gives integer keys. The per-offset counts add up to 241, and the
        // hundredths add up to 32800, which is 328 hours.
        const long hundredths = std::lround(table.Row(i).utcOffset * 100);
        ++perOffset[static_cast<int>(hundredths)];
        sum += hundredths;
    }
    EXPECT_EQ(perOffset, expectedPerOffset);
    EXPECT_EQ(sum, 32800);
}

TEST(CityTableTest, GeneratedRowsMatchTheTableTheDialogBuilds)
{
    const CityTable table = Standard();
    const config::CountryRow* rows = config::CountryRows();
    for (int i = 0; i < config::kCountryRowCount; ++i) {
        EXPECT_EQ(table.Row(i).name, QString::fromUtf8(rows[i].name));
        EXPECT_EQ(table.Row(i).utcOffset, rows[i].utcOffset);
    }
    // The default row carries offset 9, matching the dialog's default offset.
    EXPECT_EQ(table.Row(config::kDefaultCountryRow).utcOffset, 9.0);
}

TEST(CityTableTest, RefusesSlotsOutsideTheTableAndValidatesRows)
{
    CityTable table = Standard();
    EXPECT_FALSE(table.SetCity(-1, "x", 1));
    EXPECT_FALSE(table.SetCity(256, "x", 1));
    // Slots run from 0 to 255. Filling slot 255 leaves Count at 241, so SetCity writes a slot
    // without adding a row.
    EXPECT_TRUE(table.SetCity(255, "last slot", 1));
    EXPECT_EQ(table.Count(), 241);

    EXPECT_TRUE(table.IsValidRow(0));
    EXPECT_TRUE(table.IsValidRow(240));
    EXPECT_FALSE(table.IsValidRow(241)); // a filled slot beyond the count is still not a row
    EXPECT_FALSE(table.IsValidRow(-1));
    // The largest int is refused like any index at or beyond Count.
    EXPECT_FALSE(table.IsValidRow(2147483647));

    CityTable full;
    // An empty table takes exactly kSlots appends, 256 here, and refuses the next one without
    // changing Count.
    for (int i = 0; i < CityTable::kSlots; ++i)
        ASSERT_TRUE(full.Append("c", 0));
    EXPECT_FALSE(full.Append("one too many", 0));
    EXPECT_EQ(full.Count(), 256);
}

} // namespace
