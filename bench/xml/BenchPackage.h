/*
 * Builds test input on the first GetPackage call and hands every later caller the same object. The
 * constructor writes source files cut from one pool of data, compiles them into a package through
 * a definition tree, then reads the package back and cuts it at the start offsets that the tree
 * holds after Compile. The cuts depend on entries lying in the file in the order of the tree.
 */
#pragma once

// A package of 1 GiB in 2,000 zstd entries (VANTREEL_BENCH_PACKAGE_MIB changes the size) and
// its entries' frames as .zst files for the zstd tool, made once per benchmark program.

#include "bench/io/BenchFiles.h"
#include "io/MFileStream.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MXmlItemIterators.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace BenchPackage {

constexpr int kFiles = 2000;

/// The package, and its entries' frames as .zst files for the tool, made once.
struct Package
{
    std::string path = BenchFiles::Path("package.lrl");
    // Sum of the uncompressed entry sizes, the count both benchmarks report as processed; rounding
    // per entry can leave it just under the requested size.
    long long bytes = 0;

    Package()
    {
        const char* mib = std::getenv("VANTREEL_BENCH_PACKAGE_MIB");
        const long long total = (mib != nullptr ? std::atoll(mib) : 1024) << 20;
        // By default 1073741824 / 2000 = 536870 bytes.
        const long long perFile = total / kFiles;
        const std::string pool = BenchFiles::MixedData(static_cast<size_t>(2 * perFile));
        mkdir(BenchFiles::Path("src").c_str(), 0700);
        mkdir(BenchFiles::Path("zst").c_str(), 0700);
        MXmlItem definition("package");
        MVariant value;
        for (int i = 0; i < kFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%d", i);
            // The offset stays below perFile and the pool holds twice that, so each slice has full
            // length; entry 100 starts at 791900 % 536870 = 255030.
            BenchFiles::Save(
                BenchFiles::Path("src/") + name,
                pool.substr(static_cast<size_t>((i * 7919LL) % perFile), static_cast<size_t>(perFile)));
            MXmlItem& item = definition.AddSubItem("file");
            char shown[32];
            std::snprintf(shown, sizeof shown, "d%d/f%d", i % 20, i);
            value.SetString(MStringT<60>(shown));
            item.SetAttribute(MLargeResourceLibrary::AttributePath, value);
            value.SetString(MStringT<60>(name));
            item.SetAttribute(MLargeResourceLibrary::AttributeSourcePath, value);
            bytes += perFile;
        }
        {
            // The enclosing block destroys the stream before the package is loaded below.
            MFileStream output(MStringT<60>(path.c_str()), MFileMode::Write | MFileMode::Create);
            MLargeResourceLibrary::MItemResolver resolver;
            // zstd level 3 on the calling thread: entries lie in definition order.
            MLargeResourceLibrary::Compile(MStringT<60>(BenchFiles::Path("src").c_str()), definition, output,
                                           resolver, nullptr, 0x29, 15);
        }
        // The same frames, one file each, for the tool.
        const std::string package = BenchFiles::Load(path);
        MXmlItem::IteratorName files;
        long long previous = -1;
        int index = 0;
        for (files.Reset(definition, MLargeResourceLibrary::FileItemName); ++files; ++index) {
            const long long start = files.GetCurrent()
                                        ->GetExistingAttribute(MLargeResourceLibrary::AttributeFileStart)
                                        .GetInt64();
            // A frame ends where the next begins, so each is saved one step late, under index - 1.
            if (previous >= 0)
                SaveFrame(package, previous, start, index - 1);
            previous = start;
        }
        // Little-endian 8-byte size, starting 12 bytes before the end of the package: bytes 10 27
        // and six zeros give 10000. The last frame has no successor, so it ends where the
        // definition begins, ahead of the 28 closing bytes.
        long long definitionSize = 0;
        for (int i = 7; i >= 0; --i)
            definitionSize =
                (definitionSize << 8) | static_cast<unsigned char>(package[package.size() - 12 + i]);
        SaveFrame(package, previous, static_cast<long long>(package.size()) - 28 - definitionSize, index - 1);
        std::system(("rm -rf " + BenchFiles::Path("src")).c_str());
    }

    // Copies the half-open range from start to end, end excluded.
    static void SaveFrame(const std::string& package, long long start, long long end, int index)
    {
        char name[32];
        std::snprintf(name, sizeof name, "zst/f%d.zst", index);
        BenchFiles::Save(BenchFiles::Path(name),
                         package.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    }
};

inline const Package& GetPackage()
{
    static const Package package;
    return package;
}

} // namespace BenchPackage
