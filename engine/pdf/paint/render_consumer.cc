/*
 * Paints the operations of a PDF content stream into a page target. An operation on a path, image
 * or shading reads the state in force, paintOf resolves its colour or pattern into a Paint, and
 * fill or stroke hands that with the path to the paint device. For a pattern the device calls back
 * into paintPattern, which takes rows of colour from sourceOf, or runs the tiling cells in a
 * nested consumer when they blend. Forms and transparency groups run content through runForm and
 * runInGroup, which change the state and put it back in destructors, also when an error is thrown.
 * The clip lives in the device and not in the graphics state, so scopes save it separately.
 */
#include "pdf/paint/render_consumer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "pdf/colorspace/color_space_parser.h"
#include "pdf/colorspace/color_to_bytes.h"
#include "pdf/colorspace/derived_color_space.h"
#include "pdf/content/content_parser.h"
#include "pdf/content/content_stream.h"
#include "pdf/content/inline_image.h"
#include "pdf/content/parsed_ext_gstate.h"
#include "pdf/content/path_geometry.h"
#include "pdf/content/resource_lookup.h"
#include "pdf/paint/image_painter.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/paint/pattern_paint.h"
#include "pdf/paint/soft_mask.h"
#include "pdf/paint/state_colour.h"
#include "pdf/paint/text_fonts.h"
#include "pdf/paint/tiling_cells.h"
#include "pdf/paint/transparency_group.h"
#include "pdf/shading/shading_source.h"
#include "pdf/store/store.h"
#include "raster/blend_mode.h"
#include "raster/device_pixels.h"
#include "raster/mask_layer.h"
#include "raster/path.h"
#include "raster/stroker.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {

namespace {

// The value of a two-bit rule field in paintPath's flags that asks for no fill or no clip. Of the
// others, 1 is even-odd and the rest go to the device as non-zero.
constexpr int32_t kRuleNone = 2;
// Device strokes thinner than this come out as hairlines of one pixel.
constexpr float kHairlineWidth = 1.0f;

// The path is built on `heap`, so a caller opens a TransientHeapMark first and is done with the
// path before that mark ends.
imaging::Path toPath(TransientHeap& heap, const content::PathRange& range) {
  imaging::Path path(heap);
  range.forEach([&](const content::PathPoint& p) { path.append(p.x, p.y, p.kind); });
  return path;
}

// The graphics state numbers its blend modes (content::kBlendModes) as the
// raster's kernel table does, so that the paint device takes the number
// as it is.
constexpr std::pair<int32_t, std::string_view> kKernelModes[] = {
    {imaging::kBlendNormal, "Normal"},
    {imaging::kBlendMultiply, "Multiply"},
    {imaging::kBlendScreen, "Screen"},
    {imaging::kBlendOverlay, "Overlay"},
    {imaging::kBlendDarken, "Darken"},
    {imaging::kBlendLighten, "Lighten"},
    {imaging::kBlendColorDodge, "ColorDodge"},
    {imaging::kBlendColorBurn, "ColorBurn"},
    {imaging::kBlendHardLight, "HardLight"},
    {imaging::kBlendSoftLight, "SoftLight"},
    {imaging::kBlendDifference, "Difference"},
    {imaging::kBlendExclusion, "Exclusion"},
    {imaging::kBlendHue, "Hue"},
    {imaging::kBlendSaturation, "Saturation"},
    {imaging::kBlendColor, "Color"},
    {imaging::kBlendLuminosity, "Luminosity"},
};
// Compares the sizes first, then uses each kernel number as an index into the content table and
// compares the names there. An entry moved, renamed or added in one table alone therefore stops
// the build instead of painting with the wrong kernel.
constexpr bool numberedAlike() {
  if (std::size(kKernelModes) != content::kBlendModes.size()) return false;
  for (const auto& [index, name] : kKernelModes) {
    if (content::kBlendModes[size_t(index)] != name) return false;
  }
  return true;
}
static_assert(numberedAlike());

}  // namespace

