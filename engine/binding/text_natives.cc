// The text natives: searching the open document (which asks the Java engine
// object whether to go on), the text between two positions or after one,
// and the boxes of a searched text on the screen.

#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "binding/document_host.h"
#include "binding/java_classes.h"
#include "binding/java_objects.h"
#include "binding/jni_bridge.h"
#include "binding/layout.h"
#include "binding/lookups.h"
#include "binding/native_guard.h"
#include "binding/natives.h"
#include "binding/search_cancel_callback.h"
#include "foundation/utf.h"
#include "platform/document.h"

namespace {

using tarn::LocationRef;

// Content iterators that read the text word by word (letters and digits
// grouped; every other character a unit of its own).
constexpr int kWordIterator = 1;
constexpr int kWordUnits = 3;

// Asks the Java engine object's canContinueSearch, from whatever thread
// the document asks on (attached to the VM for the call when it is not).
class JavaSearchCancel final : public tarn::SearchCancelCallback {
 public:
  JavaSearchCancel(JNIEnv *env, jobject engine) {
    if (!engine) return;
    jclass cls = env->GetObjectClass(engine);
    m_method = cls ? env->GetMethodID(cls, "canContinueSearch", "()Z") : nullptr;
    if (!m_method) env->ExceptionClear();
    if (cls) env->DeleteLocalRef(cls);
    if (m_method) m_engine = env->NewGlobalRef(engine);
  }
  ~JavaSearchCancel() override {
    if (!m_engine) return;
    tarn::ThreadEnv env;
    if (env.get()) env.get()->DeleteGlobalRef(m_engine);
  }
  JavaSearchCancel(const JavaSearchCancel &) = delete;
  JavaSearchCancel &operator=(const JavaSearchCancel &) = delete;

  bool canContinue() override {
    if (!m_engine) return true;
    tarn::ThreadEnv env;
    if (!env.get()) return true;
    const bool goOn = env.get()->CallBooleanMethod(m_engine, m_method) == JNI_TRUE;
    tarn::logMessage(tarn::kLogError, "CallBooleanMethod(m_obj, m_method)");
    // A throw stops the search and stays pending for the native to return.
    // Checked on every answer: the next JNI call must follow the check.
    const bool thrown = env.get()->ExceptionCheck() == JNI_TRUE;
    return goOn && !thrown;
  }

 private:
  jobject m_engine = nullptr;
  jmethodID m_method = nullptr;
};

// Installs a cancel callback in the host for one scope.
class SearchScope {
 public:
  SearchScope(tarn::DocumentHost *host, tarn::SearchCancelCallback *callback) : m_host(host) {
    m_host->setSearchCancel(callback);
  }
  ~SearchScope() { m_host->setSearchCancel(nullptr); }
  SearchScope(const SearchScope &) = delete;
  SearchScope &operator=(const SearchScope &) = delete;

 private:
  tarn::DocumentHost *m_host;
};

// The host's document, or null after raising code 2 "No document loaded".
dpdoc::Document *hostDocument(JNIEnv *env, tarn::DocumentHost *host) {
  if (host->document()) return host->document();
  tarn::raiseException(env, tarn::kErrorNoDocument, "No document loaded");
  return nullptr;
}

std::string textOf(const dp::String &string) {
  size_t length = 0;
  const char *text = string.data(&length);
  return text ? std::string(text, length) : std::string();
}

size_t utf16Length(const std::string &text) { return uft::utf16LengthOfUTF8(text.data(), text.size()); }

// The last `units` UTF-16 units of a text.
std::string lastUnits(const std::string &text, size_t units) {
  const size_t length = utf16Length(text);
  if (length <= units) return text;
  return text.substr(uft::utf8Advance(text.data(), text.size(), length - units));
}

bool hasNonBlank(const std::string &text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > ' ') return true;
  }
  return false;
}

bool holdsLineBreak(const std::string &text) { return text.find_first_of("\r\n") != std::string::npos; }

// Text next to a location, unit by unit while it stays within `words`
// non-blank units and `chars` UTF-16 units: forwards (after the location)
// or backwards (before it). A line break ends it; a first unit longer than
// `chars` is cut to the `chars` units nearest the location.
std::string textBeside(dpdoc::Document *document, dpdoc::Location *from, bool forwards, int words, int chars) {
  auto units = tarn::ContentIteratorRef::adopt(document->getContentIterator(kWordIterator, from));
  if (!units) return std::string();
  std::string kept;
  int64_t keptChars = 0;
  int64_t keptWords = 0;
  while (true) {
    const dp::String step = forwards ? units->next(kWordUnits) : units->previous(kWordUnits);
    if (step.isNull()) break;
    const std::string unit = textOf(step);
    if (holdsLineBreak(unit)) break;
    const int64_t length = static_cast<int64_t>(utf16Length(unit));
    const int64_t unitWords = hasNonBlank(unit) ? 1 : 0;
    if (keptChars + length > chars || keptWords + unitWords > words) {
      if (kept.empty() && length > chars && chars > 0) {
        kept = forwards ? unit.substr(0, uft::utf8Advance(unit.data(), unit.size(), static_cast<size_t>(chars)))
                        : lastUnits(unit, static_cast<size_t>(chars));
      }
      break;
    }
    kept = forwards ? kept + unit : unit + kept;
    keptChars += length;
    keptWords += unitWords;
  }
  return kept;
}

