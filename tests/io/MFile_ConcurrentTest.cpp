#include "io/MFile.h"

#include "tests/io/TestSandbox.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using S = MFile::SystemPath;

// Threads that ask for folders and temporary files at once agree on the folders and never get
// the same file.
TEST(MFileConcurrent, FoldersAndTemporaryFilesFromManyThreads)
{
    constexpr int kThreads = 8;
    constexpr int kFiles = 20;
    std::vector<std::string> data(kThreads);
    std::vector<std::vector<std::string>> files(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            data[t] = ToUTF8(S::Get(S::userdata));
            for (int i = 0; i < kFiles; ++i)
                files[t].push_back(ToUTF8(MFile::GetTemporaryFileName(0, ".part")));
        });
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> unique;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(data[t], data[0]);
        unique.insert(files[t].begin(), files[t].end());
    }
    EXPECT_EQ(unique.size(), size_t(kThreads * kFiles));
}

} // namespace
