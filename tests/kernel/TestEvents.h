#pragma once

#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"

#include <string>
#include <utility>
#include <vector>

/// What the event tests' targets saw, in call order: "<target>.<member>:<value>".
using EventLog = std::vector<std::string>;

/// A target whose members write to a shared log; the value field tags the record.
class Recorder : public MEventTarget
{
public:
    Recorder(std::string name, EventLog& log) : mName(std::move(name)), mLog(log) {}

    void OnNotify(MOnNotifyParams& params) { Write("notify", params); }
    void OnOther(MOnNotifyParams& params) { Write("other", params); }
    void OnClick(MOnClickParams& params)
    {
        Write("click(" + std::to_string(params.position.x) + "," + std::to_string(params.position.y) + ")",
              params);
    }
    virtual void OnVirtual(MOnNotifyParams& params) { Write("base", params); }

    /// Processor fields of the records seen, in order.
    std::vector<MEventProcessor*> processors;

protected:
    void Write(const std::string& member, const MOnNotifyParams& params)
    {
        mLog.push_back(mName + "." + member + ":" + std::to_string(params.value));
        processors.push_back(params.processor);
    }

private:
    std::string mName;
    EventLog& mLog;
};

/// Overrides the virtual member, to show that bound virtual members dispatch.
class DerivedRecorder final : public Recorder
{
public:
    using Recorder::Recorder;
    void OnVirtual(MOnNotifyParams& params) override { Write("derived", params); }
};

/// A record tagged with a value, for the notify fields.
inline MOnNotifyParams Tagged(int64_t value)
{
    MOnNotifyParams params;
    params.value = value;
    return params;
}
