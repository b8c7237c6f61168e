#pragma once

#include "io/MMemoryStream.h"
#include "kernel/MException.h"

#include <cstddef>
#include <cstdint>

/// Runs f; an MException is the expected answer to bad input and is swallowed.
template <class F>
void Try(F f)
{
    try {
        f();
    } catch (const MException&) {
    }
}

/// The fuzzer's bytes as a stream (borrowed, not copied), handed to each reader from its start.
class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size)
    {
        mStream.Attach(const_cast<uint8_t*>(data), static_cast<long long>(size));
    }
    /// The stream, rewound.
    MStream& FromStart()
    {
        mStream.Seek(0, MStream::SeekOrigin::Start);
        return mStream;
    }

private:
    MMemoryStream mStream;
};
