// Java agents: class files imported as attachments, reordered, exported, re-imported and
// removed; the Java record stored and read back; names that would leave the directory.
#include "agentfixture.h"

#include <sys/stat.h>

namespace {

// Sets up a "classes" and an "out" directory under the test's own directory, next to the database
// AgentTest provides. The tests import from the first and export to the second, so a file found in
// "out" can only have come through the agent.
class AgentJava : public AgentTest {
protected:
    void SetUp() override {
        AgentTest::SetUp();
        classes_ = env_.dir() + "/classes";
        exports_ = env_.dir() + "/out";
        mkdir(classes_.c_str(), 0700);
        mkdir(exports_.c_str(), 0700);
        // Each file's content carries its own name, so an export that mixes up two attachments
        // shows as wrong bytes.
        for (const char* name : {"A.class", "B.class", "C.class"})
            wytest::writeFile(classes_ + "/" + name, std::string("bytes of ") + name);
    }
    WYText names(const std::vector<std::string>& entries) {
        WYText t;
        for (const std::string& e : entries) t.Insert(t.GetCount(), text(e));
        return t;
    }
    static std::vector<std::string> entries(const WYText& t) {
        std::vector<std::string> out;
        for (unsigned long i = 0; i < t.GetCount(); ++i) out.push_back(wytest::bytesOf(WYString(t[i])));
        return out;
    }
    std::string classes_, exports_;
};

}  // namespace

TEST_F(AgentJava, ImportedReorderedExportedAndRemoved) {
    WYAgent agent;
    ASSERT_EQ(db_.CreateAgent(WYString("Java"), 1, &agent), 0UL);
    WYAgentJava java;
    ASSERT_EQ(agent.CreateJavaCode(WYString("Main"), WYString(classes_.c_str()), names({"A.class", "B.class"}), &java),
              0UL);
    EXPECT_EQ(agent.GetActionType(), WYACTIONTYPE_JAVA);
    ASSERT_EQ(agent.Save(0), 0UL);
    const NOTEID id = agent.GetNoteID();
    // Class name, path and the zero-separated list with two zero bytes at its end.
    const std::string action = storedValue(id, "$AssistAction");
    // Seven bytes, a zero, seven bytes and two zeros make 17. The zeros are added apart because a
    // literal holding them would be cut at the first one.
    const std::string list = std::string("A.class") + '\0' + "B.class" + std::string(2, '\0');
    // Only the tail is compared, since the path before it changes with the test directory.
    EXPECT_EQ(action.substr(action.size() - list.size()), list);
    // The word at offset 12 counts the whole list, both closing zero bytes included: 17.
    EXPECT_EQ(wordAt(action, 2 + 2 + 8), list.size());
    EXPECT_NE(storedValue(id, "$Flags").find('J'), std::string::npos);
    EXPECT_EQ(storedNumber(id, "$AssistType"), 65427);

    WYAgent back = reopened(id);
    WYAgentJava loaded;
    ASSERT_EQ(back.GetJavaCode(&loaded), 0UL);
    EXPECT_EQ(wytest::bytesOf(loaded.GetBaseClassName()), "Main");
    EXPECT_EQ(entries(loaded.GetFilenames()), (std::vector<std::string>{"A.class", "B.class"}));

    // B.class is already listed, so it is refused and adds no second entry; the list checked below
    // has three names.
    EXPECT_EQ(loaded.ImportFile(WYString("B.class"), WYString("")), WYERR_ALREADY_IN_LIST);
    ASSERT_EQ(loaded.ImportFile(WYString("C.class"), WYString((classes_ + "/").c_str())), 0UL);
    // Positions count from 0: A, B, C becomes C, A, B. With three entries 2 is the last position,
    // so 3 is refused. For D.class the position is valid and the unknown name is what fails.
    ASSERT_EQ(loaded.ReorderFilename(WYString("C.class"), 0), 0UL);
    EXPECT_EQ(loaded.ReorderFilename(WYString("C.class"), 3), WYERR_OUT_OF_RANGE);
    EXPECT_EQ(loaded.ReorderFilename(WYString("D.class"), 1), 0xC00000F6UL);
    EXPECT_EQ(entries(loaded.GetFilenames()), (std::vector<std::string>{"C.class", "A.class", "B.class"}));
    // C.class was imported but the agent is not saved yet, so export has to work on unsaved
    // attachments too.
    ASSERT_EQ(loaded.ExportAllFiles(WYString(exports_.c_str())), 0UL);
    EXPECT_EQ(wytest::readFile(exports_ + "/C.class"), "bytes of C.class");
    EXPECT_EQ(wytest::readFile(exports_ + "/A.class"), "bytes of A.class");
    ASSERT_EQ(loaded.RemoveFile(WYString("A.class")), 0UL);
    EXPECT_EQ(loaded.RemoveFile(WYString("A.class")), 0xC00000F6UL);
    EXPECT_EQ(loaded.ExportFile(WYString("A.class"), WYString(exports_.c_str())), 0xC00000F4UL);
    // The changes made through loaded reach the database by saving the agent it came from.
    ASSERT_EQ(back.Save(0), 0UL);

    WYAgentJava again;
    // The agent is a temporary that ends with this statement; again has to stay usable without it.
    ASSERT_EQ(reopened(id).GetJavaCode(&again), 0UL);
    EXPECT_EQ(entries(again.GetFilenames()), (std::vector<std::string>{"C.class", "B.class"}));
    ASSERT_EQ(again.RemoveAllFiles(), 0UL);
    EXPECT_EQ(again.GetFilenames().GetCount(), 0UL);
    EXPECT_EQ(again.ReimportAllFiles(WYString("")), 0xD0000113UL);
}

