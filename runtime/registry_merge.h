// Registry values merged into the process environment at start-up.
#pragma once

namespace qx::rt {

// Unless COBREG_PARSED is "True" (a parent run-time merged already), reads
// the Environment keys under Software\Quantrellix (local machine, else
// current user): the COBOL version's Environment, COBOL\Environment and
// the root's Environment, a later set overriding an earlier one for the
// same name (compared without case). Sets every collected variable, then
// COBREG_PARSED=True. Keys and values that cannot be read are skipped.
void merge_registry_into_environment();

}  // namespace qx::rt
