// wyview.h - views and folders: the design note records of class 0x0008.
#ifndef WYVIEW_H
#define WYVIEW_H

#include "wynote.h"

// The body of an open view or folder design note.
class WYAPI WYViewFolderBody : public WYNoteBody {
public:
    // Over an engine note the caller opened; the view open flags are kept for the view.
    WYViewFolderBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror, int kind, unsigned long viewFlags);
    ~WYViewFolderBody() override;
    WYCLASSID GetClassID() const override;
    unsigned long GetViewFlags() const { return ViewFlags; }

private:
    std::uint32_t ViewFlags = 0;
};

// The handle of a view or folder. Open passes its flags to the view body; the engine opens
// the note record with flags 0.
class WYAPI WYViewFolder : public WYNote {
public:
    WYViewFolder();
    WYViewFolder(const WYViewFolder& other);
    ~WYViewFolder();
    WYViewFolder& operator=(const WYViewFolder& other);
    WYCLASSID GetClassID() const override;
    unsigned long Open(unsigned long flags) override;

protected:
    void ValidateNoteType(unsigned short noteClass) override;
    void ValidateNoteType(const WYNoteBody* body) override;
    void ValidateNoteType(const WYNote& note) override;
};

#endif
