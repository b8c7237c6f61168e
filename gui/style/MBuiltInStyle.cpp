/*
 * Installs the compiled-in resource block, leaving an already set buffer alone.
 */
#include "gui/style/MBuiltInStyle.h"

#include "xml/MResources.h"

void MBuiltInStyle::Embed()
{
    if (MModuleResourceBuffer != nullptr)
        return;
    MModuleResourceBuffer = Block;
    MModuleResourceBufferSize = BlockSize;
}
