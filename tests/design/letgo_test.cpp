// Objects that hold engine handles and are let go of without Close: every kind gives its
// handles back when its last handle goes, round after round beyond the engine's limit of 4,096
// open collections, and what still refers to a view (an entry, a navigator, a column) keeps it
// working until it goes too.
#include "agentfixture.h"
#include "wyform.h"
#include "wyview.h"

namespace {

// More rounds than the engine has collections (4,095) or than a leak of a handle a round
// could hide.
constexpr int kRounds = 4200;
// The rounds a program opening a folder and letting it go is known to need.
constexpr int kFolderRounds = 6000;

class LetGo : public AgentTest {
protected:
    void SetUp() override {
        AgentTest::SetUp();
        WYDocument doc;
        ASSERT_EQ(db_.CreateDocument(&doc), 0UL);
        ASSERT_EQ(doc.Save(0), 0UL);
        docId_ = doc.GetNoteID();
        doc.Close();
        WYViewFolder folder;
        ASSERT_EQ(db_.CreateFolder(WYString("Box"), &folder), 0UL);
        ASSERT_EQ(folder.Save(0), 0UL);
        ASSERT_EQ(folder.FolderAddDocument(docId_), 0UL);
        folder.Close();
        WYForm form;
        ASSERT_EQ(db_.CreateForm(WYString("Memo"), &form), 0UL);
        ASSERT_EQ(form.Save(0), 0UL);
        form.Close();
        WYSubform subform;
        ASSERT_EQ(db_.CreateSubform(WYString("Part"), &subform), 0UL);
        ASSERT_EQ(subform.Save(0), 0UL);
        subform.Close();
        saved("Nightly");
    }

    unsigned long openBox(WYViewFolder* view) {
        const unsigned long status = db_.GetViewFolder(WYString("Box"), view);
        return status ? status : view->Open(0);
    }

    // Opens the folder, takes a part of it, lets the folder go, then uses the part; the first
    // failure.
    unsigned long afterTheView(const std::function<unsigned long(WYViewFolder&)>& take,
                               const std::function<unsigned long()>& use) {
        unsigned long status;
        {
            WYViewFolder view;
            status = openBox(&view);
            if (!status) status = take(view);
        }
        return status ? status : use();
    }
    unsigned long isTheDocument(const WYVFEntry& entry) const { return entry.GetNoteID() == docId_ ? 0UL : 1UL; }

    // The first handle of a listing, opened.
    template <class Handle, class Array>
    static unsigned long openFirst(unsigned long listed, Array& all) {
        if (listed) return listed;
        Handle first = all[0];
        return first.Open(0);
    }

    unsigned long docId_ = 0;
};

}  // namespace

TEST_F(LetGo, EachKindGivesItsHandlesBackWhenItsLastHandleGoes) {
    const struct {
        const char* kind;
        std::function<unsigned long()> round;
        int rounds = kRounds;
    } kinds[] = {
        {"folder opened", [&] {
             WYViewFolder view;
             return openBox(&view);
         }, kFolderRounds},
        {"folder walked", [&] {
             WYViewFolder view;
             WYVFEntry entry;
             const unsigned long status = openBox(&view);
             return status ? status : view.GotoFirst(&entry);
         }},
        {"folder from the list", [&] {
             WYViewFolderArray views;
             return openFirst<WYViewFolder>(db_.GetViewFolders(&views), views);
         }},
        {"navigator", [&] {
             WYViewFolder view;
             WYVFNavigator navigator;
             WYVFEntry entry;
             unsigned long status = openBox(&view);
             if (!status) status = view.GetEntries(&navigator);
             return status ? status : navigator.GotoFirst(&entry);
         }},
        {"navigator that outlives its view", [&] {
             WYVFNavigator navigator;
             WYVFEntry entry;
             return afterTheView([&](WYViewFolder& view) { return view.GetEntries(&navigator); },
                                 [&] {
                                     const unsigned long status = navigator.GotoFirst(&entry);
                                     return status ? status : isTheDocument(entry);
                                 });
         }},
        {"entry that outlives its view", [&] {
             WYVFEntry entry;
             return afterTheView([&](WYViewFolder& view) { return view.GotoFirst(&entry); },
                                 [&] { return isTheDocument(entry); });
         }},
        {"column that outlives its view", [&] {
             // The view stays open for the column.
             WYVFColumn column;
             return afterTheView([&](WYViewFolder& view) { return view.GetColumn(0UL, &column); },
                                 [&] { return column.SetTitle(WYString("Who")); });
         }},
        {"agent", [&] {
             WYAgent agent;
             const unsigned long status = db_.GetAgent(WYString("Nightly"), &agent);
             return status ? status : agent.Open(0);
         }},
        {"agent from the list", [&] {
             WYAgentArray agents;
             return openFirst<WYAgent>(db_.GetAgents(&agents), agents);
         }},
        {"form from the list", [&] {
             WYFormArray forms;
             return openFirst<WYForm>(db_.GetForms(&forms), forms);
         }},
        {"subform from the list", [&] {
             WYSubformArray subforms;
             return openFirst<WYSubform>(db_.GetSubforms(&subforms), subforms);
         }},
        {"document", [&] {
             WYDocument doc;
             const unsigned long status = db_.GetDocument(docId_, &doc);
             return status ? status : doc.Open(0);
         }},
        {"document from the list", [&] {
             WYDocumentArray docs;
             return openFirst<WYDocument>(db_.GetDocuments(&docs), docs);
         }},
        {"database", [&] {
             WYDatabase other;
             const unsigned long status = session_.GetDatabase("notes.qsf", &other, "");
             return status ? status : other.Open(0);
         }},
    };
    for (const auto& k : kinds) {
        const uint32_t before = EngTestLiveHandles();
        for (int i = 0; i < k.rounds; ++i) {
            const unsigned long status = k.round();
            ASSERT_EQ(status, 0UL) << k.kind << ", round " << i;
        }
        EXPECT_EQ(EngTestLiveHandles(), before) << k.kind;
    }
}

// An agent taken from the list and let go of keeps no hold on its database: a database let go
// of with it closes, and can be compacted.
TEST_F(LetGo, AnAgentFromTheListKeepsNoHoldOnItsDatabase) {
    db_ = WYDatabase();
    {
        WYDatabase db;
        ASSERT_EQ(session_.GetDatabase("notes.qsf", &db, ""), 0UL);
        ASSERT_EQ(db.Open(0), 0UL);
        WYAgentArray agents;
        ASSERT_EQ(db.GetAgents(&agents), 0UL);
        WYAgent agent = agents[0];
        ASSERT_EQ(agent.Open(0), 0UL);
    }
    unsigned long after = 0, before = 0;
    EXPECT_EQ(session_.CompactDatabase(WYString("notes.qsf"), &after, &before), 0UL);
}
