#pragma once

#include "kernel/MException.h"
#include "kernel/MStream.h"
#include "kernel/MStringFormatter.h"

/// Raised when a compressed input inflates beyond the limit of one load. Loading by content
/// passes it on rather than trying the next form: the data was recognised, it is only too big.
class InflationLimitError final : public MException
{
public:
    explicit InflationLimitError(long long limit)
        : MException("", MStringT<60>::Format("The data inflates to more than {0} bytes.").arg(limit), 0)
    {}
};

/// Reads through a decompressing stream and raises InflationLimitError once more than limit
/// bytes came out, so a small compressed input cannot make one load fill the memory. Borrows
/// the inner stream.
class InflationLimitStream final : public MStream
{
public:
    InflationLimitStream(MStream& inner, long long limit) : mInner(inner), mLimit(limit) {}

    long long Read(void* data, long long count) override
    {
        const long long read = mInner.Read(data, count);
        mTotal += read;
        if (mTotal > mLimit)
            throw InflationLimitError(mLimit);
        return read;
    }
    /// True once the limit was passed.
    bool IsExceeded() const { return mTotal > mLimit; }
    long long GetPosition() override { return mTotal; }
    bool Eof() override { return mInner.Eof(); }

private:
    MStream& mInner;
    long long mLimit;
    long long mTotal = 0;
};