IntRect formDeviceBounds(const float* bbox, const float* matrix, const imaging::Matrix& device) {
  FloatRect box{};
  FloatRect reach{};
  imaging::transformRect(box, FloatRect{bbox[0], bbox[1], bbox[2], bbox[3]},
                         imaging::Matrix{matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]});
  imaging::transformRect(reach, box, device);
  return imaging::outwardPixels(reach.x0, reach.y0, reach.x1, reach.y1);
}

// Members initialise in the order of their declaration, so m_context has to stay declared ahead of
// m_deviceSpace and m_device, which are built from it. The pattern matrix starts as the device
// matrix of the first state, which the base class has already made.
RenderConsumer::RenderConsumer(const content::RenderGStateFactory& factory, const imaging::PageTarget& target,
                               PaintCaches& caches, bool opacityOnly)
    : ContentConsumer(factory, 0),
      m_context(factory.context()),
      m_caches(caches),
      m_deviceSpace(imaging::getDeviceColorSpace(m_context, target.gray ? imaging::kFamilyGray : imaging::kFamilyRgb)),
      m_patternMatrix(state().deviceMatrix()),
      m_device(m_context, target, opacityOnly),
      m_pathCache(factory.context()) {}

int RenderConsumer::runSaved(content::RecordingReader& reader) {
  // A clip lasts until the Q that ends its group.
  struct Restore {
    RenderConsumer& consumer;
    imaging::ClipStack clip;
    // A destructor does this so that the clip also comes back when an operation in the group
    // throws.
    ~Restore() { consumer.m_device.restoreClip(std::move(clip)); }
  } restore{*this, m_device.saveClip()};
  return ContentConsumer::runSaved(reader);
}

// False leaves the error unreported here; true tells the caller that it is on the list and the
// content may go on.
bool RenderConsumer::tolerateError(const ErrorRecord& error) {
  if (!isContentError(error)) return false;
  m_caches.reportError(error);
  return true;
}

// Hidden content is tested first, which spares the OC lookup. An object without a store has
// nothing to resolve an OC entry against and counts as visible.
bool RenderConsumer::shows(const store::Dictionary& object) const {
  return !contentHidden() &&
         (object.store() == nullptr || store::optionalContentVisible(*object.store(), object.get("OC")));
}

int RenderConsumer::drawImageXObject(std::string_view name) {
  if (state().resources == nullptr) raiseMalformedData();
  const store::Dictionary image = content::lookupResourceDictionary(state().resources->resources(), "XObject", name);
  if (!shows(image)) return 1;
  const store::Object mask = image.get("ImageMask");
  // An ImageMask entry that is missing or not a boolean makes this an ordinary image, painted
  // without the fill colour.
  const bool imageMask = mask.is(store::ObjectType::kBoolean) && mask.booleanValue();
  // An image with a soft mask of its own is painted through that one, not
  // the graphics state's.
  const store::Object softMask = image.get("SMask");
  // SMask has to be a stream to count. With any other value, a name for instance, the image keeps
  // the soft mask of the graphics state.
  const bool ownSoftMask = softMask.is(store::ObjectType::kDictionary) && store::Dictionary(softMask).isStream();
  guardImage(
      imageMask, [&](const ImagePaint& paint) { paintImageXObject(paint, image, resourcesOf(state())); }, ownSoftMask);
  return 1;
}

int RenderConsumer::drawInlineImage(const ImageInfo& info, const uint8_t* samples, size_t length, size_t) {
  if (contentHidden()) return 1;
  // `info` is const and the Object below is made from a pointer to a slot it may write, hence a
  // local copy. Both stay in this frame until guardImage has returned, as the lambda refers to
  // `space`.
  store::Slot operand = info.colorSpaceOperand;
  const store::Object space(&operand, nullptr, nullptr);
  guardImage(info.imageMask, [&](const ImagePaint& paint) {
    paintInlineImage(paint, info, space, resourcesOf(state()), samples, length);
  });
  return 1;
}

