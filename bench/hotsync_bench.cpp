// bench_hotsync [messages] [--only fast|nochange|first|outgoing]: whole HotSyncs of the mail conduit.
//
// fast: through the HotSync driver's library form. A mail database with an inbox of 5,000
// messages (or the number given) with 2 KiB bodies goes to an empty handheld in a first HotSync;
// then fast HotSyncs run with nothing changed, with 10 changes on each side and with 100 (a
// subject changed on the desktop, a message read on the handheld, each on a different message).
// Each kind of fast HotSync runs nine times on fresh changes and its median counts. The same runs
// (without the 100 changes) are made on a mailbox of a tenth of the size. Each mailbox is
// synchronised in a process of its own (this program run again with --one), as the engine keeps
// process-wide state. Figures are processor time of that process (the conduit and the engine run
// in it), wall time beside them; the processor time the simulated handheld spent folding its
// databases' journals into their files (in place, or writing them anew) is also told, and the
// 10-change HotSync's figure without it printed beside. The two mailboxes are measured in turn, five rounds (large, small, large,
// small, ...), and each target is judged on the median of the rounds' ratios, so that a figure
// and its baseline meet the same load of a busy machine. The first HotSync's growth is judged on
// instructions, which no load changes, where they can be counted: where the processor counts
// them for the program, the median ratio of the rounds' instructions of the HotSync call; where
// it refuses and valgrind is on PATH, those of one first HotSync of each mailbox counted under
// callgrind before anything is timed, each in a run of this program of its own under callgrind
// (--one MESSAGES --count figure|baseline) that makes its mailbox uncounted, counts the
// HotSync call alone and ends after it (bench::countGrowthIn); else its processor time. The
// other fast targets stay on processor time.
//
// nochange, outgoing and first: through the `hotsync` program, each HotSync a process of its own,
// its processor time (user and system) the figure: HotSyncs with nothing changed at four times
// the messages (20,000) and at four tenths (2,000), on mail with a tenth more in the custom folder
// (the handheld's Filed category) and a tenth of the Inbox in the Trash (its Deleted category),
// taken across by HotSyncs before, not measured; HotSyncs of one message written in the
// handheld's Outbox and one message deleted on each side, at the same two sizes (the changes
// made before each HotSync, in a process of their own, not measured); first HotSyncs onto an
// empty handheld at ten times the messages (50,000, on a handheld with room for them) and at the
// messages. A figure and its baseline are measured in turn, round after round, and the median
// ratio counts.
//
// Targets, each against the baseline it names:
// - fast: the first HotSync of the mailbox costs at most 12x the first HotSync of a tenth of it;
// - fast: a no-change HotSync costs at most 1.5x the same at a tenth of the mailbox;
// - fast: a HotSync of 10 changes on each side costs at most 1.5x the same at a tenth of the
//   mailbox (its changes are folded into the handheld's file in place at its close: no file is
//   written whole for them); the same without any folding of the handheld's journals is printed
//   beside;
// - fast: a fast HotSync costs in proportion to its changes: the cost of the changes is the
//   HotSync's time minus the no-change HotSync's, and 100 changes may cost at most 1.5 x 10 times
//   what 10 changes cost (baseline: the 10-change HotSync's own extra time);
// - nochange: a whole `hotsync` process with nothing changed at 20,000 messages costs at most 1.3x
//   the same at 2,000 (nothing to do: the cost must hardly follow the mailbox);
// - outgoing: a whole `hotsync` process that sends one message from the handheld and takes one
//   deletion from each side, at 20,000 messages, costs at most 2x the same at 2,000, each less
//   the processor time its simulated handheld spent writing the mail database's file anew (the
//   program tells it through WY_HOTSYNC_TIMES): records taken out of the middle of a handheld
//   database file move every record after them, so the file is written whole, which a device
//   that keeps its records in memory does not do; the whole process is printed beside;
// - first: a whole first `hotsync` process at 50,000 messages costs at most 12x the same at
//   5,000, on processor time always (the two run some 47 billion instructions, too many to count
//   under callgrind in minutes).
#include "bench_support.h"
#include "conduitdesktop.h"
#include "conduitsettings.h"
#include "demosupport.h"
#include "handheldmail.h"
#include "hotsyncdriver.h"
#include "mail/mailrecord.h"
#include "mailmaker.h"
#include "pdbfile.h"
#include "pdbstore.h"
#include "wyapi20.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const kUser = "Ann Walker";

