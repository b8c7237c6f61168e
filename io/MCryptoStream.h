#pragma once

#include "io/MBufferingStream.h"

/// Base of the cipher streams: a buffering stream whose codec is a block cipher, with the key
/// operations every cipher declares. Ownership and threads as MBufferingStream.
class MCryptoStream : public MBufferingStream
{
public:
    /// Raises the service error "set crypto key length" (code 1): no cipher here has a
    /// variable key length.
    virtual void SetKeyLength(int length);
    /// Fills the key with unpredictable bytes and builds the cipher's subkeys.
    virtual void GenerateKeys(int length) = 0;
    /// Writes the raw key bytes to target.
    virtual void GetKey(MStream& target, char flags) = 0;
    /// Reads the raw key bytes from source and builds the subkeys.
    virtual void SetKey(MStream& source, char flags) = 0;
    /// Raises the service error "set crypto-stream key in text form" (code 1).
    virtual void SetKeyString(const MStringT<60>& key, char flags);

protected:
    using MBufferingStream::MBufferingStream;
};
