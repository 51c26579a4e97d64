#pragma once

// A document's text written into a Korvel DOM in one piece, the way the
// tests, fuzz targets and benchmarks fill the DOMs they make.

#include <cstddef>
#include <string>

#include "dom/data_sink.h"
#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "foundation/predefined_atoms.h"

namespace domtest {

// Writes the bytes to the DOM's data sink as its main document and ends the
// input; false when the DOM refused them.
inline bool writeText(mdom::KorvelDOM& dom, const char* bytes, size_t size) {
  void* facet = nullptr;
  dom.queryInterface(uft::predefinedAtom(uft::atoms::k_mdom__DataSink), &facet);
  auto* sink = static_cast<mdom::DataSink*>(facet);
  sink->begin(nullptr);
  mdom::ParseError error;
  return sink->write(nullptr, bytes, static_cast<int>(size), &error, nullptr) &&
         sink->write(nullptr, nullptr, 0, &error, nullptr);
}

inline bool writeText(mdom::KorvelDOM& dom, const std::string& xml) { return writeText(dom, xml.data(), xml.size()); }

}  // namespace domtest
