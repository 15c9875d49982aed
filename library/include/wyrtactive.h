// wyrtactive.h - active objects of rich text (components described by URL, code base, class
// name, object name and named parameters) and applets, whose code files travel with the
// document as file attachments of the same note record.
#ifndef WYRTACTIVE_H
#define WYRTACTIVE_H

#include "wycommon.h"
#include "wyformula.h"
#include "wyrtobj.h"
#include "wystring.h"
#include "wytext.h"

#define WYERR_ACTIVE_OBJECT_TYPE 0xC00000BBUL  // "The type of this active object is unknown"
#define WYERR_FIELD_HAS_STRING 0xC00000F0UL    // "Field contains a string"
#define WYERR_FIELD_HAS_FORMULA 0xC00000F1UL   // "Field contains a formula"
#define WYERR_JAVA_CODE_MISSING 0xC00000F4UL   // "Java code is missing"

// The kind of component an active object embeds (the stored object type).
enum WYACTIVEOBJECTTYPE {
    WYACTIVEOBJECTTYPE_APPLET = 1,
    WYACTIVEOBJECTTYPE_PLUGIN = 2,
    WYACTIVEOBJECTTYPE_CONTROL = 3,
};

// The unit of an active object's width (stored as code 0 or 3); the height's is always 0.
enum WYACTIVEOBJECTUNITTYPE {
    WYACTIVEOBJECTUNIT_PIXELS = 0,
    WYACTIVEOBJECTUNIT_PERCENT = 1,
};

class WYActiveObjectBody;
class WYActiveObjectParameterBody;
class WYActiveObjectParametersBody;
class WYRTJavaAppletBody;
class WYRTObjectBody;

// One internal link of an active object (an applet's code file): a name and two further fields
// that are written back as they were read. A plain object, copied by value.
class WYAPI WYActiveObjectInternalLink : public WYPendrelClass {
public:
    WYActiveObjectInternalLink();
    explicit WYActiveObjectInternalLink(const WYString& name);
    WYActiveObjectInternalLink(const WYActiveObjectInternalLink& other);
    // The link stored at offset in the record of body; *next (may be null) receives the offset
    // after it. Failures are thrown (0xC000009D for a record that ends too soon).
    WYActiveObjectInternalLink(unsigned long offset, WYRTObjectBody* body, unsigned long* next);
    ~WYActiveObjectInternalLink() override;
    WYActiveObjectInternalLink& operator=(const WYActiveObjectInternalLink& other);
    WYCLASSID GetClassID() const override;

    WYString GetName() const;
    unsigned long SetName(const WYString& name);
    // The stored size: the link structure and the name's bytes.
    unsigned long GetSize() const;
    // Writes the link at offset into the record of body; *next (may be null) receives the
    // offset after it. A null body gives 0xC0000017.
    unsigned long Write(unsigned long offset, WYRTObjectBody* body, unsigned long* next) const;

private:
    unsigned short NameLength = 0;
    unsigned short Second = 0;
    unsigned int Third = 0;
    WYString Name;
};

// The internal links of an active object in list order; grows in steps of ten.
class WYAPI WYActiveObjectInternalLinks : public WYPendrelClass {
public:
    WYActiveObjectInternalLinks();
    WYActiveObjectInternalLinks(const WYActiveObjectInternalLinks& other);
    // The links stored at offset in the record of an active object, as many as its stored
    // link count; *next (may be null) receives the offset after them. Failures are thrown.
    WYActiveObjectInternalLinks(unsigned long offset, WYActiveObjectBody* body, unsigned long* next);
    ~WYActiveObjectInternalLinks() override;
    WYActiveObjectInternalLinks& operator=(const WYActiveObjectInternalLinks& other);
    WYCLASSID GetClassID() const override;
    // Releases the links; count and capacity become 0.
    unsigned long Close() override;

