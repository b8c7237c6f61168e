#include "graphics/MCustomRepositories.h"

// Out of line so the item type is complete where the owned list deletes its items.
MCustomKnobRepository::~MCustomKnobRepository() = default;

MCustomButtonRepository::~MCustomButtonRepository() = default;
