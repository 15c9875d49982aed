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
    // A link without a name.
    WYActiveObjectInternalLink();
    // A link of the name.
    explicit WYActiveObjectInternalLink(const WYString& name);
    // A copy of the other link.
    WYActiveObjectInternalLink(const WYActiveObjectInternalLink& other);
    // The link stored at offset in the record of body; *next (may be null) receives the offset
    // after it. Failures are thrown (WYERR_RT_INVALID, 0xC000009D, for a record that ends too
    // soon; WYERR_NULL_POINTER for a null body).
    WYActiveObjectInternalLink(unsigned long offset, WYRTObjectBody* body, unsigned long* next);
    // Nothing to free beyond the name.
    ~WYActiveObjectInternalLink() override;
    // Takes a copy of the other link.
    WYActiveObjectInternalLink& operator=(const WYActiveObjectInternalLink& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYACTIVEOBJECTINTERNALLINK.

    // The link's name (an applet's file name).
    WYString GetName() const;
    // Renames the link; WYERR_OUT_OF_RANGE (0xC000001A) for a name past 65,535 bytes.
    unsigned long SetName(const WYString& name);
    // The stored size: the link structure and the name's bytes.
    unsigned long GetSize() const;
    // Writes the link at offset into the record of body; *next (may be null) receives the
    // offset after it. A null body gives WYERR_NULL_POINTER (0xC0000017).
    unsigned long Write(unsigned long offset, WYRTObjectBody* body, unsigned long* next) const;

private:
    unsigned short NameLength = 0;
    unsigned short Second = 0;
    unsigned int Third = 0;
    WYString Name;
};

