/*
 * Copies a listing entry into a tree node, so the node keeps no reference to the descriptor.
 */
#include "io/MDirectoryTreeBase.h"

#include "io/MPathFormat.h"

MDirectoryTreeBase::MDirectoryTreeBase(const MFileDescriptor& descriptor)
    : path(descriptor.text),
      displayName(descriptor.nameOnly ? MPathFormat<0>::ExtractFileName(descriptor.text) : descriptor.text),
      folder(descriptor.folder), nameOnly(descriptor.nameOnly), priority(descriptor.priority)
{}
