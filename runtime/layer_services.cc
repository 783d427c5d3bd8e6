/*
 * Hands out one shared table, built on the first call.
 */
#include "runtime/layer_services.h"

namespace qx::rt {

LayerServices& layer_services() {
  static LayerServices services;
  return services;
}

}  // namespace qx::rt
