// One search keystroke in the preset window over 10,000 named presets in 500 folders: the folder
// labels with their counts, the keyword filter, the recursive fill of the list and the list's
// layout (every row measured), on the headless window system. Beside it, the same work over the
// same tree in pugixml: counts per folder with the same filter, the list of matching presets, and
// pango laying out each listed row (DejaVu Sans at 12 pixels on both sides).

#include "bench/gui/BenchFontStyle.h"
#include "bench/tools/CairoPeer.h"
#include "gui/controls/MEdit.h"
#include "gui/core/MPresetBase.h"
#include "gui/core/MWindows.h"
#include "io/MMemoryStream.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "presets/MPresetWindow.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two benchmarks run the same search over the same generated tree. MakeTree writes the folders and
// numbered presets as XML text once per benchmark, before timing starts. One side parses that text
// into a preset manager's tree and drives a real preset window, setting its search text and
// calling Actualise. The other parses it with pugixml and, for each keystroke, splits the search
// into terms, labels the folders with counts, collects the matching names and measures them with
// pango. Both alternate between the two search texts and report the last row count as "rows", so
// the results can be compared.
constexpr int kTopFolders = 50;
constexpr int kSubFolders = 9; // 50 + 450 = 500 folders
constexpr int kPresetsPerFolder = 20;
// The order and the count matter: names and info texts pick words by index with % 10, so a change
// here alters which presets match.
const char* const kWords[] = {"warm", "pad",  "bright", "lead", "deep",
                              "bass", "soft", "keys",   "wide", "pluck"};
/// The two texts typed one after the other: each iteration is one keystroke.
const char* const kSearches[] = {"warm pa", "warm pad"};

// The last digit picks the first word and the tens digit the second: 10 gives "warm pad 10", 3
// gives "lead warm 3". The word pairs repeat every 100 presets, and the number keeps names unique.
std::string PresetName(int i)
{
    return std::string(kWords[i % 10]) + " " + kWords[(i / 10) % 10] + " " + std::to_string(i);
}

/// The preset file as XML text: 500 folders of 20 presets each.
std::string MakeTree()
{
    std::string xml = "<benchpresets>";
    // Runs on across all folders: "Folder 0" holds presets 0 to 19, its "Sub 0" 20 to 39, and
    // "Folder 1" starts at 200.
    int preset = 0;
    auto presets = [&] {
        for (int i = 0; i < kPresetsPerFolder; ++i, ++preset)
            xml += "<preset name=\"" + PresetName(preset) + "\" info=\"" + kWords[(preset * 7) % 10] +
                   " sound\"/>";
    };
    for (int top = 0; top < kTopFolders; ++top) {
        xml += "<Directory Name=\"Folder " + std::to_string(top) + "\">";
        presets();
        for (int sub = 0; sub < kSubFolders; ++sub) {
            xml += "<Directory Name=\"Sub " + std::to_string(sub) + "\">";
            presets();
            xml += "</Directory>";
        }
        xml += "</Directory>";
    }
    return xml + "</benchpresets>";
}

class NameOwner : public MPresetBase
{};

void BM_PresetSearchKeystroke(benchmark::State& state)
{
    // Declared before the module that is given its address, so it is destroyed after it.
    BenchFontStyle style(-12);
    MWindowsModule module;
    module.SetDefaultStyle(&style);
    auto root = std::make_unique<MWindows>(std::make_unique<MWindowSystemHeadless>());
    NameOwner owner;
    MPresetManager manager;
    manager.Initialize(owner, MStringT<60>(), nullptr, MStringT<60>());
    const std::string xml = MakeTree();
    MMemoryStream stream;
    stream.Attach(reinterpret_cast<unsigned char*>(const_cast<char*>(xml.data())),
                  static_cast<long long>(xml.size()));
    manager.FileTree.LoadXML(stream);
    auto opener = std::make_unique<MControl>(module.GetDesktop(), "opener");
    auto window = std::make_unique<MPresetManager::MPresetWindow>(manager, *opener);
    window->SetSize({900, 700});
    window->Initialize();
    int typed = 0;
    int rows = 0;
    for (auto _ : state) {
        // The texts alternate, so no two successive iterations set the same one.
        window->SearchEdit->SetText(kSearches[typed++ % 2]);
        window->Actualise();
        rows = window->List->GetCount();
    }
    state.counters["rows"] = rows;
    // The window was built on the opener and the manager, so it goes first. Pending events are
    // then run while the window system, the module and the style still exist.
    window->BeforeDestruction();
    window.reset();
    opener.reset();
    MEventProcessor::Global().ExecuteEvents();
}
BENCHMARK(BM_PresetSearchKeystroke)->Unit(benchmark::kMillisecond);

