#pragma once
// The panels of the screen controller by the names of its fields, in the order the menu
// scene lays them out: what a test shows, hides and reads by name.

#include <string_view>
#include <vector>

#include "engine/Handle.h"
#include "screens/UIHandller.h"

namespace testsupport {

struct Panel {
    const char* name;
    engine::Handle<engine::GameObject>* field;
};

/// Every panel field of `ui`, those the scene left empty included.
std::vector<Panel> panelTable(UIHandller& ui);
/// The object of the panel field named `name`; null when there is no such field or the
/// scene left it empty.
engine::GameObject* panelNamed(UIHandller& ui, std::string_view name);

}  // namespace testsupport
