#pragma once
// A content error names the file, the place in it (a JSON pointer) and what is
// wrong: "scenes/Menu.json: /objects/2/components/0/speed: expected a number, got a string".

#include <stdexcept>
#include <string>

namespace mp {

struct ContentError : std::runtime_error {
  std::string file;     ///< relative to the content folder
  std::string pointer;  ///< JSON pointer, "" for the whole file
  std::string message;
  ContentError(std::string f, std::string p, std::string m)
      : std::runtime_error(f + ": " + (p.empty() ? "" : p + ": ") + m),
        file(std::move(f)), pointer(std::move(p)), message(std::move(m)) {}
};

}  // namespace mp
