// The applet, attachment-hotspot and OLE-object creation calls of the container handle, the
// rich-text handle and the rich-text item body: each hands its arguments unchanged to the top
// container's operation of the same name.
#include "rtobjects.h"

// A null handle is answered here, before any body is touched. The cast has no type test, so it
// relies on a container handle holding nothing but container bodies. There is no try, so a status
// thrown by the body passes on to the caller, unlike in the rich-text form below. The do-while
// wrapper makes the macro and its semicolon one statement.
#define WY_CONTAINER_CALL(call)                                                     \
    do {                                                                            \
        if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);              \
        return static_cast<WYRTContainerBody*>(GetRTObjectBody())->call;            \
    } while (0)

// The body is fetched once and serves both the null test and the call; the trailing underscore
// keeps the local from hiding an argument named in the call. Only a thrown unsigned long becomes a
// returned status, and other exceptions pass through. A status that the body returns goes back as
// it is, without WYCheckStatus. Fetching the body stands before the try, so anything thrown there
// is not caught here.
#define WY_RICHTEXT_CALL(call)                                                      \
    do {                                                                            \
        WYRichTextBody* body_ = GetRichTextBody();                                  \
        if (!body_) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);             \
        try {                                                                       \
            return body_->call;                                                     \
        } catch (unsigned long status) {                                            \
            return WYCheckStatus(status);                                           \
        }                                                                           \
    } while (0)

// Ready must run before Top is used: on a nonzero status that status is returned and Top is not
// dereferenced. Its second argument is left at the default, while the loaded form below passes
// false to refuse an item that has not been loaded.
#define WY_TOP_CALL(call)                                                           \
    do {                                                                            \
        const unsigned long status_ = Ready(true);                                  \
        return status_ ? status_ : Top->call;                                       \
    } while (0)

// The body's calls that never load the item (attachments and OLE objects made at a cursor,
// which comes from a loaded item): one not loaded yet answers 0xC0000007.
#define WY_LOADED_TOP_CALL(call)                                                    \
    do {                                                                            \
        const unsigned long status_ = Ready(true, false);                           \
        return status_ ? status_ : Top->call;                                       \
    } while (0)

// Each call of the three layers, given once; the attachment forms through their own forwarder.
#define WY_OBJECT_CREATORS(Class, FORWARD, FORWARD_ATTACHMENT)                                                  \
    unsigned long Class::CreateJavaApplet(const WYString& className, WYRTCursor* cursor, WYRTJavaApplet* result) { \
        FORWARD(CreateJavaApplet(className, cursor, result));                                                   \
    }                                                                                                           \
    unsigned long Class::CreateJavaApplet(const WYString& className, const WYString& alternateText,             \
                                          const WYString& file, const WYString& directory, WYRTCursor* cursor,  \
                                          WYRTJavaApplet* result) {                                             \
        FORWARD(CreateJavaApplet(className, alternateText, file, directory, cursor, result));                   \
    }                                                                                                           \
    unsigned long Class::CreateJavaApplet(const WYString& className, const WYString& alternateText,             \
                                          const WYText& files, const WYString& directory, WYRTCursor* cursor,   \
                                          WYRTJavaApplet* result) {                                             \
        FORWARD(CreateJavaApplet(className, alternateText, files, directory, cursor, result));                  \
    }                                                                                                           \
    unsigned long Class::CreateAttachment(const WYString& path, WYRTCursor* cursor, const WYString& name,       \
                                          int flags, WYRTAttachment* result) {                                  \
        FORWARD_ATTACHMENT(CreateAttachment(path, cursor, name, flags, result));                                \
    }                                                                                                           \
    unsigned long Class::CreateAttachment(const WYString& path, WYRTCursor* cursor, WYRTAttachment* result) {   \
        FORWARD_ATTACHMENT(CreateAttachment(path, cursor, result));                                             \
    }                                                                                                           \
    unsigned long Class::CreateAttachment(const WYAttachment& attachment, WYRTCursor* cursor,                   \
                                          WYRTAttachment* result) {                                             \
        FORWARD_ATTACHMENT(CreateAttachment(attachment, cursor, result));                                       \
    }                                                                                                           \
    unsigned long Class::CreateAttachment(const WYRTAttachment& source, WYRTCursor* cursor,                     \
                                          WYRTAttachment* result) {                                             \
        FORWARD_ATTACHMENT(CreateAttachment(source, cursor, result));                                           \
    }

// An applet call on WYRichText passes through WY_RICHTEXT_CALL to the method of the same name
// generated for WYRichTextBody, and from there through WY_TOP_CALL to Top. The signatures exist
// once, so a change to one changes all three classes and has to match their declarations. Only the
// body uses two forwarders: its applet calls take the plain form, its attachment calls the loaded
// form. The handles leave that difference to the layer below.
WY_OBJECT_CREATORS(WYRTContainer, WY_CONTAINER_CALL, WY_CONTAINER_CALL)
WY_OBJECT_CREATORS(WYRichText, WY_RICHTEXT_CALL, WY_RICHTEXT_CALL)
WY_OBJECT_CREATORS(WYRichTextBody, WY_TOP_CALL, WY_LOADED_TOP_CALL)

unsigned long WYRichText::CreateOLEObject(const WYRTOLEObject& source, WYRTCursor* cursor, WYRTOLEObject* result) {
    // OLE creation is not in the macro list, because only the rich-text handle and its body
    // forward it here. A status thrown further down comes back from this call as a returned one.
    WY_RICHTEXT_CALL(CreateOLEObject(source, cursor, result));
}

unsigned long WYRichTextBody::CreateOLEObject(const WYRTOLEObject& source, WYRTCursor* cursor,
                                              WYRTOLEObject* result) {
    // An item that is not loaded is refused before the source or the cursor is looked at. The
    // container's operation sets the result only on success and accepts a null one.
    WY_LOADED_TOP_CALL(CreateOLEObject(source, cursor, result));
}