/// Every term occurs in text, ASCII case ignored.
bool PassesAll(const std::string& text, const std::vector<std::string>& terms)
{
    for (const std::string& term : terms) {
        const auto found =
            std::search(text.begin(), text.end(), term.begin(), term.end(), [](char a, char b) {
                // The casts matter: std::tolower is undefined for a negative char, which a UTF-8
                // byte can be.
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            });
        if (found == text.end())
            return false;
    }
    return true;
}

// Splits at single blanks and keeps empty pieces: "warm pa" gives "warm" and "pa", while "warm "
// gives "warm" and an empty term. An empty term passes here, because the searched text holds at
// least the blank between name and info.
std::vector<std::string> Terms(const std::string& search)
{
    std::vector<std::string> terms;
    size_t start = 0;
    while (start <= search.size()) {
        const size_t blank = search.find(' ', start);
        terms.push_back(search.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    return terms;
}

/// Counts below folder (total, found) and labels every folder with them.
void LabelFolders(const pugi::xml_node& folder, const std::vector<std::string>& terms,
                  std::vector<std::string>& labels, unsigned& total, unsigned& found)
{
    // Both counts are reset on entry, so a caller needs fresh variables for each child and adds
    // them up itself.
    total = 0;
    found = 0;
    for (pugi::xml_node child : folder.children()) {
        if (std::strcmp(child.name(), "preset") == 0) {
            ++total;
            // No term contains a blank, so the blank between name and info stops a match from
            // running across the two. ListMatching must build the same text, or the counts and the
            // list would disagree.
            const std::string text =
                std::string(child.attribute("name").value()) + " " + child.attribute("info").value();
            found += PassesAll(text, terms) ? 1 : 0;
        } else if (std::strcmp(child.name(), "Directory") == 0) {
            unsigned t = 0;
            unsigned f = 0;
            LabelFolders(child, terms, labels, t, f);
            total += t;
            found += f;
        }
    }
    // Added after the children, so a folder's label follows those of its subfolders and the root's
    // comes last. With either search "Folder 0" reads "Folder 0 (6 of 200)": presets 1, 3 and 10
    // of its own, and 101, 103 and 110 from "Sub 4".
    labels.push_back(std::string(folder.attribute("Name").value()) + " (" + std::to_string(found) + " of " +
                     std::to_string(total) + ")");
}

/// The matching presets below folder, depth first in document order.
void ListMatching(const pugi::xml_node& folder, const std::vector<std::string>& terms,
                  std::vector<const char*>& listed)
{
    // The listed pointers refer to text owned by the pugixml document, so they stay valid only
    // while it lives unchanged.
    for (pugi::xml_node child : folder.children()) {
        if (std::strcmp(child.name(), "preset") == 0) {
            const std::string text =
                std::string(child.attribute("name").value()) + " " + child.attribute("info").value();
            if (PassesAll(text, terms))
                listed.push_back(child.attribute("name").value());
        } else if (std::strcmp(child.name(), "Directory") == 0) {
            ListMatching(child, terms, listed);
        }
    }
}

void BM_PresetSearchKeystroke_PugixmlPango(benchmark::State& state)
{
    const std::string xml = MakeTree();
    pugi::xml_document document;
    document.load_buffer(xml.data(), xml.size());
    const pugi::xml_node top = document.document_element();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 900, 700);
    cairo_t* cr = cairo_create(surface);
    PangoLayouts layouts(cr, "DejaVu Sans");
    PangoLayout* layout = layouts.At(12);
    int typed = 0;
    size_t rows = 0;
    for (auto _ : state) {
        // Terms, labels and list are built anew in each iteration, so their allocations are part
        // of the measured time.
        const std::vector<std::string> terms = Terms(kSearches[typed++ % 2]);
        std::vector<std::string> labels;
        unsigned total = 0;
        unsigned found = 0;
        LabelFolders(top, terms, labels, total, found);
        std::vector<const char*> listed;
        ListMatching(top, terms, listed);
        int height = 0;
        for (const char* name : listed) {
            pango_layout_set_text(layout, name, -1);
            int w = 0;
            int h = 0;
            // Setting the text does not lay it out; asking for the size does, so this call is the
            // real cost of a row.
            pango_layout_get_pixel_size(layout, &w, &h);
            height += h;
        }
        benchmark::DoNotOptimize(height);
        benchmark::DoNotOptimize(labels.data());
        // Either search lists 300 rows. In every hundred presets three match, those ending in 01,
        // 03 and 10; 03 gets its "pad" from the info text, since 3 * 7 % 10 is 1.
        rows = listed.size();
    }
    state.counters["rows"] = static_cast<double>(rows);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_PresetSearchKeystroke_PugixmlPango)->Unit(benchmark::kMillisecond);

} // namespace