// The handheld's storage for every HotSync of this program: room for 50,000 messages of 2 KiB.
const char* const kHandheldStorage = "1G";

struct Figure {
    double cpu = 0;
    double wall = 0;
    double own = 0;  // cpu without the handheld's folding of its databases' journals
    double instructions = -1;  // where the processor counts them for the program
};

// Sets the environment of a desktop in `dir` (the registry in memory, or in a file there when
// other processes are to read it).
void useDesktop(const std::string& dir, bool registryFile) {
    setenv("PENDREL_INI", (dir + "/PENDREL.INI").c_str(), 1);
    setenv("PENDREL_MODULE_PATH", WY_MODULE_DIR, 1);
    setenv("QSFNOTIF_DIR", dir.c_str(), 1);
    setenv("WY_HANDHELD_STORAGE", kHandheldStorage, 1);
    if (registryFile)
        setenv("PENDREL_REGISTRY", (dir + "/registry").c_str(), 1);
    else
        unsetenv("PENDREL_REGISTRY");
}

// Makes the desktop of a mailbox in `dir`: the configuration, a mail database whose inbox holds
// `messages` messages with 2 KiB bodies (their note IDs, oldest first, into *inbox) and, when
// `filed` is given, the folder "Projects" (which the handheld's Filed category takes) that many
// more, the mapping template and the conduit's settings; and empty folders for the handheld and
// the user.
void makeDesktop(const std::string& dir, int messages, std::vector<unsigned long>* inbox, int filed = 0) {
    mkdir((dir + "/handheld").c_str(), 0700);
    mkdir((dir + "/user").c_str(), 0700);
    {
        std::ofstream ini(dir + "/PENDREL.INI");
        ini << "[Pendrel]\nDirectory=" << dir << "\nMailFile=mail.qsf\nUserName=CN=" << kUser << "/O=Acme\n";
    }
    WYPendrelSession s;
    demo::check("Init", s.Init((dir + "/PENDREL.INI").c_str()));
    {
        WYDatabase mail;
        demo::check("CreateDatabase", s.CreateDatabase(WYString("mail.qsf"), WYString(""), &mail));
        demo::addMemoForm(mail);
        for (const char* name : {"($Inbox)", "($Drafts)", "($Trash)", "Projects"}) demo::ensureFolder(mail, name);
        const WYDatetime now = s.GetCurrentDatetime();
        std::vector<unsigned long> ids;
        for (int n = 0; n < messages; ++n) {
            demo::Mail m{demo::sender(n), kUser, demo::inboxSubject(n), demo::bodyText(n, 2048), now};
            demo::check("AdjustTime", m.delivered.AdjustTime(0, -(messages - n), 0, 0));
            ids.push_back(demo::storeMail(mail, m));
        }
        demo::addToFolder(mail, "($Inbox)", ids);
        std::vector<unsigned long> projects;
        for (int n = 0; n < filed; ++n) {
            demo::Mail m{demo::sender(n), kUser, "Filed " + demo::inboxSubject(n), demo::bodyText(n, 2048), now};
            demo::check("AdjustTime", m.delivered.AdjustTime(0, -(filed - n), 0, 0));
            projects.push_back(demo::storeMail(mail, m));
        }
        demo::addToFolder(mail, "Projects", projects);
        mail.Close();
        demo::makeConduitDatabases(s);
        if (inbox)
            *inbox = std::move(ids);
    }
    demo::check("Term", s.Term(0));
    demo::writeConduitSettings(kUser, WY_MODULE_DIR);
}

// A folder for a mailbox, under /tmp.
std::string temporaryFolder() {
    char pattern[] = "/tmp/bench_hotsync.XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot make a folder under /tmp");
    return pattern;
}

