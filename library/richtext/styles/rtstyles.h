// The styles level of rich text: the bodies of paragraph styles and named styles, detached from
// any rich text, and the body of the note's font table item. The model below declares the
// records' bodies (font table, font styles, paragraph definitions and style names) that the
// parser builds.
#pragma once

#include "wyrtint.h"

// The body of a paragraph style: a definition and, when the paragraph hides by formula, a
// hide-when record, both detached from any rich text.
class WYParagraphStyleBody : public WYBody {
public:
    WYParagraphStyleBody(const CDPABDEFINITION& definition, const WYFormula* hideIf, WYUNITS units);
    WYParagraphStyleBody(const WYPABDefinition& definition, const WYPABHide& hide);
    WYParagraphStyleBody(WORD pabID, WYUNITS units);
    ~WYParagraphStyleBody() override;
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;

    virtual unsigned long Copy(WYParagraphStyleBody* source);
    virtual unsigned long GetHideIfFormula(WYFormula* formula);
    virtual unsigned long GetPABHide(WYPABHide* hide);
    virtual unsigned long GetPABStyleName(WYPABStyleName* name);
    virtual int IsEqual(const WYPABDefinition& definition, const WYPABHide& hide);
    virtual int IsNamed() const { return FALSE; }
    virtual unsigned long SetDefaults();
    virtual unsigned long SetHideIfFormula(const WYFormula& formula);
    virtual unsigned long SetPABID(WORD id);

    unsigned long GetPABDefinition(WYPABDefinition* definition);
    WYPABDefinitionBody* Definition() const;
    WYPABDefinition& DefinitionHandle() { return PABDefinition; }

protected:
    // Copy and hide-when handling without the named-style overrides.
    unsigned long BaseCopy(WYParagraphStyleBody* source);
    unsigned long BaseSetHideIfFormula(const WYFormula& formula);

    WYPABHide PABHide;
    WYPABDefinition PABDefinition;
};

// A paragraph style with a style-name record; it never holds a hide-when record.
class WYNamedStyleBody : public WYParagraphStyleBody {
public:
    explicit WYNamedStyleBody(const WYString& name);
    WYNamedStyleBody(const WYString& name, WYParagraphStyleBody* style);
    WYNamedStyleBody(const WYPABDefinition& definition, const WYPABStyleName& styleName);
    ~WYNamedStyleBody() override;
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;
    unsigned long Copy(WYParagraphStyleBody* source) override;
    unsigned long GetHideIfFormula(WYFormula* formula) override;
    unsigned long GetPABStyleName(WYPABStyleName* name) override;
    int IsEqual(const WYPABDefinition& definition, const WYPABHide& hide) override;
    int IsNamed() const override { return TRUE; }
    unsigned long SetDefaults() override;
    unsigned long SetHideIfFormula(const WYFormula& formula) override;
    unsigned long SetPABID(WORD id) override;
    virtual int IsEqual(const WYPABDefinition& definition, const WYPABStyleName& styleName);

    unsigned long Redefine(WYParagraphStyleBody* style);
    WYPABStyleName& StyleName() { return PABStyleName; }

private:
    WYPABStyleName PABStyleName;
};

// Makes the body of a note's "$Fonts" item (registered with the note's composite-item choice).
WYItemBody* MakeFontTableItemBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
