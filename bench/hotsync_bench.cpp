// bench_hotsync [messages]: whole HotSyncs of the mail conduit through the HotSync driver's
// library form. A mail database with an inbox of 5,000 messages (or the number given) with 2 KiB
// bodies goes to an empty handheld in a first HotSync; then fast HotSyncs run with nothing
// changed, with 10 changes on each side and with 100 (a subject changed on the desktop, a message
// read on the handheld, each on a different message). Each kind of fast HotSync runs nine times
// on fresh changes and its median counts. The same runs (without the 100 changes) are made on a
// mailbox of a tenth of the size. Each mailbox is synchronised in a process of its own (this
// program run again with --one), as the engine keeps process-wide state. Figures are processor
// time of that process (the conduit and the engine run in it), wall time beside them. The two
// mailboxes are measured twice, in turn (large, small, large, small), and each figure is the
// least of its two runs, so that a figure and its baseline meet the same load of a busy machine.
//
// Targets, each against the baseline it names:
// - the first HotSync of the mailbox costs at most 12x the first HotSync of a tenth of it;
// - a no-change HotSync costs at most 1.5x the same at a tenth of the mailbox, and so does a
//   HotSync of 10 changes on each side;
// - a fast HotSync costs in proportion to its changes: the cost of the changes is the HotSync's
//   time minus the no-change HotSync's, and 100 changes may cost at most 1.5 x 10 times what 10
//   changes cost (baseline: the 10-change HotSync's own extra time).
#include "bench_support.h"
#include "conduitsettings.h"
#include "demosupport.h"
#include "hotsyncdriver.h"
#include "mailmaker.h"
#include "pdamap/pdamaptemplate.h"
#include "pdbfile.h"
#include "wyapi20.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kUser = "Ann Walker";

struct Figure {
    double cpu = 0;
    double wall = 0;
};

struct Bench {
    std::string dir, handheld, folder;
    wy::hotsync::Driver driver;
    std::vector<unsigned long> inbox;  // note IDs, oldest first
    int nextDesktopChange = 0;
    int nextHandheldChange = 0;

    void session(const std::function<void(WYDatabase&)>& work) {
        WYPendrelSession s;
        demo::check("Init", s.Init((dir + "/PENDREL.INI").c_str()));
        {
            WYDatabase mail;
            demo::check("GetDatabase", s.GetDatabase("mail.qsf", &mail, WYString("")));
            demo::check("Open", mail.Open(0));
            work(mail);
            mail.Close();
        }
        demo::check("Term", s.Term(0));
    }

    void makeDesktop(int messages) {
        {
            std::ofstream ini(dir + "/PENDREL.INI");
            ini << "[Pendrel]\nDirectory=" << dir << "\nMailFile=mail.qsf\nUserName=CN=" << kUser << "/O=Acme\n";
        }
        setenv("PENDREL_INI", (dir + "/PENDREL.INI").c_str(), 1);
        setenv("PENDREL_MODULE_PATH", WY_MODULE_DIR, 1);
        setenv("QSFNOTIF_DIR", dir.c_str(), 1);
        unsetenv("PENDREL_REGISTRY");  // the registry lives in this process
        WYPendrelSession s;
        demo::check("Init", s.Init((dir + "/PENDREL.INI").c_str()));
        {
            WYDatabase mail;
            demo::check("CreateDatabase", s.CreateDatabase(WYString("mail.qsf"), WYString(""), &mail));
            demo::addMemoForm(mail);
            for (const char* name : {"($Inbox)", "($Drafts)", "($Trash)", "Projects"}) demo::ensureFolder(mail, name);
            const WYDatetime now = s.GetCurrentDatetime();
            for (int n = 0; n < messages; ++n) {
                demo::Mail m{demo::sender(n), kUser, demo::inboxSubject(n), demo::bodyText(n, 2048), now};
                demo::check("AdjustTime", m.delivered.AdjustTime(0, -(messages - n), 0, 0));
                inbox.push_back(demo::storeMail(mail, m));
            }
            demo::addToFolder(mail, "($Inbox)", inbox);
            mail.Close();
            demo::check("PdaMap.qtf", pdamap::MakeTemplate(s, "PdaMap.qtf"));
        }
        demo::check("Term", s.Term(0));
        demo::writeConduitSettings(kUser, WY_MODULE_DIR);
    }

    Figure hotsync() {
        wy::hotsync::SyncSettings settings;
        settings.userName = kUser;
        settings.userFolder = folder;
        const double cpu = bench::cpuSeconds();
        const auto start = bench::Clock::now();
        const long result = driver.Sync(settings);
        Figure f{bench::cpuSeconds() - cpu, bench::secondsSince(start)};
        for (const auto& e : driver.Log())
            if (result != 0 || e.activity == 21 || e.activity == 22)
                throw std::runtime_error("the HotSync logged: " + e.text);
        return f;
    }

