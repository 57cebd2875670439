#pragma once
// The program's stores of one test, for fixtures over views that reach a store through its
// getInstance. Listed as the first base, they are made before the window and end after it,
// as the entry does, so no view outlives the store it holds.

#include "AppStores.h"

namespace tesmora::test {

struct WithProgramStores {
    AppStores programStores;
};

} // namespace tesmora::test
