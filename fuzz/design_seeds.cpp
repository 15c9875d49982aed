// The seeds of the design-record targets, made by the library: a form with fields of every
// kind, a subform, a shared field, launch settings and an action bar of every kind of action;
// agents of each kind of code with search criteria of every kind, in the newer and the older
// form, with the run information a run leaves. Each seed is the notes as the engine stores them.
#include "design.h"

#include <cstring>
#include <filesystem>

namespace fuzz {
namespace design {
namespace {

// Reports a non-zero library status through fail, with the name of the step and the number, so
// that each setup call below fits on one line and none of their statuses is dropped unseen.
void need(unsigned long status, const char* what) {
    if (status != 0) fail(what, "status " + std::to_string(status));
}

// Builds a text list by appending the entries in the order given; an empty initializer list leaves
// the list as it was constructed.
WYText texts(std::initializer_list<const char*> entries) {
    WYText list;
    for (const char* e : entries) list << WYString(e);
    return list;
}

// The notes of the IDs as the engine stores them.
std::vector<Note> notesOf(WYDatabase& db, const std::vector<NOTEID>& ids) {
    std::vector<Note> notes;
    // Reads go by note ID through the engine handle under the library's database, so a seed holds
    // only what a Save has stored, and changes still pending in a library handle do not show. The
    // result keeps the order of the IDs.
    for (NOTEID id : ids) notes.push_back(readNote(db.GetDatabaseBody()->GetDatabaseHandle(), id));
    return notes;
}

// Saves the subform and the shared field before the form, because the form's body places both. The
// seeds are then read back from the stored notes, and the form's note ID is returned.
NOTEID formSeeds(WYDatabase& db, const Seed& seed) {
    WYSubform addr;
    need(db.CreateSubform(WYString("Addr"), &addr), "create a subform");
    // One rich-text handle serves twice: here it is bound to the subform's body, and the
    // GetFormBody call below rebinds it to the form's. Fields created before that call land in the
    // subform.
    WYRichText body;
    need(addr.GetSubformBody(&body), "the subform's body");
    // The form_design target asks each subform for a field named "City", as it asks each form for
    // "Subject" and the database for the form "Order"; renaming one of them here makes that lookup
    // miss on these seeds.
    need(body.CreateFormField(WYString("City"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr), "a subform field");
    need(addr.Save(0), "save the subform");
    WYSharedField total;
    need(db.CreateSharedField(WYString("Total"), WYRTTYPE_NUMBER_FIELD, &total), "create a shared field");
    need(total.Save(0), "save the shared field");

    WYForm form;
    need(db.CreateForm(WYString("Order | ord"), &form), "create a form");
    need(form.GetFormBody(&body), "the form's body");
    need(body.CreateFormField(WYString("Subject"), WYRTTYPE_TEXT_FIELD, nullptr, nullptr), "a text field");
    // Refilled by each CreateFormField call that passes it, so the options of one field have to be
    // set before the next field is created.
    WYFormField field;
    need(body.CreateFormField(WYString("Kind"), WYRTTYPE_KEYWORDS_FIELD, nullptr, &field), "a keywords field");
    WYKeywordsField kind(field);
    need(kind.SetChoicesList(texts({"new", "open", "closed"})), "choices");
    need(kind.SetInterfaceOption(WYKWINTERFACEOPTION_STYLE1), "interface");
    need(kind.SetInterfaceColumnCount(3), "columns");
    // A second keywords field, since the choices of "Kind" come from a fixed list and these come
    // from a formula; the target reads both sources.
    need(body.CreateFormField(WYString("Pick"), WYRTTYPE_KEYWORDS_FIELD, nullptr, &field), "a formula keywords field");
    need(WYKeywordsField(field).SetChoicesFormula(WYFormula("\"a\":\"b\"")), "choices formula");
    need(body.CreateFormField(WYString("Owner"), WYRTTYPE_NAMES_FIELD, nullptr, &field), "a names field");
    WYNamesField owner(field);
    need(owner.SetChoicesOption(WYNAMESCHOICES_KIND2), "names choices");
    need(owner.SetChoicesView(WYString("People")), "names view");
    need(body.CreateFormField(WYString("Due"), WYRTTYPE_DATETIME_FIELD, nullptr, &field), "a time field");
    need(field.SetValueFormula(WYFormula("@Today")), "a default");
    need(body.InsertSubform(addr, nullptr, nullptr), "place the subform");
    need(body.InsertSharedField(total, nullptr, nullptr), "place the shared field");
    need(form.SetWindowTitleFormula(WYFormula("\"Order\"")), "window title");
    need(form.SetBackgroundColor(12), "background");
    need(form.SetAutoLaunchObjectType(2), "auto launch");
    need(form.SetLaunchObjectWhenFlags(0x3), "launch when");
    need(form.SetCreateObjectInFieldName(WYString("Sheet")), "launch field");
    need(form.SetAuthors(texts({"Ann"})), "authors");

    // An action bar with an action of every kind of code.
    WYActions bar;
    need(form.GetActions(&bar), "the bar");
    need(bar.Append(WYAction(WYString("Approve"), WYFormula("FIELD Status := \"ok\""))), "a formula action");
    // The last argument is the length of the byte string before it, three bytes here, and has to
    // change with it.
    need(bar.Append(WYAction(WYString("Run"), WYMivoraScript(WYString("Sub Click"), "\x01\x02\x03", 3))), "a script");
    WYSimpleModifyFieldAction modify;
    need(modify.SetFieldName(WYString("Status")), "modify");
    need(modify.SetValueString(WYString("done")), "modify value");
    WYSimpleSendMailAction mail;
    need(mail.SetToString(WYString("Ann Lee")), "mail to");
    // The recipient is plain text and the subject a formula, so that readMessage meets both forms
    // in one action; the agent's mail further down gives its subject as text.
    need(mail.SetSubjectFormula(WYFormula("Subject")), "mail subject");
    WYSimpleActions simple;
    need(simple.Append(modify), "append");
    need(simple.Append(mail), "append");
    need(bar.Append(WYAction(WYString("File"), simple)), "a simple-action action");
    need(bar[0].SetHideIfFormula(WYFormula("Status = \"ok\"")), "hide when");
    need(bar.SetActionBarLineStyle(2), "bar look");
    // The bar is filled and its first action given a hide formula before it is handed to the form,
    // and the form is saved after that, so all of it is in the note the seeds read.
    need(form.SetActions(bar), "set the bar");
    need(form.Save(0), "save the form");
    const NOTEID id = form.GetNoteID();

    WYFormArray forms;
    WYSubformArray subforms;
    WYSharedFieldArray shared;
    need(db.GetSubforms(&subforms), "list subforms");
    need(db.GetSharedFields(&shared), "list shared fields");
    // Index 0 means the subform and the shared field saved above, which holds only while the
    // database has no others. The form comes first, and the two seeds after this one pick their
    // note by its position here.
    const std::vector<NOTEID> all = {id, subforms[0].GetNoteID(), shared[0].GetNoteID()};
    seed("form_design", "order", encode(notesOf(db, all)));
    seed("form_design", "subform", encode(notesOf(db, {all[1]})));
    seed("form_design", "shared-field", encode(notesOf(db, {all[2]})));
    // The byte after the notes is for the target itself. decode starts a note only when at least 3
    // bytes are left, so a single trailing byte is never taken for one.
    seed("action_bar", "form", encode(notesOf(db, {id})) + std::string(1, '\x03'));
    seed("action_bar", "form-delete", encode(notesOf(db, {id})) + std::string(1, '\x0C'));
    return id;
}

// A saved agent set up by the caller; its note ID.
NOTEID agent(WYDatabase& db, const char* name, const std::function<void(WYAgent&)>& set) {
    WYAgent made;
    need(db.CreateAgent(WYString(name), 1, &made), "create an agent");
    // Set before the callback runs, so a caller could still choose another option; whatever the
    // callback sets is stored by the one Save after it.
    need(made.SetAgentDocumentsOption(WYAGENTDOCUMENTSOPTION_1), "documents option");
    set(made);
    need(made.Save(0), "save an agent");
    return made.GetNoteID();
}

// The bytes of the run-information object the agent note names (empty without one).
std::string runInfo(WYDatabase& db, NOTEID id) {
    const Note note = readNote(db.GetDatabaseBody()->GetDatabaseHandle(), id);
    for (const Item& item : note.items) {
        // The object's ID is the 4 bytes at offset 2 of the value, which readNote has already
        // stripped of its type word. A value therefore needs 2 + 4 = 6 bytes before the copy below
        // may read it; shorter ones are passed over.
        if (item.name != "$AssistRunInfo" || item.value.size() < 6) continue;
        DWORD object = 0;
        std::memcpy(&object, item.value.data() + 2, sizeof object);
        const DBHANDLE handle = db.GetDatabaseBody()->GetDatabaseHandle();
        DWORD size = 0;
        MEMHANDLE bytes = NULLHANDLE;
        // The size is asked first because the read needs it. If either call fails the result is
        // empty, and the agent's seed is still written, just without run information.
        if (EngObjectGetSize(handle, object, OBJECT_ANY_CLASS, &size, nullptr, nullptr) != NOERROR ||
            EngObjectRead(handle, object, 0, size, &bytes) != NOERROR)
            return {};
        // Copied into a string before the engine's memory is freed.
        const std::string read = memText(bytes, size);
        EngMemFree(bytes);
        return read;
    }
    return {};
}

// The order matters: documents and folder first, then the agents that refer to them, then the
// runs, and only then the encoding, so that the seeds show documents and agents as the runs left
// them.
void agentSeeds(WYDatabase& db, const Seed& seed) {
    // Two documents for the runs.
    std::vector<NOTEID> docs;
    // The formula agent selects Subject = "budget plan", so the first document matches and the
    // second does not.
    for (const char* subject : {"budget plan", "holiday"}) {
        WYDocument doc;
        need(db.CreateDocument(&doc, WYString("Memo")), "create a document");
        WYText text;
        need(text.SetValue(WYString(subject)), "subject");
        need(doc.CreateItem(WYString("Subject"), text, 4, WYITEMOPTION_REPLACE_EXISTING, nullptr), "subject item");
        need(doc.Save(0), "save a document");
        docs.push_back(doc.GetNoteID());
    }
    // Both the folder search of "Mark" and the folder action of "File" name this folder.
    need(db.CreateFolder(WYString("Kept")), "a folder");

    const NOTEID formula = agent(db, "Mark", [](WYAgent& a) {
        need(a.SetFormula(WYFormula("SELECT Subject = \"budget plan\"; FIELD Done := \"1\""), WYAGENTFORMULATYPE_1),
             "formula");
        WYSearches searches;
        // The author is the user name the session is started with, written without its CN= and O=
        // labels.
        need(searches.Append(WYSearchByAuthor(texts({"Fuzz Designer/Acme"}), 1)), "author");
        need(searches.Append(WYSearchByTextInField(1, WYString("Subject"), WYString("plan"))), "text in field");
        need(searches.Append(WYSearchByNumberInField(WYString("Amount"), WYSEARCHNUMBERCOND_3, 1, 5)), "number");
        need(searches.Append(WYSearchByDate(1, WYSEARCHDATECOND_8, WYDatetime(WYString("2024-01-02")), WYDatetime(WYString("2024-02-03")), 7)), "date");
        need(searches.Append(WYSearchInFolder(WYString("Kept"))), "folder");
        need(searches.Append(WYSearchByFormUsed(texts({"Order"}))), "form used");
        need(searches.Append(WYSearchByTextTerms(1, texts({"budget", "plan"}))), "terms");
        need(searches.Append(WYSearchByPlainText(WYString("budget AND plan"))), "plain text");
        need(a.SetSearches(searches), "searches");
    });
    // Created after "Mark", which its run-agent action names.
    const NOTEID actions = agent(db, "File", [](WYAgent& a) {
        WYSimpleModifyFieldAction modify;
        need(modify.SetFieldName(WYString("Status")), "modify");
        need(modify.SetValueString(WYString("seen")), "value");
        need(modify.SetAppendToField(1), "append");
        // The kind goes to the constructor because one folder class serves three action types, as
        // the cases of readSimpleActions show.
        WYSimpleFolderAction folder(WYSIMPLEACTIONTYPE_FOLDER_8C);
        need(folder.SetFolderName(WYString("Kept")), "folder");
        WYSimpleRunFormulaAction run;
        need(run.SetFormula(WYFormula("FIELD Run := 1")), "run formula");
        WYSimpleRunAgentAction other;
        need(other.SetAgentName(WYString("Mark")), "run agent");
        WYSimpleSendMailAction mail;
        need(mail.SetToString(WYString("Ann Lee")), "to");
        need(mail.SetSubjectString(WYString("Seen")), "subject");
        WYSimpleActions list;
        // A kind with no class of its own here; readSimpleActions passes over it in its default
        // case.
        const WYSimpleAction plain(WYSIMPLEACTIONTYPE_PLAIN_8A);
        // The casts give the braced list a single element type, which the loop needs to deduce it;
        // the pointers refer to locals that outlive the loop.
        for (const WYSimpleAction* each : {static_cast<const WYSimpleAction*>(&modify),
                                           static_cast<const WYSimpleAction*>(&folder),
                                           static_cast<const WYSimpleAction*>(&run),
                                           static_cast<const WYSimpleAction*>(&other),
                                           static_cast<const WYSimpleAction*>(&mail), &plain})
            need(list.Append(*each), "append an action");
        need(a.SetSimpleActions(list), "simple actions");
        need(a.SetAgentSchedule(WYAGENTSCHEDULE_DAILY), "schedule");
    });
    const NOTEID script = agent(db, "Script", [](WYAgent& a) {
        need(a.SetMivoraScript(WYMivoraScript(WYString("Sub Initialize\nEnd Sub"), "\x05\x06", 2)), "script");
    });
    const std::string classes = dataDir() + "/classes";
    std::filesystem::create_directories(classes);
    // The class file is written before the agent is created, as CreateJavaCode is given its
    // directory and name.
    writeFile(classes + "/A.class", "\xCA\xFE\xBA\xBE class A");
    const NOTEID java = agent(db, "Java", [&](WYAgent& a) {
        WYAgentJava code;
        need(a.CreateJavaCode(WYString("A"), WYString(classes.c_str()), texts({"A.class"}), &code), "java");
    });
    // Runs leave run information in the objects the agents name.
    for (NOTEID id : {formula, actions}) {
        WYAgent ran;
        need(db.GetAgent(static_cast<unsigned long>(id), &ran), "the agent");
        need(ran.Open(0), "open the agent");
        (void)ran.Execute(0, WYAGENTOUTPUTOPTION_KIND_1);
        // The status of the run is ignored: an agent whose run fails is still a seed, and runInfo
        // adds nothing when no object is named.
        ran.Close();
    }
    const struct {
        const char* name;
        NOTEID id;
    } agents[] = {{"formula", formula}, {"simple-actions", actions}, {"script", script}, {"java", java}};
    for (const auto& a : agents) {
        // A fresh copy for each agent, so a seed holds the two documents and one agent, with the
        // run information after the notes.
        std::vector<NOTEID> ids = docs;
        ids.push_back(a.id);
        seed("agent_design", a.name, encode(notesOf(db, ids)) + runInfo(db, a.id));
    }
    // The older macro form, as an older release stored it.
    Note macro;
    // Built by hand and passed straight to encode, without being stored in the database first.
    macro.noteClass = NOTE_CLASS_AGENT;
    WYFormula code("FIELD Old := 1");
    // Taken by pointer and length, since compiled code may contain zero bytes that would end a C
    // string early.
    const std::string compiled(code.GetCode(), code.GetCodeLength());
    // The explicit length 7 is needed because the second byte is zero: 2 + 2 bytes come before the
    // three letters of "Old". As in every Item, the values carry no type word.
    macro.items = {{0, "$TITLE", TYPE_TEXT_LIST, std::string("\x01\x00\x03\x00Old", 7)},
                   {0, "$Flags", TYPE_TEXT, "M"},
                   {0, "$Type", TYPE_TEXT, "1"},
                   {0, "$Period", TYPE_TEXT, "1"},
                   {0, "$Operation", TYPE_TEXT, "0"},
                   {0, "$Formula", TYPE_FORMULA, compiled},
                   {0, "$Query", TYPE_TEXT, "budget"}};
    std::vector<Note> withDocs = notesOf(db, docs);
    withDocs.push_back(macro);
    seed("agent_design", "macro", encode(withDocs));
}

}  // namespace

// Form seeds come first: they pick design notes by position, and the form "Order" they save is the
// one a search of the formula agent names. Nothing here calls undoInput, so the notes made stay in
// the database afterwards.
void designSeeds(const Seed& seed) {
    WYPendrelSession& s = session();
    (void)s;
    WYDatabase db = openDatabase();
    formSeeds(db, seed);
    agentSeeds(db, seed);
    // Closes only the library's database; the engine handle behind databaseHandle stays open.
    need(db.Close(), "close the design database");
}

}  // namespace design
}  // namespace fuzz
