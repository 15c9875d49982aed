// handheld: shows a simulated handheld's databases and records, and makes the changes a
// handheld user would. Records are shown as their size and bytes: text in the terminal's
// encoding (the handheld holds Windows-1252), other bytes as \xNN. Category names and text
// given with --text are taken in the terminal's encoding and stored in Windows-1252.
#include "folderlock.h"
#include "handheld.h"
#include "pdbfile.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>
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

// Runs one command per process on a handheld folder: main checks the arguments, locks the folder
// for commands that change something, then reads through open or calls a wy::handheld function
// that makes the change. Text crosses between the terminal's encoding and the handheld's in
// convert, inward through toHandheld and outward through shown. Failures travel as exceptions,
// with check turning a failed Result into one, and main's handler prints them. Operands are picked
// by position, so a command calls need before it reads operands it cannot do without.
const char kUsage[] =
    "usage: handheld DIR list\n"
    "       handheld DIR show DB\n"
    "       handheld DIR categories DB\n"
    "       handheld DIR get DB ID                              (writes the record's bytes out)\n"
    "       handheld DIR create DB TYPE CREATOR\n"
    "       handheld DIR add DB CATEGORY FILE|- [--private] [--text]  (prints the new record's ID)\n"
    "       handheld DIR change DB ID FILE|- [--text]\n"
    "       handheld DIR set DB ID BITS | clear DB ID BITS     (BITS: dirty,private,archived,busy)\n"
    "       handheld DIR move DB ID CATEGORY\n"
    "       handheld DIR delete DB ID [--archive]\n"
    "       handheld DIR rename-category DB INDEX NAME\n"
    "       handheld DIR set-preference CREATOR NUMBER VERSION FILE|-\n"
    "       handheld DIR fold [DB]                              (takes in the journal of a HotSync killed part-way)\n"
    "CATEGORY is a category's number (0-15) or its name. Records and category names are shown in\n"
    "the terminal's encoding; --text takes the input as text in that encoding (a character the\n"
    "handheld lacks becomes \"?\").\n";

const char* const kHandheldCharset = "WINDOWS-1252";

// The terminal's character set, from the locale (ASCII when none is set).
const char* terminalCharset() {
    // The lambda runs once, at the first call. setlocale must come before nl_langinfo: a program
    // starts in the "C" locale, whose character set would be reported whatever the user's
    // environment says.
    static const char* const charset = [] {
        std::setlocale(LC_CTYPE, "");
        const char* name = nl_langinfo(CODESET);
        return name && *name ? name : "ANSI_X3.4-1968";
    }();
    return charset;
}

// Converts `text` between character sets; a sequence the target lacks (or the source does not
// hold) becomes `replacement`, one byte of input skipped for it. Without a converter, nothing.
bool convert(const char* from, const char* to, const std::string& text, const std::string& replacement,
             std::string* out) {
    // iconv_open takes the target first and the source second, the reverse of this function's own
    // parameters. When it fails, *out is left as it was.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out->clear();
    // iconv's signature wants a non-const pointer, but it moves the pointer through the input and
    // does not write there.
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[256];
    bool exact = true;
    while (inLeft > 0) {
        char* o = buffer;
        std::size_t oLeft = sizeof buffer;
        // One call converts as much as fits in the buffer and advances in and inLeft past what it
        // took. What it wrote is appended even when it stopped on an error, or the good text
        // before a bad character would be lost. E2BIG means just a full buffer, so the next round
        // goes on from the same place.
        const std::size_t done = iconv(cd, &in, &inLeft, &o, &oLeft);
        out->append(buffer, sizeof buffer - oLeft);
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        exact = false;
        ++in;  // a UTF-8 character the target lacks: its remaining bytes are skipped below
        --inLeft;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. The arrow E2 86 92 has no place
        // in Windows-1252: E2 is skipped above, 86 and 92 here, and one "?" results instead of
        // three. The test on the source name matters because in a single-byte set the values 80 to
        // BF can be characters of their own.
        while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80 &&
               std::string(from).find("UTF-8") != std::string::npos) {
            ++in;
            --inLeft;
        }
        *out += replacement;
    }
    iconv_close(cd);
    // An empty replacement asks for an exact conversion, so a skipped sequence then gives false;
    // shown relies on this to fall back to hex. With "?" a lossy result still counts as success.
    return exact || !replacement.empty();
}