template <typename Draw>
void RenderConsumer::guardImage(bool mayMask, Draw draw, bool ownSoftMask) {
  TransientHeap& heap = m_context.transientHeap();
  // Declared ahead of the fill, the source and the paint, so it is released after they are
  // destroyed.
  TransientHeapMark mark(heap);
  // The fill that image masks paint: a colour, or a pattern or shading over
  // the image's device box.
  Paint fill{};
  // When the image is no mask, or the fill paints nothing, both the colour and the source below
  // stay null.
  const bool fills = mayMask && paintOf(false, fill);
  std::unique_ptr<PaintSource> source;
  if (fills && fill.pattern) {
    FloatRect box{};
    // An image occupies the unit square of user space, so the device matrix alone gives its box:
    // {200, 0, 0, 100, 50, 60} puts it at x 50 to 250 and y 60 to 160. The cut with the clip keeps
    // the source from covering pixels that cannot show.
    imaging::transformRect(box, FloatRect{0, 0, 1, 1}, state().deviceMatrix());
    const IntRect rect =
        IntRect::intersect(imaging::outwardPixels(box.x0, box.y0, box.x1, box.y1), m_device.clip().rect());
    // A pattern whose cells blend is not drawn through an image mask.
    bool blends = false;
    source = sourceOf(fill, rect, blends);
  }
  const uint8_t* colour = fills && !fill.pattern ? fill.colour : nullptr;
  imaging::PaintStyle style = paintStyle(state().fillAlpha);
  if (ownSoftMask) style.softMask = nullptr;
  const ImagePaint paint{&m_context,          m_device.area(m_device.clip().rect(), style),
                         m_deviceSpace.get(), state().deviceMatrix(),
                         state().fillAlpha,   colour,
                         source.get(),        &m_caches.imageRasters()};
  // The guard covers the draw alone: an error raised above, by paintOf or sourceOf for the fill,
  // goes straight to the caller. Runtime codes other than the two named below, and errors of other
  // domains, pass through as well.
  try {
    draw(paint);
  } catch (const ErrorRecord& error) {
    // An image that cannot be decoded is left out; the page goes on. So is
    // one for which memory runs out, reported.
    if (std::strcmp(error.category, kRuntimeDomain) != 0) throw;
    if (error.code == kOutOfMemory) {
      m_caches.reportError(error);
    } else if (error.code != kUnsupported) {
      throw;
    }
  }
}

// Resolves one side of the state into `paint`. A Pattern space looks its name up in the resources,
// and any other space converts the colour straight to target bytes. On false the contents of
// `paint` mean nothing and must not be used.
bool RenderConsumer::paintOf(bool strokeSide, Paint& paint) {
  ColorSpaceRef space;
  stateColorSpace(space, m_context, state(), strokeSide);
  const content::Color& color = strokeSide ? state().strokeColor : state().fillColor;
  paint.alpha = strokeSide ? state().strokeAlpha : state().fillAlpha;
  // `shading` is not reset here, so pass a fresh Paint: left true from elsewhere, it would send a
  // shading pattern down the "sh" route in sourceOf.
  paint.pattern.reset();
  paint.tiling = paint.uncoloured = false;
  if (space.kind == kColorSpacePattern) {
    if (color.patternName.empty() || state().resources == nullptr) return false;
    store::OptionalObject<store::Object> found =
        content::findResource(state().resources->resources(), "Pattern", color.patternName);
    // A pattern missing from the resources paints the colour in the
    // underlying space.
    if (found) {
      store::Dictionary pattern(*found);
      const int32_t type = pattern.getInteger("PatternType");
      // Type 1 is a tiling pattern and type 2 a shading pattern.
      if (type != 1 && type != 2) raiseMalformedData();
      paint.pattern = pattern;
      paint.tiling = type == 1;
      // An uncoloured pattern paints the colour given in the underlying
      // space.
      if (paint.tiling && pattern.getInteger("PaintType") == 2) {
        // The tint needs a value for each component of the underlying space: over an RGB space two
        // operands raise an error and three are converted. This check comes before the conversion,
        // which reads that many components.
        if (!space.space || color.count < uint32_t(space.space->components())) raiseMalformedData();
        if (space.none) return false;
        paint.uncoloured = true;
        deviceColour(*space.space, color, paint.colour);
      }
      return true;
    }
  }
  // A pattern name that was not found also arrives here. If its Pattern space has no underlying
  // space there is no colour to fall back on, and nothing is painted.
  if (!space.space) return false;
  deviceColour(*space.space, color, paint.colour);
  return true;
}

