#pragma once

/// A value of type T kept either in the object's own slot or in a slot bound from outside (a
/// saved setting shared by several objects). Also used as the argument that changes such a
/// storage: a binding, a value, or empty (go back to the own slot).
template <class T, class S = T>
class MTypeStorage
{
public:
    /// Empty: uses its own slot, holding a default value; never set.
    MTypeStorage() = default;
    MTypeStorage(const MTypeStorage& other) : mOwn(other.mOwn), mBound(other.mBound), mSet(other.mSet), mForm(other.mForm) {}
    MTypeStorage& operator=(const MTypeStorage& other)
    {
        mOwn = other.mOwn;
        mBound = other.mBound;
        mSet = other.mSet;
        mForm = other.mForm;
        return *this;
    }

    /// An argument that binds to an outside slot (not null).
    static MTypeStorage Binding(S* slot)
    {
        MTypeStorage s;
        s.mBound = slot;
        s.mForm = Form::Binding;
        return s;
    }
    /// An argument that holds a value.
    static MTypeStorage Value(T value)
    {
        MTypeStorage s;
        s.mOwn = static_cast<S>(value);
        s.mForm = Form::Value;
        return s;
    }

    /// The value in use.
    T Get() const { return static_cast<T>(*Used()); }
    /// The slot in use: the own one or the bound one.
    const S* Used() const { return mBound != nullptr ? mBound : &mOwn; }
    S* Used() { return mBound != nullptr ? mBound : &mOwn; }
    /// True while bound to an outside slot.
    bool IsBound() const { return mBound != nullptr; }
    /// True once a value or a binding was set.
    bool IsSet() const { return mSet; }
    /// True for an argument that holds a value (made by Value).
    bool HoldsValue() const { return mForm == Form::Value; }

    /// Applies an argument; returns false when nothing changed (the own slot already in use
    /// for empty, the same binding, the same value).
    bool Apply(const MTypeStorage& change)
    {
        switch (change.mForm) {
        case Form::Binding:
            mSet = true;
            if (mBound == change.mBound)
                return false;
            mBound = change.mBound;
            return true;
        case Form::Value:
            mSet = true;
            if (*Used() == change.mOwn)
                return false;
            *Used() = change.mOwn;
            return true;
        case Form::Empty:
        default:
            if (mBound == nullptr)
                return false;
            mBound = nullptr;
            return true;
        }
    }

private:
    enum class Form : unsigned char { Empty, Binding, Value };
    S mOwn{};
    S* mBound = nullptr;
    bool mSet = false;
    Form mForm = Form::Empty;
};