    wy::pdb::Database mailDb() {
        wy::pdb::Database db;
        const wy::pdb::Result r = wy::pdb::Read(handheld + "/MailDB.pdb", &db);
        if (!r) throw std::runtime_error("MailDB: " + r.message);
        return db;
    }

    // `count` desktop documents get a new subject and `count` other handheld records are read
    // there; the changes of each round touch messages no earlier round touched.
    void change(int count) {
        session([&](WYDatabase& mail) {
            for (int i = 0; i < count; ++i, ++nextDesktopChange)
                demo::setSubject(mail, inbox[static_cast<std::size_t>(nextDesktopChange)],
                                 "Changed on the desktop " + std::to_string(nextDesktopChange));
        });
        wy::pdb::Database db = mailDb();
        for (int i = 0; i < count; ++i, ++nextHandheldChange) {
            auto& r = db.records[db.records.size() - 1 - static_cast<std::size_t>(nextHandheldChange)];
            r.data.at(4) |= 0x80;  // the mail record's read flag
            r.flags |= wy::pdb::kRecDirty;
        }
        const wy::pdb::Result r = wy::pdb::Write(handheld + "/MailDB.pdb", db);
        if (!r) throw std::runtime_error("MailDB: " + r.message);
    }

    // The median of nine fast HotSyncs, each after `count` fresh changes on each side. A HotSync
    // of a small mailbox takes a few milliseconds, where a single round swings by half.
    Figure fast(int count) {
        constexpr int kRounds = 9;
        std::vector<Figure> runs;
        for (int i = 0; i < kRounds; ++i) {
            if (count) change(count);
            runs.push_back(hotsync());
        }
        std::sort(runs.begin(), runs.end(), [](const Figure& a, const Figure& b) { return a.cpu < b.cpu; });
        return runs[kRounds / 2];
    }
};

// Synchronises one mailbox of `messages` messages and prints its figures on one line:
// "figures <first> <none> <ten> <hundred>" (processor seconds; hundred is 0 without `hundred`).
int runOne(int messages, bool hundredChanges) {
    char pattern[] = "/tmp/bench_hotsync.XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    Bench b;
    b.dir = pattern;
    b.handheld = b.dir + "/handheld";
    b.folder = b.dir + "/user/";
    mkdir(b.handheld.c_str(), 0700);
    mkdir(b.folder.c_str(), 0700);
    std::fprintf(stderr, "making a mail database of %d messages with 2 KiB bodies in %s\n", messages, pattern);
    b.makeDesktop(messages);
    std::string error;
    if (!b.driver.Load(WY_CONDUIT_MODULE, &error)) throw std::runtime_error(error);
    b.driver.SetHandheld(b.handheld);

    const Figure first = b.hotsync();
    const std::size_t records = b.mailDb().records.size();
    if (records != static_cast<std::size_t>(messages))
        throw std::runtime_error("the first HotSync left " + std::to_string(records) + " records");
    const Figure none = b.fast(0);
    const Figure ten = b.fast(10);
    const Figure hundred = hundredChanges ? b.fast(100) : Figure();

    // Every change went across: the handheld holds the desktop's new subjects.
    std::size_t changedOnHandheld = 0;
    for (const auto& r : b.mailDb().records)
        if (std::string(r.data.begin(), r.data.end()).find("Changed on the desktop") != std::string::npos)
            ++changedOnHandheld;
    if (changedOnHandheld != static_cast<std::size_t>(b.nextDesktopChange))
        throw std::runtime_error("only " + std::to_string(changedOnHandheld) + " desktop changes reached the handheld");

    std::fprintf(stderr, "%d messages: first HotSync %.2f s processor (%.2f s wall), %.3f ms per record\n", messages,
                 first.cpu, first.wall, first.cpu * 1000 / messages);
    std::fprintf(stderr, "%d messages: fast HotSync, nothing changed %.3f s processor (%.3f s wall)\n", messages, none.cpu,
                 none.wall);
    std::fprintf(stderr, "%d messages: fast HotSync, 10 changes each side %.3f s processor (%.3f s wall)\n", messages,
                 ten.cpu, ten.wall);
    if (hundredChanges)
        std::fprintf(stderr, "%d messages: fast HotSync, 100 changes each side %.3f s processor (%.3f s wall)\n", messages,
                     hundred.cpu, hundred.wall);
    std::printf("figures %.6f %.6f %.6f %.6f\n", first.cpu, none.cpu, ten.cpu, hundred.cpu);
    b.driver.Unload();
    std::string command = "rm -rf '" + b.dir + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", b.dir.c_str());
    return 0;
}

