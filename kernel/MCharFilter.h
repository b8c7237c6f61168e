#pragma once

#include "kernel/MChar.h"

#include <cstdint>

/// Decides which characters a text field accepts and which key groups an on-screen keyboard
/// offers. The four filters below are process-wide constants, handed around by reference to
/// Interface; they hold no state and may be used from any thread.
namespace MCharFilter {

/// Mask bits of GetCharacterMask: letters, digits and two further symbol groups.
constexpr uint8_t kLetters = 0x01;
constexpr uint8_t kDigits = 0x02;
constexpr uint8_t kSymbols = 0x04;
constexpr uint8_t kMoreSymbols = 0x10;

/// A character filter. Never deleted through this interface: the instances are constants.
class Interface
{
public:
    /// True when the field accepts c.
    virtual bool IsGoodCharacter(MChar c) const = 0;
    /// The key groups (kLetters, kDigits, kSymbols, kMoreSymbols) a keyboard should offer.
    virtual uint8_t GetCharacterMask() const = 0;

protected:
    ~Interface() = default;
};

/// Accepts every character, the zero character and control characters included.
class AllFilter final : public Interface
{
public:
    bool IsGoodCharacter(MChar c) const override;
    uint8_t GetCharacterMask() const override;
};

/// Accepts the ASCII letters and digits only.
class AlphaStrictFilter final : public Interface
{
public:
    bool IsGoodCharacter(MChar c) const override;
    uint8_t GetCharacterMask() const override;
};

/// Accepts '0' to '9' and '-' (anywhere: single characters are judged, not numbers).
class IntegerFilter final : public Interface
{
public:
    bool IsGoodCharacter(MChar c) const override;
    uint8_t GetCharacterMask() const override;
};

/// Accepts '0' to '9', '-', '.' and ','.
class FloatFilter final : public Interface
{
public:
    bool IsGoodCharacter(MChar c) const override;
    uint8_t GetCharacterMask() const override;
};

/// The filter of a text field that takes any text (the default).
extern const AllFilter All;
/// Letters and digits.
extern const AlphaStrictFilter AlphaStrict;
/// Integer fields ("int").
extern const IntegerFilter Integer;
/// Floating-point fields ("float").
extern const FloatFilter Float;

} // namespace MCharFilter
