// Putting objects into a container: the one worker behind inserting an object or a whole rich
// text at a cursor and appending them at the end. It checks that the object may go there,
// splits a run at the cursor, fits the object to its new home (paragraph ids renumbered above
// the target's, fonts registered in the target's note, links converted), places the object or
// the children of a container, keeps paragraphs well formed around it, copies the files that
// attachments from another note record show into this one and leaves the cursor after the new
// content. A failure leaves the tree and the note record's files as they were.
#include "rtediting.h"
#include "rtkinds.h"

namespace {

using wy::RTAccess;

constexpr const char* kModule = "wyrtcb3";

WYStylizedTextBody* asRun(WYRTObjectBody* body) {
    return body && body->GetType() == WYRTTYPE_STYLIZED_TEXT ? static_cast<WYStylizedTextBody*>(body) : nullptr;
}

// Whether an object is, or holds, what may not stand inside a hotspot: tables, hotspots,
// buttons and sections.
bool refusedInHotspot(WYRTObjectBody* body) {
    if (body->IsType(WYRTTYPE_TABLE) || body->IsType(WYRTTYPE_HOTSPOT) || body->IsType(WYRTTYPE_BUTTON)) return true;
    if (body->IsType(WYRTTYPE_COMPOSITE_DATA)) {
        const WORD signature = body->GetCDSignature();
        if (signature == 0xFFAC || signature == 0xFFA9 || signature == 0xFFAD || signature == 0xFFAB) return true;
    }
    if (!body->IsType(WYRTTYPE_BASE_CONTAINER)) return false;
    for (WYRTObjectBody* child = static_cast<WYRTBaseContainerBody*>(body)->FirstChild(); child; child = child->Next())
        if (refusedInHotspot(child)) return true;
    return false;
}

// Whether the record of a composite-data object reads back: the parser takes it, after a
// paragraph reference as it stands in an item, without a failure. Such a record is written
// byte by byte (WYCompositeData::Write) and may hold anything, and a save must not store a
// stream that a later read refuses.
bool readsBack(WYRTObjectBody* body) {
    const unsigned long size = body->RecordSize();
    if (size == 0) return false;
    std::string stream(ODSLength(_CDPABREFERENCE), '\0');
    stream[0] = static_cast<char>(0x83);
    stream[1] = static_cast<char>(stream.size());
    wy::WriteWord(&stream[2], 1);
    const std::size_t at = stream.size();
    stream.resize(at + size + size % 2, '\0');
    if (body->Read(size, &stream[at], 0) != 0) return false;
    auto* probe = new WYRichTextBody();
    const WYRichText hold(probe);
    return probe->Load(0, nullptr, nullptr) == 0 && probe->TakeRecords(stream) == 0;
}

}  // namespace