void RenderConsumer::deviceColour(const imaging::ColorSpace& space, const content::Color& color, uint8_t* out) {
  float components[content::Color::kMaxComponents];
  componentsOf(color, space, components);
  TransientHeap& heap = m_context.transientHeap();
  TransientHeapMark mark(heap);
  ColorToBytes converter(heap, space, *m_deviceSpace, nullptr);
  // `out` has room for three bytes, but a gray target has one component and the converter then
  // writes out[0] alone. Clearing the other two first leaves them defined in that case, and an RGB
  // conversion overwrites them.
  out[1] = out[2] = 0;
  converter.convert(out, 1, components);
}

std::unique_ptr<PaintSource> RenderConsumer::sourceOf(const Paint& paint, const IntRect& rect, bool& blends) {
  blends = false;
  if (!paint.pattern) return nullptr;
  // `blends` can become true on this route alone. The tiling maker also gets the nesting depth,
  // which grows by one for each consumer that paintCellsDirectly starts, and the tint when the
  // pattern is uncoloured.
  if (paint.tiling) {
    return makeTilingPatternSource(m_context, m_caches, *paint.pattern,
                                   state().resources != nullptr ? state().resources->resources() : std::nullopt,
                                   m_patternMatrix, rect, m_device.target().gray,
                                   paint.uncoloured ? paint.colour : nullptr, m_patternNesting, blends);
  }
  if (paint.shading) {
    // "sh" paints in the user space of the moment, so it takes the state's device matrix, while
    // patterns take m_patternMatrix, fixed where their content began. After a "2 0 0 2 0 0 cm" a
    // shading painted by "sh" doubles in size and the same shading used as a pattern does not.
    return makeShadingSource(m_context, *paint.pattern, resourcesOf(state()),
                             ShadingTarget{rect, state().deviceMatrix(), m_deviceSpace.get(), true});
  }
  return makeShadingPatternSource(m_context, *paint.pattern, resourcesOf(state()), m_patternMatrix, rect,
                                  *m_deviceSpace);
}

// The downcast holds because this consumer's states come from a RenderGStateFactory, and the mask
// cast because setExtGState stores a MaskLayer in that slot. The style borrows the mask by plain
// pointer, so use it while the state still holds the mask.
imaging::PaintStyle RenderConsumer::paintStyle(float alpha) const {
  const auto* softMask =
      static_cast<const imaging::MaskLayer*>(static_cast<const content::RenderGState&>(state()).softMask.ref.get());
  return imaging::PaintStyle{alpha, softMask, state().blendMode};
}

// The result points at `pattern` and at paint.colour and copies neither, so both must outlive the
// device call. That is why fill and stroke keep their callback in a named local: a lambda passed
// directly would become a temporary std::function, gone before the device used it.
imaging::DevicePaint RenderConsumer::devicePaint(const Paint& paint, const imaging::PatternPaint& pattern) const {
  if (paint.pattern) return imaging::DevicePaint{nullptr, &pattern, paintStyle(paint.alpha)};
  return imaging::DevicePaint{paint.colour, nullptr, paintStyle(paint.alpha)};
}

