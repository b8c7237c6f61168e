// Fonts: measuring a label on a warm glyph cache against cairo's text extents (its own glyph
// cache over the same FreeType face), and the scan of /usr/share/fonts without and with our
// cache file against fontconfig's scan of the same files, in process and as the fc-scan program.
#include "graphics/MFont.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MModule.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; posix_spawnp below takes it so that the child runs
// with this process's environment.
extern char** environ;

namespace {

const char kFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kFontFolder[] = "/usr/share/fonts";
const char kLabel[] = "Install the selected plug-ins (VST3, AU, AAX)";
// Calls per timed iteration, so a reported time of 1 ms means 10 ns for one measurement.
constexpr int kCalls = 100000;
constexpr int kPixels = 14;

void BM_GetTextWidth100k_Ours(benchmark::State& state)
{
    // The inner block makes the font and the file go out of scope before MFont::Close() runs.
    MFont::Init();
    {
        MFont font;
        MFileStream file(MStringT<60>(kFontFile), MSet<unsigned char>(MFileMode::Read));
        font.LoadFile(file, 0, 0, -kPixels, 0);
        const MStringT<60> label(kLabel);
        // Measured once before the timed loop, so that the glyphs of the label are already loaded
        // when timing starts.
        int width = font.GetTextWidth(label);
        for (auto _ : state)
            for (int i = 0; i < kCalls; ++i)
                benchmark::DoNotOptimize(width = font.GetTextWidth(label));
        state.counters["width"] = width;
    }
    MFont::Close();
}
BENCHMARK(BM_GetTextWidth100k_Ours)->Unit(benchmark::kMillisecond);

void BM_GetTextWidth100k_Cairo(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Face(library, kFontFile, 0, &face);
    cairo_font_face_t* cairoFace =
        cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_LIGHT);
    // Text is only measured, never drawn, so one pixel is enough to get a context.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* context = cairo_create(surface);
    cairo_set_font_face(context, cairoFace);
    cairo_set_font_size(context, kPixels);
    cairo_text_extents_t extents{};
    // The untimed first call fills cairo's glyph cache, as the first measurement does for our
    // font.
    cairo_text_extents(context, kLabel, &extents);
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) {
            cairo_text_extents(context, kLabel, &extents);
            benchmark::DoNotOptimize(extents.width);
        }
    if (!(extents.width > 0))
        state.SkipWithError("cairo measured nothing");
    // A cairo context keeps its first error, so one check after the loop covers the calls before
    // it.
    if (cairo_status(context) != CAIRO_STATUS_SUCCESS)
        state.SkipWithError(cairo_status_to_string(cairo_status(context)));
    // The FreeType face is used by the cairo font face, so it is released after the cairo objects,
    // and the library last.
    cairo_destroy(context);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(cairoFace);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_GetTextWidth100k_Cairo)->Unit(benchmark::kMillisecond);

// Our cache files go to a folder of the benchmark's own.
std::string CacheFile()
{
    // The initialiser runs once per process; later calls return the same path. The process id in
    // the folder name keeps simultaneous runs apart.
    static const std::string file = [] {
        const std::string folder =
            std::filesystem::temp_directory_path() / ("vantreel-font-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        // Has to be set before the path is asked for below, and before any scan.
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        // The exit handler must be a lambda without captures, so the folder name is static. It is
        // constructed before the handler is registered and therefore destroyed after the handler
        // has run.
        static const std::string sFolder = folder;
        std::atexit([] { std::filesystem::remove_all(sFolder); });
        return MModule::GetDataPath_File_User_RootLevel("SystemFonts11all.cache", 0).GetSTDString();
    }();
    return file;
}

// Times ScanSystemFonts alone: each pass opens and closes MFont with the clock stopped. Without
// cached, the cache file is deleted before each pass; with it, the file left by earlier passes
// stays.
void ScanOurs(benchmark::State& state, bool cached)
{
    const std::string cache = CacheFile();
    MFont::FontFolders = {MStringT<60>(kFontFolder)};
    std::size_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!cached)
            std::filesystem::remove(cache);
        MFont::Init();
        state.ResumeTiming();
        MFont::ScanSystemFonts();
        state.PauseTiming();
        // Read before Close(), while the list of this pass is still there.
        faces = MFont::SystemFonts.size();
        MFont::Close();
        state.ResumeTiming();
    }
    state.counters["faces"] = static_cast<double>(faces);
    // The folder list is static, so it is emptied for whatever uses MFont next.
    MFont::FontFolders.clear();
}

void BM_ScanFonts_OursCold(benchmark::State& state)
{
    ScanOurs(state, false);
}
BENCHMARK(BM_ScanFonts_OursCold)->Unit(benchmark::kMillisecond);

void BM_ScanFonts_OursCached(benchmark::State& state)
{
    ScanOurs(state, true);
}
BENCHMARK(BM_ScanFonts_OursCached)->Unit(benchmark::kMillisecond);

// What fc-scan does per file, in process: fontconfig's own scan of each file.
void BM_ScanFonts_FontconfigInProcess(benchmark::State& state)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kFontFolder)) {
        const std::string extension = entry.path().extension();
        // The match is case-sensitive and takes two extensions: "A.ttf" is listed, "A.TTF" and
        // "A.ttc" are not, so the face count can differ from that of our scan.
        if (entry.is_regular_file() && (extension == ".ttf" || extension == ".otf"))
            files.push_back(entry.path());
    }
    FcInit();
    int faces = 0;
    for (auto _ : state) {
        // A new set per pass; FcFileScan appends the faces of each file to it, and a reused set
        // would grow with every iteration.
        FcFontSet* set = FcFontSetCreate();
        for (const std::string& file : files)
            FcFileScan(set, nullptr, nullptr, nullptr, reinterpret_cast<const FcChar8*>(file.c_str()),
                       FcTrue);
        faces = set->nfont;
        FcFontSetDestroy(set);
    }
    state.counters["faces"] = faces;
}
BENCHMARK(BM_ScanFonts_FontconfigInProcess)->Unit(benchmark::kMillisecond);

void BM_ScanFonts_FcScanProgram(benchmark::State& state)
{
    for (auto _ : state) {
        pid_t child = 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 1 is the child's standard output; the family names are still formatted and
        // written, but discarded.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char* arguments[] = {const_cast<char*>("fc-scan"), const_cast<char*>("--format"),
                             const_cast<char*>("%{family}\n"), const_cast<char*>(kFontFolder), nullptr};
        // posix_spawnp looks the program up in PATH and returns an error number rather than -1,
        // hence the test against 0.
        if (posix_spawnp(&child, "fc-scan", &actions, nullptr, arguments, environ) != 0) {
            state.SkipWithError("fc-scan cannot start");
            break;
        }
        int status = 0;
        // Waiting makes the iteration last as long as the child and reaps it. The child's work
        // shows in the wall time, not in this process's CPU time.
        waitpid(child, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
    }
}
BENCHMARK(BM_ScanFonts_FcScanProgram)->Unit(benchmark::kMillisecond);

} // namespace
