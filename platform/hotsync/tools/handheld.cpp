// handheld: shows a simulated handheld's databases and records, and makes the changes a
// handheld user would. Records are shown as their size and bytes (printable text as it is,
// other bytes as \xNN).
#include "folderlock.h"
#include "handheld.h"
#include "pdbfile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: handheld DIR list\n"
    "       handheld DIR show DB\n"
    "       handheld DIR categories DB\n"
    "       handheld DIR get DB ID                              (writes the record's bytes out)\n"
    "       handheld DIR create DB TYPE CREATOR\n"
    "       handheld DIR add DB CATEGORY FILE|- [--private]     (prints the new record's ID)\n"
    "       handheld DIR change DB ID FILE|-\n"
    "       handheld DIR set DB ID BITS | clear DB ID BITS     (BITS: dirty,private,archived,busy)\n"
    "       handheld DIR move DB ID CATEGORY\n"
    "       handheld DIR delete DB ID [--archive]\n"
    "       handheld DIR rename-category DB INDEX NAME\n"
    "       handheld DIR set-preference CREATOR NUMBER VERSION FILE|-\n";

unsigned long number(const std::string& text, unsigned long max) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || !end || *end || value > max)
        throw std::invalid_argument("not a number up to " + std::to_string(max) + ": " + text);
    return value;
}

