#pragma once

#include <jni.h>

// The natives of the binding. They are registered on the Java classes by
// table at load (see native_table.h) and also exported under these plain
// names. Each reports failures as a pending Java exception and returns a
// neutral value.

extern "C" {

// Engine.
JNIEXPORT void JNICALL initEngine(JNIEnv* env, jobject self, jstring product, jstring version);
JNIEXPORT void JNICALL enableEpubFormat(JNIEnv* env, jobject self);
JNIEXPORT void JNICALL initBitmapBuffer(JNIEnv* env, jobject self, jint width, jint height);
JNIEXPORT void JNICALL closeEngine(JNIEnv* env, jobject self);

// Documents.
JNIEXPORT void JNICALL closeDocument(JNIEnv* env, jobject self);
JNIEXPORT void JNICALL loadDocument(JNIEnv* env, jobject self, jstring url);
JNIEXPORT void JNICALL loadDocumentWithPassword(JNIEnv* env, jobject self, jstring url,
                                                jstring password);
JNIEXPORT jint JNICALL getPageCount(JNIEnv* env, jobject self);
JNIEXPORT jstring JNICALL getTitle(JNIEnv* env, jobject self);
JNIEXPORT jstring JNICALL getMetadata(JNIEnv* env, jobject self, jstring name, jint index);
JNIEXPORT jstring JNICALL getPageName(JNIEnv* env, jobject self, jdouble position);
JNIEXPORT jdouble JNICALL getPagePosition(JNIEnv* env, jobject self, jstring name);
JNIEXPORT void JNICALL reloadDocument(JNIEnv* env, jobject self);
JNIEXPORT jboolean JNICALL saveDocument(JNIEnv* env, jobject self, jstring url);
JNIEXPORT void JNICALL updateDocument(JNIEnv* env, jobject self);

// Table of contents.
JNIEXPORT jobject JNICALL getTOCRoot(JNIEnv* env, jobject self);
JNIEXPORT jobject JNICALL getFullTOC(JNIEnv* env, jobject self);
JNIEXPORT void JNICALL releaseTOCItem(JNIEnv* env, jobject item);
JNIEXPORT jint JNICALL getTOCItemChildCount(JNIEnv* env, jobject item);
JNIEXPORT jobject JNICALL getTOCItemChild(JNIEnv* env, jobject item, jint index);

// Layout and rendering.
JNIEXPORT void JNICALL setBackgroundColor(JNIEnv* env, jobject self, jint color);
JNIEXPORT void JNICALL setFontSize(JNIEnv* env, jobject self, jint size);
JNIEXPORT void JNICALL setupLayout(JNIEnv* env, jobject self, jdouble viewportWidth,
                                   jdouble viewportHeight, jint bufferWidth, jint bufferHeight,
                                   jdouble resolution, jstring setup, jdouble fontSize,
                                   jint backgroundColor, jdouble margin0, jdouble margin1,
                                   jdouble margin2, jdouble margin3, jboolean pageNumbers);
JNIEXPORT void JNICALL setupLayoutPDF(JNIEnv* env, jobject self, jdouble viewportWidth,
                                      jdouble viewportHeight, jint bufferWidth, jint bufferHeight,
                                      jdouble resolution, jboolean pageNumbers);
JNIEXPORT jdouble JNICALL getMaxPageWidth(JNIEnv* env, jobject self);
JNIEXPORT void JNICALL showPageNumbers(JNIEnv* env, jobject self, jboolean show);
JNIEXPORT jobject JNICALL getPageSize(JNIEnv* env, jobject self);
JNIEXPORT jobject JNICALL renderPage(JNIEnv* env, jobject self, jdouble location, jint count);
JNIEXPORT jobject JNICALL renderPageRect(JNIEnv* env, jobject self, jdouble location, jint count,
                                         jint x0, jint y0, jint x1, jint y1);
JNIEXPORT void JNICALL renderPageInBitmap(JNIEnv* env, jobject self, jobject bitmap,
                                          jdouble location, jint count);
JNIEXPORT void JNICALL renderPageRectInBitmap(JNIEnv* env, jobject self, jobject bitmap,
                                              jdouble location, jint count, jint x0, jint y0,
                                              jint x1, jint y1, jdouble scale);
JNIEXPORT jobject JNICALL renderPDFPage(JNIEnv* env, jobject self, jdouble location, jint count,
                                        jdouble scale);
JNIEXPORT void JNICALL renderPDFPageRectInBitmap(JNIEnv* env, jobject self, jobject bitmap,
                                                 jdouble location, jint count, jint x0, jint y0,
                                                 jint width, jint height, jdouble scale);
JNIEXPORT jobject JNICALL renderPDFPageRect(JNIEnv* env, jobject self, jdouble location, jint count,
                                            jint x0, jint y0, jint x1, jint y1, jdouble scale);

// Navigation.
JNIEXPORT jdouble JNICALL getStartLocation(JNIEnv* env, jobject self);
JNIEXPORT jdouble JNICALL getEndLocation(JNIEnv* env, jobject self);
JNIEXPORT jdouble JNICALL nextPageLocation(JNIEnv* env, jobject self, jdouble location);
JNIEXPORT jdouble JNICALL findPageLocation(JNIEnv* env, jobject self, jdouble location, jint count);

// Text and search.
JNIEXPORT jobject JNICALL findText(JNIEnv* env, jobject self, jobject start, jobject end,
                                   jint flags, jstring text, jint a, jint b);
JNIEXPORT jobject JNICALL findTextSimple(JNIEnv* env, jobject self, jobject start, jobject end,
                                         jint flags, jstring text);
JNIEXPORT jstring JNICALL getText(JNIEnv* env, jobject self, jdouble start, jdouble end);
JNIEXPORT jstring JNICALL getTextAfter(JNIEnv* env, jobject self, jdouble location, jint a, jint b);
JNIEXPORT jobject JNICALL getSearchTextBoxes(JNIEnv* env, jobject self, jobject start,
                                             jstring text);

// Highlights.
JNIEXPORT jint JNICALL addHighlight(JNIEnv* env, jobject self, jint type, jobject start,
                                    jobject end);
JNIEXPORT void JNICALL setHighlightColor(JNIEnv* env, jobject self, jint type, jint index,
                                         jint color);
JNIEXPORT void JNICALL setDefaultHighlightColor(JNIEnv* env, jobject self, jint type, jint color);
JNIEXPORT jint JNICALL getHighlightColor(JNIEnv* env, jobject self, jint type, jint index);
JNIEXPORT jint JNICALL getHighlightCount(JNIEnv* env, jobject self, jint type);
JNIEXPORT void JNICALL removeHighlight(JNIEnv* env, jobject self, jint type, jint index);
JNIEXPORT void JNICALL removeAllHighlights(JNIEnv* env, jobject self, jint type);

// Links, hit tests and selection.
JNIEXPORT jobject JNICALL getLinkAtPoint(JNIEnv* env, jobject self, jobject location, jdouble x,
                                         jdouble y, jdouble scale);
JNIEXPORT jobject JNICALL getLocationAtPoint(JNIEnv* env, jobject self, jobject location, jdouble x,
                                             jdouble y);
JNIEXPORT jobject JNICALL selectWordAtPoint(JNIEnv* env, jobject self, jdouble location, jint x,
                                            jint y);
JNIEXPORT jobject JNICALL getInvalidRect(JNIEnv* env, jobject self);
JNIEXPORT jobject JNICALL moveSelectionRightEndTo(JNIEnv* env, jobject self, jint x, jint y);
JNIEXPORT jobject JNICALL moveSelectionLeftEndTo(JNIEnv* env, jobject self, jint x, jint y);
JNIEXPORT jobject JNICALL clearSelection(JNIEnv* env, jobject self);
JNIEXPORT jobject JNICALL getLastSelection(JNIEnv* env, jobject self);
JNIEXPORT jobject JNICALL selectRange(JNIEnv* env, jobject self, jdouble start, jdouble end);
JNIEXPORT jobjectArray JNICALL getBoxesFromPointToPoint(JNIEnv* env, jobject self, jdouble location,
                                                        jdouble x1, jdouble y1, jdouble x2,
                                                        jdouble y2);

// Annotations.
JNIEXPORT jobject JNICALL hitTestForAnnotation(JNIEnv* env, jobject self, jdouble x, jdouble y,
                                               jint page);
JNIEXPORT jobject JNICALL getAnnotParam(JNIEnv* env, jobject self, jobject annot, jint id);
JNIEXPORT jobject JNICALL getAnnotParams(JNIEnv* env, jobject self, jobject annot);
JNIEXPORT void JNICALL deleteAnnot(JNIEnv* env, jobject self, jobject annot);
JNIEXPORT jobject JNICALL createAnnot(JNIEnv* env, jobject self, jint type, jobject params);
JNIEXPORT void JNICALL setAnnotParam(JNIEnv* env, jobject self, jobject annot, jint id,
                                     jobject value);

}  // extern "C"
