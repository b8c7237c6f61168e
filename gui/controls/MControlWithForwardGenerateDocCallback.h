#pragma once

#include "gui/controls/MControlContent.h"
#include "gui/core/MControl.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"

#include <type_traits>
#include <utility>

class MDocumentationContext;

/// A control (Base: MControl or MControlContent) whose documentation hooks are events, so an
/// owner can take part in the manual without deriving a class: preparing runs the base's
/// preparation and then OnPrepareGenerateDoc; forwarding runs OnForwardGenerateDoc with the
/// documentation context. Both run at once with this control as sender. GUI thread only.
template <class Base>
class MControlWithForwardGenerateDocCallback : public Base
{
public:
    /// The base under parent named id; a content control starts with an empty content.
    MControlWithForwardGenerateDocCallback(MControl& parent,
                                           const MStringT<60>& id) requires std::is_same_v<Base, MControl>
        : Base(parent, id)
    {}
    MControlWithForwardGenerateDocCallback(
        MControl& parent, const MStringT<60>& id) requires std::is_same_v<Base, MControlContent>
        : Base(parent, id, MContent())
    {}
    /// The base made from its own further arguments.
    template <class First, class... Rest>
    MControlWithForwardGenerateDocCallback(MControl& parent, const MStringT<60>& id, First&& first,
                                           Rest&&... rest)
        : Base(parent, id, std::forward<First>(first), std::forward<Rest>(rest)...)
    {}

    /// The base's preparation, then OnPrepareGenerateDoc.
    void PrepareGenerateDoc() override
    {
        Base::PrepareGenerateDoc();
        MOnNotifyParams params;
        params.control = this;
        OnPrepareGenerateDoc.ExecuteImmediately(params);
    }
    /// OnForwardGenerateDoc with the context as item; a handler's failure reaches the walk.
    void ForwardGenerateDoc(MDocumentationContext& context) override
    {
        MOnItemParams<MDocumentationContext*> params;
        params.control = this;
        params.item = &context;
        OnForwardGenerateDoc.ExecuteImmediatelyPassingFailures(params);
    }

    MEvent<MOnNotifyParams> OnPrepareGenerateDoc;
    MEvent<MOnItemParams<MDocumentationContext*>> OnForwardGenerateDoc;
};
