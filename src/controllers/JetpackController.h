#pragma once
// The worn jetpack's gadget: the host pushes the fluid the jetpack in the
// bound slot holds whenever it changes; the client's gauge reads it from the
// fields.
#include <cstdint>
#include <string>

#include "controllers/GadgetController.h"

class JetpackController : public GadgetController {
public:
    explicit JetpackController(ControllerChannel& channel);

    // Host: pushes the bound jetpack's fluid when it differs from the last
    // push. Gadgets are never closed by distance, so no close rule here.
    void update() override;

    // Host: the fluid last pushed; client: the fluid shown.
    std::string fluidName;
    int fluidAmount = 0;

    // Index 2 (client): the jetpack's fluid name and millilitres.
    Operation<void(std::string, uint32_t)> showFluidOp;
};
