// The configuration file and its entries, the engine's start state and the hooks run at its
// last stop (the start and stop calls themselves are in server/start.cpp).
#include "engine.h"
#include "files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {
namespace {

// The configuration file, kept line by line so that a rewrite keeps what it does not know.
struct IniFile {
    std::vector<std::string> lines;
    bool loaded = false;
};

IniFile& ini() {
    static auto* f = new IniFile();  // never destroyed, as the handle table
    return *f;
}

std::vector<std::function<void()>>& hooks() {
    static auto* h = new std::vector<std::function<void()>>();  // never destroyed, as the handle table
    return *h;
}

// The line with the blanks at either end cut off, as a view into it.
std::string_view trimmed(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string trim(const std::string& s) { return std::string(trimmed(s)); }

// Whether a line is a section header; its name in *name (a view into the line).
bool isSection(std::string_view line, std::string_view* name) {
    const std::string_view t = trimmed(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    *name = trimmed(t.substr(1, t.size() - 2));
    return true;
}

// Whether two names are the same, case ignored.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Calls f(index, name, value) for each entry line of the [Pendrel] section; stops when f
// returns true. Lines before any section header count as part of it. The name and value are
// views into the line (read on every lookup of a setting, a save's among them: nothing is
// copied for the lines passed over).
template <class F>
void forEachEntry(F f) {
    IniFile& file = ini();
    bool inSection = true;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const std::string_view line = file.lines[i];
        std::string_view section;
        if (isSection(line, &section)) {
            inSection = sameName(section, "Pendrel");
            continue;
        }
        if (!inSection) continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = trimmed(line.substr(0, eq));
        if (name.empty() || name[0] == ';' || name[0] == '#') continue;
        std::string_view value = line.substr(eq + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);
        if (f(i, name, value)) return;
    }
}

std::string absolutePath(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    if (!path.empty() && path[0] == '/') return path;
    if (::getcwd(buf, sizeof buf)) {
        const std::string folder = buf;  // "/" itself ends with its separator
        return folder + (folder.back() == '/' ? "" : "/") + path;
    }
    return path;
}

std::string dirName(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The largest configuration file read.
constexpr size_t kMaxIniSize = 1u << 20;

// Whether a line may stand in a configuration file: blank, a comment, a section header or an
// entry. Binary bytes or free text mean the file is something else, which must not start the
// engine (nor be rewritten by it).
bool iniLine(const std::string& line) {
    if (line.find('\0') != std::string::npos) return false;
    const std::string t = trim(line.compare(0, 3, "\xEF\xBB\xBF") == 0 ? line.substr(3) : line);  // a byte-order mark
    std::string_view section;
    return t.empty() || t[0] == ';' || t[0] == '#' || isSection(t, &section) || t.find('=') != std::string::npos;
}

// Reads the configuration file into lines: ERR_NO_INI when there is none, ERR_INI_READ when it
// cannot be read (not a file, no access, a read error, too large), ERR_INI_EMPTY when it holds
// nothing but blanks, ERR_INI_FORMAT when it is not a configuration file.
STATUS loadIni(const std::string& path) {
    struct stat sb;
    if (int error = fs::stat(path, &sb)) return error == ENOENT || error == ENOTDIR ? ERR_NO_INI : ERR_INI_READ;
    if (!S_ISREG(sb.st_mode) || static_cast<uint64_t>(sb.st_size) > kMaxIniSize) return ERR_INI_READ;
    fs::File f;
    if (int error = f.open(path, O_RDONLY)) return error == ENOENT ? ERR_NO_INI : ERR_INI_READ;
    std::string text(static_cast<size_t>(sb.st_size), '\0');
    size_t got = 0;
    if (f.readAt(&text[0], text.size(), 0, &got)) return ERR_INI_READ;
    text.resize(got);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return ERR_INI_EMPTY;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!iniLine(line)) return ERR_INI_FORMAT;
        lines.push_back(std::move(line));
        start = end + 1;
    }
    IniFile& file = ini();
    file.lines.swap(lines);
    file.loaded = true;
    return NOERROR;
}

// Writes the file whole through the file seam: a failure leaves the old file as it was.
// ERR_READ_ONLY for a file without write permission, ERR_DISK_FULL when the disk is full,
// ERR_INI_WRITE for any other failure.
STATUS saveIni() {
    const std::string& path = state().iniPath;
    std::string text;
    for (const std::string& l : ini().lines) {
        text += l;
        text += '\n';
    }
    struct stat sb;
    mode_t mode = fs::stat(path, &sb) == 0 ? (sb.st_mode & 07777) : 0644;
    // A file nobody may write is kept as it is, even where its folder would let it be replaced.
    if ((mode & 0222) == 0) {
        recordFailure(ERR_READ_ONLY, path);
        return ERR_READ_ONLY;
    }
    int error = fs::writeWhole(path, text.data(), text.size(), mode, fs::Place::Replace);
    if (!error) return NOERROR;
    STATUS st = fs::statusOf(error, ERR_INI_WRITE);
    if (st != ERR_DISK_FULL) st = ERR_INI_WRITE;
    recordFailure(st, path);
    return st;
}

}  // namespace