void removeFolder(const std::string& dir) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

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

    Figure hotsync() {
        wy::hotsync::SyncSettings settings;
        settings.userName = kUser;
        settings.userFolder = folder;
        const double rewrite = wy::pdb::RewriteSeconds();
        const auto start = bench::Clock::now();
        long result = 0;
        const bench::Cost cost = bench::costOf([&] { result = driver.Sync(settings); });
        Figure f{cost.cpu, bench::secondsSince(start), cost.cpu - (wy::pdb::RewriteSeconds() - rewrite),
                 cost.instructions};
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

    // The median of nine fast HotSyncs, each after `count` fresh changes on each side (the
    // figure without folding: the median of its own). A HotSync of a small mailbox takes a few
    // milliseconds, where a single round swings by half.
    Figure fast(int count) {
        constexpr int kRounds = 9;
        std::vector<Figure> runs;
        for (int i = 0; i < kRounds; ++i) {
            if (count) change(count);
            runs.push_back(hotsync());
        }
        std::vector<double> own;
        for (const Figure& f : runs)
            own.push_back(f.own);
        std::sort(runs.begin(), runs.end(), [](const Figure& a, const Figure& b) { return a.cpu < b.cpu; });
        std::sort(own.begin(), own.end());
        Figure median = runs[kRounds / 2];
        median.own = own[kRounds / 2];
        return median;
    }
};

// Synchronises one mailbox of `messages` messages and prints its figures on one line:
// "figures <first> <none> <ten> <hundred> <ten, without folding> <first's instructions>"
// (processor seconds; hundred is 0 without `hundred`; the instructions -1 where the processor
// counts none). In the count-only run under callgrind, with `countAs` given, the first HotSync
// alone is counted, in the dump of that name, and the program ends after it.
int runOne(int messages, bool hundredChanges, const std::string& countAs) {
    Bench b;
    b.dir = temporaryFolder();
    b.handheld = b.dir + "/handheld";
    b.folder = b.dir + "/user/";
    std::fprintf(stderr, "making a mail database of %d messages with 2 KiB bodies in %s\n", messages, b.dir.c_str());
    useDesktop(b.dir, false);  // the registry lives in this process
    makeDesktop(b.dir, messages, &b.inbox);
    std::string error;
    if (!b.driver.Load(WY_CONDUIT_MODULE, &error)) throw std::runtime_error(error);
    b.driver.SetHandheld(b.handheld);

    const bool counting = bench::callgrind::countingOnly() && !countAs.empty();
    if (counting) bench::callgrind::dumpName() = countAs;
    const Figure first = b.hotsync();
    bench::callgrind::dumpName().clear();
    const std::size_t records = b.mailDb().records.size();
    if (records != static_cast<std::size_t>(messages))
        throw std::runtime_error("the first HotSync left " + std::to_string(records) + " records");
    if (counting) {
        b.driver.Unload();
        removeFolder(b.dir);
        return 0;
    }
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
    std::fprintf(stderr, "%d messages: fast HotSync, 10 changes each side %.3f s processor (%.3f s wall), %.3f s without "
                 "folding the handheld's journals\n", messages, ten.cpu, ten.wall, ten.own);
    if (hundredChanges)
        std::fprintf(stderr, "%d messages: fast HotSync, 100 changes each side %.3f s processor (%.3f s wall)\n", messages,
                     hundred.cpu, hundred.wall);
    std::printf("figures %.6f %.6f %.6f %.6f %.6f %.0f\n", first.cpu, none.cpu, ten.cpu, hundred.cpu, ten.own,
                first.instructions);
    b.driver.Unload();
    removeFolder(b.dir);
    return 0;
}

struct Figures {
    double first = 0, none = 0, ten = 0, hundred = 0, tenOwn = 0;
    double firstInstructions = -1;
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
        if (std::sscanf(line, "figures %lf %lf %lf %lf %lf %lf", &f.first, &f.none, &f.ten, &f.hundred, &f.tenOwn,
                        &f.firstInstructions) == 6)
            found = true;
    if (pclose(child) != 0 || !found) throw std::runtime_error("the run of " + std::to_string(messages) + " messages failed");
    return f;
}

using bench::median;

