// Random damage to the mapping database's documents (as another tool may leave them: items
// missing, of another type or of another value, the document of what the Inbox pass saw among
// them) never leaves a message twice on either side, in a fast HotSync, one whose Inbox state
// cannot be used, a slow one or one that pairs the handheld afresh; the HotSyncs that follow
// bring every message back to once.
#include "reliability_fixture.h"

#include "sync/syncint.h"

#include <functional>
#include <map>
#include <random>

using namespace conduittest;

namespace {

class DamagedPairingsTest : public ReliabilityTest {
protected:
    // How often each subject is on the handheld (records not deleted) and on the desktop.
    std::map<std::string, int> HandheldCounts()
    {
        std::map<std::string, int> counts;
        for (auto& r : Handheld("MailDB").records)
            if (!(r.flags & wy::pdb::kRecDeleted)) {
                const auto image = UnpackRecord(r);
                ++counts[image->m_Subject ? image->m_Subject : ""];
            }
        return counts;
    }
    std::map<std::string, int> DesktopCounts()
    {
        std::map<std::string, int> counts;
        EachDocumentOf("mail.qsf", [&](WYDatabase&, WYDocument& doc) { ++counts[ItemValues(doc, "Subject")]; });
        return counts;
    }

    // Runs `count` fast HotSyncs: after each no message is on the handheld more often than in
    // `handheld`, and after the last each is there as often.
    void RunLeavingEachOnce(int count, const std::map<std::string, int>& handheld)
    {
        for (int step = 0; step < count; ++step) {
            Run();
            for (const auto& [subject, times] : HandheldCounts())
                EXPECT_LE(times, handheld.count(subject) ? handheld.at(subject) : 0)
                    << "on the handheld after HotSync " << step << ": " << subject;
        }
        EXPECT_EQ(HandheldCounts(), handheld);
    }

    // Makes the desktop and runs two HotSyncs, both sides saved to start each case from: how
    // often each subject is on the handheld then.
    std::map<std::string, int> SyncedAndSaved()
    {
        MakeDesktop();
        Run();
        Run();
        Save();
        return HandheldCounts();
    }