unsigned long WYRTContainerBody::Append(const WYRTObject& object, int whole, int copy, int repair, WYRTCursor* cursor,
                                        WYRTObject* result) {
    if (object.IsNull()) return wy::Report(WYERR_INVALID_PARAMETER);
    wy::EditJournal journal;
    auto failed = [&](unsigned long status) {
        journal.rollBack();
        return wy::Report(status);
    };
    try {
        if (!IsWritable()) return wy::Report(WYERR_RT_INVALID);
        WYRTCursorBody* at = cursor ? RTAccess::CursorBody(*cursor) : nullptr;
        if (cursor && (!at || !at->IsValidIn(this))) return wy::Report(WYERR_RT_CURSOR_INVALID);
        if (!object.IsValid()) return wy::Report(WYERR_RT_INVALID);
        const WYRTTYPE type = object.GetType();
        if (type == WYRTTYPE_COMPOSITE_DATA && !readsBack(RTAccess::Body(object))) return wy::Report(WYERR_RT_INVALID);
        // Records come only from a rich text that loaded whole: a partial tree is not written.
        WYRichText source;
        unsigned long status = RTAccess::Body(object)->GetRichText(&source);
        if (status && status != WYWARN_NOT_FOUND) return wy::Report(status);
        if (!source.IsNull() && (status = source.GetRichTextBody()->EnsureLoadedWhole())) return wy::Report(status);
        if (!CanInsertType(type)) return wy::Report(WYERR_CANNOT_INSERT_TYPE);
        if (at) {
            if (!at->IsInsertablePosition(type)) return wy::Report(WYERR_CANNOT_INSERT_TYPE);
        } else {
            WYRTCursor end;
            status = GetEndCursor(&end);
            if (status == 0 && !RTAccess::CursorBody(end)->IsInsertablePosition(type))
                return wy::Report(WYERR_CANNOT_INSERT_TYPE);
            if (status && status != WYWARN_NOT_FOUND) return status;
        }

        // The insertion point; a cursor inside a run splits it.
        WYRTObjectBody* previous = nullptr;
        WYRTObjectBody* next = nullptr;
        if (!at) {
            previous = LastChild();
        } else {
            const WYRTObject& element = at->GetElement();
            WYRTObjectBody* here = RTAccess::Body(element);
            if (!here) return wy::Report(WYERR_RT_CURSOR_INVALID);
            if (at->IsAfter()) {
                previous = here;
                next = here->Next();
            } else {
                next = here;
                previous = here->Previous();
            }
            if (WYStylizedTextBody* run = element.GetOffset() ? asRun(here) : nullptr) {
                const unsigned long p = at->GetOffset();
                if (p > 1 && p <= run->GetCharacterCount()) {
                    journal.keepRun(run);
                    status = run->SplitText(p);
                    if (status) return failed(status);
                    journal.added(run->Next());
                    previous = run;
                    next = run->Next();
                }
            }
        }
        WYRTBaseContainerBody* target = next ? next->Parent() : previous ? previous->Parent() : this;
        if (!target) return failed(WYERR_RT_INVALID);

        // The object to place: a copy, or the caller's new object.
        WYRTObject inserted;
        status = copy ? inserted.Copy(object) : 0;
        if (!copy) inserted = object;
        if (status) return failed(status);
        WYRTObjectBody* body = RTAccess::Body(inserted);
        if (RTAccess::Body(object)->Parent()) {
            WYRTSelection selection;
            if (!RTAccess::Body(object)->IsSelectionValid(object, &selection)) return failed(WYERR_RT_SELECTION_INVALID);
        }
        WYRTObject hotspot;
        status = target->FindContainer(WYRTTYPE_HOTSPOT, &hotspot);
        if (status == 0 && refusedInHotspot(body)) return failed(WYERR_RT_HOTSPOT_CONTENT);
        if (status && status != WYWARN_NOT_FOUND) return failed(status);
        // Form fields and subforms must fit the form they go into; they enter the form's lists
        // once everything else has been done.
        wy::FormRegistration registration;
        status = PrepareFormObjects(nullptr, object, &registration, &inserted);
        if (status) return failed(status);
        if (!registration.empty()) journal.atCommit([registration] { return registration.Run(); });

        WYRichText richText;
        status = GetRichText(&richText);
        if (status && status != WYWARN_NOT_FOUND) return failed(status);
        WYRichTextBody* richTextBody = richText.IsNull() ? nullptr : richText.GetRichTextBody();
        WYNoteBody* note = richTextBody ? richTextBody->GetNoteBody() : nullptr;
        if (!note) {
            bool embedded = body->IsType(WYRTTYPE_EMBEDDED_OBJECT);
            if (!embedded && body->IsType(WYRTTYPE_BASE_CONTAINER)) {
                WYRTObject found;
                embedded = static_cast<WYRTBaseContainerBody*>(body)->FindFirst(WYRTTYPE_EMBEDDED_OBJECT, &found) !=
                           WYWARN_NOT_FOUND;
            }
            if (embedded) return failed(WYERR_RT_EMBED_WITHOUT_NOTE);
        }

        // Paragraph ids of inserted text go above every id of the target tree.
        if (body->IsType(WYRTTYPE_CONTAINER) && !body->IsType(WYRTTYPE_STYLIZED_TEXT)) {
            WYRTObject cell;
            status = target->FindContainer(WYRTTYPE_TABLE_CELL, &cell);
            if (status && status != WYWARN_NOT_FOUND) return failed(status);
            WYRTObject topObject;
            WYRTContainerBody* top = this;
            if (GetTopContainer(&topObject, FALSE) == 0 && topObject.IsType(WYRTTYPE_CONTAINER))
                top = static_cast<WYRTContainerBody*>(RTAccess::Body(topObject));
            WORD highest = 0;
            status = static_cast<WYRTContainerBody*>(body)->RenumberPABIDs(top->GetHighestPABID(), &highest, cell,
                                                                            &journal);
            if (status) return failed(status);
            const WORD before = top->GetHighestPABID();
            top->AddParsedPABID(highest);
            journal.onRollBack([top, before] { top->Spare = before; });
        }
        if (!richText.IsNull()) {
            status = body->RegisterFonts(richText);
            if (status) return failed(status);
        }
        status = body->ConvertLinks(source, richText);
        if (status) return failed(status);
        // A copy, fitted to its new home, goes in only when its records read back once written.
        if (copy && (status = wy::CopiedRecordsReadBack(body, !whole, richTextBody))) return failed(status);

        std::vector<WYRTObjectBody*> placed;
        if (whole) {
            placed.push_back(body);
            if (previous) {
                status = previous->InsertNextSibling(body);
            } else if (next) {
                status = next->InsertPreviousSibling(body);
            } else {
                auto append = [&](const WYRTObject& made) {
                    const unsigned long appended = AppendChild(made);
                    if (!appended) journal.added(RTAccess::Body(made));
                    return appended;
                };
                if (GetType() == WYRTTYPE_RICH_TEXT && repair) {
                    if (note && note->GetNoteType() == 4) {  // a form
                        WYNewParagraph mark;
                        mark.Create();
                        status = append(mark);
                    }
                    // A fresh id, so that later ids handed out never repeat it.
                    if (!status && !body->IsType(WYRTTYPE_PAB_REFERENCE)) status = append(WYPABReference(GetNewPABID()));
                    if (!status && !body->IsType(WYRTTYPE_STYLIZED_TEXT)) status = append(WYStylizedText(WYString("")));
                }
                if (!status) status = AppendChild(inserted);
            }
            if (status) return failed(status);
            journal.added(body);
            if (repair && !body->IsType(WYRTTYPE_STYLIZED_TEXT)) {
                status = body->EnsureParagraphText(TRUE, TRUE, nullptr);
                if (status) return failed(status);
            }
        } else {
            WY_ASSERT_TEXT(body->IsType(WYRTTYPE_BASE_CONTAINER), "!containerToInsert.IsNull()", kModule);
            auto* container = static_cast<WYRTBaseContainerBody*>(body);
            WYRTObjectBody* front = container->FirstChild();
            WYRTObjectBody* back = container->LastChild();
            if (note)
                for (WYRTObjectBody* child = front; child; child = child->Next()) placed.push_back(child);
            if (front) {
                // The children go in as one run, numbered once.
                status = target->AdoptChildren(container, next ? next->Previous() : target->LastChild());
                if (status) return failed(status);
                const WYRTObject from = RTAccess::Handle(container), first = RTAccess::Handle(front),
                                 last = RTAccess::Handle(back);
                journal.onRollBack([from, first, last] {
                    auto* source = static_cast<WYRTBaseContainerBody*>(RTAccess::Body(from));
                    WYRTObjectBody* end = RTAccess::Body(last);
                    for (WYRTObjectBody* b = RTAccess::Body(first); b;) {
                        WYRTObjectBody* following = b == end ? nullptr : b->Next();
                        const wy::BodyRef<WYRTObjectBody> keep(b);
                        if (b->Parent()) b->Unlink(TRUE);
                        source->LinkChild(b);
                        b = following;
                    }
                    wy::Unreported(source->NumberRun(RTAccess::Body(first), end));
                });
            }
            if (repair && front) {
                if (!front->IsType(WYRTTYPE_STYLIZED_TEXT)) status = front->EnsureParagraphText(TRUE, FALSE, nullptr);
                if (!status && !back->IsType(WYRTTYPE_STYLIZED_TEXT))
                    status = back->EnsureParagraphText(FALSE, TRUE, nullptr);
                if (status) return failed(status);
            }
        }

        // Attachments shown from another note record bring their files into this one (placed
        // objects find the note record through their tree).
        if (note && !placed.empty()) {
            std::vector<wy::HeldAttachment> made;
            status = wy::CopyAttachmentsOf(placed, nullptr, &made);
            if (status) return failed(status);
            if (!made.empty())
                journal.onRollBack([note, made]() mutable {
                    for (wy::HeldAttachment& file : made) wy::Unreported(note->DeleteAttachment(&file.attachment, 0));
                });
        }

        // The cursor goes just after the new content.
        if (at) {
            if (!next || !next->Parent()) {
                WYRTCursor end;
                status = RTAccess::Handle(target).IsType(WYRTTYPE_CONTAINER)
                             ? static_cast<WYRTContainerBody*>(target)->GetEndCursor(&end)
                             : GetEndCursor(&end);
                if (!status) status = cursor->Copy(end);
            } else if (WYStylizedTextBody* run = asRun(next)) {
                status = at->Assign(run, 1, FALSE);
            } else if (next->IsType(WYRTTYPE_NEW_PARAGRAPH)) {
                WYRTObjectBody* before = next->Previous();
                if (!before) return failed(WYERR_INAPPROPRIATE);
                WYStylizedTextBody* beforeRun = asRun(before);
                const unsigned long count = beforeRun ? beforeRun->GetCharacterCount() : 0;
                status = beforeRun ? (count ? at->Assign(beforeRun, count, TRUE) : at->Assign(beforeRun, 1, FALSE))
                                   : at->GotoObject(RTAccess::Handle(before));
            } else {
                status = at->GotoObject(RTAccess::Handle(next));
            }
            if (status) return failed(status);
        }
        status = journal.Commit();
        if (status) return failed(status);
        if (result) *result = inserted;
        SetDirty(TRUE);
        return 0;
    } catch (unsigned long status) {
        journal.rollBack();
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::Append(const WYRTObject& object, WYRTObject* result) {
    return Append(object, TRUE, TRUE, TRUE, nullptr, result);
}

unsigned long WYRTContainerBody::Insert(const WYRTObject& object, WYRTCursor* cursor, WYRTObject* result) {
    if (!cursor) return wy::Report(WYERR_INVALID_PARAMETER);
    return Append(object, TRUE, TRUE, TRUE, cursor, result);
}

// The top container of a rich text, loaded when it was not yet.
unsigned long WYRTContainerBody::SourceTop(const WYRichText& source, WYRTContainer* top) {
    if (source.IsNull()) return wy::Report(WYERR_INVALID_PARAMETER);
    WYRichTextBody* body = source.GetRichTextBody();
    const unsigned long status = body->EnsureLoadedWhole();
    return status ? status : body->GetTopContainer(top);
}

unsigned long WYRTContainerBody::Insert(const WYRichText& source, WYRTCursor* cursor) {
    try {
        WYRTCursor end;
        if (!cursor) {
            const unsigned long status = GetEndCursor(&end);
            if (status == WYWARN_NOT_FOUND) return Append(source);
            if (status) return status;
            cursor = &end;
        }
        WYRTContainer top;
        const unsigned long status = SourceTop(source, &top);
        return status ? status : Append(top, FALSE, TRUE, TRUE, cursor, nullptr);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::Append(const WYRichText& source) {
    try {
        WYRTContainer top;
        const unsigned long status = SourceTop(source, &top);
        return status ? status : Append(top, FALSE, TRUE, TRUE, nullptr, nullptr);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::Take(const WYRichText& source, WYRTCursor* cursor) {
    try {
        WYRTContainer top;
        const unsigned long status = SourceTop(source, &top);
        return status ? status : Append(top, FALSE, FALSE, TRUE, cursor, nullptr);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::SetValue(const WYString& text, int newParagraphs) {
    try {
        WYRTCursor start;
        WYRTCursor end;
        unsigned long status = GetCursor(&start);
        if (status == 0) status = GetEndCursor(&end);
        // An empty container takes the text as it is.
        if (status == WYWARN_NOT_FOUND) return Append(text, newParagraphs);
        if (status) return status;
        if (start != end) {
            status = Delete(&start, &end);
            if (status) return status;
        }
        return Append(text, newParagraphs);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
