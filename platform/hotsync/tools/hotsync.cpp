// hotsync: the HotSync Manager driver. Loads a conduit, runs one HotSync (or asks the conduit
// its name or to configure itself) with the handheld folder, user and script given, and prints
// the HotSync log, one entry per line as "<activity>\t<text>". Without --conduit it loads the
// mail conduit installed beside the platform libraries. A HotSync checks the three variables
// the mail conduit and its libraries need before it starts, naming each one that is missing, and
// names a user's folder it makes and the folder of the handheld's last HotSync that it passes over.
#include "hotsyncdriver.h"
#include "lastsync.h"
#include "pdbstore.h"
#include "win32module.h"
#include "win32script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

const char kUsage[] =
    "usage: hotsync [--conduit FILE] --handheld DIR --user NAME --folder DIR [options]\n"
    "       hotsync [--conduit FILE] --name | --version\n"
    "       hotsync [--conduit FILE] --configure [--user NAME] [--type TYPE] [--script FILE]\n"
    "options:\n"
    "  --conduit FILE      the conduit (default: the mail conduit PendrelMailConduit.so installed\n"
    "                      beside the HotSync's libraries)\n"
    "  --type TYPE         fast, slow, hh-to-pc, pc-to-hh, install, backup, nothing, or a number\n"
    "  --first-sync        mark the handheld as synchronised for the first time\n"
    "  --create-folder     make the user's folder (and the folders above it) when it does not\n"
    "                      exist (else refused), and say so\n"
    "  --creator CCCC      creator of the handheld databases (default mail)\n"
    "  --script FILE       answers for dialogs and message boxes\n"
    "  --command-line TEXT the command line the conduit sees (e.g. -v)\n"
    "  --earlier-line TEXT a log line that another conduit wrote before (may repeat)\n"
    "A HotSync needs PENDREL_INI (the mail engine's configuration file), PENDREL_REGISTRY (the\n"
    "registry file with the conduit's settings) and QSFNOTIF_DIR (the folder where the same-device\n"
    "flag is kept); --name, --version and --configure run without them (a registry in memory).\n";

// What each variable a HotSync needs holds, and what to set it to.
struct Needed {
    const char* name;
    bool folder;  // a folder, else a file that need not exist yet (the registry) or must
    bool mustExist;
    const char* what;
};
const Needed kNeeded[] = {
    {"PENDREL_INI", false, true, "set it to the mail engine's configuration file PENDREL.INI (docs/hotsync.md, step 1)"},
    {"PENDREL_REGISTRY", false, false,
     "set it to the registry file that holds the conduit's settings (docs/hotsync.md, step 6)"},
    {"QSFNOTIF_DIR", true, true,
     "set it to the folder where the notification library keeps the same-device flag (docs/hotsync.md, step 6)"},
};

// Every variable that is missing or names nothing usable, one line each; true when all are there.
bool variablesSet() {
    bool ok = true;
    for (const Needed& n : kNeeded) {
        const char* value = std::getenv(n.name);
        struct stat sb {};
        if (!value || !*value) {
            std::cerr << "hotsync: " << n.name << " is not set: " << n.what << "\n";
            ok = false;
        } else if (n.mustExist && (::stat(value, &sb) != 0 || S_ISDIR(sb.st_mode) != n.folder)) {
            std::cerr << "hotsync: " << n.name << " names " << value << ", which is no "
                      << (n.folder ? "folder" : "file") << ": " << n.what << "\n";
            ok = false;
        }
    }
    return ok;
}

// The mail conduit installed beside the platform libraries ("" when there is none).
std::string installedConduit() {
    char path[4096] = {};
    const DWORD length = WyModuleResolve("PendrelMailConduit.dll", path, sizeof path);
    return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

bool syncType(const std::string& text, std::uint32_t* type) {
    static const struct {
        const char* name;
        std::uint32_t value;
    } names[] = {{"fast", 0}, {"slow", 1}, {"hh-to-pc", 2}, {"pc-to-hh", 3}, {"install", 4},
                 {"backup", 5}, {"nothing", 6}, {"profile", 7}};
    for (const auto& n : names) {
        if (text == n.name) {
            *type = n.value;
            return true;
        }
    }
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || !end || *end || value > 0xFFFFFFFFul)
        return false;
    *type = static_cast<std::uint32_t>(value);
    return true;
}

