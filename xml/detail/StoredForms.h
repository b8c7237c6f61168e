#pragma once

#include "io/MZLibStream.h"
#include "kernel/MException.h"
#include "kernel/MStream.h"
#include "xml/detail/InflationLimitStream.h"

#include <functional>

namespace StoredForms {

/// Quality of every zlib stream of the stored forms (level 9).
constexpr int kZlibQuality = 100;

/// The stream's position; 0 when it cannot tell.
inline long long GetPositionOrZero(MStream& stream)
{
    try {
        return stream.GetPosition();
    } catch (const MException&) {
        return 0; // a stream without positions is read from where it stands
    }
}

/// Runs load over the inflated content of the zlib stream at the stream's position, at most
/// limit bytes of it. False when the data is not zlib or load fails on it (the caller then
/// tries the plain form). Raises InflationLimitError beyond the limit, also when a line reader
/// took the limit's error for the end of the data.
inline bool TryLoadInflated(MStream& stream, long long limit, const std::function<void(MStream&)>& load)
{
    MZLibStream inflater;
    InflationLimitStream limited(inflater, limit);
    try {
        inflater.Reset(&stream, 0, kZlibQuality);
        load(limited);
        inflater.Close();
    } catch (const MException&) {
        if (limited.IsExceeded())
            throw InflationLimitError(limit);
        return false; // not this form: the caller tries the next
    }
    if (limited.IsExceeded())
        throw InflationLimitError(limit);
    return true;
}

/// Loads the zlib form at the stream's position, else the plain form from that position;
/// errors of the plain form pass.
inline void LoadInflatedOrPlain(MStream& stream, long long limit, const std::function<void(MStream&)>& load)
{
    const long long position = GetPositionOrZero(stream);
    if (TryLoadInflated(stream, limit, load))
        return;
    stream.Seek(position, MStream::SeekOrigin::Start);
    load(stream);
}

/// Writes through a new zlib compressor over the stream and ends its data.
inline void SaveDeflated(MStream& stream, const std::function<void(MStream&)>& save)
{
    MZLibStream deflater;
    deflater.Reset(&stream, 1, kZlibQuality);
    save(deflater);
    deflater.Finalize();
    deflater.Close();
}

} // namespace StoredForms