    // A pairing's record ID deleted, stored as a number, or a text that is no number.
    enum class RecordIdDamage { Deleted, Number, NoNumber };
    static void DamageRecordId(WYDocument& doc, RecordIdDamage damage)
    {
        const WYString recordId("PdaRecordId");
        if (damage == RecordIdDamage::Deleted) {
            ASSERT_EQ(doc.DeleteItem(recordId), 0UL);
        } else if (damage == RecordIdDamage::Number) {
            WYNumbers number;
            number << WYNumber(3.0);
            ASSERT_EQ(doc.CreateItem(recordId, number, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        } else {
            WYText text;
            text << WYString("garbled");
            ASSERT_EQ(doc.CreateItem(recordId, text, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        }
    }

    // The first pairing that names a document takes the second's "PdaNoteRef", so that both
    // name one document; `alterSecond` may damage the second one further (it saves it).
    void GiveFirstTheSecondsReference(const std::function<void(WYDocument&)>& alterSecond = {})
    {
        // Two walks: the walk holds one document open at a time.
        unsigned char reference[18] = {};
        int seen = 0;
        EachDocumentOf(userFolder_ + "PdaMap.qsf", [&](WYDatabase&, WYDocument& doc) {
            if (!doc.HasItem(WYString("PdaNoteRef")) || ++seen != 2)
                return;
            WYItem item;
            ASSERT_EQ(doc.GetItem(WYString("PdaNoteRef"), &item), 0UL);
            item.Read(2, sizeof reference, reference);  // the value after its type word
            if (alterSecond)
                alterSecond(doc);
        });
        ASSERT_GE(seen, 2);
        EachDocumentOf(userFolder_ + "PdaMap.qsf", [&, first = true](WYDatabase&, WYDocument& doc) mutable {
            if (!doc.HasItem(WYString("PdaNoteRef")) || !first)
                return;
            first = false;
            ASSERT_EQ(doc.CreateItem(WYString("PdaNoteRef"), 4, reference, sizeof reference, 4,
                                     WYITEMOPTION_REPLACE_EXISTING, nullptr),
                      0UL);
            ASSERT_EQ(doc.Save(0), 0UL);
        });
    }

    // Damages the mapping database's documents at random: each item of the list, on each
    // document, with a chance of one in five, is deleted or given a value of another type or
    // of another text (digits among them: a record ID that names no record, or another pairing's).
    void Damage(std::mt19937* random)
    {
        static const char* const kItems[] = {"PdaRecordId", "PdaNoteRef", "PdaNoteSequence", "PdaNoteSequenceTime",
                                             "PdaSyncSet", "PdaStateValid", "PdaStateInbox", "PdaStateSince",
                                             "PdaStateMapSince", "PdaStateLastSync", "PdaStateIdentity"};
        EachDocumentOf(userFolder_ + "PdaMap.qsf", [&](WYDatabase&, WYDocument& doc) {
            bool changed = false;
            for (const char* name : kItems) {
                if ((*random)() % 5 != 0 || !doc.HasItem(WYString(name)))
                    continue;
                changed = true;
                const WYString item(name);
                switch ((*random)() % 5) {
                case 0:
                    ASSERT_EQ(doc.DeleteItem(item), 0UL);
                    break;
                case 1: {
                    WYNumbers number;
                    number << WYNumber(static_cast<double>((*random)() % 40));
                    ASSERT_EQ(doc.CreateItem(item, number, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
                    break;
                }
                case 2: {
                    WYText text;
                    text << WYString(std::to_string((*random)() % 40).c_str());
                    ASSERT_EQ(doc.CreateItem(item, text, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
                    break;
                }
                case 3: {
                    WYText text;
                    text << WYString("garbled");
                    ASSERT_EQ(doc.CreateItem(item, text, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
                    break;
                }
                default: {
                    WYDatetimes when;
                    when << WYDatetime(static_cast<WYDATETIMESPECIAL>(0));
                    ASSERT_EQ(doc.CreateItem(item, when, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
                    break;
                }
                }
            }
            if (changed)
                ASSERT_EQ(doc.Save(0), 0UL);
        });
    }
};

TEST_F(DamagedPairingsTest, NoMessageTwiceInAnyHotSync)
{
    const auto handheld = SyncedAndSaved();
    const auto desktop = DesktopCounts();
    // The HotSyncs after the damage: fast ones, one with the Inbox state unusable (a HotSync
    // broken before), a slow one, one that pairs the handheld afresh.
    enum class Kind { Fast, Broken, Slow, Afresh };
    const std::vector<std::vector<Kind>> roads = {
        {Kind::Fast, Kind::Fast}, {Kind::Broken, Kind::Fast}, {Kind::Slow}, {Kind::Afresh}};
    for (std::uint32_t seed = 1; seed <= 60; seed += kPointStep)
        for (std::size_t r = 0; r < roads.size(); ++r) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", road " + std::to_string(r));
            Restore();
            std::mt19937 random(seed);
            Damage(&random);
            if (HasFatalFailure())
                return;
            for (std::size_t step = 0; step < roads[r].size(); ++step) {
                const Kind kind = roads[r][step];
                if (kind == Kind::Broken)
                    SetRegDword(std::string(kUsers) + "\\" + user_, "SyncUnderWay", 1);
                if (kind == Kind::Slow) {
                    driver_.SetHandheld(handheld_);
                    driver_.Sync(Settings(wy::hotsync::kSlowSync));
                } else {
                    firstSync_ = kind == Kind::Afresh;
                    Run();
                    firstSync_ = false;
                }
                for (const auto& [subject, count] : HandheldCounts())
                    EXPECT_LE(count, handheld.count(subject) ? handheld.at(subject) : 0)
                        << "on the handheld after HotSync " << step << ": " << subject;
                for (const auto& [subject, count] : DesktopCounts())
                    EXPECT_LE(count, desktop.count(subject) ? desktop.at(subject) : 0)
                        << "on the desktop after HotSync " << step << ": " << subject;
            }
            EXPECT_EQ(HandheldCounts(), handheld);
            if (HasFailure())
                return;
        }
}

// A pairing given the item of the document of what the Inbox pass saw ("PdaStateValid") while
// its record ID is gone or of another value is no such document: it is dropped as any pairing
// that does not name its record, not used with no record (which sent its message to the
// handheld a second time), and the HotSyncs that follow leave every message once.
TEST_F(DamagedPairingsTest, APairingWithTheInboxStateMarkIsStillAPairing)
{
    const auto handheld = SyncedAndSaved();
    const struct {
        const char* what;
        const char* valid;
        RecordIdDamage recordId;
    } cases[] = {{"record ID deleted", "\x03", RecordIdDamage::Deleted},
                 {"record ID a number", "1", RecordIdDamage::Number},
                 {"record ID no number", "0", RecordIdDamage::NoNumber}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restore();
        bool damaged = false;
        EachDocumentOf(userFolder_ + "PdaMap.qsf", [&](WYDatabase&, WYDocument& doc) {
            if (damaged || doc.HasItem(WYString("PdaStateValid")) || !doc.HasItem(WYString("PdaNoteRef")))
                return;
            damaged = true;
            WYText valid;
            valid << WYString(c.valid);
            ASSERT_EQ(doc.CreateItem(WYString("PdaStateValid"), valid, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
            ASSERT_NO_FATAL_FAILURE(DamageRecordId(doc, c.recordId));
            ASSERT_EQ(doc.Save(0), 0UL);
        });
        ASSERT_TRUE(damaged);
        RunLeavingEachOnce(2, handheld);
    }
}

// One pairing given another's "PdaNoteRef": two pairings name one document. Both are dropped,
// not the one met first used (its record took the other record's message: one message twice on
// the handheld, one gone from it), and the HotSyncs after leave every message once.
TEST_F(DamagedPairingsTest, TwoPairingsOfOneDocumentLeaveNoMessageTwice)
{
    MakeDesktop();
    Run();
    Run();
    const auto handheld = HandheldCounts();
    ASSERT_NO_FATAL_FAILURE(GiveFirstTheSecondsReference());
    RunLeavingEachOnce(3, handheld);
}

// As above, and the second pairing's record ID is gone or of a value that names no record: that
// pairing is dropped as unreadable, and the first, which names the same document, goes with it
// (kept, its record took the second's message: one message twice on the handheld, one gone).
TEST_F(DamagedPairingsTest, AnUnreadablePairingTakesTheOneSharingItsDocumentWithIt)
{
    const auto handheld = SyncedAndSaved();
    for (const RecordIdDamage damage : {RecordIdDamage::Deleted, RecordIdDamage::NoNumber}) {
        SCOPED_TRACE(damage == RecordIdDamage::Deleted ? "record ID deleted" : "record ID no number");
        Restore();
        ASSERT_NO_FATAL_FAILURE(GiveFirstTheSecondsReference([&](WYDocument& doc) {
            ASSERT_NO_FATAL_FAILURE(DamageRecordId(doc, damage));
            ASSERT_EQ(doc.Save(0), 0UL);
        }));
        RunLeavingEachOnce(3, handheld);
    }
}

// One pairing given another's record ID, the other's then stored as a number of the same value:
// the record is named by a pairing of the wrong document and one that the views do not show.
// The record does not hold the first one's document: both are dropped, and every message stays
// once on the handheld (the document of the number's pairing went there a second time at the
// HotSync after).
TEST_F(DamagedPairingsTest, ARecordIdCopiedAndStoredAsANumberLeavesNoMessageTwice)
{
    MakeDesktop();
    Run();
    Run();
    const auto handheld = HandheldCounts();
    std::vector<std::string> ids;
    EachDocumentOf(userFolder_ + "PdaMap.qsf", [&](WYDatabase&, WYDocument& doc) {
        if (doc.HasItem(WYString("PdaNoteRef")) && ids.size() < 2)
            ids.push_back(ItemValues(doc, "PdaRecordId"));
    });
    ASSERT_EQ(ids.size(), 2u);
    EachDocumentOf(userFolder_ + "PdaMap.qsf", [&](WYDatabase&, WYDocument& doc) {
        if (!doc.HasItem(WYString("PdaNoteRef")))
            return;
        const std::string id = ItemValues(doc, "PdaRecordId");
        if (id == ids[0]) {
            WYText text;
            text << WYString(ids[1].c_str());
            ASSERT_EQ(doc.CreateItem(WYString("PdaRecordId"), text, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        } else if (id == ids[1]) {
            WYNumbers number;
            number << WYNumber(std::stod(ids[1]));
            ASSERT_EQ(doc.CreateItem(WYString("PdaRecordId"), number, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
        } else {
            return;
        }
        ASSERT_EQ(doc.Save(0), 0UL);
    });
    RunLeavingEachOnce(3, handheld);
}

// A pairing whose document reference another tool made a text as long as a reference names no
// document: it is dropped, in a fast HotSync and in a slow one, and its message is not sent to the
// handheld a second time (read as a reference, the text named a document that is not there).
TEST_F(DamagedPairingsTest, ADocumentReferenceOfAnotherTypeNamesNoDocument)
{
    const auto handheld = SyncedAndSaved();
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "slow" : "fast");
        Restore();
        bool damaged = false;
        EachDocumentOf(userFolder_ + "PdaMap.qsf", [&](WYDatabase&, WYDocument& doc) {
            if (damaged || !doc.HasItem(WYString("PdaNoteRef")))
                return;
            damaged = true;
            WYText text;
            text << WYString("a text of twenty bytes");
            ASSERT_EQ(doc.CreateItem(WYString("PdaNoteRef"), text, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
            ASSERT_EQ(doc.Save(0), 0UL);
        });
        ASSERT_TRUE(damaged);
        if (slow) {
            driver_.SetHandheld(handheld_);
            driver_.Sync(Settings(wy::hotsync::kSlowSync));
            WYSetThrowAllErrors(0);
        }
        RunLeavingEachOnce(2, handheld);
    }
}

// One pairing given another's record ID while that one's is deleted or made a text that is no
// number, or while that one's document reference is of another type (or both, so that it names
// nothing: the document that looks new is found in the record), for pairings of every kind
// (Inbox, Drafts, the custom folder), met first by a fast or a slow HotSync: the record is named
// by the wrong document's pairing (alone, or with one that names no document). It holds the
// other's message and not its own, so that pairing goes as well, and every message stays once on
// the handheld (the other's message went there a second time, or the wrong document took the
// record's draft).
TEST_F(DamagedPairingsTest, ARecordIdCopiedWhileTheOthersIsGoneLeavesNoMessageTwice)
{
    const auto handheld = SyncedAndSaved();
    std::vector<std::string> ids;
    EachDocumentOf(userFolder_ + "PdaMap.qsf", [&](WYDatabase&, WYDocument& doc) {
        if (doc.HasItem(WYString("PdaNoteRef")))
            ids.push_back(ItemValues(doc, "PdaRecordId"));
    });
    ASSERT_GE(ids.size(), 10u);
    // (A pairing that names nothing is found through its message alone, where a document looks
    // new: a pairing of another kind given its record ID is taken for a change of that record.)
    const struct {
        const char* what;
        std::function<void(WYDocument&)> damage;
        bool anyKind;
    } damages[] = {
        {"record ID deleted", [](WYDocument& doc) { DamageRecordId(doc, RecordIdDamage::Deleted); }, true},
        {"record ID no number", [](WYDocument& doc) { DamageRecordId(doc, RecordIdDamage::NoNumber); }, true},
        {"document reference a text",
         [](WYDocument& doc) {
             WYText text;
             text << WYString("");
             ASSERT_EQ(doc.CreateItem(WYString("PdaNoteRef"), text, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
         },
         true},
        {"record ID deleted and document reference a number",
         [](WYDocument& doc) {
             DamageRecordId(doc, RecordIdDamage::Deleted);
             WYNumbers number;
             number << WYNumber(1.0);
             ASSERT_EQ(doc.CreateItem(WYString("PdaNoteRef"), number, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
         },
         false}};
    // The first Inbox message's pairing, a draft's and the custom folder's, each given another's.
    const std::pair<std::size_t, std::size_t> pairs[] = {{0, 1}, {1, 0}, {6, 0}, {9, 7}};
    auto kind = [](std::size_t pairing) { return pairing < 6 ? 0 : pairing < 9 ? 1 : 2; };  // Inbox, Drafts, custom
    for (const bool slow : {false, true})
        for (const auto& damage : damages)
            for (const auto& pair : pairs) {
                const std::size_t taker = pair.first, giver = pair.second;
                if (!damage.anyKind && kind(taker) != kind(giver))
                    continue;
                SCOPED_TRACE(std::string(slow ? "slow, " : "fast, ") + damage.what + ", " + ids[taker] + " takes " +
                             ids[giver]);
                Restore();
                EachDocumentOf(userFolder_ + "PdaMap.qsf", [&](WYDatabase&, WYDocument& doc) {
                    if (!doc.HasItem(WYString("PdaNoteRef")))
                        return;
                    const std::string id = ItemValues(doc, "PdaRecordId");
                    if (id == ids[taker]) {
                        WYText text;
                        text << WYString(ids[giver].c_str());
                        ASSERT_EQ(
                            doc.CreateItem(WYString("PdaRecordId"), text, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr),
                            0UL);
                    } else if (id == ids[giver]) {
                        ASSERT_NO_FATAL_FAILURE(damage.damage(doc));
                    } else {
                        return;
                    }
                    ASSERT_EQ(doc.Save(0), 0UL);
                });
                if (slow) {
                    driver_.SetHandheld(handheld_);
                    driver_.Sync(Settings(wy::hotsync::kSlowSync));
                    WYSetThrowAllErrors(0);
                    for (const auto& [subject, count] : HandheldCounts())
                        EXPECT_LE(count, handheld.count(subject) ? handheld.at(subject) : 0)
                            << "after the slow one: " << subject;
                }
                RunLeavingEachOnce(3, handheld);
                if (HasFailure())
                    return;
            }
}

}  // namespace