    // The link at index; an index not below the count throws 0xC000001B.
    WYActiveObjectInternalLink& operator[](unsigned long index) const;
    unsigned long GetCount() const { return Count; }
    unsigned long GetSize() const;
    unsigned long Write(unsigned long offset, WYRTObjectBody* body, unsigned long* next) const;
    // Index of the first link of the name, or -1.
    long Find(const WYString& name) const;
    unsigned long Append(const WYActiveObjectInternalLink& link);
    unsigned long Insert(unsigned long index, const WYActiveObjectInternalLink& link);
    unsigned long Delete(unsigned long index, unsigned long n);

private:
    // A new array with room for n links holding the first keep links of the old one.
    unsigned long Resize(unsigned long n, unsigned long keep);

    WYActiveObjectInternalLink* Links = nullptr;
    unsigned long Count = 0;
    unsigned long Capacity = 0;
};

// One named parameter with a text or a formula value. A value handle: construction and
// assignment take a private copy of the other handle's parameter.
class WYAPI WYActiveObjectParameter : public WYSmartPtr {
public:
    WYActiveObjectParameter();
    explicit WYActiveObjectParameter(const WYString& name);
    // An empty source throws 0xC000001E, an unnamed one 0xC000001F.
    WYActiveObjectParameter(const WYActiveObjectParameter& other);
    ~WYActiveObjectParameter();
    WYActiveObjectParameter& operator=(const WYActiveObjectParameter& other);
    WYCLASSID GetClassID() const override;

    WYString GetParameterName() const;
    unsigned long SetParameterName(const WYString& name);
    int IsValueString() const;
    int IsValueFormula() const;
    // Unnamed: 0xC000001F (thrown); a formula value throws 0xC00000F1.
    WYString GetValueString() const;
    // Unnamed: 0xC000001F (thrown); a text value 0xC00000F0; null out 0xC0000017.
    unsigned long GetValueFormula(WYFormula* formula) const;
    unsigned long SetValueString(const WYString& value);
    unsigned long SetValueFormula(const WYFormula& value);
    // The bytes the parameter takes in the stored record.
    unsigned long GetSize() const;

protected:
    friend class WYActiveObjectParametersBody;
    explicit WYActiveObjectParameter(WYActiveObjectParameterBody* body);
    WYActiveObjectParameter& operator=(WYActiveObjectParameterBody* body);
    WYActiveObjectParameterBody* GetActiveObjectParameterBody() const;

private:
    // A private copy of the body (null: a new default body) replaces the handle's.
    void CreateBody(WYActiveObjectParameterBody* body);
};

// The ordered parameters of an active object. A value handle like the parameter.
class WYAPI WYActiveObjectParameters : public WYSmartPtr {
public:
    WYActiveObjectParameters();
    WYActiveObjectParameters(const WYActiveObjectParameters& other);
    ~WYActiveObjectParameters();
    WYActiveObjectParameters& operator=(const WYActiveObjectParameters& other);
    WYCLASSID GetClassID() const override;

    // An index not below the count throws 0xC000001B.
    WYActiveObjectParameter& operator[](unsigned long index);
    unsigned long GetCount() const;
    unsigned long GetSize() const;
    unsigned long Append(const WYActiveObjectParameter& parameter);
    unsigned long Insert(unsigned long index, const WYActiveObjectParameter& parameter);
    unsigned long Delete(unsigned long index, unsigned long count);
    unsigned long CreateStringParameter(const WYString& name, const WYString& value);
    unsigned long CreateFormulaParameter(const WYString& name, const WYFormula& value);

protected:
    friend class WYActiveObjectBody;
    explicit WYActiveObjectParameters(WYActiveObjectParametersBody* body);
    WYActiveObjectParameters& operator=(WYActiveObjectParametersBody* body);
    WYActiveObjectParametersBody* GetActiveObjectParametersBody() const;

private:
    void CreateBody(WYActiveObjectParametersBody* body);
    WYActiveObjectParametersBody* EnsureBody();
};

