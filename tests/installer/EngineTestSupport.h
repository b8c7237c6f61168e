#pragma once
// Packages for the engine tests: a definition built in code, its files staged and compiled by
// the package compiler, zip archives written by Python's zipfile, and the engine program.
#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "tests/installer/TestInstaller.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MXmlItem.h"

#include <fstream>
#include <map>
#include <string>

/// The engine program built beside the test program.
inline std::string EngineProgram()
{
    return BuiltProgram("tools/vantreel_install_package");
}

/// The variant of a UTF-8 text.
inline MVariant TextValue(const std::string& text)
{
    MVariant value;
    value.SetString(Utf8(text));
    return value;
}

/// Writes the bytes, making the file's folders.
inline void WriteFileAt(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

/// Text quoted for a fixed shell command.
inline std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

/// Zip archives written by Python's zipfile, all in one run (the interpreter starts slowly):
/// archive name -> members "name" -> bytes; a member name ending in "@" becomes a symbolic link
/// to its bytes. Returns each archive's bytes by name.
inline std::map<std::string, std::string>
MakeZipsWithPython(const std::string& folder,
                   const std::map<std::string, std::map<std::string, std::string>>& archives)
{
    std::string script = "import zipfile,sys\n";
    for (const auto& [archive, members] : archives) {
        script += "z=zipfile.ZipFile(sys.argv[1]+'/" + archive + ".zip','w',zipfile.ZIP_DEFLATED)\n";
        for (const auto& [name, bytes] : members) {
            std::string data;
            for (unsigned char c : bytes)
                data += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
            if (!name.empty() && name.back() == '@') {
                script += "i=zipfile.ZipInfo('" + name.substr(0, name.size() - 1) +
                          "')\ni.external_attr=(0o120777<<16)\nz.writestr(i,b'" + data + "')\n";
            } else {
                script += "i=zipfile.ZipInfo('" + name + "',(2024,5,6,7,8,10))\ni.external_attr=(0o100" +
                          (name.find(".sh") != std::string::npos ? "755" : "644") + "<<16)\nz.writestr(i,b'" +
                          data + "')\n";
            }
        }
        script += "z.close()\n";
    }
    WriteFileAt(folder + "/make_zips.py", script);
    int status = 0;
    RunWithStatus("python3 -I -S " + Quote(folder + "/make_zips.py") + " " + Quote(folder), status);
    EXPECT_EQ(status, 0);
    std::map<std::string, std::string> bytes;
    for (const auto& archive : archives)
        bytes[archive.first] = ReadBytes(folder + "/" + archive.first + ".zip");
    return bytes;
}

/// A package under construction: entries added below the definition, their bytes staged.
class PackageBuilder
{
public:
    explicit PackageBuilder(const std::string& folder) : mStaging(folder + "/staging"), mRoot("component")
    {
        std::filesystem::create_directories(mStaging);
        Root().SetAttribute("LRLVersion", TextValue("1"));
    }

    MXmlItem& Root() { return mRoot; }

    /// A "dir" entry below parent (the root when null).
    MXmlItem& Dir(MXmlItem* parent, const std::string& name, const std::string& op = "create")
    {
        MXmlItem& dir = (parent != nullptr ? *parent : mRoot).AddSubItem("dir");
        Set(dir, "name", name);
        Set(dir, "path", name);
        Set(dir, "op", op);
        return dir;
    }

    /// A "file" entry below parent with its bytes and time.
    MXmlItem& File(MXmlItem* parent, const std::string& name, const std::string& bytes,
                   const std::string& time = "2024-03-04 05:06:07", const std::string& op = "update")
    {
        const std::string stored = "f" + std::to_string(mCount++);
        WriteFileAt(mStaging + "/" + stored, bytes);
        MXmlItem& file = (parent != nullptr ? *parent : mRoot).AddSubItem("file");
        Set(file, "name", name);
        Set(file, "path", stored);
        Set(file, "op", op);
        Set(file, "filesize", std::to_string(bytes.size()));
        if (!time.empty())
            Set(file, "time", time);
        return file;
    }

    static void Set(MXmlItem& item, const std::string& name, const std::string& value)
    {
        item.SetAttribute(MStringAndHashT<24>(Utf8(name)), TextValue(value));
    }

    /// Compiles the package file.
    std::string Compile(const std::string& path)
    {
        MSet<unsigned char> mode = MFileMode::Write;
        MFileStream output(Utf8(path), mode.With(MFileMode::Create));
        MLargeResourceLibrary::MItemResolver resolver;
        MLargeResourceLibrary::Compile(Utf8(mStaging), mRoot, output, resolver, nullptr,
                                       MLargeResourceLibrary::kFlagDefinitionCompressed |
                                           MLargeResourceLibrary::kFlagFilesCompressed |
                                           MLargeResourceLibrary::kFlagCallingThread,
                                       15);
        output.Close();
        return path;
    }

private:
    std::string mStaging;
    MXmlItem mRoot;
    int mCount = 0;
};

/// Runs the engine program; its exit status.
inline int RunEngine(const std::string& arguments, std::string* output = nullptr,
                     const std::string& prefix = "")
{
    int status = 0;
    const std::string text =
        RunWithStatus(prefix + Quote(EngineProgram()) + " " + arguments + " 2>&1", status);
    if (output != nullptr)
        *output = text;
    return status;
}

/// Every path below folder with its kind, size, modification time, inode and mode, sorted.
inline std::string Listing(const std::string& folder)
{
    int status = 0;
    return RunWithStatus(
        "cd " + Quote(folder) + " && find . -mindepth 1 -printf '%P %y %s %T@ %i %m\\n' | sort", status);
}
