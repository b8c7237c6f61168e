#pragma once

#include <string>
#include <vector>

class MControl;
class MStringList;

/// Repairs the ownership and modes of the plug-in folders with administrator rights: the
/// window system runs the fixed permission helper with the form, the target root (VANTREEL_ROOT
/// or "/") and the plug-in names as its argument vector. startupForm: the folders get the user
/// as owner, else root, and the format folders are fixed too. Names that are not plain file names
/// are left out (and logged). 0 success, -128 the prompt was dismissed, another value a failure
/// (never 0). Every step goes to the program log; the helper's report to the script log.
char FixPermissionsOSA(MStringList& names, char startupForm, MControl* control);

/// The helper's argument vector of FixPermissionsOSA; the left-out names go to refused.
std::vector<std::string> MakePermissionHelperArguments(const MStringList& names, bool startupForm,
                                                       std::vector<std::string>& refused);
