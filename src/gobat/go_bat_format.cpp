#include "gobat/go_bat_format.h"

#include <algorithm>

#include "dos/paths.h"

namespace pk::gobat {

bool is_reserved_label(std::string_view label) {
  return std::any_of(kReservedLabels.begin(), kReservedLabels.end(),
                     [&](std::string_view own) { return dos::dos_names_equal(label, own); });
}

}  // namespace pk::gobat