State& state() {
    static auto* s = new State();  // never destroyed, as the handle table
    return *s;
}

bool started() { return state().starts > 0; }

void addShutdownHook(std::function<void()> hook) { hooks().push_back(std::move(hook)); }

void runShutdownHooks() {
    auto& h = hooks();
    for (auto it = h.rbegin(); it != h.rend(); ++it) (*it)();
}

STATUS loadConfig(const std::string& path) {
    State& s = state();
    std::string abs = absolutePath(path);
    STATUS st = loadIni(abs);
    if (st) {
        recordFailure(st, abs);
        return st;
    }
    s.iniPath = abs;
    s.iniDir = dirName(abs);
    std::string dir;
    if (!envGet("Directory", &dir) || trim(dir).empty()) {
        dir = s.iniDir;
    } else {
        dir = configuredPath(trim(dir));
    }
    dir = absolutePath(dir);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    s.dataDir = dir;
    return NOERROR;
}

std::string configuredPath(const std::string& path) {
    return path.empty() || path[0] == '/' ? path : state().iniDir + "/" + path;
}

void unloadConfig() {
    ini().lines.clear();
    ini().loaded = false;
}

bool envGet(const std::string& name, std::string* value) {
    bool found = false;
    forEachEntry([&](size_t, std::string_view n, std::string_view v) {
        if (!sameName(n, name)) return false;
        value->assign(v);
        found = true;
        return true;
    });
    return found;
}

STATUS envSet(const std::string& name, const std::string& value) {
    if (!started()) return ERR_NOT_STARTED;
    if (name.empty() || name.find_first_of("=\r\n[]") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos)
        return ERR_BAD_PARAM;
    IniFile& file = ini();
    std::vector<std::string> before = file.lines;
    // The lines go back as they were unless the new file is written.
    struct Restore {
        IniFile& file;
        std::vector<std::string>& before;
        bool keep = false;
        ~Restore() {
            if (!keep) file.lines.swap(before);
        }
    } restore{file, before};
    bool replaced = false;
    forEachEntry([&](size_t i, std::string_view n, std::string_view) {
        if (!sameName(n, name)) return false;
        file.lines[i] = std::string(n) + "=" + value;
        replaced = true;
        return true;
    });
    if (!replaced) {
        // Append at the end of the [Pendrel] section (or of the file when it has none).
        size_t insertAt = file.lines.size();
        bool inSection = true, sawSection = false;
        size_t lastEntry = std::string::npos;
        for (size_t i = 0; i < file.lines.size(); ++i) {
            std::string_view section;
            if (isSection(file.lines[i], &section)) {
                if (inSection && sawSection) break;
                inSection = sameName(section, "Pendrel");
                sawSection = sawSection || inSection;
                if (inSection) lastEntry = i;
                continue;
            }
            if (inSection && !trim(file.lines[i]).empty()) lastEntry = i;
        }
        if (lastEntry != std::string::npos) insertAt = lastEntry + 1;
        if (!sawSection && file.lines.empty()) {
            file.lines.push_back("[Pendrel]");
            insertAt = file.lines.size();
        }
        file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), name + "=" + value);
    }
    STATUS st = saveIni();
    restore.keep = st == NOERROR;
    return st;
}

}  // namespace eng

extern "C" {

BOOL EngEnvGetString(const char* name, char* buffer, WORD size) try {
    ENG_ENTRY_NOFAIL("EngEnvGetString");
    if (buffer && size) buffer[0] = 0;
    if (!name || !*name || !eng::started()) return FALSE;
    std::string value;
    if (!eng::envGet(name, &value)) return FALSE;
    eng::copyText(value, buffer, size);
    return TRUE;
} ENG_CATCH_RETURN(FALSE)

int32_t EngEnvGetInt(const char* name) try {
    ENG_ENTRY_NOFAIL("EngEnvGetInt");
    if (!name || !*name || !eng::started()) return 0;
    std::string value;
    if (!eng::envGet(name, &value)) return 0;
    errno = 0;
    std::string t = value.substr(value.find_first_not_of(" \t") == std::string::npos ? value.size() : value.find_first_not_of(" \t"));
    bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    long long v = std::strtoll(t.c_str(), nullptr, hex ? 16 : 10);
    if (errno || v < INT32_MIN || v > INT32_MAX) return 0;
    return static_cast<int32_t>(v);
} ENG_CATCH_RETURN(0)

STATUS EngEnvSetString(const char* name, const char* value) try {
    ENG_ENTRY("EngEnvSetString");
    if (!name || !*name) return ERR_BAD_PARAM;
    return eng::envSet(name, value ? value : "");
} ENG_CATCH

STATUS EngEnvSetInt(const char* name, int32_t value) try {
    ENG_ENTRY("EngEnvSetInt");
    if (!name || !*name) return ERR_BAD_PARAM;
    return eng::envSet(name, std::to_string(value));
} ENG_CATCH

}  // extern "C"