// An active object of rich text (RT type 52, applets included). Status operations report
// 0xC000001E without a body; value operations throw it.
class WYAPI WYActiveObject : public WYRTElement {
public:
    WYActiveObject();
    WYActiveObject(const WYActiveObject& other);
    // An empty object throws 0xC000001E; another kind 0xC0000021.
    WYActiveObject(const WYRTObject& other);
    ~WYActiveObject() override;
    WYActiveObject& operator=(const WYRTObject& other);
    WYActiveObject& operator=(const WYActiveObject& other);
    WYCLASSID GetClassID() const override;

    // A stored type other than 1, 2 or 3 throws 0xC00000BB.
    WYACTIVEOBJECTTYPE GetActiveObjectType() const;
    WYString GetURL() const;
    unsigned long SetURL(const WYString& url);
    WYString GetCodeBase() const;
    unsigned long SetCodeBase(const WYString& codeBase);
    WYString GetAlternateText() const;
    unsigned long SetAlternateText(const WYString& text);
    unsigned long GetWidth() const;
    unsigned long SetWidth(unsigned long width);
    unsigned long GetHeight() const;
    unsigned long SetHeight(unsigned long height);
    // A stored width unit code other than 0 and 3 throws 0xC000009D.
    WYACTIVEOBJECTUNITTYPE GetWidthUnits() const;
    unsigned long SetWidthUnits(WYACTIVEOBJECTUNITTYPE units);
    WYACTIVEOBJECTUNITTYPE GetHeightUnits() const;
    unsigned long SetHeightUnits(WYACTIVEOBJECTUNITTYPE units);
    // A private copy of the object's parameters; null out 0xC0000017.
    unsigned long GetActiveObjectParameters(WYActiveObjectParameters* parameters) const;
    unsigned long SetActiveObjectParameters(const WYActiveObjectParameters& parameters);

protected:
    explicit WYActiveObject(WYActiveObjectBody* body);
    // Takes the body after the type check (another kind throws 0xC0000021).
    WYActiveObject& operator=(WYActiveObjectBody* body);
    WYActiveObjectBody* GetActiveObjectBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// An applet (RT type 53): an active object whose code files are file attachments of the note
// record, listed by attachment name. The naming and importing operations give an empty handle
// a new applet; the file operations need the applet placed in the rich text of a note record.
class WYAPI WYRTJavaApplet : public WYActiveObject {
public:
    WYRTJavaApplet();
    WYRTJavaApplet(const WYRTJavaApplet& other);
    // An empty object throws 0xC000001E; another kind 0xC0000021.
    WYRTJavaApplet(const WYRTObject& other);
    ~WYRTJavaApplet() override;
    WYRTJavaApplet& operator=(const WYRTObject& other);
    WYRTJavaApplet& operator=(const WYRTJavaApplet& other);
    WYCLASSID GetClassID() const override;

    WYString GetBaseClassName() const;
    unsigned long SetBaseClassName(const WYString& name);
    WYString GetObjectName() const;
    unsigned long SetObjectName(const WYString& name);
    // The listed files' attachment names, in list order.
    WYText GetFilenames() const;
    // Attaches directory/file to the note record under the name file and lists it.
    unsigned long ImportFile(const WYString& file, const WYString& directory);
    unsigned long ImportFiles(const WYText& files, const WYString& directory);
    unsigned long ReimportFile(const WYString& file, const WYString& directory);
    unsigned long ReimportAllFiles(const WYString& directory);
    unsigned long ExportFile(const WYString& file, const WYString& path) const;
    unsigned long ExportAllFiles(const WYString& directory) const;
    unsigned long RemoveFile(const WYString& file);
    unsigned long RemoveAllFiles();
    unsigned long ReorderFilename(const WYString& file, unsigned long position);
    unsigned long GetSize() const override;

protected:
    explicit WYRTJavaApplet(WYRTJavaAppletBody* body);
    // Takes the body after the type check (another kind throws 0xC0000021).
    WYRTJavaApplet& operator=(WYRTJavaAppletBody* body);
    WYRTJavaAppletBody* GetRTJavaAppletBody() const;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;

private:
    // Gives a handle without a body a new applet; status.
    unsigned long EnsureBody();
};

#endif