struct Figures {
    double first = 0, none = 0, ten = 0, hundred = 0;
};

// Runs this program again on one mailbox and reads its figures.
Figures measure(const char* self, int messages, bool hundredChanges) {
    const std::string command = "'" + std::string(self) + "' --one " + std::to_string(messages) + (hundredChanges ? " 100" : "");
    FILE* child = popen(command.c_str(), "r");
    if (!child) throw std::runtime_error("cannot run " + command);
    Figures f;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof line, child))
        if (std::sscanf(line, "figures %lf %lf %lf %lf", &f.first, &f.none, &f.ten, &f.hundred) == 4) found = true;
    if (pclose(child) != 0 || !found) throw std::runtime_error("the run of " + std::to_string(messages) + " messages failed");
    return f;
}

bool verdict(const char* what, double figure, const char* baselineName, double baseline, double factor) {
    const bool met = figure <= factor * baseline;
    std::printf("target: %s %.3f s <= %.1f x %s %.3f s (limit %.3f s, ratio %.2f): %s\n", what, figure, factor, baselineName,
                baseline, factor * baseline, figure / baseline, met ? "met" : "NOT met");
    return met;
}

// The least of each figure of two runs.
Figures least(const Figures& a, const Figures& b) {
    return Figures{std::min(a.first, b.first), std::min(a.none, b.none), std::min(a.ten, b.ten),
                   std::min(a.hundred, b.hundred)};
}

int run(const char* self, int messages) {
    const int small = messages / 10;
    Figures big = measure(self, messages, true);
    Figures tenth = measure(self, small, false);
    big = least(big, measure(self, messages, true));
    tenth = least(tenth, measure(self, small, false));
    std::printf("%d messages: first HotSync %.2f s processor (%.3f ms per record); %d messages: %.2f s (%.3f ms per record)\n",
                messages, big.first, big.first * 1000 / messages, small, tenth.first, tenth.first * 1000 / small);
    std::printf("fast HotSync, nothing changed: %.3f s at %d messages, %.3f s at %d\n", big.none, messages, tenth.none, small);
    std::printf("fast HotSync, 10 changes each side: %.3f s at %d messages, %.3f s at %d\n", big.ten, messages, tenth.ten, small);
    std::printf("fast HotSync, 100 changes each side: %.3f s at %d messages\n", big.hundred, messages);
    bool met = true;
    const std::string first = "first HotSync of " + std::to_string(messages);
    const std::string firstBase = "the first HotSync of " + std::to_string(small);
    met &= verdict(first.c_str(), big.first, firstBase.c_str(), tenth.first, 12);
    const std::string none = "no-change HotSync at " + std::to_string(messages);
    const std::string noneBase = "the same at " + std::to_string(small);
    met &= verdict(none.c_str(), big.none, noneBase.c_str(), tenth.none, 1.5);
    const std::string ten = "10-change HotSync at " + std::to_string(messages);
    met &= verdict(ten.c_str(), big.ten, noneBase.c_str(), tenth.ten, 1.5);

    const double cost10 = std::max(big.ten - big.none, 1e-4);
    const double cost100 = big.hundred - big.none;
    const double limit = 1.5 * 10 * cost10;
    std::printf("cost of the changes at %d messages: 10 -> %.1f ms (%.2f ms each), 100 -> %.1f ms (%.2f ms each)\n", messages,
                cost10 * 1000, cost10 * 100, cost100 * 1000, cost100 * 10);
    std::printf("target: 100 changes <= 1.5 x 10 x the cost of 10 (baseline %.1f ms): limit %.1f ms, %s\n", cost10 * 1000,
                limit * 1000, cost100 <= limit ? "met" : "NOT met");
    met &= cost100 <= limit;
    std::printf("the no-change HotSync is %.1f%% of the first\n", 100 * big.none / big.first);
    return met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool one = argc > 2 && std::string(argv[1]) == "--one";
    const int messages = one ? std::atoi(argv[2]) : argc > 1 ? std::atoi(argv[1]) : 5000;
    if (!one && messages < 1000) {
        std::fprintf(stderr, "usage: bench_hotsync [messages]   (at least 1000)\n");
        return 2;
    }
    try {
        char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) throw std::runtime_error("cannot find this program");
        return one ? runOne(messages, argc > 3) : run(self, messages);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_hotsync: %s\n", e.what());
    } catch (unsigned long status) {
        std::fprintf(stderr, "bench_hotsync: library status 0x%lX\n", status);
    }
    return 1;
}
