// Binding between the library and its host: the library leaves the lock
// functions to the program, the program exports them, and the program names
// the library by its file name (the library has no shared-object name).

#include "BoardTarget.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// One row of readelf's dynamic symbol table, with every field kept as the text readelf prints.
struct DynamicSymbol {
    std::string type;
    std::string bind;
    std::string visibility;
    std::string section; // "UND" when the object only refers to it
};

// Fixture that skips every test when BoardTarget reports a non-empty unavailable reason.
class SymbolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string reason = BoardTarget::instance().unavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
    }

    // Runs BOARD_READELF with LC_ALL=C so its output is in the untranslated format the parsers
    // expect. A failed run is only an EXPECT failure, and the caller parses whatever output came
    // back.
    static std::string readelf(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv { BOARD_READELF };
        argv.insert(argv.end(), args.begin(), args.end());
        ChildResult r = ChildProcess::run(argv, { "LC_ALL=C" });
        EXPECT_TRUE(r.exited && r.exitCode == 0) << r.err;
        return r.out;
    }

    // Name -> symbol, from `readelf --dyn-syms -W`.
    static std::map<std::string, DynamicSymbol> dynamicSymbols(const std::string& file)
    {
        std::map<std::string, DynamicSymbol> symbols;
        std::istringstream in(readelf({ "--dyn-syms", "-W", file }));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string num, value, size, type, bind, vis, ndx, name;
            // Lines that do not yield eight fields are skipped, including the table's unnamed
            // entry and blank lines.
            if (!(fields >> num >> value >> size >> type >> bind >> vis >> ndx >> name))
                continue;
            // Only rows whose first field ends in ':' count as table entries.
            if (num.empty() || num.back() != ':')
                continue;
            // Drops any @version suffix so symbols are found by their bare name; a later row with
            // the same name replaces an earlier one.
            name = name.substr(0, name.find('@'));
            symbols[name] = DynamicSymbol { type, bind, vis, ndx };
        }
        return symbols;
    }

    // The NEEDED entries of `readelf -d`, in order.
    static std::vector<std::string> needed(const std::string& dynamic)
    {
        std::vector<std::string> names;
        std::istringstream in(dynamic);
        std::string line;
        while (std::getline(in, line)) {
            if (line.find("(NEEDED)") == std::string::npos)
                continue;
            // The library name is the text between '[' and the first ']' on each NEEDED line.
            auto open = line.find('[');
            names.push_back(line.substr(open + 1, line.find(']') - open - 1));
        }
        return names;
    }

    static std::string path(const char* name) { return BoardTarget::instance().path(name); }
};

// The four lock functions the library calls but leaves to its host program.
const char* const kLockFunctions[] = { "MakeSem", "SemWait", "SemRelease", "DestroySem" };

// The three i2c functions must be defined and exported as global default-visibility functions. The
// lock functions must appear only as undefined references. The internal helpers must not appear at
// all.
TEST_F(SymbolTest, LibraryExportsItsThreeFunctionsAndImportsTheLock)
{
    const auto symbols = dynamicSymbols(path("libregbus.so"));
    for (const char* name : { "i2c_ioctl", "i2c_read_reg", "i2c_write_reg" }) {
        auto it = symbols.find(name);
        ASSERT_NE(it, symbols.end()) << name;
        EXPECT_EQ(it->second.type, "FUNC") << name;
        EXPECT_EQ(it->second.bind, "GLOBAL") << name;
        EXPECT_EQ(it->second.visibility, "DEFAULT") << name;
        EXPECT_NE(it->second.section, "UND") << name;
    }
    for (const char* name : kLockFunctions) {
        auto it = symbols.find(name);
        ASSERT_NE(it, symbols.end()) << name;
        EXPECT_EQ(it->second.section, "UND") << name << " must come from the host program";
    }
    for (const char* internal :
        { "reg_page_map_set", "i2c_read_byte_data_client", "i2c_write_word_data_client" })
        EXPECT_EQ(symbols.count(internal), 0u) << internal;
}

#if defined(__SANITIZE_ADDRESS__)
// True under GCC's or Clang's address sanitizer, the two ways the compilers report it.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// The library must have no SONAME entry, and its only NEEDED entry must be libc.so.6.
TEST_F(SymbolTest, LibraryHasNoSonameAndNeedsOnlyTheCLibrary)
{
    if (kSanitized)
        GTEST_SKIP() << "a sanitized build links the sanitizer runtimes into every library";
    const std::string dynamic = readelf({ "-d", "-W", path("libregbus.so") });
    EXPECT_EQ(dynamic.find("(SONAME)"), std::string::npos) << dynamic;
    EXPECT_EQ(needed(dynamic), std::vector<std::string> { "libc.so.6" }) << dynamic;
}

// regpoke must list libregbus.so among its NEEDED entries and define and export all four lock
// functions as global functions. i2c_ioctl must be undefined in regpoke, so it resolves from the
// library.
TEST_F(SymbolTest, RegpokeNamesTheLibraryByFileNameAndExportsTheLock)
{
    const std::string dynamic = readelf({ "-d", "-W", path("regpoke") });
    const auto libraries = needed(dynamic);
    EXPECT_NE(std::find(libraries.begin(), libraries.end(), "libregbus.so"), libraries.end()) << dynamic;

    const auto symbols = dynamicSymbols(path("regpoke"));
    for (const char* name : kLockFunctions) {
        auto it = symbols.find(name);
        ASSERT_NE(it, symbols.end()) << name << " is not in regpoke's dynamic symbol table";
        EXPECT_EQ(it->second.type, "FUNC") << name;
        EXPECT_EQ(it->second.bind, "GLOBAL") << name;
        EXPECT_NE(it->second.section, "UND") << name;
    }
    EXPECT_EQ(symbols.at("i2c_ioctl").section, "UND");
}

} // namespace
