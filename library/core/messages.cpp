// The library's status messages, indexed by the low 16 bits of the status. Entry 0 is null.
#include "wycoreint.h"

namespace wy {

// Turns a status into its text by position alone, so an entry added, dropped or moved in the
// middle shifts the text of every status after it. Numbering runs on unbroken from the 0xC000
// codes (up to 0x00F9) into the 0xD000 codes (from 0x00FA), so the low half alone picks one slot:
// 0xC000002C gives entry 44, 0xD00000FB entry 251. The last index is 0x0113, 275, hence the size
// of 276; with too few strings the tail would silently be null, with too many it would not
// compile. Texts are not unique: entries 3 and 250 read the same.
const char* const kLibraryMessages[276] = {
    nullptr,
    "Assertion failed",  // 0xC0000001
    "(no error message available)",  // 0xC0000002
    "No match found",  // 0xC0000003
    "Function has not been implemented",  // 0xC0000004
    "Function or type no longer supported",  // 0xC0000005
    "This function is inappropriate for this object",  // 0xC0000006
    "This function should not be called in this situation",  // 0xC0000007
    "unexpected() function called",  // 0xC0000008
    "terminate() function called",  // 0xC0000009
    "API program is incompatible with this version of the API library",  // 0xC000000A
    "Pendrel session has not been initialized",  // 0xC000000B
    "Pendrel session has already been initialized",  // 0xC000000C
    "Cannot initialize a new Pendrel session after calling Term",  // 0xC000000D
    "The PENDREL.INI file cannot be found on the search path (PATH)",  // 0xC000000E
    "LogEntry object is invalid",  // 0xC000000F
    "Pendrel Addin has already been initialized",  // 0xC0000010
    "An invalid Addin Status Line ID has been passed in",  // 0xC0000011
    "Cannot delete the default status line for this Addin",  // 0xC0000012
    "Object not in object list",  // 0xC0000013
    "WYSortedObjectList::AddObject requires sort key",  // 0xC0000014
    "Object already in object list",  // 0xC0000015
    "Object must be on heap to be added to object list",  // 0xC0000016
    "Null pointer or invalid object passed to function",  // 0xC0000017
    "Argument passed to function cannot be NULL; initialize it first",  // 0xC0000018
    "Invalid parameter passed to function",  // 0xC0000019
    "Function parameter is out of range",  // 0xC000001A
    "Array subscript is out of range",  // 0xC000001B
    "Object passed to function must be open",  // 0xC000001C
    "Object has already been closed",  // 0xC000001D
    "Object has not been initialized",  // 0xC000001E
    "Uninitialized object passed to function",  // 0xC000001F
    "Object must have a name",  // 0xC0000020
    "Couldn't perform conversion",  // 0xC0000021
    "Cannot insert this type into this object",  // 0xC0000022
    "Object is not of correct type",  // 0xC0000023
    "Object or data is corrupted",  // 0xC0000024
    "Null string passed to function",  // 0xC0000025
    "String length exceeds maximum allowed for this function",  // 0xC0000026
    "Error encountered while using WYL to determine string size",  // 0xC0000027
    "Insufficient memory",  // 0xC0000028
    "The memory allocated for the output parameter is too small",  // 0xC0000029
    "Memory for this object has already been allocated",  // 0xC000002A
    "Cannot allocate memory while WYDeleteAllObjects executes",  // 0xC000002B
    "WYDelete: memory block not allocated by WYNew",  // 0xC000002C
    "Memory initialization error: unable to create mutex",  // 0xC000002D
    "Memory allocation error: unable to obtain mutex",  // 0xC000002E
    "Invalid or missing database pathname",  // 0xC000002F
    "Unable to perform operation due to unopened database",  // 0xC0000030
    "Specified note(s) and note array must be in the same database",  // 0xC0000031
    "Database pathname is a directory",  // 0xC0000032
    "Database is not a design template",  // 0xC0000033
    "Cannot create database: the specified pathname already exists",  // 0xC0000034
    "Cannot create ACL in new database",  // 0xC0000035
    "Can only get one WYACL object",  // 0xC0000036
    "ACL must be open in order to use this function",  // 0xC0000037
    "Invalid role character",  // 0xC0000038
    "The note already exists in the database",  // 0xC0000039
    "Unable to create new note",  // 0xC000003A
    "Unable to perform operation due to unopened note",  // 0xC000003B
    "Cannot add new note without saving it first",  // 0xC000003C
    "Incorrect note type specified",  // 0xC000003D
    "Unable to calculate note size",  // 0xC000003E
    "Function invalid for items in a note",  // 0xC000003F
    "Item is uninitialized, possibly because the note containing the item has been closed",  // 0xC0000040
    "Item already exists in the note",  // 0xC0000041
    "Incorrect item type specified",  // 0xC0000042
    "Offset is beyond the range of the item",  // 0xC0000043
    "Couldn't convert date or time",  // 0xC0000044
    "Couldn't adjust date or time",  // 0xC0000045
    "This operation cannot be performed on a special date/time value",  // 0xC0000046
    "This operation cannot be performed on the result of a full-text search",  // 0xC0000047
    "This operation cannot be performed on an item that is not in a note",  // 0xC0000048
    "Cannot insert the specified WYDatetimes object at the specified position; use Append instead",  // 0xC0000049
    "The WYDatetimes entry at the specified position cannot be a date/time range",  // 0xC000004A
    "The WYDatetimes entry at the specified position must be a date/time range",  // 0xC000004B
    "Item does not exist in the note",  // 0xC000004C
    "Cannot locate mail database",  // 0xC000004D
    "Document's database is not the user's mail file",  // 0xC000004E
    "Can't make response document, parent's database doesn't match the doc's",  // 0xC000004F
    "Server mail function not supported",  // 0xC0000050
    "Invalid mail message",  // 0xC0000051
    "Prevent copying function enabled, can't copy message",  // 0xC0000052
    "Invalid view or folder",  // 0xC0000053
    "Invalid calendar view or folder",  // 0xC0000054
    "Error initializing view or folder data",  // 0xC0000055
    "Empty array, view/folder, or navigator passed to function",  // 0xC0000056
    "View or folder must be saved before accessing entries",  // 0xC0000057
    "View or folder must be open in order to use this function",  // 0xC0000058
    "Object is not associated with this view or folder",  // 0xC0000059
    "Unsupported view or folder version",  // 0xC000005A
    "Unable to read view or folder design information",  // 0xC000005B
    "Design object already exists for this view or folder",  // 0xC000005C
    "No collection open for this view, folder, or navigator",  // 0xC000005D
    "WYVFFindKeys object already has maximum number of keys",  // 0xC000005E
    "WYVFFindKeys ITEM_TABLE exceeds maximum size",  // 0xC000005F
    "This operation requires the WYViewFolder::Open WYVFOPENFLAGS_USE_UNREAD_LIST flag",  // 0xC0000060
    "Cannot add the requested number of columns",  // 0xC0000061
    "This operation cannot be performed on a navigator obtained using FTSearch or Find",  // 0xC0000062
    "Cannot delete category or total entry",  // 0xC0000063
    "Cannot get document for category or total entry",  // 0xC0000064
    "No entries in this view, folder, or navigator",  // 0xC0000065
    "Cannot create view or folder entry",  // 0xC0000066
    "Cannot delete entries that do not belong to this navigator",  // 0xC0000067
    "WYVFEntry::operator[]: cannot translate special @function value",  // 0xC0000068
    "WYVFEntry::operator[]: cannot evaluate column formula",  // 0xC0000069
    "Unexpected QIFReadEntries failure",  // 0xC000006A
    "View or folder name (including alias) is too long",  // 0xC000006B
    "A view or folder with the specified name already exists",  // 0xC000006C
    "This operation can only be performed on a folder",  // 0xC000006D
    "This operation cannot be performed on a folder",  // 0xC000006E
    "This operation can only be performed on a calendar view or folder",  // 0xC000006F
    "This operation cannot be performed on a calendar view or folder",  // 0xC0000070
    "This operation is not supported with the WYVFOPENFLAGS_DESIGN_ONLY flag",  // 0xC0000071
    "Starting and ending time slot hours overlap",  // 0xC0000072
    "Secondary sort column cannot be the current column",  // 0xC0000073
    "No columns available to use as secondary sort column",  // 0xC0000074
    "WYVFColumn::SetHeadingSortViewFolder: cannot specify the current view or folder",  // 0xC0000075
    "View or folder must have a valid name before it can be saved",  // 0xC0000076
    "Cannot change column's internal name if value is based on field name",  // 0xC0000077
    "Cannot create view or folder collection because WYVFOPENFLAGS_NO_CREATE was specified",  // 0xC0000078
    "Find: number of search keys exceeds number of indexed columns",  // 0xC0000079
    "Form must have a valid name before it can be saved",  // 0xC000007A
    "Unable to perform operation due to unopened form",  // 0xC000007B
    "Form name (including alias) is too long",  // 0xC000007C
    "A form with the specified name already exists",  // 0xC000007D
    "This operation can only be performed on a form note",  // 0xC000007E
    "A form field with this name is already a member of the form",  // 0xC000007F
    "Illegal characters in the field name",  // 0xC0000080
    "Object, created with Pendrel 4.6 and above, was edited with Pendrel 4.5, or lower",  // 0xC0000081
    "No formula specified for computed field",  // 0xC0000082
    "Field is too large",  // 0xC0000083
    "Field does not contain a formula for choices",  // 0xC0000084
    "Field does not contain a list for choices",  // 0xC0000085
    "Database contains more than one form with the specified name",  // 0xC0000086
    "Subform must have a valid name before it can be saved",  // 0xC0000087
    "A subform with the specified name already exists",  // 0xC0000088
    "Cannot insert an object of this type into a subform",  // 0xC0000089
    "The subform must be contained by a database",  // 0xC000008A
    "Cannot locate subform note",  // 0xC000008B
    "Subform with the specified name already exists in the database",  // 0xC000008C
    "Subform name (including alias) is too long",  // 0xC000008D
    "Database contains more than one subform with the specified name",  // 0xC000008E
    "Attempt to insert subform with duplicate name from another database",  // 0xC000008F
    "Shared field with this name already exists in database",  // 0xC0000090
    "Attempt to insert shared field from another database",  // 0xC0000091
    "Specified shared field does not exist in the database",  // 0xC0000092
    "Agent must be open in order to use this function",  // 0xC0000093
    "The agent type is inappropriate",  // 0xC0000094
    "Agent must have a name",  // 0xC0000095
    "Agent name is too long",  // 0xC0000096
    "Agent already initialized",  // 0xC0000097
    "Agent was not initialized",  // 0xC0000098
    "Unable to retrieve run data for the agent",  // 0xC0000099
    "An agent with the specified name already exists",  // 0xC000009A
    "An empty richtext object is expected",  // 0xC000009B
    "A different rich text type is expected",  // 0xC000009C
    "Rich text object is invalid",  // 0xC000009D
    "Selection of rich text is invalid",  // 0xC000009E
    "Rich text hotspot cannot contain tables, sections, or other hotspots",  // 0xC000009F
    "This action is not supported in hotspots",  // 0xC00000A0
    "Graphic rich text object is invalid",  // 0xC00000A1
    "Cannot add a child to a richtext element",  // 0xC00000A2
    "Users cannot access rich text characters directly",  // 0xC00000A3
    "Rich text object is not member of container",  // 0xC00000A4
    "Rich text object is already a member of container",  // 0xC00000A5
    "Rich text parser stack overflow",  // 0xC00000A6
    "Cannot use WYCompositeData to manipulate the given CD Record type",  // 0xC00000A7
    "Cannot create new attachment from an attachment that is signed",  // 0xC00000A8
    "Cannot create an attachment or embedded object without a note",  // 0xC00000A9
    "Cannot create new attachment from uninitialized argument",  // 0xC00000AA
    "Rich text cursor is invalid",  // 0xC00000AB
    "Cursor arguments are incorrect; start cursor is after end cursor",  // 0xC00000AC
    "Cursor does not have a parent container; it is invalid",  // 0xC00000AD
    "Cannot convert nulls in stylized text to new paragraphs",  // 0xC00000AE
    "Rich text paragraph margin or indentation is invalid",  // 0xC00000AF
    "The tab array is already full",  // 0xC00000B0
    "Error creating WYFontStyle object",  // 0xC00000B1
    "Too many fonts in the font table",  // 0xC00000B2
    "You must have at least one font in the font table",  // 0xC00000B3
    "Cannot set font style to Pendrel standard name but non-default pitch or family",  // 0xC00000B4
    "The specified face already exists in the font table",  // 0xC00000B5
    "Colors are not in index",  // 0xC00000B6
    "The type of this button is unknown",  // 0xC00000B7
    "Anchor link data is inconsistent",  // 0xC00000B8
    "Anchor location is not in a rich text item",  // 0xC00000B9
    "The link is not an anchor link",  // 0xC00000BA
    "The type of this active object is unknown",  // 0xC00000BB
    "Cannot initialize rich text;  item may be truncated",  // 0xC00000BC
    "Input object is not a table",  // 0xC00000BD
    "Left margin cannot be greater than right margin",  // 0xC00000BE
    "Column width cannot exceed table width",  // 0xC00000BF
    "Column width cannot be greater than current table width - minimum width for remaining cells",  // 0xC00000C0
    "Column width is too small",  // 0xC00000C1
    "Fractional width exceeds maximum of 20 inches",  // 0xC00000C2
    "Cannot insert/append zero rows or columns",  // 0xC00000C3
    "Count plus exisiting rows exceeds max rows of 255",  // 0xC00000C4
    "A table can have a maximum of 255 rows; number input exceeds this maximum",  // 0xC00000C5
    "Count plus exisiting columns exceeds max columns of 64",  // 0xC00000C6
    "A table can have a maximum of 64 columns; number input exceeds this maximum",  // 0xC00000C7
    "Row position is out of range",  // 0xC00000C8
    "Column position is out of range",  // 0xC00000C9
    "Cannot delete all rows or columns; table requires 1 row and column",  // 0xC00000CA
    "Starting position plus count is greater than rows/columns in table",  // 0xC00000CB
    "Cannot append to a table; use table cells or the cursor to insert items in cells",  // 0xC00000CC
    "Table cell used as input must be a valid cell in table",  // 0xC00000CD
    "Object is not a table cell; cannot assign, copy, etc.",  // 0xC00000CE
    "Table cell input must belong to this table",  // 0xC00000CF
    "First child containing cursor in table must be a table cell; object corrupt",  // 0xC00000D0
    "A table cell must have a table as a parent; this is invalid rich text",  // 0xC00000D1
    "A table cell can have a maximum border width of 10; number inout exceeds maximum",  // 0xC00000D2
    "Cell spacing exceeds maximum allowable",  // 0xC00000D3
    "All table cells must contain at least one PAB REFERENCE; invalid rich text",  // 0xC00000D4
    "Invalid file mode",  // 0xC00000D5
    "Error getting file's offset",  // 0xC00000D6
    "Error setting file's offset",  // 0xC00000D7
    "Error removing a file",  // 0xC00000D8
    "Error creating a new file",  // 0xC00000D9
    "Error writing to file",  // 0xC00000DA
    "Error reading from file",  // 0xC00000DB
    "Error closing file",  // 0xC00000DC
    "Error opening file",  // 0xC00000DD
    "The FileList exceeds the max length in WYReplicationOptions",  // 0xC00000DE
    "Required import file name is missing",  // 0xC00000DF
    "Required export file name is missing",  // 0xC00000E0
    "Can't find any import dll that supports the input file format",  // 0xC00000E1
    "Can't find any export dll that supports the input file format",  // 0xC00000E2
    "Incompatible OLE object storage version number",  // 0xC00000E3
    "OLE object is already open",  // 0xC00000E4
    "OLE object is not open",  // 0xC00000E5
    "OLE object page index is invalid",  // 0xC00000E6
    "Cannot open OLE object",  // 0xC00000E7
    "Copy of OLE object failed",  // 0xC00000E8
    "Date range must start and end on the same day",  // 0xC00000E9
    "Any is not a valid event type for this method",  // 0xC00000EA
    "You can only set attendees for meetings",  // 0xC00000EB
    "No action operator is available",  // 0xC00000EC
    "No search operator is available",  // 0xC00000ED
    "Record size exceeds 64k limit",  // 0xC00000EE
    "Field does not exist",  // 0xC00000EF
    "Field contains a string",  // 0xC00000F0
    "Field contains a formula",  // 0xC00000F1
    "Gather documents is disabled",  // 0xC00000F2
    "Include summary for document in view is disabled",  // 0xC00000F3
    "Java code is missing",  // 0xC00000F4
    "This function is not supported for the Pendrel releases prior to R4.6",  // 0xC00000F5
    "Specified java file is not listed in the agent note",  // 0xC00000F6
    "Specified in search folder does not exist in the database",  // 0xC00000F7
    "Specified 'Fields In Form' search is invalid",  // 0xC00000F8
    "Specified 'By Form Used' search is invalid",  // 0xC00000F9
    "No match found",  // 0xD00000FA
    "Undeleted objects found; possible memory leak",  // 0xD00000FB
    "Object is not open",  // 0xD00000FC
    "Object is already open",  // 0xD00000FD
    "Can not delete -Default- entry",  // 0xD00000FE
    "No more slot available to create role specified",  // 0xD00000FF
    "There is no form to render the body item",  // 0xD0000100
    "No such group",  // 0xD0000101
    "Group Name not unique",  // 0xD0000102
    "Group Name unknown",  // 0xD0000103
    "There is no parent note for this document",  // 0xD0000104
    "Use Forward function instead of Send",  // 0xD0000105
    "The input tab stop is already in the tab array ",  // 0xD0000106
    "Message Queue is empty",  // 0xD0000107
    "The CD Record is part of another class; manipulating it with WYCompositeData is discouraged",  // 0xD0000108
    "This function is a no op unless set to window (automatic width) is TRUE",  // 0xD0000109
    "End of OLE object data",  // 0xD000010A
    "Input length does not match CD record length",  // 0xD000010B
    "End of data reached",  // 0xD000010C
    "The field is already shared",  // 0xD000010D
    "The field is not shared",  // 0xD000010E
    "Design element is not unique",  // 0xD000010F
    "Agent's run info is missing",  // 0xD0000110
    "Rich text item has more than 64k of text",  // 0xD0000111
    "Cannot use view/folder cache for this operation",  // 0xD0000112
    "The list of Java code files is empty",  // 0xD0000113
};

}  // namespace wy