int RenderConsumer::setExtGState(const content::ParsedExtGState& record) {
  // The plain keys are applied first, so the font selection and the soft mask below work on the
  // updated state.
  ContentConsumer::setExtGState(record);
  if (record.has(content::ExtGStateKey::kFont)) selectExtGStateFont(mutableState(), m_caches.fonts(), record);
  if (!record.has(content::ExtGStateKey::kSMask) || state().resources == nullptr) return 1;
  const store::OptionalObject<store::Dictionary>& resources = state().resources->resources();
  // The mask is read from the resource dictionary, found again by the record's name, and so needs
  // the resources tested above.
  const store::Dictionary dictionary = content::lookupResourceDictionary(resources, "ExtGState", record.name());
  // The mask is kept only once it is made: a failure leaves the one before.
  RCPtr<imaging::MaskLayer> mask = buildSoftMask(m_context, m_device.target(), m_device.clip().rect(), m_caches,
                                                 state(), dictionary.get("SMask"), resources);
  static_cast<content::RenderGState&>(mutableState()).softMask.ref = mask;
  return 1;
}

void RenderConsumer::paintPattern(const IntRect& b, const Paint& paint, const imaging::RowCoverage& rowCoverage) {
  bool blends = false;
  std::unique_ptr<PaintSource> source = sourceOf(paint, b, blends);
  // Tested ahead of the null source, because a tiling pattern whose cells blend also comes back
  // without a source and would otherwise paint nothing.
  if (blends) return paintCellsDirectly(b, paint, rowCoverage);
  if (!source) return;
  m_device.paintColours(
      b, rowCoverage,
      [&](int32_t y, int32_t x0, int32_t x1, uint8_t* colour, uint8_t* shape) {
        source->row(y, x0, x1, colour, shape);
      },
      paintStyle(paint.alpha));
}

void RenderConsumer::paintCellsDirectly(const IntRect& bounds, const Paint& paint,
                                        const imaging::RowCoverage& rowCoverage) {
  TilingCell cell;
  readTilingCell(cell, *paint.pattern, m_patternMatrix);
  struct Restore {
    RenderConsumer& consumer;
    imaging::ClipStack clip;
    ~Restore() { consumer.m_device.restoreClip(std::move(clip)); }
  } restore{*this, m_device.saveClip()};
  // Turns the shape being painted into a clip, so that cells painted over their full area show
  // inside the shape alone. It has to follow saveClip, which holds the clip to return to.
  m_device.clipCoverage(bounds, rowCoverage);
  const IntRect& c = m_device.clip().rect();
  // With no pixel left in the clip, the parser and the nested consumer are not made at all.
  if (c.x0 >= c.x1 || c.y0 >= c.y1) return;
  // A consumer of the cells' own state, from the pattern's space, clipped
  // as this one is now.
  const int32_t box[4] = {c.x0, c.y0, c.x1, c.y1};
  const content::RenderGStateFactory factory(m_context, cell.matrix, box);
  RenderConsumer cells(factory, m_device.target(), m_caches, m_device.opacityOnly());
  // The nested consumer has a device of its own over the same target, and that device knows
  // nothing of the clip narrowed above until it is handed over here.
  cells.m_device.restoreClip(m_device.saveClip());
  cells.setPatternNesting(m_patternNesting + 1);
  const std::unique_ptr<content::ContentParser> parser = content::makeStreamContentParser(
      m_context, *paint.pattern, nullptr, state().resources != nullptr ? state().resources->resources() : std::nullopt);
  (void)paintTiles(cells, *parser, cell, deviceTiles(cell, c));
}

// `matrix` is a parameter because the paths come in different spaces: paintPath passes user space
// with the device matrix, paintShading passes device pixels with a default matrix.
void RenderConsumer::fill(const imaging::Path& path, const imaging::Matrix& matrix, bool evenOdd, const Paint& paint) {
  const imaging::PatternPaint pattern = [&](const IntRect& b, const imaging::RowCoverage& rowCoverage) {
    paintPattern(b, paint, rowCoverage);
  };
  m_device.fillPath(path, matrix, evenOdd, devicePaint(paint, pattern));
}

