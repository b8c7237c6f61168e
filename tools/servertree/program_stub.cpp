// The program the demo tree's Linux setups carry in place of the real one, so an update can be
// seen to start: "--version" prints "Vantreel <version>" (from its folder "Vantreel-<version>");
// "--updated-from FOLDER" appends "started <version> FOLDER" to the file VANTREEL_STUB_LOG
// names. A file "broken" beside it makes it fail with exit code 3, as a program that cannot
// start would. Like the program, it refuses to start (exit code 1) while another process holds
// the lock file VANTREEL_LOCK_PATH names. Plain C++ and nothing else, so it starts anywhere.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return 2;
    const std::string program(path, static_cast<size_t>(length));
    const std::string folder = program.substr(0, program.rfind('/'));
    const std::string name = folder.substr(folder.rfind('/') + 1);
    const std::string version = name.rfind("Vantreel-", 0) == 0 ? name.substr(9) : name;
    if (access((folder + "/broken").c_str(), F_OK) == 0)
        return 3;
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Vantreel %s\n", version.c_str());
        return 0;
    }
    if (const char* lock = std::getenv("VANTREEL_LOCK_PATH"); lock != nullptr && *lock != 0) {
        const int descriptor = open(lock, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (descriptor < 0 || flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            std::printf("Another instance of Vantreel is already running!\n");
            return 1;
        }
    }
    if (argc == 3 && std::strcmp(argv[1], "--updated-from") == 0) {
        if (const char* log = std::getenv("VANTREEL_STUB_LOG")) {
            if (FILE* file = std::fopen(log, "a")) {
                std::fprintf(file, "started %s %s\n", version.c_str(), argv[2]);
                std::fclose(file);
            }
        }
        return 0;
    }
    return 1;
}
