#pragma once
// A machine on the data cables: its input and output sides, the verbs its
// input rules fire and the channels it sends.
#include <string>

#include "World/DataLink.h"
#include "core/Side.h"

class IDataMachine {
public:
    virtual ~IDataMachine() = default;
    virtual Side getDataInputSide() = 0;
    virtual Side getDataOutputSide() { return getDataInputSide(); }
    virtual void onDataInputVerb(const std::string&) {}
    virtual DataLink::Channels getActiveChannels() { return {}; }
};
