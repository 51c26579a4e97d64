/*
 * Finishes a one-alternative step: once the list is dropped, nodeList() answers null.
 */
#include "expansion/path_step.h"

namespace xda {

bool NodePathStep::advance() {
  m_list.reset();
  return false;
}

}  // namespace xda