// Figure and baseline in turn, `rounds` times: the medians of each and of their ratios.
struct Rounds {
    double figure = 0, baseline = 0, ratio = 0;
};
Rounds inTurn(int rounds, const std::function<double()>& figure, const std::function<double()>& baseline) {
    std::vector<double> figures, baselines, ratios;
    for (int i = 0; i < rounds; ++i) {
        figures.push_back(figure());
        baselines.push_back(baseline());
        ratios.push_back(figures.back() / baselines.back());
        std::fprintf(stderr, "round %d: %.3f s against %.3f s (ratio %.2f)\n", i + 1, figures.back(), baselines.back(),
                     ratios.back());
    }
    return Rounds{median(figures), median(baselines), median(ratios)};
}

bool roundsVerdict(const std::string& what, const Rounds& r, const std::string& baselineName, double factor) {
    const bool met = r.ratio <= factor;
    std::printf("target: %s %.3f s <= %.1f x %s %.3f s (medians of rounds taken in turn; median ratio %.2f): %s\n",
                what.c_str(), r.figure, factor, baselineName.c_str(), r.baseline, r.ratio, met ? "met" : "NOT met");
    return met;
}

// The medians of a figure of the fast HotSyncs over rounds, and of its ratio to the baseline's
// in the same round.
Rounds judge(const std::vector<Figures>& figures, const std::vector<Figures>& baselines,
             const std::function<double(const Figures&)>& of) {
    std::vector<double> f, b, r;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        f.push_back(of(figures[i]));
        b.push_back(of(baselines[i]));
        r.push_back(f.back() / b.back());
    }
    return Rounds{median(f), median(b), median(r)};
}

// The two mailboxes in turn, round after round: each target on the median of the rounds' ratios.
bool runFast(const char* self, int messages) {
    constexpr int kRounds = 5;
    const int small = messages / 10;
    std::vector<Figures> bigs, tenths;
    for (int i = 0; i < kRounds; ++i) {
        bigs.push_back(measure(self, messages, true));
        tenths.push_back(measure(self, small, false));
        std::fprintf(stderr, "round %d: first %.3f / %.3f s, no change %.4f / %.4f s, 10 changes %.4f / %.4f s\n",
                     i + 1, bigs.back().first, tenths.back().first, bigs.back().none, tenths.back().none,
                     bigs.back().ten, tenths.back().ten);
    }
    const Rounds first = judge(bigs, tenths, [](const Figures& f) { return f.first; });
    bench::Growth firstGrowth;
    firstGrowth.name = "first";
    for (std::size_t i = 0; i < bigs.size(); ++i)
        firstGrowth.add(bench::Cost{bigs[i].first, bigs[i].firstInstructions},
                        bench::Cost{tenths[i].first, tenths[i].firstInstructions});
    const Rounds none = judge(bigs, tenths, [](const Figures& f) { return f.none; });
    const Rounds ten = judge(bigs, tenths, [](const Figures& f) { return f.ten; });
    const Rounds tenOwn = judge(bigs, tenths, [](const Figures& f) { return f.tenOwn; });
    std::printf("%d messages: first HotSync %.2f s processor (%.3f ms per record); %d messages: %.2f s (%.3f ms per record)"
                " (medians of %d rounds)\n",
                messages, first.figure, first.figure * 1000 / messages, small, first.baseline,
                first.baseline * 1000 / small, kRounds);
    std::printf("fast HotSync, nothing changed: %.3f s at %d messages, %.3f s at %d\n", none.figure, messages,
                none.baseline, small);
    std::printf("fast HotSync, 10 changes each side: %.3f s at %d messages, %.3f s at %d; without folding the "
                "handheld's journals: %.3f s and %.3f s\n",
                ten.figure, messages, ten.baseline, small, tenOwn.figure, tenOwn.baseline);
    bool met = true;
    const std::string firstName = "first HotSync of " + std::to_string(messages);
    const std::string firstBase = "the first HotSync of " + std::to_string(small);
    met &= bench::reportGrowth(firstName.c_str(), firstBase.c_str(), firstGrowth, 12);
    const std::string noneName = "no-change HotSync at " + std::to_string(messages);
    const std::string noneBase = "the same at " + std::to_string(small);
    met &= roundsVerdict(noneName, none, noneBase, 1.5);
    const std::string tenName = "10-change HotSync at " + std::to_string(messages);
    met &= roundsVerdict(tenName, ten, noneBase, 1.5);
    std::printf("(the 10-change HotSync without folding the handheld's journals: %.3f s against %.3f s, "
                "median ratio %.2f; no target)\n",
                tenOwn.figure, tenOwn.baseline, tenOwn.ratio);

    // The cost of the changes: the HotSync's time less the no-change HotSync's of the same run.
    std::vector<double> costs10, costs100, shares;
    for (const Figures& f : bigs) {
        costs10.push_back(std::max(f.ten - f.none, 1e-4));
        costs100.push_back(f.hundred - f.none);
        shares.push_back(costs100.back() / (10 * costs10.back()));
    }
    const double cost10 = median(costs10), cost100 = median(costs100), share = median(shares);
    std::printf("cost of the changes at %d messages: 10 -> %.1f ms (%.2f ms each), 100 -> %.1f ms (%.2f ms each)\n", messages,
                cost10 * 1000, cost10 * 100, cost100 * 1000, cost100 * 10);
    std::printf("target: 100 changes <= 1.5 x 10 x the cost of 10 (baseline %.1f ms; median of the rounds' ratios of the"
                " cost of 100 to 10 x the cost of 10: %.2f, limit 1.5): %s\n",
                cost10 * 1000, share, share <= 1.5 ? "met" : "NOT met");
    met &= share <= 1.5;
    std::printf("the no-change HotSync is %.1f%% of the first\n", 100 * none.figure / first.figure);
    return met;
}

