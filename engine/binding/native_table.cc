#include "binding/native_table.h"

#include <array>
#include <vector>

#include "binding/java_classes.h"
#include "binding/natives.h"

namespace tarn {
namespace {

template <typename Function>
NativeRecord record(const char* name, const char* signature, Function* function) {
  return {name, signature, reinterpret_cast<void*>(function)};
}

// Java name, JNI signature, function. Overloads share a Java name; the
// signature selects the function.
const std::array<NativeRecord, kEngineNativeCount + kTocItemNativeCount> kTable = {{
    record("native_initEngine", "(Ljava/lang/String;Ljava/lang/String;)V", initEngine),
    record("native_enableEpubFormat", "()V", enableEpubFormat),
    record("native_initBitmapBuffer", "(II)V", initBitmapBuffer),
    record("native_closeEngine", "()V", closeEngine),
    record("native_closeDocument", "()V", closeDocument),
    record("native_loadDocument", "(Ljava/lang/String;)V", loadDocument),
    record("native_loadDocument", "(Ljava/lang/String;Ljava/lang/String;)V",
           loadDocumentWithPassword),
    record("native_getPageCount", "()I", getPageCount),
    record("native_getTitle", "()Ljava/lang/String;", getTitle),
    record("native_getMetadata", "(Ljava/lang/String;I)Ljava/lang/String;", getMetadata),
    record("native_getPageName", "(D)Ljava/lang/String;", getPageName),
    record("native_getPagePosition", "(Ljava/lang/String;)D", getPagePosition),
    record("native_getTOCRoot", "()Lcom/trelvik/pomaxe/NativeTOCItem;", getTOCRoot),
    record("native_setBackgroundColor", "(I)V", setBackgroundColor),
    record("native_setFontSize", "(I)V", setFontSize),
    record("native_getStartLocation", "()D", getStartLocation),
    record("native_getEndLocation", "()D", getEndLocation),
    record("native_nextPageLocation", "(D)D", nextPageLocation),
    record("native_findPageLocation", "(DI)D", findPageLocation),
    record("native_setupLayout", "(DDIIDLjava/lang/String;DIDDDDZ)V", setupLayout),
    record("native_setupLayout", "(DDIIDZ)V", setupLayoutPDF),
    record("native_getMaxPageWidth", "()D", getMaxPageWidth),
    record("native_showPageNumbers", "(Z)V", showPageNumbers),
    record("native_getPageSize", "()Lcom/trelvik/pomaxe/RectD;", getPageSize),
    record("native_renderPage", "(DI)Lcom/trelvik/pomaxe/BitmapBuffer;", renderPage),
    record("native_renderPage", "(DIIIII)Lcom/trelvik/pomaxe/BitmapBuffer;", renderPageRect),
    record("native_renderPage", "(Landroid/graphics/Bitmap;DI)V", renderPageInBitmap),
    record("native_renderPage", "(Landroid/graphics/Bitmap;DIIIIID)V", renderPageRectInBitmap),
    record("native_renderPDFPage", "(DID)Lcom/trelvik/pomaxe/BitmapBuffer;", renderPDFPage),
    record("native_renderPDFPage", "(Landroid/graphics/Bitmap;DIIIIID)V",
           renderPDFPageRectInBitmap),
    record("native_renderPDFPage", "(DIIIIID)Lcom/trelvik/pomaxe/BitmapBuffer;", renderPDFPageRect),
    record("native_reloadDocument", "()V", reloadDocument),
    record("native_findText",
           "(Lcom/trelvik/pomaxe/Location;Lcom/trelvik/pomaxe/Location;ILjava/lang/String;II)Lcom/"
           "trelvik/pomaxe/SearchResult;",
           findText),
    record("native_findText",
           "(Lcom/trelvik/pomaxe/Location;Lcom/trelvik/pomaxe/Location;ILjava/lang/String;)Lcom/"
           "trelvik/pomaxe/SearchResult;",
           findTextSimple),
    record("native_getText", "(DD)Ljava/lang/String;", getText),
    record("native_getTextAfter", "(DII)Ljava/lang/String;", getTextAfter),
    record("native_addHighlight", "(ILcom/trelvik/pomaxe/Location;Lcom/trelvik/pomaxe/Location;)I",
           addHighlight),
    record("native_setHighlightColor", "(III)V", setHighlightColor),
    record("native_setDefaultHighlightColor", "(II)V", setDefaultHighlightColor),
    record("native_getHighlightColor", "(II)I", getHighlightColor),
    record("native_getHighlightCount", "(I)I", getHighlightCount),
    record("native_removeHighlight", "(II)V", removeHighlight),
    record("native_removeAllHighlights", "(I)V", removeAllHighlights),
    record("native_getLinkAtPoint",
           "(Lcom/trelvik/pomaxe/Location;DDD)Lcom/trelvik/pomaxe/LinkInfo;", getLinkAtPoint),
    record("native_getLocationAtPoint",
           "(Lcom/trelvik/pomaxe/Location;DD)Lcom/trelvik/pomaxe/Location;", getLocationAtPoint),
    record("native_getSearchTextBoxes",
           "(Lcom/trelvik/pomaxe/Location;Ljava/lang/String;)Lcom/trelvik/pomaxe/SearchTextBoxes;",
           getSearchTextBoxes),
    record("native_selectWordAtPoint", "(DII)Lcom/trelvik/pomaxe/Selection;", selectWordAtPoint),
    record("native_getInvalidRect", "()Lcom/trelvik/pomaxe/Rect;", getInvalidRect),
    record("native_moveSelectionRightEndTo", "(II)Lcom/trelvik/pomaxe/Selection;",
           moveSelectionRightEndTo),
    record("native_moveSelectionLeftEndTo", "(II)Lcom/trelvik/pomaxe/Selection;",
           moveSelectionLeftEndTo),
    record("native_clearSelection", "()Lcom/trelvik/pomaxe/Selection;", clearSelection),
    record("native_getLastSelection", "()Lcom/trelvik/pomaxe/Selection;", getLastSelection),
    record("native_selectRange", "(DD)Lcom/trelvik/pomaxe/Selection;", selectRange),
    record("native_getBoxesFromPointToPoint", "(DDDDD)[Lcom/trelvik/pomaxe/Box;",
           getBoxesFromPointToPoint),
    record("native_hitTestForAnnotation", "(DDI)Lcom/trelvik/pomaxe/Annot;", hitTestForAnnotation),
    record("native_getAnnotParam", "(Lcom/trelvik/pomaxe/Annot;I)Landroid/util/SparseArray;",
           getAnnotParam),
    record("native_getAnnotParams", "(Lcom/trelvik/pomaxe/Annot;)Landroid/util/SparseArray;",
           getAnnotParams),
    record("native_deleteAnnot", "(Lcom/trelvik/pomaxe/Annot;)V", deleteAnnot),
    record("native_saveDocument", "(Ljava/lang/String;)Z", saveDocument),
    record("native_updateDocument", "()V", updateDocument),
    record("native_createAnnot", "(ILandroid/util/SparseArray;)Lcom/trelvik/pomaxe/Annot;",
           createAnnot),
    record("native_setAnnotParam", "(Lcom/trelvik/pomaxe/Annot;ILjava/lang/Object;)V",
           setAnnotParam),
    record("native_releaseTOCItem", "()V", releaseTOCItem),
    record("native_getTOCItemChildCount", "()I", getTOCItemChildCount),
    record("native_getTOCItemChild", "(I)Lcom/trelvik/pomaxe/NativeTOCItem;", getTOCItemChild),
}};

jint registerPart(JNIEnv* env, JavaClass target, const NativeRecord* records, size_t count) {
  std::vector<JNINativeMethod> methods;
  methods.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    methods.push_back({const_cast<char*>(records[i].name), const_cast<char*>(records[i].signature),
                       records[i].function});
  }
  return env->RegisterNatives(javaClass(target), methods.data(), static_cast<jint>(count));
}

}  // namespace

const NativeRecord* nativeTable() { return kTable.data(); }

jint registerNativeTables(JNIEnv* env) {
  jint result =
      registerPart(env, JavaClass::kNativeKelvaneEngine, kTable.data(), kEngineNativeCount);
  if (result != 0) return result;
  return registerPart(env, JavaClass::kNativeTOCItem, kTable.data() + kEngineNativeCount,
                      kTocItemNativeCount);
}

}  // namespace tarn
