#include "tools/cvthdr/decl_install.h"

#include "tools/cvthdr/decl_collector.h"
#include "tools/cvthdr/decl_model.h"
#include "tools/cvthdr/decl_parser.h"
#include "tools/cvthdr/emit_blocks.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/pipeline.h"

namespace qx::cvthdr {

void install_declarations() {
  reset_collector();
  reset_decl_tables();
  reset_parser();
  reset_name_table();
  reset_blocks();
  pipeline.collect_declaration = collect_declaration;
  pipeline.reserve_name = reserve_name;
  pipeline.load_reserved_words = load_reserved_words;
}

}  // namespace qx::cvthdr
