#pragma once

#include <string>

/// The folder of the setups' trusted key (below the root) and the key's file. Only the
/// program's installation writes them. The folder lies beside the maker's data folder, not in
/// it: the permission repair gives the data folder to the user, and whoever may change a
/// folder may rename what it holds. No package reaches it, and no repair touches it or its
/// parent.
inline constexpr char kSetupKeyFolder[] = "/usr/local/share/vantreel";
inline constexpr char kSetupKeyFileName[] = "SetupSigningKey.pem";

/// True for a plug-in name the permission helper accepts: letters, digits, blank, ".", "_",
/// "+" and "-", not "." or "..", at most 200 bytes. Nothing else reaches the helper, so no name
/// can change what it does. Header-only: the helper program includes it too.
inline bool MIsPlainPluginName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > 200)
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == ' ' || c == '.' || c == '_' || c == '+' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}
