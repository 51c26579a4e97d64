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
//
// The text of big files through the same API (the files are the corpus's
// four-page text file copied 75 and 825 times by qpdf, then a three-page
// file whose word "knockout" is on no other page): a search of the whole
// document repeated, as a reader searches again (BM_ReaderSearch: the
// second and later calls of native_findText from the first page to the
// end, the first call's time the counter first_search_ms), against grep -c
// -i over the text pdftotext made of the file (BM_ReaderSearchGrep) and
// the pipeline pdftotext | grep -c -i (BM_ReaderSearchPdftotextGrep); and
// the memory of reading every page's text with native_getText
// (BM_ReaderPageText: the counters native_peak_MB, the most the C heap held
// over what it held before, after any page, and resident_peak_MB, the
// process's peak resident growth, the Java heap's with it) against
// pdftotext writing the text of the file (BM_ReaderPageTextPdftotext,
// peak_MB its process's peak resident size, which /usr/bin/time tells).
//
// And the corpus's biggest book (moby-dick.epub, 507 pages at a view of 600
// x 800 pixels and 12 points, the view of book_bench) opened at pages 1,
// 300, 500 and its last through the same API, on a thread of a 1 MiB stack
// attached to the VM as a reading application's background thread
// (BM_ReaderBook/<page>): each iteration loads the book, lays it out,
// paints the page into a new Java int[] (native_renderPage at the page's
// position; the last page's position from native_getPageCount) and closes
// the book, the time up to the paint. The counter shown_page is the page
// the render says it shows (its screen's start), pages the book's whole
// count (asked once, outside the time). The peer is `mutool draw` laying
// the book out at the same view (-W 600 -H 800 -S 16: 12 points at 96
// pixels an inch) without an accelerator file and drawing the page at the
// same place of its own pages in a process of its own
// (BM_ReaderBookMutool/<page>, its page and page count the counters
// mutool_page and mutool_pages).
#include <benchmark/benchmark.h>
#include <jni.h>
#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "corpus_pdfs.h"
#include "cpu_time.h"
#include "resident_memory.h"