// Text typed in the terminal as the handheld stores it.
std::string toHandheld(const std::string& text) {
    std::string out;
    // With "?" as replacement, convert fails only when there is no converter, and the text is then
    // stored byte for byte as typed.
    return convert(terminalCharset(), kHandheldCharset, text, "?", &out) ? out : text;
}

// Base 0 accepts decimal, hex with 0x and octal with a leading 0, so "0x1F" is 31 and "010" is 8.
// The range check lets callers narrow the result without losing bits.
unsigned long number(const std::string& text, unsigned long max) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    // Empty text needs its own test, since strtoul stops at once on the terminator and would pass
    // as 0. Anything left after the digits is refused, and a value too large for the type comes
    // back as ULONG_MAX, which exceeds the limits used here.
    if (text.empty() || !end || *end || value > max)
        throw std::invalid_argument("not a number up to " + std::to_string(max) + ": " + text);
    return value;
}

// Reads the whole source, to end of input for "-", before the caller changes anything. An
// unreadable file therefore throws while the database is still untouched.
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

// The record of an add or change: the input's bytes, or with --text after them the input as
// terminal text stored in Windows-1252.
std::vector<std::uint8_t> recordOf(const std::vector<std::string>& a, std::size_t source) {
    std::vector<std::uint8_t> bytes = bytesOf(a[source]);
    // The search starts after the source operand, so --text has to follow the file name to take
    // effect.
    if (std::find(a.begin() + static_cast<std::ptrdiff_t>(source) + 1, a.end(), "--text") == a.end())
        return bytes;
    const std::string text = toHandheld(std::string(bytes.begin(), bytes.end()));
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Combines the comma-separated names into one mask; "dirty,busy" gives kRecDirty | kRecBusy. An
// unknown name throws, so a list with one wrong name changes no attribute.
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

// Handheld bytes for the terminal: printable text as it is, a Windows-1252 character in the
// terminal's encoding when that holds it, every other byte as \xNN.
std::string shown(const std::vector<std::uint8_t>& data) {
    std::string out;
    char hex[8];
    for (std::uint8_t b : data) {
        std::string character;
        // The backslash is left out of the plain characters and appears as \x5C, so a \xNN in the
        // output always stands for a byte. Line breaks and tabs become hex too, which keeps a
        // record on one output line.
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += static_cast<char>(b);
        } else if (b >= 0x80 && convert(kHandheldCharset, terminalCharset(), std::string(1, static_cast<char>(b)), "",
                                        &character) &&
                   !character.empty()) {
            out += character;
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
    // Each word was added with a trailing space, and the last one is cut off here: dirty and
    // private give "dirty private". "-" keeps the column filled when none of the flags is set.
    return out.empty() ? "-" : out.substr(0, out.size() - 1);
}

void check(const wy::pdb::Result& r) {
    if (!r)
        throw std::runtime_error(r.message);
}

// Gives the caller its own Database in memory for reading. Altering it does not alter the file;
// changes go through the wy::handheld functions.
wy::pdb::Database open(const std::string& dir, const std::string& db) {
    std::string path = wy::handheld::DatabasePath(dir, db);
    if (path.empty())
        throw std::invalid_argument("not a database name: " + db);
    wy::pdb::Database out;
    check(wy::pdb::Read(path, &out));
    return out;
}

// A category given by its number (0-15) or by its name in the database's category block
// (letter case aside, as the handheld compares names).
std::uint8_t categoryOf(const std::string& dir, const std::string& db, const std::string& given) {
    // Digits alone are taken as a number, so "12" is category 12 and "16" throws. A category whose
    // name consists of digits has to be given by its number.
    if (!given.empty() && given.find_first_not_of("0123456789") == std::string::npos)
        return static_cast<std::uint8_t>(number(given, 15));
    wy::pdb::Categories c;
    if (!wy::pdb::ReadCategories(open(dir, db).appInfo, &c))
        throw std::invalid_argument(db + " has no categories: give the category's number");
    const auto folded = [](std::string text) {
        // The lambda takes unsigned char because tolower is undefined for negative values, which
        // bytes from 80 up would be where char is signed.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
        return text;
    };
    // The typed name is converted first so that both sides of the comparison are Windows-1252
    // bytes.
    const std::string name = folded(toHandheld(given));
    std::string names;
    for (int i = 0; i < 16; ++i) {
        // Unused slots are skipped, or an empty name would match the first of them. With two equal
        // names the lower number wins.
        if (c.names[i].empty())
            continue;
        if (folded(c.names[i]) == name)
            return static_cast<std::uint8_t>(i);
        // The list for the error message grows as slots are passed over, and is complete by the
        // time the loop ends without a match.
        const std::string n = shown(std::vector<std::uint8_t>(c.names[i].begin(), c.names[i].end()));
        names += (names.empty() ? "" : ", ") + std::to_string(i) + " " + n;
    }
    throw std::invalid_argument("no category \"" + given + "\" in " + db + " (its categories: " + names + ")");
}

}  // namespace

int main(int argc, char** argv) try {
    // From here a[0] is the folder, a[1] the command and a[2] onward its operands.
    std::vector<std::string> a(argv + 1, argv + argc);
    for (const std::string& arg : a)
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
    // Options are named when wrong, never taken for a folder, a command or a file.
    for (const std::string& arg : a)
        if (arg.size() > 1 && arg[0] == '-' && arg != "--private" && arg != "--text" && arg != "--archive") {
            // The length test lets a lone "-" through, because it names standard input as a
            // source.
            std::cerr << "handheld: unknown option " << arg << "\n" << kUsage;
            return 2;
        }
    if (a.size() < 2) {
        std::cerr << "handheld: " << (a.empty() ? "no handheld folder given" : "no command given") << "\n" << kUsage;
        return 2;
    }
    const std::string& dir = a[0];
    const std::string& verb = a[1];
    static const char* const kVerbs[] = {"list", "show", "categories", "get", "create", "add", "change", "set",
                                         "clear", "move", "delete", "rename-category", "set-preference", "fold"};
    // Checked before the lock is taken. It must come first because the line that sets changes
    // counts every command outside the four reading ones as a change, and the chain of commands
    // below has no final else.
    if (std::find(std::begin(kVerbs), std::end(kVerbs), verb) == std::end(kVerbs)) {
        std::cerr << "handheld: unknown command " << verb << "\n" << kUsage;
        return 2;
    }
    // A change waits for no HotSync: it is refused while one runs on this handheld.
    wy::hotsync::FolderLock lock;
    std::string busy;
    // A new command that only reads must be added here, or it will take the lock and be refused
    // during a HotSync.
    const bool changes = verb != "list" && verb != "show" && verb != "categories" && verb != "get";
    if (changes && !lock.Lock(dir, "the handheld folder", &busy))
        throw std::runtime_error(busy);
    // The count includes the folder and the command: need(5) asks for three operands, as in "DIR
    // move DB ID CATEGORY".
    auto need = [&](size_t count) {
        if (a.size() < count)
            throw std::invalid_argument(verb + " needs more arguments");
    };
    if (verb == "list") {
        std::vector<wy::handheld::DatabaseSummary> list;
        check(wy::handheld::ListDatabases(dir, &list));
        for (const auto& d : list) {
            // A damaged database gets its own line and the listing carries on with the others.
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
            // The category is a byte and would print as a character without the cast to unsigned.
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
                      << shown(std::vector<std::uint8_t>(c.names[i].begin(), c.names[i].end())) << "\n";
    } else if (verb == "get") {
        need(4);
        const wy::pdb::Database db = open(dir, a[2]);
        // Record IDs are held to 24 bits here and in the other commands that take one.
        const auto id = static_cast<std::uint32_t>(number(a[3], 0xFFFFFF));
        for (const auto& r : db.records) {
            if (r.uniqueId == id) {
                // The bytes go out raw with no line end added, so redirected output equals the
                // record exactly.
                std::cout.write(reinterpret_cast<const char*>(r.data.data()), static_cast<std::streamsize>(r.data.size()));
                // Flushing before the return makes a failed write, such as to a full disk, show in
                // the exit status.
                return std::cout.flush() ? 0 : 1;
            }
        }
        throw std::invalid_argument("no record " + a[3] + " in " + a[2]);
    } else if (verb == "create") {
        need(5);
        check(wy::handheld::CreateDatabase(dir, a[2], wy::pdb::FourCC(a[3].c_str()), wy::pdb::FourCC(a[4].c_str())));
    } else if (verb == "add") {
        need(5);
        // need(5) guarantees that begin() + 5 is at most end(), so the search is valid when no
        // option follows the source.
        const bool secret = std::find(a.begin() + 5, a.end(), "--private") != a.end();
        std::uint32_t id = 0;
        // The category is looked up and the input read before AddRecord is entered, so a wrong
        // name or file adds nothing.
        check(wy::handheld::AddRecord(dir, a[2], categoryOf(dir, a[2], a[3]), recordOf(a, 4), secret, &id));
        std::cout << id << "\n";
    } else if (verb == "change") {
        need(5);
        check(wy::handheld::ChangeRecord(dir, a[2], static_cast<std::uint32_t>(number(a[3], 0xFFFFFF)), recordOf(a, 4)));
    } else if (verb == "set" || verb == "clear") {
        need(5);
        std::uint8_t bits = bitsOf(a[4]);
        // The last two arguments are the bits to set and the bits to clear; one of them is 0,
        // depending on the command.
        check(wy::handheld::SetAttributes(dir, a[2], static_cast<std::uint32_t>(number(a[3], 0xFFFFFF)),
                                          verb == "set" ? bits : 0, verb == "clear" ? bits : 0));
    } else if (verb == "move") {
        need(5);
        check(wy::handheld::MoveRecord(dir, a[2], static_cast<std::uint32_t>(number(a[3], 0xFFFFFF)),
                                       categoryOf(dir, a[2], a[4])));
    } else if (verb == "delete") {
        need(4);
        // --archive counts only directly after the ID.
        bool archive = a.size() > 4 && a[4] == "--archive";
        check(wy::handheld::DeleteRecord(dir, a[2], static_cast<std::uint32_t>(number(a[3], 0xFFFFFF)), archive));
    } else if (verb == "rename-category") {
        need(5);
        check(wy::handheld::RenameCategory(dir, a[2], static_cast<unsigned>(number(a[3], 15)), toHandheld(a[4])));
    } else if (verb == "fold") {
        // The journal a HotSync killed part-way left beside a database's file goes into the
        // file, so that the file alone holds the database for other handheld tools.
        std::vector<std::string> names(a.begin() + 2, a.end());
        // Without names the fold covers every database ListDatabases reports. It stops at the
        // first failure, and those after it are not folded in that run.
        if (names.empty()) {
            std::vector<wy::handheld::DatabaseSummary> list;
            check(wy::handheld::ListDatabases(dir, &list));
            for (const auto& d : list)
                names.push_back(d.name);
        }
        for (const std::string& name : names)
            check(wy::handheld::FoldDatabase(dir, name));
    } else if (verb == "set-preference") {
        need(6);
        // The 0xFFFF limits match the 16-bit casts. The contents come from bytesOf, so --text does
        // not convert a preference.
        check(wy::handheld::SetPreference(dir, wy::pdb::FourCC(a[2].c_str()), static_cast<std::uint16_t>(number(a[3], 0xFFFF)),
                                          static_cast<std::uint16_t>(number(a[4], 0xFFFF)), bytesOf(a[5])));
    }
    return 0;
} catch (const std::exception& e) {
    // Exceptions end with status 1, whether from a bad operand or a failed change; status 2 is
    // kept for the checks on options and the command name made before the lock.
    std::cerr << "handheld: " << e.what() << "\n";
    return 1;
}