// The hit with the text around it, leading blanks removed.
std::string contextSnippet(dpdoc::Document *document, const dpdoc::Range &hit, int words, int chars) {
  std::string snippet = textBeside(document, hit.beginning, false, words, chars) +
                        textOf(document->getText(hit.beginning, hit.end)) +
                        textBeside(document, hit.end, true, words, chars);
  size_t first = 0;
  while (first < snippet.size() && static_cast<unsigned char>(snippet[first]) < '!') ++first;
  return snippet.substr(first);
}

jstring newString(JNIEnv *env, const std::string &text) { return tarn::newJavaString(env, text.data(), text.size()); }

void dropLocal(JNIEnv *env, jobject object) {
  if (object) env->DeleteLocalRef(object);
}

// The search of both findText natives; a context snippet with limits
// when `withContext`.
jobject search(JNIEnv *env, jobject self, jobject start, jobject end, jint flags, jstring text, bool withContext,
               jint words, jint chars) {
  tarn::DocumentHost *host = tarn::lookupDocumentHost(env);
  if (!host) return nullptr;
  // A search needs a text and a place to start from; no end searches to the
  // end of the document.
  const char *refused = text == nullptr ? ": the text is null" : start == nullptr ? ": the start is null" : nullptr;
  if (refused != nullptr) {
    tarn::raiseException(env, tarn::kErrorNoDocument,
                         (std::string(withContext ? "findText" : "findTextSimple") + refused).c_str());
    return nullptr;
  }
  tarn::JavaUtf8 pattern(env, text);
  JavaSearchCancel cancel(env, self);
  auto from = LocationRef::adopt(tarn::fromJavaLocation(env, start));
  auto to = LocationRef::adopt(env->ExceptionCheck() ? nullptr : tarn::fromJavaLocation(env, end));
  dpdoc::Range found;
  bool hit = false;
  dpdoc::Document *document = nullptr;
  {
    SearchScope scope(host, &cancel);
    document = env->ExceptionCheck() ? nullptr : hostDocument(env, host);
    if (document) {
      tarn::logMessage(tarn::kLogError, "searchStart =%s", from ? textOf(from->getBookmark()).c_str() : "");
      tarn::logMessage(tarn::kLogError, "searchEnd =%s", to ? textOf(to->getBookmark()).c_str() : "");
      tarn::logMessage(tarn::kLogError, "search text =%s", pattern.get() ? pattern.get() : "");
      hit = document->findText(from.get(), to.get(), flags, dp::String(pattern.get() ? pattern.get() : ""), &found);
      tarn::logMessage(tarn::kLogError, "after search text");
    }
  }
  auto hitStart = LocationRef::adopt(found.beginning);
  auto hitEnd = LocationRef::adopt(found.end);
  // canContinueSearch may have thrown: the exception goes to Java.
  if (env->ExceptionCheck() || !document) return nullptr;
  hit = hit && hitStart && hitEnd;
  jstring context = nullptr;
  if (hit && withContext) context = newString(env, contextSnippet(document, found, words, chars));
  jobject startObject = hit ? tarn::toJavaLocation(env, hitStart.get()) : nullptr;
  jobject endObject = hit ? tarn::toJavaLocation(env, hitEnd.get()) : nullptr;
  jclass cls = tarn::javaClass(tarn::JavaClass::kSearchResult);
  jmethodID constructor = cls ? env->GetMethodID(cls, "<init>",
                                                 "(ZLcom/trelvik/pomaxe/Location;Lcom/trelvik/pomaxe/"
                                                 "Location;Ljava/lang/String;)V")
                              : nullptr;
  jobject result = nullptr;
  if (constructor) {
    result = env->NewObject(cls, constructor, hit ? JNI_TRUE : JNI_FALSE, startObject, endObject, context);
  } else {
    env->ExceptionClear();
  }
  for (jobject part : {startObject, endObject, static_cast<jobject>(context)}) dropLocal(env, part);
  return result;
}

