/*
 * Joins the start-up directory and a file name through dos::full_name, which the named paths of
 * StartDirectory all go through.
 */
#include "gobat/program_files.h"

#include "dos/paths.h"

namespace pk::gobat {

std::string StartDirectory::file(std::string_view name) const { return dos::full_name(dir_, name); }

}  // namespace pk::gobat