// ---- Whole `hotsync` processes ----

// Makes the desktop of a mailbox in a process of its own (this program with --make), the
// registry in a file there, so that `hotsync` processes read it; `filed` more messages in the
// folder that the handheld's Filed category takes.
std::string makeMailbox(const char* self, int messages, int filed = 0) {
    const std::string dir = temporaryFolder();
    std::fprintf(stderr, "making a mail database of %d messages with 2 KiB bodies in %s\n", messages + filed,
                 dir.c_str());
    const std::string command =
        "'" + std::string(self) + "' --make '" + dir + "' " + std::to_string(messages) + " " + std::to_string(filed);
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("cannot make the mailbox of " + std::to_string(messages) + " messages");
    return dir;
}

// The processor time the last `hotsync` process's simulated handheld spent writing its files
// anew (told by the program through WY_HOTSYNC_TIMES).
double lastRewrite = 0;

// One `hotsync` process on the mailbox of `dir`: its processor time (user and system). A HotSync
// that fails, or whose log (kept in the mailbox's folder) reports a failure, stops the program.
double hotsyncProcess(const std::string& dir) {
    useDesktop(dir, true);
    const std::string handheld = dir + "/handheld", folder = dir + "/user/", log = dir + "/hotsync.log";
    // What this program printed so far goes out once, not again from the child's copy.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("cannot start hotsync");
    if (child == 0) {
        setenv("WY_HOTSYNC_TIMES", (dir + "/hotsync.times").c_str(), 1);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || dup2(out, 1) < 0)
            _exit(126);
        execl(WY_HOTSYNC_PROGRAM, "hotsync", "--conduit", WY_CONDUIT_MODULE, "--handheld", handheld.c_str(), "--user",
              kUser, "--folder", folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the HotSync of " + dir + " failed");
    lastRewrite = 0;
    std::ifstream times(dir + "/hotsync.times");
    std::string word;
    if (!(times >> word >> lastRewrite) || word != "rewrite")
        throw std::runtime_error("the HotSync of " + dir + " told no times");
    std::ifstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("21\t", 0) == 0 || line.rfind("22\t", 0) == 0)
            throw std::runtime_error("the HotSync of " + dir + " logged: " + line);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}


