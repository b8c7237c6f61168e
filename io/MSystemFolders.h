#pragma once

#include "kernel/MString.h"
#include "kernel/MStringList.h"

/// A folder as installer definitions name it, on this system: the other platform's system
/// folders ("/Library/Audio/Plug-Ins/VST" and the rest of the folder table) and this system's
/// own ("/usr/...", "/opt/...") become the folders below the root (VANTREEL_ROOT, else "/"); a
/// path below the root already, and any other path, is returned as it is.
[[nodiscard]] MStringT<60> MTranslateSystemFolder(const MStringT<60>& path);

/// What an installation target holds, which decides the folders it may lie in.
enum class MInstallFolderKind
{
    PlugIns, ///< the plug-in folders of every format
    Content, ///< the shared and user data folders and the user's content folders
};

/// The folders targets of the kind may be or lie in: for plug-ins those of every format below
/// the root; for content the shared data, user data and fonts folders, the shared documents and
/// the user's documents, desktop, downloads, music, videos and pictures. Never the home itself.
[[nodiscard]] MStringList MGetInstallFolders(MInstallFolderKind kind);

/// Finds which of folders the target is or lies in, read as text without following any link:
/// the target normalised must be one of them, or one followed by components MRelativePath
/// accepts (no "." or ".."). True with that folder (the longest that fits) and the path below
/// it (empty for the folder itself); false when none fits.
[[nodiscard]] bool MFindInstallFolder(const MStringT<60>& target, const MStringList& folders,
                                      MStringT<60>& root, MStringT<60>& relative);

/// The folder as the file system names it: links, ".", "..", doubled and trailing slashes
/// resolved, the deepest part that exists by the file system and the rest as written, normalised.
/// A relative path is returned as it is (nothing below a working folder is a folder of ours).
[[nodiscard]] MStringT<60> MResolveFolder(const MStringT<60>& path);

/// True when both name one folder however spelled: the same device and inode where both exist
/// (links followed), else the same resolved path (MResolveFolder). Empty paths name no folder.
[[nodiscard]] bool MIsSameFolder(const MStringT<60>& one, const MStringT<60>& other);
