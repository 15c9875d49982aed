// The address book maker: database, views and documents through the library.
#include "addressbook.h"
#include "npendrel.h"

namespace addressbook {

namespace {

// Builds an address book database from a fixed table of views and a list of documents given as
// plain item lists. make opens or creates the database, adds the views it lacks and then saves the
// documents one by one. person, location and group only assemble item lists, whose Form values are
// what the view selections look for. Each step runs only while the status is zero, and the first
// failure is what the caller gets, even when a later Close fails too.
struct ColumnSpec {
    const char* field;
    bool sorted;
};

// The order of the columns matters: the sorted ones form the view's key from left to right.
struct ViewSpec {
    const char* name;
    const char* selection;
    std::vector<ColumnSpec> columns;
};

// The selections test the Form values that person(), location() and group() write, and the columns
// name their items, so a change on one side needs the same change on the other. In "($Locations)",
// Owner before Name sorts by owner first.
const ViewSpec kViews[] = {
    {"($Locations)", "SELECT Form = \"Location\"", {{"Owner", true}, {"Name", true}, {"MailFile", false}}},
    {"($Users)", "SELECT Form = \"Person\"", {{"FullName", true}, {"MailFile", false}, {"MailServer", false}}},
    {"Groups", "SELECT Form = \"Group\"", {{"ListName", true}, {"Members", false}}},
};

// Adds the view: its columns (sorted ones without regard to case), its selection; saved.
unsigned long addView(WYDatabase& db, const ViewSpec& spec) {
    WYViewFolder view;
    unsigned long status = db.CreateView(WYString(spec.name), &view);
    // Nothing has been opened yet, so this is the one exit that skips the Close below.
    if (status) return status;
    while (status == 0 && view.GetColumnCount() > 0) status = view.DeleteColumn(0UL);
    // The columns the new view came with are gone by now, so the ones appended here stand at the
    // positions the table gives them.
    for (const ColumnSpec& c : spec.columns) {
        if (status) break;
        WYVFColumn column;
        status = view.AppendColumn(&column);
        if (status == 0) status = column.SetFieldName(WYString(c.field));
        if (status == 0) status = column.SetTitle(WYString(c.field));
        if (status == 0 && c.sorted) {
            status = column.SetSortOption(WYVFSORTOPTION_ASCENDING);
            column.SetUseCaseSensitiveSort(0);
        }
    }
    if (status == 0) status = view.SetSelectionFormula(WYFormula(spec.selection));
    if (status == 0) status = view.Save(0);
    // Closes after a failure as well. The close status counts only when everything before it
    // succeeded.
    const unsigned long closed = view.Close();
    return status ? status : closed;
}

unsigned long addDocument(WYDatabase& db, const std::vector<Item>& items) {
    WYDocument doc;
    unsigned long status = db.CreateDocument(&doc);
    if (status) return status;
    for (const Item& item : items) {
        if (item.second.empty()) continue;  // an item without values is not written
        // A fresh value for each item, so the strings of one item do not run into the next.
        WYText value;
        for (const std::string& v : item.second) {
            status = value.Append(WYString(v.c_str()));
            if (status) break;
        }
        if (status == 0)
            status = doc.CreateItem(WYString(item.first.c_str()), value, WYITEMFLAG_SUMMARY,
                                    WYITEMOPTION_REPLACE_EXISTING, nullptr);
        if (status) break;
    }
    // Reached with a failure when an item could not be written; the document is then closed
    // without being saved.
    if (status == 0) status = doc.Save(0);
    const unsigned long closed = doc.Close();
    return status ? status : closed;
}

// Opens the database, creating its file first when there is none.
unsigned long openOrCreate(WYDatabase& db) {
    unsigned long status = db.Open();
    // Only a status below 0x10000 is tested, so a larger one whose low bits happen to equal
    // ERR_NOEXIST does not create a file. The mask drops the two top bits of the word before the
    // comparison.
    if (status < 0x10000 && (status & 0x3FFF) == ERR_NOEXIST) {
        // The handle already knows its path although the open failed. When creation fails, its
        // status is returned and no second open is tried.
        status = EngDbCreate(db.GetDatabaseBody()->GetNetworkPath(), 0, FALSE, 0, 0, 0);
        if (status == 0) status = db.Open();
    }
    return status;
}

}  // namespace

std::vector<Item> person(const std::vector<std::string>& fullNames, const std::string& mailFile,
                         const std::string& mailServer) {
    return {{"Form", {"Person"}}, {"FullName", fullNames}, {"MailFile", {mailFile}}, {"MailServer", {mailServer}}};
}

// The further items are taken by value so that they can be moved. They follow the three fixed ones
// in the order given.
std::vector<Item> location(const std::string& owner, const std::string& name, std::vector<Item> more) {
    std::vector<Item> items{{"Form", {"Location"}}, {"Owner", {owner}}, {"Name", {name}}};
    for (Item& item : more) items.push_back(std::move(item));
    return items;
}

std::vector<Item> group(const std::string& name, const std::vector<std::string>& members) {
    // With no members, addDocument leaves the "Members" item out and the group is still saved.
    return {{"Form", {"Group"}}, {"ListName", {name}}, {"Members", members}};
}

unsigned long make(WYPendrelSession& session, const std::string& path, const std::vector<std::vector<Item>>& documents) {
    WYDatabase db;
    unsigned long status = session.GetDatabase(WYString(path.c_str()), &db, WYString(""));
    if (status == 0) status = openOrCreate(db);
    if (status) return status;
    for (const ViewSpec& spec : kViews) {
        // A view is recognised by name alone, so one that exists keeps its columns and selection
        // even if the table has changed since.
        if (status == 0 && !db.ViewFolderExists(WYString(spec.name))) status = addView(db, spec);
    }
    for (const std::vector<Item>& doc : documents) {
        if (status) break;
        // Documents are not looked up first: calling make again with the same list adds them a
        // second time.
        status = addDocument(db, doc);
    }
    const unsigned long closed = db.Close();
    return status ? status : closed;
}

std::vector<std::vector<Item>> demoContents(const std::string& user, const std::string& mailFile,
                                            const std::string& mailServer) {
    // The user's name goes unchanged into FullName, Owner and Members, so all three hold the same
    // spelling for lookups.
    return {
        person({user}, mailFile, mailServer),
        location(user, "Office",
                 {{"MailFile", {mailFile}}, {"MailType", {"0"}}, {"MailServer", {mailServer}}}),
        location("*", "Travel",
                 {{"MailFile", {"mail/local.qsf"}}, {"MailType", {"1"}}, {"MailServer", {""}}, {"DisabledPorts", {"SPX"}}}),
        group("Team", {user}),
    };
}

}  // namespace addressbook