// Moves every tenth message of the Inbox of the mailbox in `dir` to the Trash (in a process of
// its own, as it starts the engine), so that the next HotSync moves its record to the handheld's
// Deleted category.
int trashMailbox(const std::string& dir) {
    useDesktop(dir, true);
    WYPendrelSession s;
    demo::check("Init", s.Init((dir + "/PENDREL.INI").c_str()));
    {
        WYDatabase mail;
        demo::check("GetDatabase", s.GetDatabase("mail.qsf", &mail, WYString("")));
        demo::check("Open", mail.Open(0));
        const std::vector<unsigned long> inbox = demo::folderIds(mail, "($Inbox)");
        std::vector<unsigned long> trashed;
        for (std::size_t i = 0; i < inbox.size(); i += 10)
            trashed.push_back(inbox[i]);
        WYViewFolder folder;
        demo::check("GetViewFolder", mail.GetViewFolder("($Inbox)", &folder));
        demo::check("Open", folder.Open(0));
        for (unsigned long id : trashed)
            demo::check("FolderRemoveDocument", folder.FolderRemoveDocument(id));
        folder.Close();
        demo::addToFolder(mail, "($Trash)", trashed);
        mail.Close();
    }
    demo::check("Term", s.Term(0));
    return 0;
}

// The handheld's records in a category of the mailbox in `dir`.
std::size_t recordsIn(const std::string& dir, int category) {
    wy::pdb::Database db;
    const wy::pdb::Result r = wy::pdb::Read(dir + "/handheld/MailDB.pdb", &db);
    if (!r) throw std::runtime_error("MailDB: " + r.message);
    return static_cast<std::size_t>(std::count_if(db.records.begin(), db.records.end(), [&](const wy::pdb::Record& record) {
        return !(record.flags & wy::pdb::kRecDeleted) && record.category == category;
    }));
}

// No-change HotSyncs of whole `hotsync` processes at `large` and `small` messages: a tenth more
// filed (in the handheld's Filed category), and a tenth of the Inbox in the Trash (in its Deleted
// category).
bool runNoChange(const char* self, int large, int small) {
    const std::string big = makeMailbox(self, large, large / 10), little = makeMailbox(self, small, small / 10);
    for (const std::string& dir : {big, little}) {
        // The first HotSync, the move of a tenth of the Inbox to the Trash and the HotSync that
        // takes it across, none measured.
        hotsyncProcess(dir);
        const std::string command = "'" + std::string(self) + "' --trash '" + dir + "'";
        std::fflush(stdout);
        if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot move mail to the Trash in " + dir);
        hotsyncProcess(dir);
        std::fprintf(stderr, "%s: the handheld holds %zu messages in its Inbox, %zu in Deleted and %zu in Filed\n",
                     dir.c_str(), recordsIn(dir, MAILCAT_INBOX), recordsIn(dir, MAILCAT_DELETED),
                     recordsIn(dir, MAILCAT_FILED));
        if (recordsIn(dir, MAILCAT_DELETED) == 0 || recordsIn(dir, MAILCAT_FILED) == 0)
            throw std::runtime_error("the handheld of " + dir + " holds no message in Deleted or Filed");
    }
    const Rounds r = inTurn(7, [&] { return hotsyncProcess(big); }, [&] { return hotsyncProcess(little); });
    removeFolder(big);
    removeFolder(little);
    return roundsVerdict("no-change hotsync process at " + std::to_string(large), r, "the same at " + std::to_string(small),
                         1.3);
}

