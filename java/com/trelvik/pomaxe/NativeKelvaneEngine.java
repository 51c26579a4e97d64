package com.trelvik.pomaxe;

import android.graphics.Bitmap;
import android.util.SparseArray;

/**
 * The Java face of libbookengine. The natives are registered by the library
 * when it loads; the engine keeps its native address in this object through
 * setEngine and finds it again through getEngine.
 *
 * Applications override getAssetBytes to serve resources the engine cannot
 * open itself, and canContinueSearch to cancel long searches.
 */
public class NativeKelvaneEngine {
    private long engine;

    public long getEngine() { return engine; }

    public void setEngine(long address) { engine = address; }

    /** Bytes (or a file name) of an application asset; null when there is none. */
    public AssetResult getAssetBytes(String url) { return null; }

    /** Asked while a search runs; false stops it. */
    public boolean canContinueSearch() { return true; }

    // Engine.
    public native void native_initEngine(String product, String clientVersion);
    public native void native_enableEpubFormat();
    public native void native_initBitmapBuffer(int width, int height);
    public native void native_closeEngine();

    // Documents.
    public native void native_closeDocument();
    public native void native_loadDocument(String url);
    public native void native_loadDocument(String url, String password);
    public native int native_getPageCount();
    public native String native_getTitle();
    public native String native_getMetadata(String name, int index);
    /** The page label (such as "iv") at a page position, or null. */
    public native String native_getPageName(double position);
    /** The page position of a page label; -1 when no page has it. */
    public native double native_getPagePosition(String name);
    public native NativeTOCItem native_getTOCRoot();
    public native void native_reloadDocument();
    public native boolean native_saveDocument(String url);
    public native void native_updateDocument();

    // Layout and rendering.
    public native void native_setBackgroundColor(int color);
    public native void native_setFontSize(int size);
    public native void native_setupLayout(double viewportWidth, double viewportHeight,
            int bufferWidth, int bufferHeight, double resolution, String setup, double fontSize,
            int backgroundColor, double marginTop, double marginRight, double marginBottom,
            double marginLeft, boolean pageNumbers);
    public native void native_setupLayout(double viewportWidth, double viewportHeight,
            int bufferWidth, int bufferHeight, double resolution, boolean pageNumbers);
    public native double native_getMaxPageWidth();
    public native void native_showPageNumbers(boolean show);
    public native RectD native_getPageSize();
    /*
     * Renders: a location counts pages from 0 (page n is location n - 1) and
     * the count moves that many screens from it; locations outside the pages
     * and counts past the first or last page raise POMAXEException 6. The
     * int[] renders answer a new BitmapBuffer of premultiplied ARGB words
     * that belongs to the caller (see BitmapBuffer); renderPage paints at the
     * layout's buffer size, renderPDFPage the whole page at zoom x its
     * natural size (getPageSize), or the given rectangle of the zoomed page.
     */
    public native BitmapBuffer native_renderPage(double location, int count);
    public native BitmapBuffer native_renderPage(double location, int count, int x0, int y0,
            int x1, int y1);
    public native void native_renderPage(Bitmap bitmap, double location, int count);
    public native void native_renderPage(Bitmap bitmap, double location, int count, int x0,
            int y0, int x1, int y1, double scale);
    public native BitmapBuffer native_renderPDFPage(double location, int count, double scale);
    public native void native_renderPDFPage(Bitmap bitmap, double location, int count, int x0,
            int y0, int width, int height, double scale);
    public native BitmapBuffer native_renderPDFPage(double location, int count, int x0, int y0,
            int x1, int y1, double scale);

    // Navigation.
    public native double native_getStartLocation();
    public native double native_getEndLocation();
    public native double native_nextPageLocation(double location);
    public native double native_findPageLocation(double location, int count);

    // Text and search (see the README for units and answers). Search flags,
    // to be added: 1 match case, 2 backwards (from start, the later
    // location, back to end), 4 whole words, 8 wrap, 16 fold accents; the
    // context of the first form holds at most contextWords words and
    // contextChars characters on each side of the hit.
    public native SearchResult native_findText(Location start, Location end, int flags,
            String text, int contextWords, int contextChars);
    public native SearchResult native_findText(Location start, Location end, int flags,
            String text);
    // The text between two page positions, in either order (for a
    // selection: its start's and end's asDouble()).
    public native String native_getText(double startPosition, double endPosition);
    public native String native_getTextAfter(double position, int maxWords, int maxChars);
    public native SearchTextBoxes native_getSearchTextBoxes(Location start, String text);

    // Highlights. Types: 0 none, 1 the user's (and the selection's), 2 the
    // renderer's pointer selection (not added here), 3 search hits; colours
    // 0xRRGGBB. addHighlight answers the index in the type's list, or -1.
    public native int native_addHighlight(int type, Location start, Location end);
    public native void native_setHighlightColor(int type, int index, int color);
    public native void native_setDefaultHighlightColor(int type, int color);
    public native int native_getHighlightColor(int type, int index);
    public native int native_getHighlightCount(int type);
    public native void native_removeHighlight(int type, int index);
    public native void native_removeAllHighlights(int type);

    // Links, hit tests and selection: points in view units of the layout's
    // screen, from its top left corner.
    public native LinkInfo native_getLinkAtPoint(Location location, double x, double y,
            double hitRadius);
    public native Location native_getLocationAtPoint(Location location, double x, double y);
    public native Selection native_selectWordAtPoint(double position, int x, int y);
    public native Rect native_getInvalidRect();
    public native Selection native_moveSelectionRightEndTo(int x, int y);
    public native Selection native_moveSelectionLeftEndTo(int x, int y);
    public native Selection native_clearSelection();
    public native Selection native_getLastSelection();
    public native Selection native_selectRange(double startPosition, double endPosition);
    public native Box[] native_getBoxesFromPointToPoint(double position, double x1, double y1,
            double x2, double y2);

    // Annotations.
    public native Annot native_hitTestForAnnotation(double x, double y, int page);
    public native SparseArray native_getAnnotParam(Annot annot, int id);
    public native SparseArray native_getAnnotParams(Annot annot);
    public native void native_deleteAnnot(Annot annot);
    public native Annot native_createAnnot(int type, SparseArray params);
    public native void native_setAnnotParam(Annot annot, int id, Object value);
}