TEST_F(AgentJava, ChecksBeforeWriting) {
    WYAgent agent;
    ASSERT_EQ(db_.CreateAgent(WYString("Checked"), 1, &agent), 0UL);
    const WYString path(classes_.c_str());
    EXPECT_EQ(agent.CreateJavaCode(WYString(""), path, names({"A.class"})), WYERR_NULL_STRING);
    EXPECT_EQ(agent.CreateJavaCode(WYString("Main"), path, WYText()), WYERR_NULL_STRING);
    // An empty list writes nothing and leaves the code as it was.
    WYText empty;
    // Setting one entry and deleting it gives a text that exists but has no entries. A default
    // WYText() counts as null and gets a different status above.
    empty.SetValue(WYString("x"));
    empty.Delete(0, 1);
    EXPECT_EQ(agent.CreateJavaCode(WYString("Main"), path, empty), 0xD0000113UL);
    EXPECT_EQ(agent.GetActionType(), WYACTIONTYPE_SIMPLE_ACTIONS);
    WYAgentJava none;
    EXPECT_EQ(agent.GetJavaCode(&none), 0xC0000094UL);
    // The getter returns a value, not a status, so an object that was never filled reports its
    // error by throwing.
    EXPECT_EQ(thrown([&] { none.GetBaseClassName(); }), WYERR_OBJECT_NOT_INITIALIZED);

    // A missing file: nothing listed.
    WYAgentJava java;
    ASSERT_EQ(agent.CreateJavaCode(WYString("Main"), path, names({"A.class"}), &java), 0UL);
    EXPECT_NE(java.ImportFile(WYString("Missing.class"), WYString("")), 0UL);
    EXPECT_EQ(entries(java.GetFilenames()), std::vector<std::string>{"A.class"});
    // A name that climbs out of the directory is used by its file-name part only.
    EXPECT_EQ(java.ImportFile(WYString(".."), WYString("")), WYERR_INVALID_PARAMETER);
    ASSERT_EQ(java.ImportFile(WYString("../classes/B.class"), WYString("")), 0UL);
    // Used whole, this name would lead from "out" back into "classes", where a B.class with the
    // same bytes already lies. Only looking in "out" shows that the directory part was dropped.
    ASSERT_EQ(java.ExportFile(WYString("../classes/B.class"), WYString(exports_.c_str())), 0UL);
    EXPECT_EQ(wytest::readFile(exports_ + "/B.class"), "bytes of B.class");
    EXPECT_EQ(java.SetCodePath(WYString("")), WYERR_NULL_STRING);
}
