// Relative files (organisation 3) plug in here; the work is in relative/.
#include "filehandler/module/organisation.h"
#include "filehandler/module/relative/rel_file.h"

namespace qx::fh::module {

const OrganisationHandler kRelativeHandler = {relative_file_open, relative_file_close,
                                              relative_file_operate};

}  // namespace qx::fh::module
