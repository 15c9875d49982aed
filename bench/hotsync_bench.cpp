// bench_hotsync [messages]: whole HotSyncs of the mail conduit through the HotSync driver's
// library form, in this process. A mail database with an inbox of 5,000 messages (or the number
// given) with 2 KiB bodies goes to an empty handheld in a first HotSync; then fast HotSyncs run
// with nothing changed, with 10 changes on each side and with 100 (a subject changed on the
// desktop, a message read on the handheld, each on a different message). Each kind of fast
// HotSync runs three times on fresh changes and its median counts. Figures are processor time
// of the process (the conduit and the engine run in it), wall time beside them.
//
// Target: a fast HotSync costs in proportion to its changes. The cost of the changes is the
// HotSync's time minus the no-change HotSync's; 100 changes may cost at most 1.5 x 10 times what
// 10 changes cost (baseline: the 10-change HotSync's own extra time).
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

    // The median of three fast HotSyncs, each after `count` fresh changes on each side.
    Figure fast(int count) {
        std::vector<Figure> runs;
        for (int i = 0; i < 3; ++i) {
            if (count) change(count);
            runs.push_back(hotsync());
        }
        std::sort(runs.begin(), runs.end(), [](const Figure& a, const Figure& b) { return a.cpu < b.cpu; });
        return runs[1];
    }
};

int run(int messages) {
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
    std::printf("making a mail database of %d messages with 2 KiB bodies in %s\n", messages, pattern);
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
    const Figure hundred = b.fast(100);

    // Every change went across: the handheld holds the desktop's new subjects.
    std::size_t changedOnHandheld = 0;
    for (const auto& r : b.mailDb().records)
        if (std::string(r.data.begin(), r.data.end()).find("Changed on the desktop") != std::string::npos)
            ++changedOnHandheld;
    if (changedOnHandheld != static_cast<std::size_t>(b.nextDesktopChange))
        throw std::runtime_error("only " + std::to_string(changedOnHandheld) + " desktop changes reached the handheld");

    std::printf("first HotSync of %d messages: %.2f s processor (%.2f s wall), %.3f ms per record\n", messages,
                first.cpu, first.wall, first.cpu * 1000 / messages);
    std::printf("fast HotSync, nothing changed:      %.3f s processor (%.3f s wall)\n", none.cpu, none.wall);
    std::printf("fast HotSync, 10 changes each side: %.3f s processor (%.3f s wall)\n", ten.cpu, ten.wall);
    std::printf("fast HotSync, 100 changes each side: %.3f s processor (%.3f s wall)\n", hundred.cpu, hundred.wall);
    const double cost10 = std::max(ten.cpu - none.cpu, 1e-4);
    const double cost100 = hundred.cpu - none.cpu;
    const double limit = 1.5 * 10 * cost10;
    std::printf("cost of the changes: 10 -> %.1f ms (%.2f ms each), 100 -> %.1f ms (%.2f ms each)\n", cost10 * 1000,
                cost10 * 100, cost100 * 1000, cost100 * 10);
    std::printf("target: 100 changes <= 1.5 x 10 x the cost of 10 (baseline %.1f ms): limit %.1f ms, %s\n",
                cost10 * 1000, limit * 1000, cost100 <= limit ? "met" : "NOT met");
    std::printf("the no-change HotSync is %.1f%% of the first\n", 100 * none.cpu / first.cpu);
    b.driver.Unload();
    std::string command = "rm -rf '" + b.dir + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", b.dir.c_str());
    return cost100 <= limit ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const int messages = argc > 1 ? std::atoi(argv[1]) : 5000;
    if (messages < 700) {
        std::fprintf(stderr, "usage: bench_hotsync [messages]   (at least 700)\n");
        return 2;
    }
    try {
        return run(messages);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_hotsync: %s\n", e.what());
    } catch (unsigned long status) {
        std::fprintf(stderr, "bench_hotsync: library status 0x%lX\n", status);
    }
    return 1;
}
