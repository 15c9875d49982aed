// Texts read from mail documents: a library string as a standard string, and the first value of
// a text item, shared by the passes in both directions and the options' descriptions.
#include "mailconduit.h"

std::string TextOf(const WYString& text)
{
    const char* p = static_cast<const char*>(text);
    return p ? p : "";
}

bool GetFirstTextValue(WYDocument* document, const char* name, std::string* text)
{
    if (!document->HasItem(WYString(name)))
        return false;
    WYText list;
    document->GetItem(WYString(name), &list);
    if (list.GetCount() == 0)
        return false;
    *text = TextOf(list[0]);
    return true;
}

std::string FirstTextElement(WYDocument* document, const char* name)
{
    std::string text;
    GetFirstTextValue(document, name, &text);
    return text;
}