bool readFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

std::uint32_t fourCC(const std::string& text) {
    std::uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
    return value;
}

// Whether a folder holds anything (what the conduits keep of a handheld there).
bool HoldsAnything(const std::string& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    return !error && entries != std::filesystem::directory_iterator();
}

// One caption a window of the conduit was given, on a line of its own.
void ShowCaption(int, const char* caption)
{
    if (caption && *caption)
        std::cout << "... " << caption << std::endl;
}

}  // namespace

int main(int argc, char** argv) try {
    std::string conduit, handheld, script, commandLine;
    wy::hotsync::SyncSettings settings;
    bool name = false, version = false, configure = false, createFolder = false;
    std::vector<wy::hslog::Entry> earlier;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc)
                throw std::invalid_argument(arg + " needs a value");
            *out = argv[++i];
        };
        std::string text;
        if (arg == "--conduit") value(&conduit);
        else if (arg == "--handheld") value(&handheld);
        else if (arg == "--user") value(&settings.userName);
        else if (arg == "--folder") value(&settings.userFolder);
        else if (arg == "--script") value(&script);
        else if (arg == "--command-line") value(&commandLine);
        else if (arg == "--first-sync") settings.firstSync = 2;
        else if (arg == "--create-folder") createFolder = true;
        else if (arg == "--earlier-line") { value(&text); earlier.push_back(wy::hslog::Entry{text, -1, 0}); }
        else if (arg == "--name") name = true;
        else if (arg == "--version") version = true;
        else if (arg == "--configure") configure = true;
        else if (arg == "--creator") { value(&text); settings.creator = fourCC(text); }
        else if (arg == "--type") {
            value(&text);
            if (!syncType(text, &settings.syncType))
                throw std::invalid_argument("unknown sync type " + text);
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else {
            throw std::invalid_argument("unknown argument " + arg);
        }
    }
    if (conduit.empty()) conduit = installedConduit();
    if (conduit.empty())
        throw std::invalid_argument("no mail conduit is installed beside the HotSync's libraries: name one with --conduit");
    // A registry in memory holds no conduit settings: a HotSync could only ask for a reinstall.
    if (!name && !version && !configure && !variablesSet()) return 2;
    wy::hotsync::Driver driver;
    std::string error;
    if (!driver.Load(conduit, &error)) {
        std::cerr << "hotsync: " << error << "\n";
        return 2;
    }
    if (!script.empty()) {
        std::string text;
        if (!readFile(script, &text)) {
            std::cerr << "hotsync: cannot read " << script << "\n";
            return 2;
        }
        if (!driver.SetScript(text, &error)) {
            std::cerr << "hotsync: " << script << ": " << error << "\n";
            return 2;
        }
    }
    if (name || version) {
        if (name) {
            std::string text;
            long result = driver.Name(&text);
            std::cout << (result == 0 ? text : std::string("(no name)")) << "\n";
        }
        if (version) {
            // The conduit's version word: the major version in its high byte, the minor in its low.
            const std::uint32_t word = driver.Version();
            std::cout << "version " << (word >> 8) << "." << (word & 0xFF) << "\n";
        }
        return 0;
    }
    if (configure) {
        driver.SetConfigureUser(settings.userName);
        std::vector<std::uint8_t> prefs = wy::hotsync::BuildPreferences(settings.syncType);
        long result = driver.Configure(&prefs);
        std::cout << "kind " << wy::hotsync::ReadU32(prefs, wy::hotsync::kPrefsKind) << ", sync type "
                  << wy::hotsync::ReadU32(prefs, wy::hotsync::kPrefsSyncType) << "\n";
        return result == 0 ? 0 : 1;
    }
    if (handheld.empty() || settings.userName.empty() || settings.userFolder.empty())
        throw std::invalid_argument("--handheld, --user and --folder are needed");
    const std::string userFolder = wy::hotsync::WholeUserFolder(settings.userFolder);
    if (createFolder) {
        // The folders above it are made too (with the usual modes); the user's own folder is
        // the user's alone.
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::path(settings.userFolder).lexically_normal();
        const std::filesystem::path parent = (folder.has_filename() ? folder : folder.parent_path()).parent_path();
        const bool parentMade = !parent.empty() && !std::filesystem::exists(parent, error);
        if (!parent.empty() && !std::filesystem::create_directories(parent, error) && error) {
            std::cerr << "hotsync: cannot make the folder " << parent.string() << " for the HotSync user's folder "
                      << settings.userFolder << ": " << error.message() << "\n";
            return 1;
        }
        if (::mkdir(settings.userFolder.c_str(), 0700) == 0) {
            std::cerr << "hotsync: made the HotSync user's folder " << userFolder
                      << (parentMade ? " (and the folders above it that were missing)" : "")
                      << "; the conduits start afresh there (the mail conduit makes its mapping database PdaMap.qsf)\n";
        } else if (errno != EEXIST) {
            std::cerr << "hotsync: cannot make the HotSync user's folder " << settings.userFolder << ": "
                      << std::strerror(errno) << "\n";
            return 1;
        }
    }
    // A user's folder that holds nothing yet, while the folder of this handheld's last HotSync
    // still holds what its conduits keep (a mistyped --folder, say): the conduits start afresh
    // here, and the user learns which folder was passed over.
    const std::string lastFolder = wy::handheld::LastUserFolder(handheld);
    if (!lastFolder.empty() && lastFolder != userFolder && HoldsAnything(lastFolder) && !HoldsAnything(userFolder))
        std::cerr << "hotsync: the HotSync user's folder of this handheld's last HotSync, " << lastFolder
                  << ", holds what the conduits keep of it (the mail conduit's pairings, PdaMap.qsf) and is passed "
                     "over: the mail is paired again in "
                  << userFolder
                  << ", and messages deleted on the handheld with a copy kept on the desktop go to the handheld "
                     "again. To go on with that folder, HotSync with --folder "
                  << lastFolder << "\n";
    driver.SetHandheld(handheld);
    driver.SetCommandLine(commandLine);
    driver.SetEarlierLog(earlier);
    // A user at a terminal sees what the run is doing as it goes (the captions of the conduit's
    // progress windows): a HotSync of many messages takes a while before its log is printed.
    if (isatty(STDOUT_FILENO))
        wy::ui::SetCaptionObserver(&ShowCaption);
    long result = driver.Sync(settings);
    wy::ui::SetCaptionObserver(nullptr);
    if (result == wy::hotsync::Driver::kSyncNotRun) {
        std::cerr << "hotsync: " << driver.Error() << "\n";
        return 1;
    }
    // The handheld notes the folder of this HotSync once the conduits keep something there.
    if (HoldsAnything(userFolder) && lastFolder != userFolder)
        if (const int error = wy::handheld::NoteUserFolder(handheld, userFolder))
            std::cerr << "hotsync: cannot note the HotSync user's folder in the handheld folder " << handheld << ": "
                      << std::strerror(error) << "\n";
    std::cout << wy::hotsync::Driver::FormatLog(driver.Log());
    // For benchmarks: the processor time the simulated handheld spent writing its databases'
    // files anew, which a device whose records live in its memory does not spend.
    if (const char* times = std::getenv("WY_HOTSYNC_TIMES"); times && *times)
        std::ofstream(times) << "rewrite " << wy::pdb::RewriteSeconds() << "\n";
    // 0 only for a HotSync the conduit reported a success (its entry points answer 0 either way).
    return result == 0 && driver.Succeeded() ? 0 : 1;
} catch (const std::exception& e) {
    std::cerr << "hotsync: " << e.what() << "\n" << kUsage;
    return 2;
}
