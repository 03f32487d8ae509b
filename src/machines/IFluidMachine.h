#pragma once
// A machine that the fluid component joins to the pipes. The limits say how
// much of a fluid the machine takes or gives through a side (none: its own
// use).
#include <optional>
#include <string>

#include "core/Side.h"

class IFluidMachine {
public:
    virtual ~IFluidMachine() = default;
    virtual bool canConnectFluidPipe(Side side) = 0;
    virtual int getMaxFluidToAccept(std::optional<Side>, const std::string&) { return 0; }
    virtual int getMaxFluidToRelease(std::optional<Side>, const std::string&) { return 0; }
};