// The internal links of an active object in list order; grows in steps of ten. A plain object,
// copied by value.
class WYAPI WYActiveObjectInternalLinks : public WYPendrelClass {
public:
    // An empty list; throws WYERR_NO_MEMORY when no room can be had.
    WYActiveObjectInternalLinks();
    // A copy of the other list (WYERR_NO_MEMORY thrown).
    WYActiveObjectInternalLinks(const WYActiveObjectInternalLinks& other);
    // The links stored at offset in the record of an active object, as many as its stored
    // link count; *next (may be null) receives the offset after them. Failures are thrown.
    WYActiveObjectInternalLinks(unsigned long offset, WYActiveObjectBody* body, unsigned long* next);
    // Frees the links.
    ~WYActiveObjectInternalLinks() override;
    // Takes a copy of the other list (WYERR_NO_MEMORY thrown).
    WYActiveObjectInternalLinks& operator=(const WYActiveObjectInternalLinks& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYACTIVEOBJECTINTERNALLINKS.
    // Releases the links; count and capacity become 0.
    unsigned long Close() override;

    // The link at index; an index not below the count throws WYERR_SUBSCRIPT (0xC000001B).
    // The reference is valid until the list changes.
    WYActiveObjectInternalLink& operator[](unsigned long index) const;
    // The number of links.
    unsigned long GetCount() const { return Count; }
    // The stored size of all links.
    unsigned long GetSize() const;
    // Writes the links one after the other from offset into the record of body; *next (may be
    // null) receives the offset after them. The first failure is returned.
    unsigned long Write(unsigned long offset, WYRTObjectBody* body, unsigned long* next) const;
    // Index of the first link of the name, or -1.
    long Find(const WYString& name) const;
    // Adds a copy of the link at the end.
    unsigned long Append(const WYActiveObjectInternalLink& link);
    // Adds a copy of the link before index (the count appends); WYERR_SUBSCRIPT past the count,
    // WYERR_NO_MEMORY.
    unsigned long Insert(unsigned long index, const WYActiveObjectInternalLink& link);
    // Deletes n links from index on; WYERR_SUBSCRIPT at or past the count, WYERR_OUT_OF_RANGE
    // when they run past it.
    unsigned long Delete(unsigned long index, unsigned long n);

private:
    // A new array with room for n links holding the first keep links of the old one.
    unsigned long Resize(unsigned long n, unsigned long keep);

    WYActiveObjectInternalLink* Links = nullptr;
    unsigned long Count = 0;
    unsigned long Capacity = 0;
};

// One named parameter with a text or a formula value. A value handle: construction and
// assignment take a private copy of the other handle's parameter. Without a body the value
// operations throw WYERR_OBJECT_NOT_INITIALIZED (0xC000001E) and the status operations return
// it.
class WYAPI WYActiveObjectParameter : public WYSmartPtr {
public:
    // A null parameter.
    WYActiveObjectParameter();
    // A parameter of the name with an empty text value.
    explicit WYActiveObjectParameter(const WYString& name);
    // A private copy: an empty source throws WYERR_OBJECT_NOT_INITIALIZED, an unnamed one
    // WYERR_UNINITIALIZED_ARGUMENT (0xC000001F).
    WYActiveObjectParameter(const WYActiveObjectParameter& other);
    // Frees the parameter.
    ~WYActiveObjectParameter();
    // Takes a private copy of the other's parameter, as the copy constructor (failures thrown).
    WYActiveObjectParameter& operator=(const WYActiveObjectParameter& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYACTIVEOBJECTPARAMETER.

    // The parameter's name.
    WYString GetParameterName() const;
    // Renames the parameter; WYERR_INVALID_PARAMETER (0xC0000019) for a name past 65,535
    // bytes, or one holding "=" on a parameter with a text value (it could not be read back).
    unsigned long SetParameterName(const WYString& name);
    // True when the value is a text, or a formula.
    // @{
    int IsValueString() const;
    int IsValueFormula() const;
    // @}
    // The text value. Unnamed: WYERR_UNINITIALIZED_ARGUMENT (thrown); a formula value throws
    // WYERR_FIELD_HAS_FORMULA (0xC00000F1).
    WYString GetValueString() const;
    // Gives formula the compiled formula of the value. Unnamed: WYERR_UNINITIALIZED_ARGUMENT
    // (thrown); a text value WYERR_FIELD_HAS_STRING (0xC00000F0); null out WYERR_NULL_POINTER.
    unsigned long GetValueFormula(WYFormula* formula) const;
    // Makes the value the text; WYERR_UNINITIALIZED_ARGUMENT (thrown) for an unnamed
    // parameter, WYERR_INVALID_PARAMETER when the name holds "=".
    unsigned long SetValueString(const WYString& value);
    // Makes the value the compiled formula; WYERR_UNINITIALIZED_ARGUMENT (thrown) for an
    // unnamed parameter, WYERR_INVALID_PARAMETER for a formula without code.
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

// The ordered parameters of an active object. A value handle like the parameter: copies are
// private, and a parameter put in is copied.
class WYAPI WYActiveObjectParameters : public WYSmartPtr {
public:
    // An empty list.
    WYActiveObjectParameters();
    // A private copy of the other's list.
    WYActiveObjectParameters(const WYActiveObjectParameters& other);
    // Frees the list.
    ~WYActiveObjectParameters();
    // Takes a private copy of the other's list.
    WYActiveObjectParameters& operator=(const WYActiveObjectParameters& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYACTIVEOBJECTPARAMETERS.

    // The parameter at index, changed in place; an index not below the count throws
    // WYERR_SUBSCRIPT (0xC000001B). Valid until the list changes.
    WYActiveObjectParameter& operator[](unsigned long index);
    // The number of parameters.
    unsigned long GetCount() const;
    // The bytes the parameters take in the stored record.
    unsigned long GetSize() const;
    // Adds a copy of the parameter at the end.
    unsigned long Append(const WYActiveObjectParameter& parameter);
    // Adds a copy of the parameter before index; WYERR_SUBSCRIPT past the count,
    // WYERR_INVALID_PARAMETER for one whose record would not read back (a text value whose
    // name holds "=", a formula without code); an unnamed or null one throws.
    unsigned long Insert(unsigned long index, const WYActiveObjectParameter& parameter);
    // Deletes count parameters from index on; WYERR_SUBSCRIPT at or past the count,
    // WYERR_OUT_OF_RANGE when they run past it.
    unsigned long Delete(unsigned long index, unsigned long count);
    // Appends a new parameter of the name with the text value, or the formula value; statuses
    // as SetValueString, SetValueFormula and Insert.
    // @{
    unsigned long CreateStringParameter(const WYString& name, const WYString& value);
    unsigned long CreateFormulaParameter(const WYString& name, const WYFormula& value);
    // @}

protected:
    friend class WYActiveObjectBody;
    explicit WYActiveObjectParameters(WYActiveObjectParametersBody* body);
    WYActiveObjectParameters& operator=(WYActiveObjectParametersBody* body);
    WYActiveObjectParametersBody* GetActiveObjectParametersBody() const;

private:
    void CreateBody(WYActiveObjectParametersBody* body);
    WYActiveObjectParametersBody* EnsureBody();
};

// An active object of rich text (RT type 52, applets included): a component described by URL,
// code base, size and named parameters. Status operations report WYERR_OBJECT_NOT_INITIALIZED
// (0xC000001E) without a body; value operations throw it. A stored record that could not be
// read gives its read status (WYERR_RT_INVALID) to every operation. A change rewrites the
// record and is undone when that fails.
class WYAPI WYActiveObject : public WYRTElement {
public:
    // A null handle.
    WYActiveObject();
    // A handle to the same object.
    WYActiveObject(const WYActiveObject& other);
    // An empty object throws WYERR_OBJECT_NOT_INITIALIZED; another kind WYERR_CONVERSION
    // (0xC0000021).
    WYActiveObject(const WYRTObject& other);
    // Lets go of the object.
    ~WYActiveObject() override;
    // Refers to the object, which must be an active object (else WYERR_CONVERSION thrown).
    WYActiveObject& operator=(const WYRTObject& other);
    // Refers to the other's object.
    WYActiveObject& operator=(const WYActiveObject& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYACTIVEOBJECT.

    // The kind of component; a stored type other than 1, 2 or 3 throws
    // WYERR_ACTIVE_OBJECT_TYPE (0xC00000BB).
    WYACTIVEOBJECTTYPE GetActiveObjectType() const;
    // Where the component comes from.
    WYString GetURL() const;
    // Replaces the URL; WYERR_INVALID_PARAMETER past 65,535 bytes or a record past its limit.
    unsigned long SetURL(const WYString& url);
    // The base location of the component's code.
    WYString GetCodeBase() const;
    // Replaces the code base; statuses as SetURL's.
    unsigned long SetCodeBase(const WYString& codeBase);
    // The text shown in place of the component (empty when there is none).
    WYString GetAlternateText() const;
    // Replaces the alternate text (a record for it is added when there is none);
    // WYERR_INVALID_PARAMETER for a text too long for its record.
    unsigned long SetAlternateText(const WYString& text);
    // The width, in the width units.
    unsigned long GetWidth() const;
    // Sets the width, in the width units.
    unsigned long SetWidth(unsigned long width);
    // The height, in pixels.
    unsigned long GetHeight() const;
    // Sets the height, in pixels.
    unsigned long SetHeight(unsigned long height);
    // The unit of the width; a stored width unit code other than 0 and 3 throws
    // WYERR_RT_INVALID (0xC000009D).
    WYACTIVEOBJECTUNITTYPE GetWidthUnits() const;
    // Sets the unit of the width (pixels or percent); another value gives
    // WYERR_INVALID_PARAMETER.
    unsigned long SetWidthUnits(WYACTIVEOBJECTUNITTYPE units);
    // The unit of the height: always pixels.
    WYACTIVEOBJECTUNITTYPE GetHeightUnits() const;
    // Accepts pixels (0); another unit gives WYERR_INVALID_PARAMETER.
    unsigned long SetHeightUnits(WYACTIVEOBJECTUNITTYPE units);
    // A private copy of the object's parameters; null out WYERR_NULL_POINTER (0xC0000017).
    unsigned long GetActiveObjectParameters(WYActiveObjectParameters* parameters) const;
    // Replaces the object's parameters by a copy of the list; WYERR_INVALID_PARAMETER for more
    // than 65,535 or a record past its limit (the old ones stay).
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
// a new applet; the file operations need the applet placed in the rich text of a note record
// (else the rich text's status, or WYERR_ITEM_NOT_IN_NOTE, 0xC0000048). A file name names a
// file of the directory and nothing more: only its file-name part is used, and one that names
// no file gives WYERR_INVALID_PARAMETER (0xC0000019).
class WYAPI WYRTJavaApplet : public WYActiveObject {
public:
    // A null handle.
    WYRTJavaApplet();
    // A handle to the same applet.
    WYRTJavaApplet(const WYRTJavaApplet& other);
    // An empty object throws WYERR_OBJECT_NOT_INITIALIZED; another kind WYERR_CONVERSION
    // (0xC0000021).
    WYRTJavaApplet(const WYRTObject& other);
    // Lets go of the applet.
    ~WYRTJavaApplet() override;
    // Refers to the object, which must be an applet (else WYERR_CONVERSION thrown).
    WYRTJavaApplet& operator=(const WYRTObject& other);
    // Refers to the other's applet.
    WYRTJavaApplet& operator=(const WYRTJavaApplet& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYRTJAVAAPPLET.

    // The applet's main class.
    WYString GetBaseClassName() const;
    // Sets the applet's main class; an empty handle first gets a new applet.
    unsigned long SetBaseClassName(const WYString& name);
    // The name scripts use for the applet.
    WYString GetObjectName() const;
    // Sets the applet's object name; an empty handle first gets a new applet.
    unsigned long SetObjectName(const WYString& name);
    // The listed files' attachment names, in list order.
    WYText GetFilenames() const;
    // Attaches directory/file to the note record under the name file (in place of an
    // attachment of that name) and lists it; an empty handle first gets a new applet.
    // WYERR_INVALID_PARAMETER for an empty file or directory, WYERR_ALREADY_IN_LIST
    // (0xC0000015) for a file listed already. The attachment goes again when the list cannot be
    // written.
    unsigned long ImportFile(const WYString& file, const WYString& directory);
    // ImportFile for each file of the list in turn; the first failure ends it (the files before
    // it stay).
    unsigned long ImportFiles(const WYText& files, const WYString& directory);
    // Attaches directory/file again in place of the listed file's attachment;
    // WYERR_JAVA_CODE_MISSING (0xC00000F4) for a file not listed.
    unsigned long ReimportFile(const WYString& file, const WYString& directory);
    // ReimportFile for every listed file from the directory; the first failure ends it.
    unsigned long ReimportAllFiles(const WYString& directory);
    // Writes the listed file's attachment to the file at path; WYERR_JAVA_CODE_MISSING for a
    // file not listed or not attached.
    unsigned long ExportFile(const WYString& file, const WYString& path) const;
    // Writes every listed file into the directory under its name; WYERR_INVALID_PARAMETER for
    // an empty directory. The first failure ends it.
    unsigned long ExportAllFiles(const WYString& directory) const;
    // Deletes the listed file's attachment from the note record and takes it off the list;
    // WYERR_JAVA_CODE_MISSING for a file not listed or not attached, WYERR_INVALID_PARAMETER
    // for an empty name.
    unsigned long RemoveFile(const WYString& file);
    // RemoveFile for every listed file; the first failure ends it.
    unsigned long RemoveAllFiles();
    // Moves the listed file to position (from 0) in the list; WYERR_SUBSCRIPT (0xC000001B) at
    // or past the count, WYERR_NO_MATCH (0xC0000003) for a file not listed.
    unsigned long ReorderFilename(const WYString& file, unsigned long position);
    // The bytes of the applet's records.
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
