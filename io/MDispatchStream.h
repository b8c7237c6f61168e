#pragma once

#include "kernel/MStream.h"

/// Base of the adapters that forward to an inner stream, which they borrow (it must outlive
/// them). Forwards Flush and Eof; the adapters add the operations they transform.
class MDispatchStream : public MStream
{
public:
    /// An adapter over inner; null leaves it closed.
    explicit MDispatchStream(MStream* inner) : mInner(inner) {}

    /// Flushes the inner stream; code 258 when there is none.
    void Flush() override;
    /// The inner stream's Eof; code 258 when there is none.
    bool Eof() override;
    /// True when there is an inner stream.
    bool IsOpen() override { return mInner != nullptr; }

protected:
    /// The inner stream; raises "The dispatch stream has no inner stream." (code 258) when there
    /// is none.
    MStream& GetInner();

private:
    MStream* mInner;
};
