#pragma once

// A counted object that logs its name when it is destroyed, for the tests of
// references and clean-up order.

#include <string>
#include <utility>
#include <vector>

#include "runtime/counted.h"

namespace quorrin::testing {

using Log = std::vector<std::string>;

class Logged final : public CountedObject {
 public:
  Logged(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
  ~Logged() override { m_log.push_back(m_name); }

 private:
  Log& m_log;
  std::string m_name;
};

}  // namespace quorrin::testing