namespace {

// The VM, its engine object and the methods the benchmarks call.
struct Reader {
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  jobject engine = nullptr;
  jmethodID load = nullptr;
  jmethodID loadWithPassword = nullptr;
  jmethodID setupLayout = nullptr;
  jmethodID pageSize = nullptr;
  jmethodID renderPage = nullptr;
  jmethodID closeDocument = nullptr;
  jmethodID findText = nullptr;
  jmethodID getText = nullptr;
  jmethodID enableEpub = nullptr;
  jmethodID setupReflow = nullptr;
  jmethodID renderReflow = nullptr;
  jmethodID pageCount = nullptr;
  jfieldID bufferPixels = nullptr;
  jfieldID bufferStart = nullptr;
  jmethodID asDouble = nullptr;
  jclass location = nullptr;
  jmethodID newLocation = nullptr;
  jfieldID found = nullptr;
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
  if (JNI_CreateJavaVM(&reader.vm, reinterpret_cast<void**>(&reader.env), &args) != JNI_OK) {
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
  reader.findText = env->GetMethodID(engineClass, "native_findText",
                                     "(Lcom/trelvik/pomaxe/Location;Lcom/trelvik/pomaxe/Location;ILjava/lang/"
                                     "String;)Lcom/trelvik/pomaxe/SearchResult;");
  reader.getText = env->GetMethodID(engineClass, "native_getText", "(DD)Ljava/lang/String;");
  reader.enableEpub = env->GetMethodID(engineClass, "native_enableEpubFormat", "()V");
  reader.setupReflow = env->GetMethodID(engineClass, "native_setupLayout", "(DDIIDLjava/lang/String;DIDDDDZ)V");
  reader.renderReflow = env->GetMethodID(engineClass, "native_renderPage", "(DI)Lcom/trelvik/pomaxe/BitmapBuffer;");
  reader.pageCount = env->GetMethodID(engineClass, "native_getPageCount", "()I");
  jclass bitmapBuffer = env->FindClass("com/trelvik/pomaxe/BitmapBuffer");
  reader.bufferPixels = env->GetFieldID(bitmapBuffer, "pixels", "[I");
  reader.bufferStart = env->GetFieldID(bitmapBuffer, "start", "Lcom/trelvik/pomaxe/Location;");
  reader.location = static_cast<jclass>(env->NewGlobalRef(env->FindClass("com/trelvik/pomaxe/Location")));
  reader.newLocation = env->GetMethodID(reader.location, "<init>", "(DLjava/lang/String;)V");
  reader.asDouble = env->GetMethodID(reader.location, "asDouble", "()D");
  reader.found = env->GetFieldID(env->FindClass("com/trelvik/pomaxe/SearchResult"), "found", "Z");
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

// Closes the open document (a call without one is harmless).
void closeDocument(const Reader& r, JNIEnv* env) {
  env->CallVoidMethod(r.engine, r.closeDocument);
  failed(env);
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
    closeDocument(r, env);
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
    closeDocument(r, r.env);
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
  closeDocument(r, r.env);
  benchpdf::mutoolFirstPage(state, pdf, dpi, static_cast<int>(width + 0.5), static_cast<int>(height + 0.5));
}

#ifdef BOOKENGINE_CORPUS_DIR
// A file of many text pages: `copies` copies of the corpus's four-page
// text file, then the three pages with "knockout"; beside it the text
// pdftotext makes of it.
struct TextFile {
  benchpdf::Pdf pdf;
  std::string text;
  int pages = 0;
};

const TextFile& textFile(int copies) {
  static std::map<int, TextFile> made;
  TextFile& file = made[copies];
  if (file.pages > 0) return file;
  const std::string corpus = BOOKENGINE_CORPUS_DIR "/pdf/";
  file.pages = 4 * copies + 3;
  const std::string base = "/tmp/reader_bench_" + std::to_string(file.pages) + "_pages";
  file.pdf = benchpdf::Pdf{base + ".pdf", "", std::to_string(file.pages) + "_pages"};
  file.text = base + ".txt";
  std::string command = "qpdf --empty --pages";
  for (int i = 0; i < copies; ++i) command += " '" + corpus + "font-type1-pdflatex-4-pages.pdf'";
  command += " '" + corpus + "transp-knockout-groups.pdf' -- '" + file.pdf.path + "' && pdftotext '" +
             file.pdf.path + "' '" + file.text + "'";
  if (benchtime::commandUsage(command).status != 0) file.pages = -1;
  return file;
}

// A new Java Location at page position `position`.
jobject pageLocation(Reader& r, double position) {
  return r.env->NewObject(r.location, r.newLocation, position, nullptr);
}

// native_findText (without context) of `word`, case folded, from the
// first page to the end; 1 found, 0 not, -1 when the call failed.
int searchWhole(Reader& r, jobject start, jobject end, jstring word) {
  jobject result = r.env->CallObjectMethod(r.engine, r.findText, start, end, 0, word);
  if (failed(r.env) || !result) return -1;
  const bool found = r.env->GetBooleanField(result, r.found) != JNI_FALSE;
  r.env->DeleteLocalRef(result);
  return found ? 1 : 0;
}

void readerSearch(benchmark::State& state, int copies, const std::string& word) {
  Reader& r = reader();
  if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
  const TextFile& file = textFile(copies);
  if (file.pages < 0) return state.SkipWithError("qpdf or pdftotext could not make the file");
  double width = 0, height = 0;
  if (!openPdf(r, file.pdf, &width, &height)) return state.SkipWithError("the engine does not open the file");
  JNIEnv* env = r.env;
  jobject start = pageLocation(r, 0);
  jobject end = pageLocation(r, file.pages);
  jstring text = env->NewStringUTF(word.c_str());
  const double first = benchtime::processSeconds();
  const int expected = searchWhole(r, start, end, text);
  state.counters["first_search_ms"] = 1000 * (benchtime::processSeconds() - first);
  state.counters["found"] = expected;
  for (auto _ : state) {
    const double began = benchtime::processSeconds();
    const int found = searchWhole(r, start, end, text);
    state.SetIterationTime(benchtime::processSeconds() - began);
    if (found != expected || found < 0) {
      state.SkipWithError("a repeated search answered otherwise than the first");
      break;
    }
  }
  for (jobject local : {start, end, static_cast<jobject>(text)}) env->DeleteLocalRef(local);
  closeDocument(r, env);
}

// Runs `command` once per iteration, timed by the CPU time of its
// processes. With `peak`, the command is one program, whose largest peak
// resident size over the runs (as /usr/bin/time tells it) is the counter
// peak_MB.
void runPeer(benchmark::State& state, const std::string& command, bool peak = false) {
  const std::string measured = "/tmp/reader_bench_peak.txt";
  const std::string line = peak ? "/usr/bin/time -f %M -o " + measured + " " + command : command;
  long peakKiB = 0;
  for (auto _ : state) {
    const benchtime::CommandUsage usage = benchtime::commandUsage(line);
    if (usage.status < 0 || usage.status > 1) return state.SkipWithError(("failed: " + line).c_str());
    state.SetIterationTime(usage.seconds);
    long kib = 0;
    if (FILE* file = peak ? std::fopen(measured.c_str(), "r") : nullptr) {
      if (std::fscanf(file, "%ld", &kib) != 1) kib = 0;
      std::fclose(file);
    }
    peakKiB = std::max(peakKiB, kib);
  }
  if (peak) state.counters["peak_MB"] = double(peakKiB) / 1024;
}

void readerSearchGrep(benchmark::State& state, int copies, const std::string& word, bool withPdftotext) {
  const TextFile& file = textFile(copies);
  if (file.pages < 0) return state.SkipWithError("qpdf or pdftotext could not make the file");
  // Not to /dev/null: grep would stop at its first hit.
  const std::string grep = "grep -c -i '" + word + "' ";
  runPeer(state, withPdftotext ? "pdftotext '" + file.pdf.path + "' - | " + grep + "> /tmp/reader_bench_grep.out"
                               : grep + "'" + file.text + "' > /tmp/reader_bench_grep.out");
}

// Bytes the C heap holds now (the engine's, and what the VM takes from
// malloc).
double mallocMegabytes() {
  const struct mallinfo2 info = mallinfo2();
  return double(info.uordblks + info.hblkhd) / (1024 * 1024);
}

void readerPageText(benchmark::State& state, int copies) {
  Reader& r = reader();
  if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
  const TextFile& file = textFile(copies);
  if (file.pages < 0) return state.SkipWithError("qpdf or pdftotext could not make the file");
  JNIEnv* env = r.env;
  double nativePeak = 0, residentPeak = 0, characters = 0;
  for (auto _ : state) {
    // What earlier runs freed goes back first, so that it cannot hide
    // what this run takes.
    malloc_trim(0);
    const double heapBefore = mallocMegabytes();
    benchmemory::resetResidentPeak();
    const long residentBefore = benchmemory::residentPeakKiB();
    const double began = benchtime::processSeconds();
    double width = 0, height = 0;
    if (!openPdf(r, file.pdf, &width, &height)) return state.SkipWithError("the engine does not open the file");
    characters = 0;
    for (int page = 0; page < file.pages; ++page) {
      auto text = static_cast<jstring>(env->CallObjectMethod(r.engine, r.getText, double(page), double(page + 1)));
      if (failed(env)) return state.SkipWithError("native_getText failed");
      if (text) {
        characters += env->GetStringLength(text);
        env->DeleteLocalRef(text);
      }
      nativePeak = std::max(nativePeak, mallocMegabytes() - heapBefore);
    }
    closeDocument(r, env);
    state.SetIterationTime(benchtime::processSeconds() - began);
    residentPeak = std::max(residentPeak, double(benchmemory::residentPeakKiB() - residentBefore) / 1024);
  }
  state.counters["native_peak_MB"] = nativePeak;
  state.counters["resident_peak_MB"] = residentPeak;
  state.counters["characters"] = characters;
}

void readerPageTextPdftotext(benchmark::State& state, int copies) {
  const TextFile& file = textFile(copies);
  if (file.pages < 0) return state.SkipWithError("qpdf or pdftotext could not make the file");
  runPeer(state, "pdftotext '" + file.pdf.path + "' /tmp/reader_bench_pdftotext.txt", true);
}

// The biggest book of the corpus as a reader shows it: a view of 600 x 800
// pixels at 12 points (a root font of 16 pixels), no margins, on white,
// without page numbers painted.
const std::string kBook = BOOKENGINE_CORPUS_DIR "/epub/moby-dick.epub";
constexpr int kBookWidth = 600;
constexpr int kBookHeight = 800;
constexpr double kBookFontSize = 12;
// mutool's em size for the same view (its page of 600 x 800 points drawn at
// 72 dpi): the engine's 12 points at 96 pixels an inch.
constexpr int kMutoolEmSize = 16;
// The stack of a reading application's background thread.
constexpr size_t kReaderThreadStack = size_t{1} << 20;

// Loads the book and lays it out for the view; false (the book closed)
// when the engine refused it.
bool openBook(const Reader& r, JNIEnv* env) {
  env->CallVoidMethod(r.engine, r.enableEpub);
  jstring url = env->NewStringUTF(("file://" + kBook).c_str());
  env->CallVoidMethod(r.engine, r.load, url);
  env->DeleteLocalRef(url);
  if (!failed(env)) {
    env->CallVoidMethod(r.engine, r.setupReflow, double(kBookWidth), double(kBookHeight), kBookWidth, kBookHeight, 96.0,
                        nullptr, kBookFontSize, static_cast<jint>(0xFFFFFFFF), 0.0, 0.0, 0.0, 0.0, JNI_FALSE);
    if (!failed(env)) return true;
  }
  closeDocument(r, env);
  return false;
}

// The book's page count at the view; 0 when the engine does not answer.
int bookPages(const Reader& r, JNIEnv* env) {
  const int pages = env->CallIntMethod(r.engine, r.pageCount);
  return failed(env) ? 0 : pages;
}

// Shows page `page` of the open book (counted from 1; 0 for the last) and
// paints it into a new int[], as a reader goes to a page: the number of the
// page the render says it shows (its screen's start, counted from 1), or 0
// when the engine refused or painted no whole view.
int showPage(const Reader& r, JNIEnv* env, int page) {
  const double position = page > 0 ? page - 1 : bookPages(r, env) - 1;
  jobject buffer = env->CallObjectMethod(r.engine, r.renderReflow, position, 0);
  if (failed(env) || !buffer) return 0;
  jobject start = env->GetObjectField(buffer, r.bufferStart);
  auto pixels = static_cast<jintArray>(env->GetObjectField(buffer, r.bufferPixels));
  const bool whole = pixels && env->GetArrayLength(pixels) == kBookWidth * kBookHeight;
  const int shown = whole && start ? static_cast<int>(std::floor(env->CallDoubleMethod(start, r.asDouble))) + 1 : 0;
  for (jobject local : {buffer, start, static_cast<jobject>(pixels)}) env->DeleteLocalRef(local);
  return shown;
}

// Runs `body` on a new thread of a 1 MiB stack attached to the VM, as a
// reading application's background thread; false when the thread could not
// be started or attached.
bool onReaderThread(JavaVM* vm, const std::function<void(JNIEnv*)>& body) {
  struct Work {
    JavaVM* vm;
    const std::function<void(JNIEnv*)>* body;
    bool attached = false;
  } work{vm, &body};
  const auto run = [](void* argument) -> void* {
    auto* w = static_cast<Work*>(argument);
    JNIEnv* env = nullptr;
    JavaVMAttachArgs args{JNI_VERSION_1_8, const_cast<char*>("ReaderBook"), nullptr};
    if (w->vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
    w->attached = true;
    (*w->body)(env);
    w->vm->DetachCurrentThread();
    return nullptr;
  };
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kReaderThreadStack);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, run, &work) == 0;
  pthread_attr_destroy(&attributes);
  if (started) pthread_join(thread, nullptr);
  return started && work.attached;
}

void readerBook(benchmark::State& state, int page) {
  Reader& r = reader();
  if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
  int shown = 0, pages = 0;
  const bool ran = onReaderThread(r.vm, [&](JNIEnv* env) {
    for (auto _ : state) {
      const double start = benchtime::processSeconds();
      if (!openBook(r, env)) return state.SkipWithError("the engine does not open the book");
      shown = showPage(r, env, page);
      const double end = benchtime::processSeconds();
      // The whole count once, outside the time: the "of N" a reader shows.
      if (pages == 0) pages = bookPages(r, env);
      closeDocument(r, env);
      if (shown == 0) return state.SkipWithError("the engine does not paint the page");
      state.SetIterationTime(end - start);
    }
  });
  if (!ran) return state.SkipWithError("no thread of a 1 MiB stack attached to the VM");
  state.counters["shown_page"] = shown;
  state.counters["pages"] = pages;
}

// The book's page count in mutool's layout of the view, counted once by a
// script of its own; 0 when mutool could not count it.
int mutoolBookPages() {
  static const int pages = [] {
    const std::string script = "/tmp/reader_bench_pages.js", counted = "/tmp/reader_bench_pages.txt";
    if (FILE* file = std::fopen(script.c_str(), "w")) {
      std::fputs(
          "var book = new Document(scriptArgs[0]);\n"
          "book.layout(parseFloat(scriptArgs[1]), parseFloat(scriptArgs[2]), parseFloat(scriptArgs[3]));\n"
          "print(book.countPages());\n",
          file);
      std::fclose(file);
    }
    const std::string line = "mutool run " + script + " '" + kBook + "' " + std::to_string(kBookWidth) + " " +
                             std::to_string(kBookHeight) + " " + std::to_string(kMutoolEmSize) + " > " + counted +
                             " 2> /dev/null";
    int count = 0;
    FILE* file = benchtime::commandUsage(line).status == 0 ? std::fopen(counted.c_str(), "r") : nullptr;
    if (file) {
      if (std::fscanf(file, "%d", &count) != 1) count = 0;
      std::fclose(file);
    }
    return count;
  }();
  return pages;
}

// The peer: `mutool draw` in its own process laying the book out at the
// same view and drawing the page at the same place of the book (page p of
// the engine's N pages is mutool's page p x M / N of its M, rounded; the
// last is its last), cold: no accelerator file kept from an earlier run.
void readerBookMutool(benchmark::State& state, int page) {
  Reader& r = reader();
  if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
  static const int enginePages = [&r] {
    const int pages = openBook(r, r.env) ? bookPages(r, r.env) : 0;
    closeDocument(r, r.env);
    return pages;
  }();
  const int pages = mutoolBookPages();
  if (enginePages <= 0 || pages <= 0) return state.SkipWithError("the engine or mutool does not count the book");
  const int target = page > 0 ? std::max(1, static_cast<int>(std::lround(double(page) * pages / enginePages))) : pages;
  runPeer(state, "mutool draw -a -q -r 72 -W " + std::to_string(kBookWidth) + " -H " + std::to_string(kBookHeight) +
                     " -S " + std::to_string(kMutoolEmSize) + " -o /tmp/reader_bench_book.ppm '" + kBook + "' " +
                     std::to_string(target) + " > /dev/null 2>&1");
  state.counters["mutool_page"] = target;
  state.counters["mutool_pages"] = pages;
}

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
  for (int copies : {75, 825}) {
    const std::string pages = "/" + std::to_string(4 * copies + 3) + "_pages";
    benchmark::RegisterBenchmark(("BM_ReaderPageText" + pages).c_str(), readerPageText, copies)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_ReaderPageTextPdftotext" + pages).c_str(), readerPageTextPdftotext, copies)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    for (const char* word : {"knockout", "zebra"}) {
      const std::string name = pages + "/" + word;
      benchmark::RegisterBenchmark(("BM_ReaderSearch" + name).c_str(), readerSearch, copies, std::string(word))
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_ReaderSearchGrep" + name).c_str(), readerSearchGrep, copies,
                                   std::string(word), false)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_ReaderSearchPdftotextGrep" + name).c_str(), readerSearchGrep, copies,
                                   std::string(word), true)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (int page : {1, 300, 500, 0}) {
    const std::string name = "/" + (page > 0 ? std::to_string(page) : std::string("last"));
    benchmark::RegisterBenchmark(("BM_ReaderBook" + name).c_str(), readerBook, page)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_ReaderBookMutool" + name).c_str(), readerBookMutool, page)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();
#endif

}  // namespace
