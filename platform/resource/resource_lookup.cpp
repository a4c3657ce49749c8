// Finding the program's menus, dialog templates and icons by name in the
// resource table its build generated. Names match without regard to letter
// case, so "MainMenu" finds MAINMENU.
#include "resource_types.h"

#include "../winapi.h"

#include <cctype>

namespace {

bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) !=
            std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

template <typename Resource>
const Resource* FindByName(const Resource* resources, int count, const char* name) {
    // A numbered resource cannot be one of ours: every resource has a name.
    if (IS_INTRESOURCE(name)) return nullptr;
    for (int i = 0; i < count; ++i)
        if (SameName(resources[i].Name, name)) return &resources[i];
    return nullptr;
}

} // namespace

const MenuResource* FindMenuResource(const char* name) {
    return FindByName(ProgramResources.Menus, ProgramResources.MenuCount, name);
}

const DialogResource* FindDialogResource(const char* name) {
    return FindByName(ProgramResources.Dialogs, ProgramResources.DialogCount, name);
}

const IconResource* FindIconResource(const char* name) {
    return FindByName(ProgramResources.Icons, ProgramResources.IconCount, name);
}
