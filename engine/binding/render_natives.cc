// The natives that set the page layout up and paint pages into the
// engine's int[] buffer or an Android bitmap.

#include <android/bitmap.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "binding/document_host.h"
#include "binding/engine.h"
#include "binding/java_objects.h"
#include "binding/jni_bridge.h"
#include "binding/layout.h"
#include "binding/lookups.h"
#include "binding/native_guard.h"
#include "binding/natives.h"
#include "binding/page_buffer.h"

namespace {

using tarn::Engine;

constexpr double kMinFontSize = 6.1;

// Engine, host and layout of a render, or nothing (the lookup raised).
struct RenderTarget {
  Engine* engine = nullptr;
  tarn::DocumentHost* host = nullptr;
  tarn::Layout* layout = nullptr;
};

bool lookupTarget(JNIEnv* env, RenderTarget* target) {
  target->engine = tarn::lookupEngine(env);
  if (!target->engine) {
    // lookupEngine is silent when Java answers 0: report it as the others do.
    if (!env->ExceptionCheck()) static_cast<void>(tarn::lookupDocumentHost(env));
    return false;
  }
  target->host = tarn::lookupDocumentHost(env);
  if (!target->host) return false;
  target->layout = tarn::lookupLayout(env);
  return target->layout != nullptr;
}

// A size from zoom × natural size, truncated; -1 when it is not a finite
// number within the int range (the buffer is then refused).
int32_t zoomedSize(double size) {
  if (!std::isfinite(size) || size < 0 || size >= 2147483647.0) return -1;
  return static_cast<int32_t>(size);
}

// Raises POMAXEException `code` with a printf-formatted message.
void raiseFormatted(JNIEnv* env, int code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void raiseFormatted(JNIEnv* env, int code, const char* format, ...) {
  char message[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  tarn::raiseException(env, code, message);
}

// The argument checks of the natives: each raises POMAXEException with a
// message naming the argument, and answers false, when it refuses. Sizes,
// zooms and rectangles take code 4 (no page buffer), page locations code 6
// (no more pages).

// A positive finite number up to the largest buffer side.
bool checkLength(JNIEnv* env, const char* what, double value) {
  if (std::isfinite(value) && value > 0 && value <= static_cast<double>(tarn::kMaxBufferPixels)) {
    return true;
  }
  raiseFormatted(env, tarn::kErrorNoBuffer, "%s %g refused: it must be above 0 and at most %lld", what,
                 value, static_cast<long long>(tarn::kMaxBufferPixels));
  return false;
}

bool checkRectangle(JNIEnv* env, int x0, int y0, int x1, int y1) {
  if (int64_t{x1} > x0 && int64_t{y1} > y0) return true;
  raiseFormatted(env, tarn::kErrorNoBuffer, "Empty render rectangle (%d, %d)-(%d, %d) refused", x0, y0,
                 x1, y1);
  return false;
}

bool checkZoom(JNIEnv* env, double zoom) {
  if (std::isfinite(zoom) && zoom > 0) return true;
  raiseFormatted(env, tarn::kErrorNoBuffer, "Zoom %g refused: it must be a finite number above 0", zoom);
  return false;
}

// The document's errors on one line after ": ", or nothing when it has
// none: they say why a page could not be had.
std::string errorsOf(tarn::DocumentHost& host) {
  std::string errors = host.errorText();
  std::replace(errors.begin(), errors.end(), '\n', ' ');
  return errors.empty() ? errors : ": " + errors;
}

// Page locations run from 0 (the first page) to below the page count
// (Layout::isPageLocation: a book is not counted whole for a page). A
// document without pages (a book whose chapters could not be read) says why.
bool checkLocation(JNIEnv* env, const RenderTarget& target, double location) {
  if (target.layout->isPageLocation(location)) return true;
  tarn::DocumentHost& host = *target.host;
  const double pages = host.document() ? host.document()->getPageCount() : 0;
  const std::string why = pages > 0 ? std::string() : errorsOf(host);
  raiseFormatted(env, tarn::kErrorNoMorePages,
                 "No more pages: location %g is not a page of this document (locations run from 0 "
                 "to below its page count, %g)%s",
                 location, pages, why.c_str());
  return false;
}

void raiseNoScreen(JNIEnv* env, double location, int count) {
  raiseFormatted(env, tarn::kErrorNoMorePages,
                 "No more pages: %d screen(s) from location %g pass the first or last page", count,
                 location);
}

// The message of a page that has no pixels: its size and the document's
// errors, which say why (a picture that could not be decoded, ...).
void raiseEmptyPage(JNIEnv* env, tarn::DocumentHost& host, int32_t width, int32_t height) {
  raiseFormatted(env, tarn::kErrorNoBuffer, "The page has no pixels to render (%d x %d)%s", width, height,
                 errorsOf(host).c_str());
}

void raiseNoMemory(JNIEnv* env, int32_t width, int32_t height) {
  raiseFormatted(env, tarn::kErrorNoBuffer, "No memory for a page buffer of %d x %d pixels", width, height);
}

// What an int[] render paints.
enum class IntRender { kWholePage, kRect, kPDFPage, kPDFRect };

// The page size of a render; false (with the exception raised) when it is
// refused.
bool renderSize(JNIEnv* env, IntRender kind, const RenderTarget& target, int x0, int y0, int x1,
                int y1, double scale, int32_t* width, int32_t* height) {
  if (kind == IntRender::kPDFPage) {
    dpdoc::Rectangle natural;
    target.layout->getNaturalSize(&natural);
    *width = zoomedSize((natural.x1 - natural.x0) * scale);
    *height = zoomedSize((natural.y1 - natural.y0) * scale);
    if (*width == 0 || *height == 0) {
      raiseEmptyPage(env, *target.host, *width, *height);
      return false;
    }
  } else if (kind == IntRender::kPDFRect) {
    *width = static_cast<int32_t>(std::min<int64_t>(int64_t{x1} - x0, INT32_MAX));
    *height = static_cast<int32_t>(std::min<int64_t>(int64_t{y1} - y0, INT32_MAX));
  } else {
    *width = target.engine->bufferWidth();
    *height = target.engine->bufferHeight();
  }
  return tarn::checkBufferSize(env, "Page buffer", *width, *height);
}

// Shows the screen of a whole-page PDF render, whose buffer is sized from
// that screen's page (not from the page shown before the call); false with
// the exception raised when there is none.
bool showRenderedScreen(JNIEnv* env, const RenderTarget& target, double location, int count) {
  if (!checkLocation(env, target, location)) return false;
  if (target.layout->showScreen(location, count)) return true;
  raiseNoScreen(env, location, count);
  return false;
}

// Paints into a new int[] that belongs to the caller: no later render
// writes to it, and its length is this render's width × height.
jobject renderIntoBuffer(JNIEnv* env, IntRender kind, double location, int count, int x0, int y0,
                         int x1, int y1, double scale) {
  RenderTarget target;
  if (!lookupTarget(env, &target)) return nullptr;
  const bool pdf = kind == IntRender::kPDFPage || kind == IntRender::kPDFRect;
  const bool rectangle = kind == IntRender::kRect || kind == IntRender::kPDFRect;
  const bool sizedByPage = kind == IntRender::kPDFPage;
  int32_t width = 0, height = 0;
  if ((pdf && !checkZoom(env, scale)) || (rectangle && !checkRectangle(env, x0, y0, x1, y1)) ||
      (sizedByPage && !showRenderedScreen(env, target, location, count)) ||
      !renderSize(env, kind, target, x0, y0, x1, y1, scale, &width, &height) ||
      (!sizedByPage && !checkLocation(env, target, location))) {
    return nullptr;
  }
  if (pdf) target.engine->setBufferSize(width, height);
  // The buffer starts as 0, so a background of 0 (that of PDF layouts,
  // whose renderer paints its pages white itself) is not written again.
  // A whole PDF page, which its page's white covers, starts white instead:
  // the renderer leaves its white out and the surface makes any pixel it
  // did not paint 0.
  const uint32_t background = target.engine->backgroundColor();
  const bool white = kind == IntRender::kPDFPage && background == 0;
  tarn::PixelBuffer buffer(width, height, &target.engine->pixelStore(), white);
  if (!buffer.hasPixels()) {
    raiseNoMemory(env, width, height);
    return nullptr;
  }
  tarn::Layout& layout = *target.layout;
  const auto clearRect = [&](int left, int top, int right, int bottom) {
    if (background != 0) buffer.clearRect(left, top, right, bottom, background);
  };
  bool painted = true;
  {
    tarn::BitmapSurface surface(buffer, white);
    switch (kind) {
      case IntRender::kWholePage:
        clearRect(0, 0, width, height);
        painted = layout.renderWholePage(surface, location, count);
        break;
      case IntRender::kRect:
        clearRect(x0, y0, x1, y1);
        painted = layout.renderPage(surface, location, count, x0, y0, x1, y1, 1.0);
        break;
      case IntRender::kPDFPage:
        clearRect(0, 0, width, height);
        layout.paintPDFPage(surface, 0, 0, width, height, scale);
        break;
      case IntRender::kPDFRect:
        clearRect(0, 0, width, height);
        painted = layout.renderPDFPage(surface, location, count, x0, y0, x1, y1, scale);
        break;
    }
    surface.finish();
  }
  if (!painted && !env->ExceptionCheck()) raiseNoScreen(env, location, count);
  if (target.host->hasFatalErrors() && !env->ExceptionCheck()) {
    tarn::raiseException(env, tarn::kErrorFatalDocument, "Fatal errors detected in the document.");
  }
  if (env->ExceptionCheck()) return nullptr;
  jintArray pixels = buffer.moveToJavaArray(env);
  if (!pixels) {
    raiseNoMemory(env, width, height);
    return nullptr;
  }
  tarn::LocationRef start = layout.getScreenBeginning();
  tarn::LocationRef end = layout.getScreenEnd();
  return tarn::newJavaBitmapBuffer(env, pixels, width * height, start.get(), end.get());
}

// The sizes of a layout set-up: the view, the int[] buffer and the
// resolution.
bool checkLayoutArguments(JNIEnv* env, double viewportWidth, double viewportHeight, int bufferWidth,
                          int bufferHeight, double resolution) {
  return checkLength(env, "Viewport width", viewportWidth) &&
         checkLength(env, "Viewport height", viewportHeight) &&
         tarn::checkBufferSize(env, "Page buffer", bufferWidth, bufferHeight) &&
         checkLength(env, "Resolution", resolution);
}

// A layout setup of the document host: finds the engine and the host,
// refuses bad view and buffer arguments, lets `apply` set the host's layout
// (false when it refused its own arguments, the exception then pending), and
// then gives the engine the buffer size and the background.
template <typename Apply>
void setupLayoutWith(JNIEnv* env, double viewportWidth, double viewportHeight, int bufferWidth, int bufferHeight,
                     double resolution, uint32_t background, Apply apply) {
  Engine* engine = tarn::lookupEngine(env);
  if (!engine) return;
  tarn::DocumentHost* host = tarn::lookupDocumentHost(env);
  if (!host || !checkLayoutArguments(env, viewportWidth, viewportHeight, bufferWidth, bufferHeight, resolution)) {
    return;
  }
  if (!apply(*host)) return;
  engine->setBufferSize(bufferWidth, bufferHeight);
  engine->setBackgroundColor(background);
}

// What a bitmap render paints.
enum class BitmapRender { kWholePage, kRect, kPDFRect };

// The bitmap's pixels for one scope; `pixels` is null when a check failed
// (the exception is then pending).
class LockedBitmap {
 public:
  LockedBitmap(JNIEnv* env, jobject bitmap) : m_env(env), m_bitmap(bitmap) {
    if (!bitmap) {
      tarn::raiseException(env, tarn::kErrorBitmap, "Bitmap is null");
      return;
    }
    int status = AndroidBitmap_getInfo(env, bitmap, &m_info);
    if (status < 0) {
      tarn::logMessage(tarn::kLogError, "AndroidBitmap_getInfo() failed ! error=%d", status);
      tarn::raiseException(env, tarn::kErrorBitmap, "Can not get bitmap info");
      return;
    }
    if (m_info.format != ANDROID_BITMAP_FORMAT_RGBA_8888) {
      tarn::logMessage(tarn::kLogError, "Bitmap format is not RGBA_8888 !");
      tarn::raiseException(env, tarn::kErrorBitmap, "Invalid bitmap format");
      return;
    }
    // Rows are `stride` bytes apart and hold at least `width` pixels; a
    // bitmap whose sizes do not fit together is refused.
    if (!tarn::isBufferSizeValid(m_info.width, m_info.height) ||
        uint64_t{m_info.stride} < uint64_t{m_info.width} * 4) {
      tarn::raiseException(env, tarn::kErrorBitmap, "Can not get bitmap info");
      return;
    }
    status = AndroidBitmap_lockPixels(env, bitmap, &m_pixels);
    if (status < 0 || !m_pixels) {
      m_pixels = nullptr;
      tarn::logMessage(tarn::kLogError, "AndroidBitmap_lockPixels() failed ! error=%d", status);
      tarn::raiseException(env, tarn::kErrorBitmap, "Can't lock bitmap pixels");
    }
  }
  ~LockedBitmap() {
    if (m_pixels) AndroidBitmap_unlockPixels(m_env, m_bitmap);
  }
  LockedBitmap(const LockedBitmap&) = delete;
  LockedBitmap& operator=(const LockedBitmap&) = delete;

  [[nodiscard]] void* pixels() const { return m_pixels; }
  [[nodiscard]] const AndroidBitmapInfo& info() const { return m_info; }

 private:
  JNIEnv* m_env;
  jobject m_bitmap;
  AndroidBitmapInfo m_info{};
  void* m_pixels = nullptr;
};

void renderIntoBitmap(JNIEnv* env, jobject bitmap, BitmapRender kind, double location, int count,
                      int x0, int y0, int x1, int y1, double scale) {
  LockedBitmap locked(env, bitmap);
  if (!locked.pixels()) return;
  RenderTarget target;
  if (!lookupTarget(env, &target)) return;
  if ((kind != BitmapRender::kWholePage && !checkZoom(env, scale)) ||
      (kind == BitmapRender::kRect && !checkRectangle(env, x0, y0, x1, y1)) || !checkLocation(env, target, location)) {
    return;
  }
  auto width = static_cast<int32_t>(locked.info().width);
  auto height = static_cast<int32_t>(locked.info().height);
  tarn::AndroidBitmapBuffer buffer(locked.pixels(), width, height, locked.info().stride);
  uint32_t background = target.engine->backgroundColor();
  bool painted = false;
  {
    tarn::BitmapSurface surface(buffer);
    switch (kind) {
      case BitmapRender::kWholePage:
        buffer.clear(background);
        painted = target.layout->renderWholePage(surface, location, count);
        break;
      case BitmapRender::kRect:
        buffer.clearRect(x0, y0, x1, y1, background);
        painted = target.layout->renderPage(surface, location, count, x0, y0, x1, y1, scale);
        break;
      case BitmapRender::kPDFRect: {
        buffer.clear(background);
        int right = static_cast<int>(std::min<int64_t>(int64_t{x0} + width, INT32_MAX));
        int bottom = static_cast<int>(std::min<int64_t>(int64_t{y0} + height, INT32_MAX));
        painted = target.layout->renderPDFPage(surface, location, count, x0, y0, right, bottom, scale);
        buffer.flattenOnWhite(width, height);
        break;
      }
    }
  }
  if (!painted && !env->ExceptionCheck()) raiseNoScreen(env, location, count);
  if (target.host->hasFatalErrors() && !env->ExceptionCheck()) {
    tarn::raiseException(env, tarn::kErrorFatalDocument, "Fatal errors detected in the document.");
  }
}

}  // namespace

void setupLayout(JNIEnv* env, jobject /*self*/, jdouble viewportWidth, jdouble viewportHeight,
                 jint bufferWidth, jint bufferHeight, jdouble resolution, jstring setup,
                 jdouble fontSize, jint backgroundColor, jdouble margin0, jdouble margin1,
                 jdouble margin2, jdouble margin3, jboolean pageNumbers) {
  tarn::traceNative("setupLayout\n");
  tarn::guardNative(env, [&] {
    auto apply = [&](tarn::DocumentHost& host) {
      if (!std::isfinite(fontSize)) {
        raiseFormatted(env, tarn::kErrorNoBuffer, "Font size %g refused: it must be a finite number", fontSize);
        return false;
      }
      tarn::JavaUtf8 setupText(env, setup);
      tarn::LayoutSettings settings;
      settings.viewportWidth = viewportWidth;
      settings.viewportHeight = viewportHeight;
      settings.resolution = resolution;
      settings.setupText = setupText.get() ? dp::String::fromBytes(setupText.get(), setupText.length()) : dp::String();
      settings.fontSize = fontSize < kMinFontSize ? kMinFontSize : fontSize;
      settings.margins[0] = margin0;
      settings.margins[1] = margin1;
      settings.margins[2] = margin2;
      settings.margins[3] = margin3;
      settings.showPageNumbers = pageNumbers != JNI_FALSE;
      settings.backgroundColor = backgroundColor;
      host.setupLayout(settings);
      return true;
    };
    setupLayoutWith(env, viewportWidth, viewportHeight, bufferWidth, bufferHeight, resolution,
                    static_cast<uint32_t>(backgroundColor), apply);
  });
}

void setupLayoutPDF(JNIEnv* env, jobject /*self*/, jdouble viewportWidth, jdouble viewportHeight,
                    jint bufferWidth, jint bufferHeight, jdouble resolution, jboolean pageNumbers) {
  tarn::traceNative("setupLayoutPDF\n");
  tarn::guardNative(env, [&] {
    setupLayoutWith(env, viewportWidth, viewportHeight, bufferWidth, bufferHeight, resolution, 0,
                    [&](tarn::DocumentHost& host) {
                      host.setupLayoutPDF(viewportWidth, viewportHeight, resolution, pageNumbers != JNI_FALSE);
                      return true;
                    });
  });
}

void setFontSize(JNIEnv* env, jobject /*self*/, jint size) {
  tarn::traceNative("setFontSize\n");
  tarn::guardNative(env, [env, size] {
    if (tarn::Layout* layout = tarn::lookupLayout(env)) layout->setFontSize(size);
  });
}

void setBackgroundColor(JNIEnv* env, jobject /*self*/, jint color) {
  tarn::traceNative("setBackgroundColor\n");
  tarn::guardNative(env, [env, color] {
    if (Engine* engine = tarn::lookupEngine(env))
      engine->setBackgroundColor(static_cast<uint32_t>(color));
  });
}

void showPageNumbers(JNIEnv* env, jobject /*self*/, jboolean show) {
  tarn::traceNative("showPageNumbers\n");
  tarn::guardNative(env, [env, show] {
    if (tarn::Layout* layout = tarn::lookupLayout(env)) layout->showPageNumbers(show != JNI_FALSE);
  });
}

jobject getPageSize(JNIEnv* env, jobject /*self*/) {
  tarn::traceNative("getPageSize\n");
  return tarn::guardNative(env, jobject{}, [env]() -> jobject {
    tarn::Layout* layout = tarn::lookupLayout(env);
    if (!layout) return nullptr;
    dpdoc::Rectangle natural;
    layout->getNaturalSize(&natural);
    return tarn::newJavaRectD(env, natural.x0, natural.y0, natural.x1, natural.y1);
  });
}

jdouble getMaxPageWidth(JNIEnv* env, jobject /*self*/) {
  tarn::traceNative("getMaxPageWidth\n");
  return tarn::guardNative(env, jdouble{-1.0}, [env]() -> jdouble {
    tarn::Layout* layout = tarn::lookupLayout(env);
    return layout ? layout->maxPageWidth() : -1.0;
  });
}

jobject renderPage(JNIEnv* env, jobject /*self*/, jdouble location, jint count) {
  tarn::traceNative("renderPage\n");
  return tarn::guardNative(env, jobject{}, [&] {
    return renderIntoBuffer(env, IntRender::kWholePage, location, count, 0, 0, 0, 0, 1.0);
  });
}

jobject renderPageRect(JNIEnv* env, jobject /*self*/, jdouble location, jint count, jint x0,
                       jint y0, jint x1, jint y1) {
  tarn::traceNative("renderPageRect\n");
  return tarn::guardNative(env, jobject{}, [&] {
    return renderIntoBuffer(env, IntRender::kRect, location, count, x0, y0, x1, y1, 1.0);
  });
}

jobject renderPDFPage(JNIEnv* env, jobject /*self*/, jdouble location, jint count, jdouble scale) {
  tarn::traceNative("renderPDFPage\n");
  return tarn::guardNative(env, jobject{}, [&] {
    return renderIntoBuffer(env, IntRender::kPDFPage, location, count, 0, 0, 0, 0, scale);
  });
}

jobject renderPDFPageRect(JNIEnv* env, jobject /*self*/, jdouble location, jint count, jint x0,
                          jint y0, jint x1, jint y1, jdouble scale) {
  tarn::traceNative("renderPDFPageRect\n");
  return tarn::guardNative(env, jobject{}, [&] {
    return renderIntoBuffer(env, IntRender::kPDFRect, location, count, x0, y0, x1, y1, scale);
  });
}

void renderPageInBitmap(JNIEnv* env, jobject /*self*/, jobject bitmap, jdouble location,
                        jint count) {
  tarn::traceNative("renderPageInBitmap\n");
  tarn::guardNative(env, [&] {
    renderIntoBitmap(env, bitmap, BitmapRender::kWholePage, location, count, 0, 0, 0, 0, 1.0);
  });
}

void renderPageRectInBitmap(JNIEnv* env, jobject /*self*/, jobject bitmap, jdouble location,
                            jint count, jint x0, jint y0, jint x1, jint y1, jdouble scale) {
  tarn::traceNative("renderPageRectInBitmap\n");
  tarn::guardNative(env, [&] {
    renderIntoBitmap(env, bitmap, BitmapRender::kRect, location, count, x0, y0, x1, y1, scale);
  });
}

void renderPDFPageRectInBitmap(JNIEnv* env, jobject /*self*/, jobject bitmap, jdouble location,
                               jint count, jint x0, jint y0, jint width, jint height,
                               jdouble scale) {
  tarn::traceNative("renderPDFPageRectInBitmap\n");
  tarn::guardNative(env, [&] {
    renderIntoBitmap(env, bitmap, BitmapRender::kPDFRect, location, count, x0, y0, width, height,
                     scale);
  });
}
