/*
 * Fills the rig module's table with the model queries and a factory for rigs.
 */
#include "rig/rig_module.h"

#include "rig/rig.h"

namespace {

std::unique_ptr<radio::Transceiver> make_rig(const radio::Settings& settings) {
    return std::make_unique<radio::Rig>(settings);
}

}  // namespace

KARVEN_MODULE_ENTRY(rig, radio::RigModule, &radio::models, &radio::model_known, &make_rig)
