#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

/// The additionals of handlers that carry nothing beyond target, member function and stub.
struct MHandlerNoAdditionals
{};

/// One bound handler: a member function of a target object, the stub that calls it with the
/// target's class restored, and the additionals A it derives from. A plain record, copied and
/// moved bitwise; it borrows its target, which unbinds itself before it dies. A record with a
/// null target stands for no handler at all.
template <class P, class T, class A>
class MHandler : public A
{
public:
    /// A member function of any class and parameter type, stored in the platform's layout of
    /// member-function pointers: the function part, then the this-adjustment.
    struct MemberFunction
    {
        /// The function's address, or its table slot for a virtual member; 0 for none.
        intptr_t function = 0;
        /// Added to the target's address before the call.
        intptr_t adjustment = 0;

        /// The platform's rule: equal function parts, and equal adjustments unless both are null.
        bool operator==(const MemberFunction& other) const
        {
            return function == other.function && (function == 0 || adjustment == other.adjustment);
        }
    };
    /// Calls member on target, restoring the types the handler was bound with.
    using Stub = void (*)(T* target, MemberFunction member, P& params);

    /// The stub of members of class X taking a reference to Q, where Q is P or a base of it.
    template <class X, class Q>
    struct StubOwner
    {
        /// Calls the member (virtually when it is virtual) with the record seen as a Q.
        static void Caller(T* target, MemberFunction member, P& params)
        {
            const auto typed = std::bit_cast<void (X::*)(Q&)>(member);
            (static_cast<X*>(target)->*typed)(params);
        }
    };

    /// No handler: a null target, member function and stub.
    MHandler() = default;
    /// Binds member, declared in X or in a base class Y of it, to target with the additionals.
    template <class X, class Y, class Q>
    MHandler(X* target, void (Y::*member)(Q&), const A& additionals = A())
        : A(additionals), target(target), stub(&StubOwner<X, Q>::Caller)
    {
        static_assert(std::is_base_of_v<T, X>, "handlers are members of event targets");
        static_assert(std::is_base_of_v<Y, X>, "the member must belong to the target's class");
        static_assert(std::is_base_of_v<Q, P>, "the member must take the event's record or a base of it");
        void (X::*converted)(Q&) = member;
        static_assert(sizeof(converted) == sizeof(MemberFunction), "member-function pointers of two words");
        this->member = std::bit_cast<MemberFunction>(converted);
    }

    /// Runs the handler with the record; whatever the member throws passes through.
    void Call(P& params) const { stub(target, member, params); }
    /// True when both records bind the same member function to the same target.
    bool HasSameBinding(const MHandler& other) const
    {
        return target == other.target && member == other.member;
    }

    /// The object the member runs on; borrowed.
    T* target = nullptr;
    /// The member function, converted back by the stub before the call.
    MemberFunction member;
    /// The caller for the class and parameter type the handler was bound with.
    Stub stub = nullptr;
};
