#include "state/Globals.h"

// Every field starts empty, false or zero, so a fresh process's values are each type's own.
void Globals::reset() {
    forEachField([](const char*, auto& field) { field = {}; });
}
