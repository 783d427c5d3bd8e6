/*
 * Connects the declaration code to the driver by emptying its tables and then filling the hooks
 * through which the driver and the preprocessor call it.
 */
#include "tools/cvthdr/decl_install.h"

#include "tools/cvthdr/decl_collector.h"
#include "tools/cvthdr/decl_model.h"
#include "tools/cvthdr/decl_parser.h"
#include "tools/cvthdr/emit_blocks.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/pipeline.h"
#include "tools/cvthdr/pp_expression.h"

namespace qx::cvthdr {

namespace {

bool typedef_name(const std::string& name) { return decl.typedefs.find(name) != nullptr; }

// Aggregates of the function class can share the tag table, so finding the name alone is not
// enough.
bool tag_name(const std::string& name) {
  const int* found = decl.tags.find(name);
  return found && decl.aggregates[*found].cls != kClassFunction;
}

}  // namespace

// Calling this again discards the declarations collected so far.
void install_declarations() {
  reset_collector();
  reset_decl_tables();
  reset_parser();
  reset_name_table();
  reset_blocks();
  pipeline.collect_declaration = collect_declaration;
  pipeline.end_of_input = finish_pending_declaration;
  pipeline.reserve_name = reserve_name;
  pipeline.load_reserved_words = load_reserved_words;
  is_typedef_name = typedef_name;
  is_tag_name = tag_name;
  parsed_type_name_size = type_name_size_of;
}

}  // namespace qx::cvthdr
