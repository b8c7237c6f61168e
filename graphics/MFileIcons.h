#pragma once

// The built-in 32 x 32 file and folder icons as MIMG blocks (made at build time from
// graphics/icons/*.png), each with its size in bytes.
extern const unsigned char MFileIcon_home[];
extern const int MFileIcon_homeSize;
extern const unsigned char MFileIcon_documents[];
extern const int MFileIcon_documentsSize;
extern const unsigned char MFileIcon_downloads[];
extern const int MFileIcon_downloadsSize;
extern const unsigned char MFileIcon_desktop[];
extern const int MFileIcon_desktopSize;
extern const unsigned char MFileIcon_folder[];
extern const int MFileIcon_folderSize;
extern const unsigned char MFileIcon_fileaudio[];
extern const int MFileIcon_fileaudioSize;
extern const unsigned char MFileIcon_fileimage[];
extern const int MFileIcon_fileimageSize;
extern const unsigned char MFileIcon_filetext[];
extern const int MFileIcon_filetextSize;
extern const unsigned char MFileIcon_file[];
extern const int MFileIcon_fileSize;
