// The mapping database template: its title and its two lookup views.
#include "pdamaptemplate.h"

namespace pdamap {

namespace {

// A view of one sorted key column (a field, or a formula when the field is empty).
unsigned long AddKeyView(WYDatabase& db, const char* name, const char* field, const char* formula)
{
    WYViewFolder view;
    unsigned long status = db.CreateView(WYString(name), &view);
    if (status)
        return status;
    // Removes whatever columns the new view starts with, so the key column is the only one. Index
    // 0 is deleted each time because the rest move down.
    while (status == 0 && view.GetColumnCount() > 0)
        status = view.DeleteColumn(0UL);
    WYVFColumn column;
    if (status == 0)
        status = view.AppendColumn(&column);
    // Callers pass either a field or a formula and null for the other, so just one of these two
    // steps runs.
    if (status == 0 && field)
        status = column.SetFieldName(WYString(field));
    if (status == 0 && formula)
        status = column.SetFormula(WYFormula(formula));
    if (status == 0)
        status = column.SetTitle(WYString("Key"));
    if (status == 0) {
        status = column.SetSortOption(WYVFSORTOPTION_ASCENDING);
        column.SetUseCaseSensitiveSort(0);
    }
    // Both views leave out documents with an empty PdaRecordId, also the one keyed by PdaNoteRef.
    if (status == 0)
        status = view.SetSelectionFormula(WYFormula("SELECT PdaRecordId != \"\""));
    if (status == 0)
        status = view.Save(0);
    // Closed even after a failed step; the earlier failure is returned in preference to the status
    // of Close.
    const unsigned long closed = view.Close();
    return status ? status : closed;
}

}  // namespace

unsigned long MakeTemplate(WYPendrelSession& session, const std::string& path)
{
    WYCreateDatabaseOptions options;
    options.SetOverwriteExistingFile(1);
    WYDatabase db;
    unsigned long status = session.CreateDatabase(WYString(path.c_str()), WYString(""), options, &db);
    // Opens the database only if creating it did not already leave it open.
    if (status == 0 && !db.IsOpen())
        status = db.Open();
    if (status)
        return status;
    status = db.SetTitle(WYString("Handheld mapping"));
    if (status == 0)
        status = db.SetTemplateName(WYString("PdaMap"));
    if (status == 0)
        status = AddKeyView(db, "($PdaRecordMap)", "PdaRecordId", nullptr);
    // The key is computed as text, so a lookup here has to pass the reference in the same text
    // form.
    if (status == 0)
        status = AddKeyView(db, "($PdaNoteMap)", nullptr, "@Text(PdaNoteRef)");
    // Reached after a failed step too, so the database does not stay open; the first failure still
    // wins.
    const unsigned long closed = db.Close();
    return status ? status : closed;
}

}  // namespace pdamap
