// Page 1 of every PDF of the corpus at 72 and 150 dpi as a reading
// application gets it: through the Java API in a Java VM made once for the
// run, with the engine's faces served by the application (the example
// application's folder of resources), the library loaded once. Each
// iteration opens the file, sets the layout up, paints page 1 into a new
// Java int[] and closes the file (BM_ReaderFirstPage; the counter paint_ms
// is the paint into the int[] alone), against `mutool draw` painting the
// same page in a process of its own (BM_ReaderMutool, with its floor_ms:
// the same on an empty page of that size). Times are CPU times: the whole
// process's for the engine (the VM's threads with it), the child's for
// mutool.
#include <benchmark/benchmark.h>
#include <jni.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "corpus_pdfs.h"
#include "cpu_time.h"

namespace {

// The VM, its engine object and the methods the benchmarks call.
struct Reader {
  JNIEnv* env = nullptr;
  jobject engine = nullptr;
  jmethodID load = nullptr;
  jmethodID loadWithPassword = nullptr;
  jmethodID setupLayout = nullptr;
  jmethodID pageSize = nullptr;
  jmethodID renderPage = nullptr;
  jmethodID closeDocument = nullptr;
  jfieldID x0 = nullptr, y0 = nullptr, x1 = nullptr, y1 = nullptr;
  std::string error;  // why the reader could not be made, when it could not
};

// Clears a pending Java exception; true when there was one.
bool failed(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

Reader makeReader() {
  Reader reader;
  const std::string resources = BOOKENGINE_BENCH_BINARY_DIR "/resources";
  const std::string layOut = "/usr/bin/python3 '" BOOKENGINE_SOURCE_DIR "/scripts/text_resources.py' '" + resources + "' > /dev/null";
  if (std::system(layOut.c_str()) != 0) {
    reader.error = "the engine's faces could not be laid out";
    return reader;
  }
  std::string classPath = "-Djava.class.path=" BOOKENGINE_POMAXE_JAR ":" BOOKENGINE_EXAMPLE_JAR;
  JavaVMOption options[] = {{classPath.data(), nullptr}, {const_cast<char*>("-Xmx1g"), nullptr}};
  JavaVMInitArgs args{JNI_VERSION_1_8, 2, options, JNI_FALSE};
  JavaVM* vm = nullptr;
  if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&reader.env), &args) != JNI_OK) {
    reader.error = "no Java VM";
    return reader;
  }
  JNIEnv* env = reader.env;
  jclass system = env->FindClass("java/lang/System");
  env->CallStaticVoidMethod(system, env->GetStaticMethodID(system, "load", "(Ljava/lang/String;)V"),
                            env->NewStringUTF(BOOKENGINE_LIBRARY));
  jclass assets = env->FindClass("com/trelvik/pomaxe/example/RenderPage$FolderAssets");
  jclass file = env->FindClass("java/io/File");
  if (failed(env) || !assets || !file) {
    reader.error = "the library or the example application's classes could not be loaded";
    return reader;
  }
  jobject folder = env->NewObject(file, env->GetMethodID(file, "<init>", "(Ljava/lang/String;)V"),
                                  env->NewStringUTF(resources.c_str()));
  reader.engine = env->NewGlobalRef(
      env->NewObject(assets, env->GetMethodID(assets, "<init>", "(Ljava/io/File;)V"), folder));
  jclass engineClass = env->GetObjectClass(reader.engine);
  env->CallVoidMethod(reader.engine,
                      env->GetMethodID(engineClass, "native_initEngine", "(Ljava/lang/String;Ljava/lang/String;)V"),
                      env->NewStringUTF("ReaderBench"), env->NewStringUTF("1.0"));
  reader.load = env->GetMethodID(engineClass, "native_loadDocument", "(Ljava/lang/String;)V");
  reader.loadWithPassword =
      env->GetMethodID(engineClass, "native_loadDocument", "(Ljava/lang/String;Ljava/lang/String;)V");
  reader.setupLayout = env->GetMethodID(engineClass, "native_setupLayout", "(DDIIDZ)V");
  reader.pageSize = env->GetMethodID(engineClass, "native_getPageSize", "()Lcom/trelvik/pomaxe/RectD;");
  reader.renderPage =
      env->GetMethodID(engineClass, "native_renderPDFPage", "(DID)Lcom/trelvik/pomaxe/BitmapBuffer;");
  reader.closeDocument = env->GetMethodID(engineClass, "native_closeDocument", "()V");
  jclass rect = env->FindClass("com/trelvik/pomaxe/RectD");
  reader.x0 = env->GetFieldID(rect, "x0", "D");
  reader.y0 = env->GetFieldID(rect, "y0", "D");
  reader.x1 = env->GetFieldID(rect, "x1", "D");
  reader.y1 = env->GetFieldID(rect, "y1", "D");
  if (failed(env)) reader.error = "the engine could not be started";
  return reader;
}

