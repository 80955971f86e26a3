#include "dos/interpreter.h"

#include <stdexcept>

namespace pk::dos {

Interpreter::Interpreter(Dos& dos, Console& console) : dos_(dos), console_(console) {}

bool Interpreter::run_line(std::string_view) { throw std::logic_error("not yet"); }

void Interpreter::run_prompt(std::istream&, bool) { throw std::logic_error("not yet"); }

}  // namespace pk::dos
