/*
 * Key operations that raise a service error unless a cipher overrides them.
 */
#include "io/MCryptoStream.h"

void MCryptoStream::SetKeyLength(int /*length*/)
{
    ThrowServiceError("set crypto key length");
}

void MCryptoStream::SetKeyString(const MStringT<60>& /*key*/, char /*flags*/)
{
    ThrowServiceError("set crypto-stream key in text form");
}