// The text from page position `position` up to the next page, at most
// `words` non-blank units and `chars` UTF-16 units; a first word longer
// than `chars` gives its last `chars` units.
std::string textAfter(tarn::Layout *layout, dpdoc::Document *document, double position, int words, int chars) {
  auto start = LocationRef::adopt(document->getLocationFromPagePosition(position));
  if (!start) return std::string();
  bool atEnd = false;
  const double next = layout->nextPageLocation(position, &atEnd);
  auto pageEnd = LocationRef::adopt(atEnd ? nullptr : document->getLocationFromPagePosition(next));
  auto units = tarn::ContentIteratorRef::adopt(document->getContentIterator(kWordIterator, start.get()));
  if (!units) return std::string();
  LocationRef last;
  int64_t keptChars = 0;
  int64_t keptWords = 0;
  bool firstWord = true;
  while (true) {
    const dp::String step = units->next(kWordUnits);
    if (step.isNull()) break;
    auto here = LocationRef::adopt(units->getCurrentLocation(0));
    if (!here || (pageEnd && here->compare(pageEnd.get()) > 0)) break;
    const std::string unit = textOf(step);
    const bool word = hasNonBlank(unit);
    keptChars += static_cast<int64_t>(utf16Length(unit));
    keptWords += word ? 1 : 0;
    if (keptChars > chars || keptWords > words) {
      if (firstWord && word && keptChars > chars) {
        return lastUnits(textOf(document->getText(start.get(), here.get())), static_cast<size_t>(std::max(chars, 0)));
      }
      break;
    }
    firstWord = firstWord && !word;
    last = std::move(here);
  }
  return last ? textOf(document->getText(start.get(), last.get())) : std::string();
}

}  // namespace

jobject findText(JNIEnv *env, jobject self, jobject start, jobject end, jint flags, jstring text, jint words,
                 jint chars) {
  tarn::traceNative("findText\n");
  return tarn::guardNative(env, static_cast<jobject>(nullptr),
                           [&] { return search(env, self, start, end, flags, text, true, words, chars); });
}

jobject findTextSimple(JNIEnv *env, jobject self, jobject start, jobject end, jint flags, jstring text) {
  tarn::traceNative("findTextSimple\n");
  return tarn::guardNative(env, static_cast<jobject>(nullptr),
                           [&] { return search(env, self, start, end, flags, text, false, 0, 0); });
}

jstring getText(JNIEnv *env, jobject, jdouble first, jdouble second) {
  tarn::traceNative("getText\n");
  return tarn::guardNative(env, static_cast<jstring>(nullptr), [&]() -> jstring {
    tarn::DocumentHost *host = tarn::lookupDocumentHost(env);
    dpdoc::Document *document = host ? hostDocument(env, host) : nullptr;
    if (!document || tarn::refuseNotANumber(env, "getText", "the first position", first) ||
        tarn::refuseNotANumber(env, "getText", "the second position", second)) {
      return nullptr;
    }
    auto a = LocationRef::adopt(document->getLocationFromPagePosition(first));
    auto b = LocationRef::adopt(document->getLocationFromPagePosition(second));
    if (!a || !b) return nullptr;
    // Either order: the earlier position starts the text.
    const bool ordered = a->compare(b.get()) <= 0;
    const dp::String text = document->getText(ordered ? a.get() : b.get(), ordered ? b.get() : a.get());
    if (text.isNull()) return nullptr;
    return newString(env, textOf(text));
  });
}

jstring getTextAfter(JNIEnv *env, jobject, jdouble position, jint words, jint chars) {
  tarn::traceNative("getTextAfter\n");
  return tarn::guardNative(env, static_cast<jstring>(nullptr), [&]() -> jstring {
    tarn::DocumentHost *host = tarn::lookupDocumentHost(env);
    dpdoc::Document *document = host ? hostDocument(env, host) : nullptr;
    if (!document) return nullptr;
    tarn::Layout *layout = tarn::lookupLayout(env);
    if (!layout || tarn::refuseNotANumber(env, "getTextAfter", "the position", position)) return nullptr;
    return newString(env, textAfter(layout, document, position, words, chars));
  });
}

jobject getSearchTextBoxes(JNIEnv *env, jobject self, jobject start, jstring text) {
  tarn::traceNative("getSearchTextBoxes\n");
  return tarn::guardNative(env, static_cast<jobject>(nullptr), [&]() -> jobject {
    tarn::Layout *layout = tarn::lookupLayout(env);
    tarn::DocumentHost *host = layout ? tarn::lookupDocumentHost(env) : nullptr;
    if (!host) return nullptr;
    auto from = LocationRef::adopt(tarn::fromJavaLocation(env, start));
    if (env->ExceptionCheck()) return nullptr;
    tarn::JavaUtf8 pattern(env, text);
    JavaSearchCancel cancel(env, self);
    std::unique_ptr<tarn::SearchBoxes> boxes;
    {
      SearchScope scope(host, &cancel);
      boxes = layout->getSearchTextBoxes(from.get(), dp::String(pattern.get() ? pattern.get() : ""));
    }
    if (!boxes || env->ExceptionCheck()) return nullptr;
    return tarn::newJavaSearchTextBoxes(env, *boxes);
  });
}
