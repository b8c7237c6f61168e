// Installs a package, or uninstalls it from its state record, the way the controller does:
//   vantreel_install_package install PACKAGE STATE
//   vantreel_install_package uninstall STATE
// VANTREEL_FORMATS ("vst,vst3,au,aax") chooses the plug-in formats, all four by default;
// VANTREEL_ITEMS ("Orbisynth;Zyxt") names the plug-ins a package with item detection is for.
// The folders come from VANTREEL_ROOT, HOME and the XDG variables; the program log goes to the
// file VANTREEL_LOG names, when set. The crash and process tests and the benchmarks run it.
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/engine/MInstallProcessing.h"
#include "kernel/MException.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MXmlItem.h"

#include "kernel/MBuffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

MStringT<60> Utf8(const char* bytes)
{
    MStringT<60> text;
    MBuffer buffer;
    buffer.Attach(const_cast<char*>(bytes), static_cast<long long>(std::strlen(bytes)));
    text.SetUTF8(buffer);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const bool install = argc == 4 && std::strcmp(argv[1], "install") == 0;
    const bool uninstall = argc == 3 && std::strcmp(argv[1], "uninstall") == 0;
    if (!install && !uninstall) {
        std::fprintf(stderr, "usage: %s install PACKAGE STATE | uninstall STATE\n", argv[0]);
        return 2;
    }
    try {
        if (const char* log = std::getenv("VANTREEL_LOG"))
            MProgramLog::Open(Utf8(log));
        Vantreel controller(MStringT<60>("."));
        controller.InitPathMacros();
        controller.SilentInstall = true;
        controller.InstallProcessing.SilentInstall = true;
        controller.InstallProcessing.QuietConsole = true;
        // VANTREEL_FORMATS ("vst,vst3,au,aax", any of them) chooses the formats; all by default.
        if (const char* formats = std::getenv("VANTREEL_FORMATS")) {
            const std::string chosen = std::string(",") + formats + ",";
            MInstallProcessing& engine = controller.InstallProcessing;
            engine.VSTEnabled = chosen.find(",vst,") != std::string::npos;
            engine.VST3Enabled = chosen.find(",vst3,") != std::string::npos;
            engine.AUEnabled = chosen.find(",au,") != std::string::npos;
            engine.AAXEnabled = chosen.find(",aax,") != std::string::npos;
        }
        if (const char* items = std::getenv("VANTREEL_ITEMS"))
            Utf8(items).Split(MChar(';'), controller.InstallProcessing.EnabledItems);
        MLargeResourceLibrary package;
        MXmlItem state;
        MXmlItem* definition = &state;
        std::unique_ptr<MXmlItem> previous;
        if (install) {
            package.Load(Utf8(argv[2]));
            definition = &package.GetDefinition();
            controller.UpdateSelectedComponentsAndPaths(definition);
            previous = MInstallProcessing::SavePendingRecord(*definition, Utf8(argv[3]));
            controller.InstallProcessing.PreviousRecord = previous.get();
            const MStringT<60> statePath = Utf8(argv[3]);
            controller.InstallProcessing.SavePending = [&previous, statePath](MXmlItem& record) {
                MInstallProcessing::KeepPreviousEntries(record, previous.get());
                record.SaveXML(statePath, 0);
            };
        } else {
            state.LoadXML(Utf8(argv[2]));
            controller.UpdateSelectedComponentsAndPaths(definition);
        }
        try {
            controller.InstallProcessing.Process(definition, &package, nullptr, nullptr, uninstall ? 1 : 0);
        } catch (const MException&) {
            controller.InstallProcessing.PreviousRecord = nullptr;
            if (install) {
                // With the folders made so far, and the old files, some of which may stay.
                MInstallProcessing::KeepPreviousEntries(*definition, previous.get());
                definition->SaveXML(Utf8(argv[3]), 0);
            }
            throw;
        }
        controller.InstallProcessing.PreviousRecord = nullptr;
        if (install) {
            MInstallProcessing::KeepUnplacedEntries(*definition, previous.get());
            definition->SaveXML(Utf8(argv[3]), 0); // with the folders the run made
        }
    } catch (const MException& e) {
        std::fprintf(stderr, "%s\n", e.message.GetSTDString().c_str());
        return 1;
    }
    return 0;
}
