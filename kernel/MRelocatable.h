#pragma once

#include <type_traits>

/// Whether a value of T may be moved to another address by copying its bytes (the growable
/// lists move their items that way). True for trivially copyable types; a type that holds no
/// pointer into itself declares it by specialising this template.
template <class T>
struct MIsRelocatable : std::is_trivially_copyable<T>
{};

template <class T>
inline constexpr bool MIsRelocatableV = MIsRelocatable<T>::value;