void RenderConsumer::stroke(const imaging::Path& path, const Paint& paint) {
  const content::StrokeParams& style = state().stroke;
  imaging::StrokeParams params;
  // Width and dashes go over in user space units, unscaled, together with the device matrix.
  // isPathBoxVisible, which works in pixels, scales the width itself.
  params.width = style.lineWidth;
  params.miterLimit = style.miterLimit;
  params.join = style.lineJoin;
  params.cap = style.lineCap;
  params.dashPhase = style.dashPhase;
  params.dashes.set(m_context, style.dash.data(), static_cast<int32_t>(style.dash.count()));
  const imaging::PatternPaint pattern = [&](const IntRect& b, const imaging::RowCoverage& rowCoverage) {
    paintPattern(b, paint, rowCoverage);
  };
  m_device.strokePath(path, state().deviceMatrix(), params, devicePaint(paint, pattern));
}

void RenderConsumer::strokePath(const imaging::Path& path) {
  Paint paint{};
  if (paintOf(true, paint)) stroke(path, paint);
}

int RenderConsumer::isPathBoxVisible(const float* box, bool strokes) {
  const IntRect& c = m_device.clip().rect();
  const FloatRect clip{static_cast<float>(c.x0), static_cast<float>(c.y0), static_cast<float>(c.x1),
                       static_cast<float>(c.y1)};
  const imaging::Matrix& m = state().deviceMatrix();
  FloatRect device{};
  imaging::transformRect(device, FloatRect{box[0], box[1], box[2], box[3]}, m);
  if (!strokes) return FloatRect::intersects(clip, device) ? 1 : 0;
  // The line width in pixels along the matrix's longest axis; thinner
  // strokes are drawn as hairlines.
  float major = 0;
  float minor = 0;
  imaging::matrixScaleFactors(m, major, minor);
  const content::StrokeParams& style = state().stroke;
  // With a matrix that scales by 2, a width of 0.1 gives 0.2 pixels and is raised to 1, while a
  // width of 3 gives 6. Using the longest axis errs towards drawing: a path may be rasterized in
  // vain, but none that shows is skipped. The miter limit goes along because pointed joins reach
  // beyond half the width.
  const float width = std::max(kHairlineWidth, style.lineWidth * major);
  return strokeBoxIntersects(clip, device, width, style.miterLimit) ? 1 : 0;
}

int RenderConsumer::paintPath(content::RecordingReader&, int visible, const content::PathRange& range, uint32_t flags) {
  if (range.count == 0) return 1;
  TransientHeap& heap = m_context.transientHeap();
  TransientHeapMark mark(heap);
  const imaging::Path path = toPath(heap, range);
  // Each rule takes two bits of `flags`: a fill field of 1 fills even-odd, 0 non-zero and 2 not at
  // all, and the clip field reads the same way.
  const int32_t fillRule = static_cast<int32_t>((flags >> content::kPathFillShift) & 3);
  const int32_t clipRule = static_cast<int32_t>((flags >> content::kPathClipShift) & 3);
  // Hidden optional content still clips.
  if (visible != 0 && !contentHidden()) {
    Paint paint{};
    // Fill comes before stroke, so that the stroke lies on top where they overlap.
    if (fillRule != kRuleNone && paintOf(false, paint)) fill(path, state().deviceMatrix(), fillRule == 1, paint);
    if ((flags & content::kPathStroke) != 0 && paintOf(true, paint)) stroke(path, paint);
  }
  // The clip changes after the painting, since W affects what follows the path and not the path
  // itself.
  if (clipRule != kRuleNone) {
    if (visible != 0) {
      m_device.clipPath(path, state().deviceMatrix(), clipRule == 1);
    } else {
      // A path that misses the clip leaves nothing of it, so an empty rectangle gives the same
      // result without rasterizing the path.
      m_device.clipRect(IntRect{0, 0, 0, 0});
    }
  }
  return 1;
}

