#pragma once
// The settings of the file-system shim (tests/app/FileSystemShim.cpp) in the environment of the
// programs a test starts.
#include <map>
#include <string>

/// Every setting the shim reads.
constexpr const char* kShimSettings[] = {
    "VANTREEL_TEST_TIME_SHIFT",         "VANTREEL_TEST_KILL_AT_EXCHANGE", "VANTREEL_TEST_FAIL_AT_EXCHANGE",
    "VANTREEL_TEST_LINK_ERRNO",         "VANTREEL_TEST_FULL_FOR",         "VANTREEL_TEST_KILL_AT_RENAME",
    "VANTREEL_TEST_FAIL_AT_RENAME",     "VANTREEL_TEST_KILL_AT_WRITE",    "VANTREEL_TEST_FAIL_AT_WRITE",
    "VANTREEL_TEST_KILL_AT_SYNC",       "VANTREEL_TEST_FAIL_AT_SYNC",     "VANTREEL_TEST_FAULT_BELOW",
    "VANTREEL_TEST_FAULT_EXCEPT",       "VANTREEL_TEST_FAULT_LOG",        "VANTREEL_TEST_KILL_AT_UNLINK",
    "VANTREEL_TEST_FAIL_AT_UNLINK",     "VANTREEL_TEST_FAIL_BELOW",       "VANTREEL_TEST_FAIL_UNLINK_BELOW",
    "VANTREEL_TEST_REFUSE_CONNECT_FROM"};

/// Changes environment (a child's changes: an empty value removes the variable) so that the
/// programs started with it load the shim at library with settings, or without settings run
/// without it; any setting of an earlier call is removed.
inline void SetShim(std::map<std::string, std::string>& environment, const std::string& library,
                    const std::map<std::string, std::string>& settings)
{
    environment["LD_PRELOAD"] = settings.empty() ? "" : library;
    for (const char* name : kShimSettings)
        environment[name] = "";
    for (const auto& [name, value] : settings)
        environment[name] = value;
}