std::vector<std::uint8_t> bytesOf(const std::string& source) {
    std::string text;
    if (source == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(source, std::ios::binary);
        if (!in)
            throw std::invalid_argument("cannot read " + source);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::uint8_t bitsOf(const std::string& list) {
    std::uint8_t bits = 0;
    std::istringstream names(list);
    std::string name;
    while (std::getline(names, name, ',')) {
        if (name == "dirty") bits |= wy::pdb::kRecDirty;
        else if (name == "private") bits |= wy::pdb::kRecSecret;
        else if (name == "archived") bits |= wy::pdb::kRecArchived;
        else if (name == "busy") bits |= wy::pdb::kRecBusy;
        else if (name == "deleted") bits |= wy::pdb::kRecDeleted;
        else throw std::invalid_argument("unknown attribute " + name);
    }
    return bits;
}

std::string shown(const std::vector<std::uint8_t>& data) {
    std::string out;
    char hex[8];
    for (std::uint8_t b : data) {
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += static_cast<char>(b);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

std::string flagsText(std::uint8_t flags) {
    std::string out;
    if (flags & wy::pdb::kRecDeleted) out += "deleted ";
    if (flags & wy::pdb::kRecDirty) out += "dirty ";
    if (flags & wy::pdb::kRecBusy) out += "busy ";
    if (flags & wy::pdb::kRecSecret) out += "private ";
    if (flags & wy::pdb::kRecArchived) out += "archived ";
    return out.empty() ? "-" : out.substr(0, out.size() - 1);
}

void check(const wy::pdb::Result& r) {
    if (!r)
        throw std::runtime_error(r.message);
}

wy::pdb::Database open(const std::string& dir, const std::string& db) {
    std::string path = wy::handheld::DatabasePath(dir, db);
    if (path.empty())
        throw std::invalid_argument("not a database name: " + db);
    wy::pdb::Database out;
    check(wy::pdb::Read(path, &out));
    return out;
}

}  // namespace

int main(int argc, char** argv) try {
    std::vector<std::string> a(argv + 1, argv + argc);
    for (const std::string& arg : a)
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
    if (a.size() < 2) {
        std::cerr << "handheld: " << (a.empty() ? "no handheld folder given" : "no command given") << "\n" << kUsage;
        return 2;
    }
    const std::string& dir = a[0];
    const std::string& verb = a[1];
    static const char* const kVerbs[] = {"list", "show", "categories", "get", "create", "add", "change", "set",
                                         "clear", "move", "delete", "rename-category", "set-preference"};
    if (std::find(std::begin(kVerbs), std::end(kVerbs), verb) == std::end(kVerbs)) {
        std::cerr << "handheld: unknown command " << verb << "\n" << kUsage;
        return 2;
    }
    // A change waits for no HotSync: it is refused while one runs on this handheld.
    wy::hotsync::FolderLock lock;
    std::string busy;
    const bool changes = verb != "list" && verb != "show" && verb != "categories" && verb != "get";
    if (changes && !lock.Lock(dir, "the handheld folder", &busy))
        throw std::runtime_error(busy);
    auto need = [&](size_t count) {
        if (a.size() < count)
            throw std::invalid_argument(verb + " needs more arguments");
    };
    if (verb == "list") {
        std::vector<wy::handheld::DatabaseSummary> list;
        check(wy::handheld::ListDatabases(dir, &list));
        for (const auto& d : list) {
            if (!d.problem.empty())
                std::cout << d.name << "\tdamaged: " << d.problem << "\n";
            else
                std::cout << d.name << "\t" << d.type << "\t" << d.creator << "\t" << d.records << " records\n";
        }
    } else if (verb == "show") {
        need(3);
        wy::pdb::Database db = open(dir, a[2]);
        std::cout << db.name << " type " << wy::pdb::FourCCText(db.type) << " creator " << wy::pdb::FourCCText(db.creator)
                  << ", " << db.records.size() << " records, application info " << db.appInfo.size() << " bytes\n";
        for (size_t i = 0; i < db.records.size(); ++i) {
            const auto& r = db.records[i];
            std::cout << i << "\tid " << r.uniqueId << "\tcategory " << unsigned(r.category) << "\t" << flagsText(r.flags)
                      << "\t" << r.data.size() << " bytes\t" << shown(r.data) << "\n";
        }
    } else if (verb == "categories") {
        need(3);
        wy::pdb::Database db = open(dir, a[2]);
        wy::pdb::Categories c;
        if (!wy::pdb::ReadCategories(db.appInfo, &c)) {
            std::cout << "no category block\n";
            return 0;
        }
        for (int i = 0; i < 16; ++i)
            std::cout << i << "\tid " << unsigned(c.ids[i]) << "\t" << ((c.renamed >> i) & 1 ? "renamed\t" : "\t")
                      << c.names[i] << "\n";
    } else if (verb == "get") {
        need(4);
        const wy::pdb::Database db = open(dir, a[2]);
        const auto id = static_cast<std::uint32_t>(number(a[3], 0xFFFFFF));
        for (const auto& r : db.records) {
            if (r.uniqueId == id) {
                std::cout.write(reinterpret_cast<const char*>(r.data.data()), static_cast<std::streamsize>(r.data.size()));
                return std::cout.flush() ? 0 : 1;
            }
        }
        throw std::invalid_argument("no record " + a[3] + " in " + a[2]);
    } else if (verb == "create") {
        need(5);
        check(wy::handheld::CreateDatabase(dir, a[2], wy::pdb::FourCC(a[3].c_str()), wy::pdb::FourCC(a[4].c_str())));
    } else if (verb == "add") {
        need(5);
        bool secret = a.size() > 5 && a[5] == "--private";
        std::uint32_t id = 0;
        check(wy::handheld::AddRecord(dir, a[2], static_cast<std::uint8_t>(number(a[3], 15)), bytesOf(a[4]), secret, &id));
        std::cout << id << "\n";
    } else if (verb == "change") {
        need(5);
        check(wy::handheld::ChangeRecord(dir, a[2], static_cast<std::uint32_t>(number(a[3], 0xFFFFFF)), bytesOf(a[4])));
    } else if (verb == "set" || verb == "clear") {
        need(5);
        std::uint8_t bits = bitsOf(a[4]);
        check(wy::handheld::SetAttributes(dir, a[2], static_cast<std::uint32_t>(number(a[3], 0xFFFFFF)),
                                          verb == "set" ? bits : 0, verb == "clear" ? bits : 0));
    } else if (verb == "move") {
        need(5);
        check(wy::handheld::MoveRecord(dir, a[2], static_cast<std::uint32_t>(number(a[3], 0xFFFFFF)),
                                       static_cast<std::uint8_t>(number(a[4], 15))));
    } else if (verb == "delete") {
        need(4);
        bool archive = a.size() > 4 && a[4] == "--archive";
        check(wy::handheld::DeleteRecord(dir, a[2], static_cast<std::uint32_t>(number(a[3], 0xFFFFFF)), archive));
    } else if (verb == "rename-category") {
        need(5);
        check(wy::handheld::RenameCategory(dir, a[2], static_cast<unsigned>(number(a[3], 15)), a[4]));
    } else if (verb == "set-preference") {
        need(6);
        check(wy::handheld::SetPreference(dir, wy::pdb::FourCC(a[2].c_str()), static_cast<std::uint16_t>(number(a[3], 0xFFFF)),
                                          static_cast<std::uint16_t>(number(a[4], 0xFFFF)), bytesOf(a[5])));
    }
    return 0;
} catch (const std::exception& e) {
    std::cerr << "handheld: " << e.what() << "\n";
    return 1;
}
