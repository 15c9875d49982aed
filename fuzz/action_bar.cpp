// Action bars from a database made elsewhere: the "$ACTIONS" item of forms and views (the bar
// record, the actions with their titles, formulas, scripts, simple-action lists and hide-when
// formulas) and the "$SCRIPTOBJ_n" items, read through the library's form and view handles.
// A damaged bar leaves its note closed with a status; a bar that reads answers every getter with
// a value or a status; changed through its entries and saved, it reads back with what it held,
// also in a form of its own; no engine handle stays.
//
// Input: the notes (design.h), then one byte that chooses the changes made before saving.
#include "design.h"

namespace {

using fuzz::design::call;
using fuzz::design::read;

// The titles of the bar's actions (at most 32), read through the bar's entries.
std::vector<std::string> titles(WYActions& bar) {
    std::vector<std::string> out;
    unsigned long count = 0;
    read([&] { count = bar.GetCount(); });
    for (unsigned long i = 0; i < count && i < 32; ++i) {
        std::string title;
        read([&] {
            const WYString t = bar[i].GetTitle();
            title.assign(t.GetBuf(), t.GetBufLength());
        });
        out.push_back(title);
    }
    return out;
}

void readBar(WYActions& bar) {
    read([&] { (void)bar.GetSize(); });
    read([&] { (void)bar.GetActionBarBackgroundColor(); });
    read([&] { (void)bar.GetActionBarLineStyle(); });
    read([&] { (void)bar.GetActionBarLineType(); });
    read([&] { (void)bar.GetActionBarUseSystemColor(); });
    unsigned long count = 0;
    read([&] { count = bar.GetCount(); });
    WYFormula formula;
    for (unsigned long i = 0; i < count && i < 32; ++i) {
        read([&] {
            WYAction& action = bar[i];
            (void)action.GetActionType(), (void)action.GetTitle(), (void)action.GetIconIndex();
            (void)action.GetShowInMenu(), (void)action.GetHideFromWeb(), (void)action.GetSize();
            (void)call([&] { return action.GetFormula(&formula); });
            (void)call([&] { return action.GetHideIfFormula(&formula); });
            WYMivoraScript script;
            if (call([&] { return action.GetMivoraScript(&script); }) == 0 && script.HasObjectCode())
                (void)std::string(script.GetObjectCode(), script.GetObjectCodeLength());
            WYSimpleActions simple;
            if (call([&] { return action.GetSimpleActions(&simple); }) == 0) fuzz::design::readSimpleActions(simple);
            read([&] { (void)action.GetCommand(); });
        });
    }
}

// Changes the bar as the choice byte says; the titles it then holds.
std::vector<std::string> change(WYActions& bar, uint8_t choice) {
    if (choice & 1) (void)call([&] { return bar.Append(WYAction(WYString("Fuzzed"), WYFormula("1"))); });
    if ((choice & 2) && titles(bar).size() > 0) (void)call([&] { return bar[0].SetTitle(WYString("First")); });
    if (choice & 4) (void)call([&] { return bar.Delete(0, 1); });
    if (choice & 8) (void)call([&] { return bar.SetActionBarLineStyle(2); });
    return titles(bar);
}

// The bar of a design handle (form or view) whose note opened: read, changed, saved; whether
// the note was saved with it.
template <class Handle>
bool exercise(WYDatabase& db, Handle& design, uint8_t choice) {
    WYActions bar;
    if (call([&] { return design.GetActions(&bar); }) != 0) return false;
    readBar(bar);
    const std::vector<std::string> held = change(bar, choice);
    if (call([&] { return design.SetActions(bar); }) != 0) return false;
    // A form of its own takes the same bar.
    WYForm copy;
    if (call([&] { return db.CreateForm(WYString("Bar copy"), &copy); }) == 0) {
        WYActions again;
        if (call([&] { return copy.SetActions(bar); }) == 0 && call([&] { return copy.GetActions(&again); }) == 0)
            FUZZ_CHECK(titles(again) == held, "a form given the bar holds its actions");
        read([&] { (void)copy.Close(); });
    }
    return call([&] { return design.Save(0); }) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::design::warmUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::design::session();
    fuzz::Input in(data, size);
    const std::vector<fuzz::design::Note> notes = fuzz::design::decode(in, 4);
    const uint8_t choice = in.u8();
    const std::vector<NOTEID> ids = fuzz::design::storeNotes(notes);
    {
        fuzz::NoLeaks noLeaks;
        WYDatabase db = fuzz::design::openDatabase();
        for (NOTEID id : ids) {
            WYForm form;
            if (call([&] { return db.GetNote(static_cast<unsigned long>(id), &form); }) == 0) {
                const unsigned long opened = call([&] { return form.Open(0); });
                FUZZ_CHECK(opened == 0 || !form.IsOpen(), "a form that does not open stays closed");
                if (opened == 0 && exercise(db, form, choice)) {
                    std::vector<std::string> saved;
                    WYActions bar;
                    if (call([&] { return form.GetActions(&bar); }) == 0) saved = titles(bar);
                    read([&] { (void)form.Close(); });
                    // Read again from the stored note: what the save wrote.
                    if (call([&] { return form.Open(0); }) == 0) {
                        WYActions stored;
                        if (call([&] { return form.GetActions(&stored); }) == 0)
                            FUZZ_CHECK(titles(stored) == saved, "a saved bar reads back");
                        read([&] { (void)form.Close(); });
                    }
                }
            }
            WYViewFolder view;
            if (call([&] { return db.GetNote(static_cast<unsigned long>(id), &view); }) == 0 &&
                call([&] { return view.Open(0); }) == 0) {
                exercise(db, view, choice);
                read([&] { (void)view.Close(); });
            }
        }
        (void)call([&] { return db.Close(); });
    }
    fuzz::design::undoInput();
    return 0;
}
