// The engine that `cmake --install` puts in place (npendrel_package) is the tree's engine without
// its test controls: it exports every function the tree's exports but the EngTest* ones.
#include "build_paths.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// The names a 64-bit ELF shared library defines in its dynamic symbol table: what a program that
// loads it can reach.
std::set<std::string> definedDynamicSymbols(const std::string& path) {
    const std::string bytes = wytest::readFile(path);
    std::set<std::string> names;
    Elf64_Ehdr header;
    // A file too short for an ELF header gives an empty set, not an error, so callers must check
    // for names they know are there.
    if (bytes.size() < sizeof header) return names;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return names;
    // Copies section header i out of the file and returns false past the last one or where it
    // would run beyond the file's end. With e_shoff 1000 and 64-byte entries, header 2 starts at
    // 1128 and needs a file of at least 1192 bytes.
    auto section = [&](size_t i, Elf64_Shdr* out) {
        const size_t at = header.e_shoff + i * header.e_shentsize;
        if (i >= header.e_shnum || at + sizeof *out > bytes.size()) return false;
        std::memcpy(out, bytes.data() + at, sizeof *out);
        return true;
    };
    Elf64_Shdr symbols, strings;
    for (size_t i = 0; section(i, &symbols); ++i) {
        // For a symbol table, sh_link is the index of the string table that holds its names.
        if (symbols.sh_type != SHT_DYNSYM || !section(symbols.sh_link, &strings)) continue;
        for (size_t at = symbols.sh_offset; at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size &&
                                            at + sizeof(Elf64_Sym) <= bytes.size();
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, bytes.data() + at, sizeof symbol);
            const unsigned bind = ELF64_ST_BIND(symbol.st_info);
            // Undefined symbols are imports from other libraries, and local ones cannot be linked
            // to from outside; weak definitions can, so they count.
            if (symbol.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK) ||
                strings.sh_offset + symbol.st_name >= bytes.size())
                continue;
            // The name is read up to its NUL; the one c_str() adds stops a name that reaches the
            // file's end.
            names.insert(bytes.c_str() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

// rfind from position 0 can match only at the start of the name.
bool isTestControl(const std::string& name) { return name.rfind("EngTest", 0) == 0; }

}  // namespace

TEST(EnginePackage, TheInstalledEngineLeavesTheTestControlsOut) {
    const std::set<std::string> tree = definedDynamicSymbols(wytest::build::treeEngine);
    const std::set<std::string> package = definedDynamicSymbols(wytest::build::packageEngine);
    // These also guard the comparison at the end: two unreadable libraries would give two empty
    // sets, which are equal.
    for (const char* name : {"EngDbOpen", "EngNoteUpdate", "KFMSetPasswordFromPrompt"}) {
        EXPECT_EQ(tree.count(name), 1u) << name;
        EXPECT_EQ(package.count(name), 1u) << name;
    }
    for (const char* name : {"EngTestSetUser", "EngTestFailCall", "EngTestSetClock", "EngTestFailFile"}) {
        EXPECT_EQ(tree.count(name), 1u) << name;
        EXPECT_EQ(package.count(name), 0u) << name;
    }
    std::set<std::string> expected;
    for (const std::string& name : tree)
        if (!isTestControl(name)) expected.insert(name);
    // Equality fails both for a function the package lacks and for one it exports beyond the
    // tree's.
    EXPECT_EQ(package, expected);
}
