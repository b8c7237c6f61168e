/*
 * Manages string blocks with malloc, realloc and free, handing out the address just past the
 * header.
 */
#include "kernel/MStringHeapBlock.h"

#include <cstdlib>
#include <new>

MChar* MStringHeapBlock::Allocate(int n)
{
    // Three characters need 8 + 6 + 2 = 16 bytes and get exactly that; a fourth raises the block
    // to 32.
    const int32_t size = GetSizeFor(n);
    void* memory = std::malloc(size);
    if (memory == nullptr)
        throw std::bad_alloc();
    auto* header = new (memory) Header{size, {}};
    header->count.store(1, std::memory_order_relaxed);
    return reinterpret_cast<MChar*>(header + 1);
}

MChar* MStringHeapBlock::Grow(MChar* text, int n)
{
    const int32_t size = GetSizeFor(n);
    Header* header = GetHeader(text);
    if (header->size >= size)
        return text;
    // Sole owner: nobody else can see the block move.
    void* memory = std::realloc(header, size);
    // A failed realloc leaves the old block intact, so text stays valid.
    if (memory == nullptr)
        throw std::bad_alloc();
    header = static_cast<Header*>(memory);
    header->size = size;
    return reinterpret_cast<MChar*>(header + 1);
}

void MStringHeapBlock::Free(MChar* text)
{
    Header* header = GetHeader(text);
    header->~Header();
    std::free(header);
}