Reader& reader() {
  static Reader made = makeReader();
  return made;
}

// Opens `pdf` and lays it out; its page 1's size in points goes to
// width and height. False (the document closed) when the engine refused it.
bool openPdf(Reader& r, const benchpdf::Pdf& pdf, double* width, double* height) {
  JNIEnv* env = r.env;
  jstring url = env->NewStringUTF(("file://" + pdf.path).c_str());
  if (pdf.password.empty()) {
    env->CallVoidMethod(r.engine, r.load, url);
  } else {
    env->CallVoidMethod(r.engine, r.loadWithPassword, url, env->NewStringUTF(pdf.password.c_str()));
  }
  env->DeleteLocalRef(url);
  if (!failed(env)) env->CallVoidMethod(r.engine, r.setupLayout, 600.0, 800.0, 600, 800, 96.0, JNI_FALSE);
  jobject size = failed(env) ? nullptr : env->CallObjectMethod(r.engine, r.pageSize);
  if (failed(env) || !size) {
    env->CallVoidMethod(r.engine, r.closeDocument);
    failed(env);
    return false;
  }
  *width = env->GetDoubleField(size, r.x1) - env->GetDoubleField(size, r.x0);
  *height = env->GetDoubleField(size, r.y1) - env->GetDoubleField(size, r.y0);
  env->DeleteLocalRef(size);
  return true;
}

// Paints page 1 into a new int[] at `dpi`; false when the engine refused.
bool paintFirstPage(Reader& r, int dpi) {
  JNIEnv* env = r.env;
  jobject pixels = env->CallObjectMethod(r.engine, r.renderPage, 0.0, 0, dpi / 72.0);
  if (failed(env) || !pixels) return false;
  env->DeleteLocalRef(pixels);
  return true;
}

void readerFirstPage(benchmark::State& state, const benchpdf::Pdf& pdf, int dpi) {
  Reader& r = reader();
  if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
  double paint = 0;
  for (auto _ : state) {
    const double start = benchtime::processSeconds();
    double width = 0, height = 0;
    if (!openPdf(r, pdf, &width, &height)) return state.SkipWithError("the engine does not open the file");
    const double painting = benchtime::processSeconds();
    const bool painted = paintFirstPage(r, dpi);
    const double end = benchtime::processSeconds();
    r.env->CallVoidMethod(r.engine, r.closeDocument);
    failed(r.env);
    if (!painted) return state.SkipWithError("the engine does not paint page 1");
    paint += end - painting;
    state.SetIterationTime(end - start);
  }
  state.counters["paint_ms"] = benchmark::Counter(1000 * paint, benchmark::Counter::kAvgIterations);
}

void readerMutool(benchmark::State& state, const benchpdf::Pdf& pdf, int dpi) {
  Reader& r = reader();
  if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
  double width = 0, height = 0;
  if (!openPdf(r, pdf, &width, &height)) return state.SkipWithError("the engine does not open the file");
  r.env->CallVoidMethod(r.engine, r.closeDocument);
  failed(r.env);
  benchpdf::mutoolFirstPage(state, pdf, dpi, static_cast<int>(width + 0.5), static_cast<int>(height + 0.5));
}

#ifdef BOOKENGINE_CORPUS_DIR
const bool kRegistered = [] {
  for (int dpi : {72, 150}) {
    const std::string resolution = "/" + std::to_string(dpi);
    for (const benchpdf::Pdf& pdf : benchpdf::corpusPdfs(BOOKENGINE_CORPUS_DIR)) {
      benchmark::RegisterBenchmark(("BM_ReaderFirstPage/" + pdf.label + resolution).c_str(), readerFirstPage, pdf,
                                   dpi)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_ReaderMutool/" + pdf.label + resolution).c_str(), readerMutool, pdf, dpi)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();
#endif

}  // namespace
