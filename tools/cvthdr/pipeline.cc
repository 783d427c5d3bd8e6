#include "tools/cvthdr/pipeline.h"

namespace qx::cvthdr {

Pipeline pipeline = {};

}  // namespace qx::cvthdr
