// wyform.h - forms, subforms and shared fields: the design note records of classes 0x0004
// (a subform has "U" in its "$Flags") and 0x0400.
#ifndef WYFORM_H
#define WYFORM_H

#include "wynote.h"

class WYAPI WYFormBody : public WYNoteBody {
public:
    WYFormBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror);
    ~WYFormBody() override;
    WYCLASSID GetClassID() const override;
    // Removes a name from the "$SubForms" list, deleting the item when it becomes empty; a
    // form that is not open gives 0xC000007B, an empty name 0xC0000025.
    unsigned long RemoveSubformName(const WYString& name);
};

class WYAPI WYSubformBody : public WYNoteBody {
public:
    WYSubformBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror);
    ~WYSubformBody() override;
    WYCLASSID GetClassID() const override;
};

class WYAPI WYSharedFieldBody : public WYNoteBody {
public:
    WYSharedFieldBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror);
    ~WYSharedFieldBody() override;
    WYCLASSID GetClassID() const override;
};

class WYAPI WYForm : public WYNote {
public:
    WYForm();
    WYForm(const WYForm& other);
    ~WYForm();
    WYForm& operator=(const WYForm& other);
    WYCLASSID GetClassID() const override;

protected:
    void ValidateNoteType(unsigned short noteClass) override;
    void ValidateNoteType(const WYNoteBody* body) override;
    void ValidateNoteType(const WYNote& note) override;
};

class WYAPI WYSubform : public WYNote {
public:
    WYSubform();
    WYSubform(const WYSubform& other);
    ~WYSubform();
    WYSubform& operator=(const WYSubform& other);
    WYCLASSID GetClassID() const override;

protected:
    void ValidateNoteType(unsigned short noteClass) override;
    void ValidateNoteType(const WYNoteBody* body) override;
    void ValidateNoteType(const WYNote& note) override;
};

class WYAPI WYSharedField : public WYNote {
public:
    WYSharedField();
    WYSharedField(const WYSharedField& other);
    ~WYSharedField();
    WYSharedField& operator=(const WYSharedField& other);
    WYCLASSID GetClassID() const override;

protected:
    void ValidateNoteType(unsigned short noteClass) override;
    void ValidateNoteType(const WYNoteBody* body) override;
    void ValidateNoteType(const WYNote& note) override;
};

#endif
