/*
 * Reads a shading dictionary's entries into plain values and binds its functions into one colour
 * function. Shading settles the colour space first, then uses its component count to size
 * Background and to check the functions' outputs. ShadingFunctions keeps the functions in array
 * order and writes their outputs side by side, so callers see a single function. The readers at
 * the end fill parameter structs whose defaults stand where an optional entry is absent.
 */
#include "pdf/shading/shading.h"

#include <algorithm>

#include "pdf/colorspace/color_space_parser.h"
#include "pdf/functions/function_object.h"
#include "pdf/store/store.h"
#include "raster/color_space.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::render {

namespace {

// The numbers of `array`, `count` of them; runtime code 2 for fewer or a
// non-number.
void readNumbers(const store::Array& array, float* out, uint32_t count) {
  // A longer array is accepted and its extra entries are ignored.
  if (array.count() < count) raiseMalformedData();
  for (uint32_t i = 0; i < count; ++i) out[i] = array.getNumber(i);
}

// Without the key, out keeps the caller's values, so defaults must be set before the call.
void readOptionalNumbers(const store::Dictionary& dictionary, std::string_view key, float* out, uint32_t count) {
  if (store::OptionalObject<store::Array> array = dictionary.getOptionalArray(key)) readNumbers(*array, out, count);
}

void readExtend(const store::Dictionary& dictionary, bool* extend) {
  store::OptionalObject<store::Array> array = dictionary.getOptionalArray("Extend");
  if (!array) return;
  if (array->count() < 2) raiseMalformedData();
  extend[0] = array->get(0).booleanValue();
  extend[1] = array->get(1).booleanValue();
}

}  // namespace

ShadingFunctions::ShadingFunctions(AppContext& context, const store::Object& function) : m_context(context) {
  auto add = [this](const store::Object& object) {
    if (!object.is(store::ObjectType::kDictionary)) raiseMalformedData();
    RCPtr<Function> built = createFunction(m_context, object);
    // Reserving first means push_back cannot throw once the extra reference has been taken.
    m_functions.reserve(m_functions.size() + 1);
    built->addRef();
    m_functions.push_back(built.get());
    m_outputs += built->outputs();
    // Outputs add up, whereas the inputs are shared, so the widest function decides: three
    // functions of one input and one output give m_inputs 1 and m_outputs 3.
    m_inputs = std::max(m_inputs, built->inputs());
  };
  if (function.is(store::ObjectType::kArray)) {
    const store::Array array(function);
    for (uint32_t i = 0; i < array.count(); ++i) add(array.get(i));
  } else {
    add(function);
  }
  // An empty array is refused, which lets firstDomain use front() without a check.
  if (m_functions.empty()) raiseMalformedData();
}

ShadingFunctions::~ShadingFunctions() {
  for (Function* function : m_functions) function->release(m_context);
}

// Every function reads the same in while out moves on; three functions with one output each write
// out[0], out[1] and out[2].
void ShadingFunctions::evaluate(float* out, const float* in) const {
  for (Function* function : m_functions) {
    evaluateFunction(*function, out, sizeof(float), in, sizeof(float));
    out += function->outputs();
  }
}

void ShadingFunctions::evaluateRow(float* out, int32_t outStep, const float* in, int32_t inStep, int32_t count) const {
  // A negative count would turn into a huge size_t in the call below.
  if (count <= 0) return;
  for (Function* function : m_functions) {
    evaluateFunctionRow(*function, out, size_t(outStep), in, size_t(inStep), size_t(count));
    out += function->outputs();
  }
}

void ShadingFunctions::firstDomain(float& low, float& high) const {
  const float* domain = m_functions.front()->domain();
  low = domain != nullptr ? domain[0] : 0.0f;
  high = domain != nullptr ? domain[1] : 1.0f;
}

Shading::Shading(AppContext& context, const store::Dictionary& dictionary, const store::Dictionary* resources,
                 bool forShOperator)
    : m_dictionary(dictionary) {
  const store::Object space = dictionary.get("ColorSpace");
  const bool named = space.is(store::ObjectType::kName) ||
                     (space.is(store::ObjectType::kArray) && store::Array(space).count() > 0 &&
                      store::Array(space).get(0).is(store::ObjectType::kName));
  if (!named) raiseMalformedData();
  colorSpaceFromObject(m_space, context, space, resources);
  if (m_space.kind == kColorSpacePattern) raiseMalformedData();
  if (!forShOperator && m_space.space) {
    if (store::OptionalObject<store::Array> background = dictionary.getOptionalArray("Background")) {
      m_background.resize(static_cast<size_t>(m_space.space->components()));
      readNumbers(*background, m_background.data(), static_cast<uint32_t>(m_background.size()));
    }
  }
  if (store::OptionalObject<store::Array> bbox = dictionary.getOptionalArray("BBox")) {
    m_bbox = store::readRect(*bbox);
    m_hasBBox = true;
  }
  (void)dictionary.getBoolean("AntiAlias", false);
  const store::Object function = dictionary.get("Function");
  // Leaving here keeps m_functions null, and valueCount then reports the colour space's
  // components.
  if (function.isNull()) return;
  m_functions = std::make_unique<ShadingFunctions>(context, function);
  // The colour evaluators hold up to 32 values; fewer outputs than the
  // space's components would leave components undefined.
  const uint32_t outputs = m_functions->outputs();
  // More outputs than components are accepted up to the limit: a three-component space takes 3 or
  // 4 outputs but raises for 2.
  if (outputs > imaging::ColorEvaluator::kMaxComponents ||
      (m_space.space && outputs < static_cast<uint32_t>(m_space.space->components()))) {
    raiseMalformedData();
  }
}

int32_t Shading::valueCount() const {
  if (m_functions != nullptr) return 1;
  return m_space.space ? m_space.space->components() : 0;
}

void readFunctionShadingParams(FunctionShadingParams& out, const store::Dictionary& dictionary) {
  float domain[4] = {0, 1, 0, 1};
  readOptionalNumbers(dictionary, "Domain", domain, 4);
  // The entry lists both x limits before the y limits, while the rectangle wants x0, y0, x1, y1:
  // [1 2 3 4] becomes {1, 3, 2, 4}.
  out.domain = FloatRect{domain[0], domain[2], domain[1], domain[3]};
  if (store::OptionalObject<store::Array> matrix = dictionary.getOptionalArray("Matrix")) {
    out.matrix = store::readMatrix(*matrix);
  }
}

void readAxialShadingParams(AxialShadingParams& out, const store::Dictionary& dictionary) {
  // out.coords has no initial value; this read either fills all four numbers or raises.
  readNumbers(dictionary.getArray("Coords"), out.coords, 4);
  readOptionalNumbers(dictionary, "Domain", out.domain, 2);
  readExtend(dictionary, out.extend);
}

void readRadialShadingParams(RadialShadingParams& out, const store::Dictionary& dictionary) {
  readNumbers(dictionary.getArray("Coords"), out.coords, 6);
  readOptionalNumbers(dictionary, "Domain", out.domain, 2);
  readExtend(dictionary, out.extend);
}

}  // namespace quorrin::pdf::render
