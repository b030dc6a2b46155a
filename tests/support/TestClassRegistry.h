#pragma once

// The test classes linked into one test executable, by name (see TestMain.h).

namespace tamso::testing {

using TestClassRunner = int (*)(int argc, char* argv[]);

// Registers `run` under the class name; two classes of one name abort the executable.
bool registerTestClass(const char* className, TestClassRunner run);

} // namespace tamso::testing