// The changes before the round-th HotSync of the mailbox of `dir` that sends one message (in a
// process of its own, as it starts the engine): first a check that the HotSyncs before took in
// the earlier rounds' changes (each round sends one message and deletes two Inbox messages, one
// on each side), then a desktop Inbox document deleted, another message's handheld record
// deleted and a new message written in the handheld's Outbox.
int changeMailbox(const std::string& dir, int messages, int round) {
    useDesktop(dir, true);
    std::string deletedSubject;
    WYPendrelSession s;
    demo::check("Init", s.Init((dir + "/PENDREL.INI").c_str()));
    {
        WYDatabase box;
        demo::check("GetDatabase", s.GetDatabase("mail.box", &box, WYString("")));
        demo::check("Open", box.Open(0));
        WYDocumentArray sent;
        demo::check("GetDocuments", box.GetDocuments(&sent));
        const unsigned long inBox = sent.GetCount();
        box.Close();
        WYDatabase mail;
        demo::check("GetDatabase", s.GetDatabase("mail.qsf", &mail, WYString("")));
        demo::check("Open", mail.Open(0));
        const std::vector<unsigned long> inbox = demo::folderIds(mail, "($Inbox)");
        if (inBox != static_cast<unsigned long>(round) || inbox.size() != static_cast<std::size_t>(messages - 2 * round))
            throw std::runtime_error("after " + std::to_string(round) + " rounds, mail.box holds " + std::to_string(inBox) +
                                     " messages and the Inbox " + std::to_string(inbox.size()));
        WYDocument doomed;
        demo::check("GetDocument", mail.GetDocument(inbox[static_cast<std::size_t>(round) * 7919 % inbox.size()], &doomed));
        demo::check("Open", doomed.Open(0));
        WYText subject;
        demo::check("GetItem", doomed.GetItem(WYString("Subject"), &subject));
        deletedSubject = static_cast<const char*>(WYString(subject[0]));
        doomed.Close();
        demo::check("DeleteDocument", mail.DeleteDocument(&doomed));
        mail.Close();
    }
    demo::check("Term", s.Term(0));

    const std::string file = dir + "/handheld/MailDB.pdb";
    wy::pdb::Database db;
    wy::pdb::Result r = wy::pdb::Read(file, &db);
    if (!r) throw std::runtime_error("MailDB: " + r.message);
    const std::size_t count = db.records.size();
    for (std::size_t k = 0; k < count; ++k) {
        wy::pdb::Record& record = db.records[(k + static_cast<std::size_t>(round) * 104729 + count / 2) % count];
        if ((record.flags & wy::pdb::kRecDeleted) || record.category != MAILCAT_INBOX)
            continue;
        const auto image = demo::UnpackMailRecord(record);
        if (image->m_Subject && deletedSubject == image->m_Subject)
            continue;
        record.flags = wy::pdb::kRecDeleted | wy::pdb::kRecDirty;
        record.category = 0;
        break;
    }
    CBriscaMailRecord image;
    image.m_MailCategory = MAILCAT_OUTBOX;
    image.SetText(&image.m_Subject, ("Sent from the handheld " + std::to_string(round)).c_str());
    image.SetText(&image.m_To, "Team");
    image.SetText(&image.m_Body, demo::bodyText(round, 512).c_str());
    wy::pdb::Record outgoing;
    outgoing.uniqueId = wy::pdb::NewUniqueId(&db);
    outgoing.category = MAILCAT_OUTBOX;
    outgoing.flags = wy::pdb::kRecDirty;
    outgoing.data = demo::PackMailImage(&image, 4096);
    if (outgoing.data.empty()) throw std::runtime_error("cannot pack the outgoing message");
    db.records.push_back(outgoing);
    r = wy::pdb::Write(file, db);
    if (!r) throw std::runtime_error("MailDB: " + r.message);
    return 0;
}

// HotSyncs of whole `hotsync` processes at `large` and `small` messages, each after one message
// written in the handheld's Outbox and one message deleted on each side.
bool runOutgoing(const char* self, int large, int small) {
    const std::string big = makeMailbox(self, large), little = makeMailbox(self, small);
    // Each round's whole process, printed beside the figure judged (the process less its
    // simulated handheld's writing of the mail file anew: see the top of the file).
    bench::Rounds whole;
    auto round = [&](const std::string& dir, int messages, int& rounds, std::vector<double>& wholes) {
        const std::string command =
            "'" + std::string(self) + "' --change '" + dir + "' " + std::to_string(messages) + " " + std::to_string(rounds);
        std::fflush(stdout);
        if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot change the mailbox in " + dir);
        ++rounds;
        const double seconds = hotsyncProcess(dir);
        wholes.push_back(seconds);
        return seconds - lastRewrite;
    };
    hotsyncProcess(big);  // the first HotSyncs and a first round of changes, not measured
    hotsyncProcess(little);
    int bigRounds = 0, littleRounds = 0;
    round(big, large, bigRounds, whole.figure);
    round(little, small, littleRounds, whole.baseline);
    whole = {};
    const Rounds r = inTurn(7, [&] { return round(big, large, bigRounds, whole.figure); },
                            [&] { return round(little, small, littleRounds, whole.baseline); });
    removeFolder(big);
    removeFolder(little);
    std::printf("the whole hotsync process of one outgoing message and one deletion on each side: %.3f s at %d, %.3f s at"
                " %d (median ratio %.2f; no target: with the simulated handheld writing its mail file anew)\n",
                whole.figureMedian(), large, whole.baselineMedian(), small, whole.ratio());
    return roundsVerdict("hotsync process of one outgoing message and one deletion on each side at " + std::to_string(large) +
                             ", less its simulated handheld's writing of files anew,",
                         r, "the same at " + std::to_string(small), 2);
}

