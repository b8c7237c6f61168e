#pragma once

#include <string>

/// The folder below the maker's global data folder that holds the setups' trusted key, and the
/// key's file. Only the program's installation writes them: no package and no permission repair
/// may hand them to a user.
inline constexpr char kSetupKeyFolderName[] = "Vantreel";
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