int RenderConsumer::paintShading(std::string_view name) {
  // An empty clip returns before the lookup, so a shading name is not even resolved there.
  if (contentHidden() || state().resources == nullptr || m_device.clip().isEmpty()) return 1;
  const store::Dictionary shading = content::lookupResourceDictionary(state().resources->resources(), "Shading", name);
  TransientHeap& heap = m_context.transientHeap();
  TransientHeapMark mark(heap);
  // The shading over the whole clip, in the fill alpha.
  Paint paint{};
  paint.alpha = state().fillAlpha;
  // The shading dictionary travels in the `pattern` field, so "sh" shares the route of pattern
  // fills through the device to paintPattern. The `shading` flag then makes sourceOf read it as a
  // bare shading and not as a pattern dictionary.
  paint.pattern = shading;
  paint.shading = true;
  const IntRect& c = m_device.clip().rect();
  const FloatRect whole{float(c.x0), float(c.y0), float(c.x1), float(c.y1)};
  // The rectangle is taken from the clip and is already in device pixels, hence the default
  // matrix. Passing the state's matrix would transform it a second time.
  fill(imaging::Path::rectangle(heap, whole.x0, whole.y0, whole.x1 - whole.x0, whole.y1 - whole.y0), imaging::Matrix{},
       false, paint);
  return 1;
}

int RenderConsumer::drawFormXObject(std::string_view name, const float* bbox, const float* matrix) {
  if (state().resources == nullptr) return 1;
  const store::OptionalObject<store::Dictionary>& resources = state().resources->resources();
  const store::Dictionary form = content::lookupResourceDictionary(resources, "XObject", name);
  if (!shows(form)) return 1;
  // The program is fetched before a group begins, so a form that fails to parse leaves no group
  // open.
  const std::shared_ptr<content::ContentParser> parser = formProgram(form, resources);
  if (const std::optional<store::Dictionary> group = transparencyGroup(form.get("Group"))) {
    const imaging::GroupKind kind = readGroupKind(*group);
    IntRect bounds = m_device.clip().rect();
    // Limits the group to what the form can reach: under a clip 600 pixels wide, a form that spans
    // x 100 to 150 needs 50 columns. The state's matrix does not contain the form's own yet, as
    // runForm concatenates it later, so formDeviceBounds applies both.
    if (bbox != nullptr) bounds = IntRect::intersect(bounds, formDeviceBounds(bbox, matrix, state().deviceMatrix()));
    return runInGroup(kind, bounds, [&] { return runForm(*parser, bbox, matrix); });
  }
  return runForm(*parser, bbox, matrix);
}

std::shared_ptr<content::ContentParser> RenderConsumer::formProgram(
    const store::Dictionary& form, const store::OptionalObject<store::Dictionary>& parentResources) const {
  return m_caches.programs().find(form, parentResources);
}

int RenderConsumer::runPage(content::ContentParser& parser, const store::Dictionary& page) {
  const std::optional<store::Dictionary> group = transparencyGroup(page.get("Group"));
  if (!group) return runParserWithState(parser);
  // The page's own group lies on the paper as an isolated group whatever its
  // I entry says, so that blend modes meet what the page painted, never the
  // white paper under it. Without blend modes or knockout that is the same
  // as painting straight onto the paper, which needs no raster.
  imaging::GroupKind kind = readGroupKind(*group);
  const store::OptionalObject<store::Dictionary>& resources = parser.source().resources();
  // Content without resources counts as free of blend modes, so it paints straight unless the
  // group knocks out.
  if (!kind.knockout && !(resources && mayBlend(*resources))) return runParserWithState(parser);
  kind.isolated = true;
  return runInGroup(kind, m_device.clip().rect(), [&] { return runParserWithState(parser); });
}

