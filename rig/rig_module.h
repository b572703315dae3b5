#pragma once
// The rig as a module (karven-rig.so, see core/module.h): hamlib, and
// the USB, INDI and other libraries it brings, are loaded only by a run
// given --rig, --rig-model or --rig-list.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/module.h"
#include "rig/transceiver.h"

namespace radio {

struct RigModule {
    // Raise the version whenever a member below, or a type it takes, changes.
    KARVEN_MODULE_TABLE(rig, 3);
    // Every model hamlib knows, by number.
    std::vector<Model> (*models)();
    bool (*model_known)(int number);
    // A rig reporting its failures on standard error (rig/rig.h); not yet
    // opened.
    std::unique_ptr<Transceiver> (*make_rig)(const Settings& settings);
};

}  // namespace radio
