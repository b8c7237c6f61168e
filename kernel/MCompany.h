#pragma once

/// The maker's name: it names the maker's data folders, picks the certificate bundle and forms
/// the user agent.
inline constexpr char MCompany[] = "Quorvane";
