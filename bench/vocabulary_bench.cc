// Lookups of the vocabulary tables: the configuration of an attribute for an
// element id and a style property by name, against a std::unordered_map from
// (id, name text) to the same configurations, built once from the same
// pairs. The first run of the definitions is measured on its own.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/qname.h"
#include "foundation/string.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_services.h"
#include "vocabulary/known_name_table.h"

namespace {

struct Query {
  xda::NameId id;
  uft::Value name;
  std::string key;
};

// Element ids and attribute names met in SVG and XHTML, in a fixed order.
std::vector<Query> queries() {
  const std::pair<uint32_t, const char*> kPairs[] = {
      {xda::kSvgRect, "fill"},      {xda::kSvgG, "stroke-width"}, {xda::kSvgPath, "id"},
      {xda::kXhtmlP, "id"},         {xda::kXhtmlP, "class"},      {xda::kSvgText, "font-size"},
      {xda::kSvgCircle, "opacity"}, {xda::kXhtmlA, "href"},       {xda::kDpMeta, "content"},
      {xda::kSvgSvg, "width"},
  };
  std::vector<Query> out;
  for (const auto& pair : kPairs) {
    out.push_back({xda::nameIdOf(pair.first), uft::String::atomFromCString(pair.second),
                   std::to_string(pair.first) + ":" + pair.second});
  }
  return out;
}

// Registered first, so that it runs before any other benchmark has made the
// tables.
void BM_FirstDefinitionsRun(benchmark::State& state) {
  for (auto _ : state) xda::initElementDefinitions();  // the first iteration does the work
}
BENCHMARK(BM_FirstDefinitionsRun)->Iterations(1);

void BM_AttributeConfigFor(benchmark::State& state) {
  xda::initElementDefinitions();
  std::vector<Query> all = queries();
  for (auto _ : state) {
    for (const Query& query : all) {
      uft::Value config = xda::attributeConfigFor(nullptr, query.id, query.name);
      benchmark::DoNotOptimize(config.word());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(all.size()));
}
BENCHMARK(BM_AttributeConfigFor);

void BM_UnorderedMapBaseline(benchmark::State& state) {
  xda::initElementDefinitions();
  std::vector<Query> all = queries();
  std::unordered_map<std::string, uft::Value> map;
  for (const Query& query : all) {
    map[query.key] = xda::attributeConfigFor(nullptr, query.id, query.name);
  }
  for (auto _ : state) {
    for (const Query& query : all) {
      auto found = map.find(query.key);
      benchmark::DoNotOptimize(found->second.word());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(all.size()));
}
BENCHMARK(BM_UnorderedMapBaseline);

void BM_PropertyConfigForName(benchmark::State& state) {
  xda::initElementDefinitions();
  uft::Value name = uft::String::atomFromCString("font-family");
  for (auto _ : state) {
    uft::Value config = xda::propertyConfigForName(name);
    benchmark::DoNotOptimize(config.word());
  }
}
BENCHMARK(BM_PropertyConfigForName);

}  // namespace
