// main() of a folder's test executable: runs the one registered test class its first argument
// names, with the remaining arguments given to Qt Test. Without a class name it runs every class
// in a process of its own (a QApplication can be made only once per process) and fails if any
// fails.

#include "TestClassRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace tamso::testing {
namespace {

    std::map<std::string, TestClassRunner>& registry()
    {
        static std::map<std::string, TestClassRunner> classes;
        return classes;
    }

    int runEachInItsOwnProcess(char* program)
    {
        int failed = 0;
        for (const auto& [name, run] : registry()) {
            std::string className = name;
            char* arguments[] = {program, className.data(), nullptr};
            pid_t child = 0;
            int status = 0;
            if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, arguments, environ) != 0
                || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::fprintf(stderr, "FAILED: %s\n", name.c_str());
                ++failed;
            }
        }
        return failed == 0 ? 0 : 1;
    }

} // namespace

bool registerTestClass(const char* className, TestClassRunner run)
{
    const bool added = registry().emplace(className, run).second;
    if (!added) {
        std::fprintf(stderr, "Two test classes are named %s in one executable\n", className);
        std::abort();
    }
    return added;
}

} // namespace tamso::testing

int main(int argc, char* argv[])
{
    using tamso::testing::registry;
    if (argc < 2)
        return tamso::testing::runEachInItsOwnProcess(argv[0]);
    if (std::strcmp(argv[1], "--list") == 0) {
        for (const auto& [name, run] : registry())
            std::printf("%s\n", name.c_str());
        return 0;
    }
    const auto found = registry().find(argv[1]);
    if (found == registry().end()) {
        std::fprintf(stderr, "%s: no test class %s (--list names them)\n", argv[0], argv[1]);
        return 2;
    }
    // The class name takes the program's place, so Qt Test sees only its own arguments.
    argv[1] = argv[0];
    return found->second(argc - 1, argv + 1);
}