int RenderConsumer::runInGroup(imaging::GroupKind kind, const IntRect& bounds, const std::function<int()>& run) {
  auto& s = static_cast<content::RenderGState&>(mutableState());
  // A straight group runs with the state untouched, so its alpha and blend mode act on the
  // separate paints. When the device answers that nothing would show, the content is not run at
  // all.
  switch (m_device.beginGroup(kind, bounds, paintStyle(s.fillAlpha))) {
    case imaging::PaintDevice::GroupStart::kStraight:
      return run();
    case imaging::PaintDevice::GroupStart::kNothing:
      return 1;
    case imaging::PaintDevice::GroupStart::kLayer:
      break;
  }
  // Inside the group the state paints plainly; its alpha, soft mask and
  // blend mode apply to the group as a whole. A group whose content fails
  // is dropped.
  int result = 0;
  {
    // The block around this struct ends before endGroup on purpose: the destructor has to put the
    // outer alpha, soft mask and blend mode back before paintStyle reads them for compositing.
    // With a fill alpha of 0.5 the content paints at 1 and the finished group lands once at 0.5,
    // so overlaps inside it do not show through.
    struct Restore {
      imaging::PaintDevice& device;
      content::RenderGState& state;
      int32_t blendMode;
      float fillAlpha;
      float strokeAlpha;
      // A counted reference, which keeps the outer mask alive while the state's own slot is empty.
      RCPtr<CountedObject> softMask;
      bool ran = false;
      ~Restore() {
        state.blendMode = blendMode;
        state.fillAlpha = fillAlpha;
        state.strokeAlpha = strokeAlpha;
        state.softMask.ref = softMask;
        // `ran` is still false when run() threw, and the open group is then discarded. After a
        // normal return, endGroup below closes it instead, so the two never both apply.
        if (!ran) device.dropGroup();
      }
    } restore{m_device, s, s.blendMode, s.fillAlpha, s.strokeAlpha, s.softMask.ref};
    s.blendMode = 0;
    s.fillAlpha = s.strokeAlpha = 1.0f;
    s.softMask.ref = RCPtr<CountedObject>();
    result = run();
    restore.ran = true;
  }
  m_device.endGroup(paintStyle(s.fillAlpha));
  return result;
}

int RenderConsumer::runForm(content::ContentParser& parser, const float* bbox, const float* matrix) {
  // The form runs as a q group: its matrix, its BBox as a clip.
  const imaging::Matrix ctm = state().currentMatrix();
  const imaging::Matrix patternMatrix = m_patternMatrix;
  struct Restore {
    RenderConsumer& consumer;
    const imaging::Matrix& ctm;
    const imaging::Matrix& patternMatrix;
    imaging::ClipStack clip;
    ~Restore() {
      consumer.mutableState().setCurrentMatrix(ctm);
      consumer.m_patternMatrix = patternMatrix;
      consumer.m_device.restoreClip(std::move(clip));
    }
  } restore{*this, ctm, patternMatrix, m_device.saveClip()};
  concatMatrix(matrix);
  // Has to follow concatMatrix: patterns named in the form's resources are placed in the form's
  // space, which includes its matrix. The clip below depends on the same order, as the bbox is
  // given in form space too.
  m_patternMatrix = state().deviceMatrix();
  if (bbox != nullptr) {
    TransientHeap& heap = m_context.transientHeap();
    // The mark ends with this block, so the rectangle's memory is given back before the form's
    // content runs.
    TransientHeapMark mark(heap);
    // Path::rectangle takes an origin and a size, so a bbox {10, 20, 110, 70} becomes 100 by 50 at
    // (10, 20).
    m_device.clipPath(imaging::Path::rectangle(heap, bbox[0], bbox[1], bbox[2] - bbox[0], bbox[3] - bbox[1]),
                      state().deviceMatrix(), false);
  }
  return runParserWithState(parser);
}

}  // namespace quorrin::pdf::render