// First HotSyncs of whole `hotsync` processes at `large` and `small` messages, each onto an
// empty handheld: each round on a copy of the mailbox as it was made.
bool runFirst(const char* self, int large, int small) {
    const std::string big = makeMailbox(self, large), little = makeMailbox(self, small);
    auto first = [](const std::string& made) {
        const std::string copy = made + ".run";
        removeFolder(copy);
        std::filesystem::copy(made, copy, std::filesystem::copy_options::recursive);
        // The configuration names its own folder.
        std::ofstream(copy + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << copy << "\nMailFile=mail.qsf\nUserName=CN="
                                             << kUser << "/O=Acme\n";
        const double seconds = hotsyncProcess(copy);
        removeFolder(copy);
        return seconds;
    };
    const Rounds r = inTurn(5, [&] { return first(big); }, [&] { return first(little); });
    removeFolder(big);
    removeFolder(little);
    std::printf("first hotsync process: %.2f s at %d messages (%.3f ms per record), %.2f s at %d (%.3f ms per record)\n",
                r.figure, large, r.figure * 1000 / large, r.baseline, small, r.baseline * 1000 / small);
    return roundsVerdict("first hotsync process at " + std::to_string(large), r, "the same at " + std::to_string(small),
                         12);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc > 2 && std::string(argv[1]) == "--one") {
            // --one MESSAGES [100] [--count figure|baseline]
            bool hundred = false;
            std::string countAs;
            for (int i = 3; i < argc; ++i) {
                if (std::string(argv[i]) == "--count" && i + 1 < argc) countAs = std::string("first ") + argv[++i];
                else hundred = true;
            }
            return runOne(std::atoi(argv[2]), hundred, countAs);
        }
        if (argc > 3 && std::string(argv[1]) == "--make") {
            useDesktop(argv[2], true);
            makeDesktop(argv[2], std::atoi(argv[3]), nullptr, argc > 4 ? std::atoi(argv[4]) : 0);
            return 0;
        }
        if (argc > 2 && std::string(argv[1]) == "--trash")
            return trashMailbox(argv[2]);
        if (argc > 4 && std::string(argv[1]) == "--change")
            return changeMailbox(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        int messages = 5000;
        std::string only;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--only" && i + 1 < argc)
                only = argv[++i];
            else
                messages = std::atoi(argv[i]);
        }
        // The fast HotSyncs change 100 messages a round no earlier round touched (and 10 of a
        // tenth of the mailbox); the process modes need only a few a round.
        const int least = only.empty() || only == "fast" ? 1000 : 100;
        if (messages < least || !(only.empty() || only == "fast" || only == "nochange" || only == "outgoing" || only == "first")) {
            std::fprintf(stderr, "usage: bench_hotsync [messages] [--only fast|nochange|outgoing|first]   (at least 1000;"
                                 " 100 with nochange, outgoing or first)\n");
            return 2;
        }
        char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) throw std::runtime_error("cannot find this program");
        bool met = true;
        if (only.empty() || only == "fast") {
            // The first HotSyncs of the two mailboxes, each counted in a run of its own.
            bench::countGrowthIn({{"--one", std::to_string(messages), "--count", "figure"},
                                  {"--one", std::to_string(messages / 10), "--count", "baseline"}});
            met &= runFast(self, messages);
        }
        if (only.empty() || only == "nochange")
            met &= runNoChange(self, messages * 4, messages * 2 / 5);
        if (only.empty() || only == "outgoing")
            met &= runOutgoing(self, messages * 4, messages * 2 / 5);
        if (only.empty() || only == "first")
            met &= runFirst(self, messages * 10, messages);
        return met ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_hotsync: %s\n", e.what());
    } catch (unsigned long status) {
        std::fprintf(stderr, "bench_hotsync: library status 0x%lX\n", status);
    }
    return 1;
}
