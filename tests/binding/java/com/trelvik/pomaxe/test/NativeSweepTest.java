package com.trelvik.pomaxe.test;

import android.graphics.Bitmap;
import android.util.SparseArray;
import com.trelvik.pomaxe.Annot;
import com.trelvik.pomaxe.AssetResult;
import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.FileResult;
import com.trelvik.pomaxe.Location;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.NativeTOCItem;
import com.trelvik.pomaxe.POMAXEException;
import java.io.File;
import java.nio.file.Files;
import java.util.List;
import java.util.function.Consumer;

/**
 * Every native of the engine and table-of-contents classes, in every state
 * an application can reach (no engine, an engine without a document, after a
 * failed load, an image and an EPUB package with and without a layout, after
 * closing the document or the engine), with the arguments a Java caller can
 * pass that make no sense: null objects and texts, texts holding U+0000,
 * negative and huge numbers, NaN and infinities, out-of-range indexes,
 * bitmaps that cannot be painted, made-up locations. Also Java code that
 * calls natives again from inside a native (getEngine, getAssetBytes).
 * Each call must end in the documented failure or a normal answer: the VM
 * runs with JNI checking and the sanitizer, which fail the run on any slip.
 */
public final class NativeSweepTest {
    private static final int I_MIN = Integer.MIN_VALUE;
    private static final int I_MAX = Integer.MAX_VALUE;
    private static final double NAN = Double.NaN;
    private static final double INF = Double.POSITIVE_INFINITY;
    private static final double D_MAX = Double.MAX_VALUE;

    // What a state has: the lookups of a native that needs more raise the
    // code of the first thing missing (1 engine, 2 document, 3 layout).
    private static final int NOTHING = 0;
    private static final int ENGINE = 1;
    private static final int DOCUMENT = 2;
    private static final int LAYOUT = 3;

    /** An engine whose Java side calls natives again when armed. */
    static final class SweepEngine extends NativeKelvaneEngine {
        Consumer<SweepEngine> onGet;
        int getCountdown;
        Consumer<SweepEngine> onAsset;
        byte[] asset;
        AssetResult result;  // answered instead of `asset` when set

        @Override
        public long getEngine() {
            if (onGet != null && --getCountdown == 0) {
                Consumer<SweepEngine> action = onGet;
                onGet = null;
                action.accept(this);
            }
            return super.getEngine();
        }

        @Override
        public AssetResult getAssetBytes(String url) {
            if (onAsset != null) {
                Consumer<SweepEngine> action = onAsset;
                onAsset = null;
                action.accept(this);
            }
            if (result != null) return result;
            return asset == null ? null : new AssetResult(asset, asset.length);
        }
    }

    /** A native call with its arguments. */
    interface Call {
        Object run(SweepEngine engine);
    }

    /**
     * What a call must give: a POMAXEException code, an exception type, a
     * value (null for natives that answer nothing), or ANY: any answer or a
     * POMAXEException (natives whose result depends on the document).
     */
    record Outcome(int code, Class<? extends Throwable> type, Object value, boolean any) {
        static Outcome raises(int code) { return new Outcome(code, null, null, false); }
        static Outcome raisesType(Class<? extends Throwable> type) { return new Outcome(0, type, null, false); }
        static Outcome returns(Object value) { return new Outcome(0, null, value, false); }

        @Override
        public String toString() {
            if (any) return "any answer";
            if (code != 0) return "POMAXEException " + code;
            if (type != null) return type.getSimpleName();
            return "<" + value + ">";
        }
    }

    private static final Outcome ANY = new Outcome(0, null, null, true);
    private static final Outcome OK = Outcome.returns(null);
    // Any answer, or the exception that the application's own Java code threw.
    private static final Outcome ANY_OR_THROWN = new Outcome(0, IllegalStateException.class, null, true);

    /** One native with its arguments, what it needs, and what it gives when that is there. */
    record Row(String what, int needs, Call call, Outcome present) {}

    /** A state an application can put the engine in, and what the state has. */
    record State(String name, int has, Consumer<SweepEngine> enter) {}

    private static String imageUrl;
    private static String epubUrl;
    private static byte[] imageBytes;

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        File data = new File(args[0]);
        File image = new File(data, "render/gray8x8.jpg");
        imageUrl = urlOf(image);
        epubUrl = urlOf(new File(data, "epub/minimal.epub"));
        imageBytes = Files.readAllBytes(image.toPath());

        for (State state : states()) {
            for (Row row : rows()) {
                SweepEngine engine = enter(state);
                Outcome expected = state.has >= row.needs ? row.present : Outcome.raises(state.has + 1);
                check(expected, () -> row.call.run(engine), state.name + ": " + row.what);
                closeQuietly(engine);
            }
        }
        checkTocItems();
        checkReentry();
        checkAssetAnswers();
        checkReopenReentry();
        Check.done("NativeSweepTest");
    }

    private static String urlOf(File file) {
        return "file://" + file.getAbsoluteFile().toURI().getRawPath();
    }

    private static SweepEngine enter(State state) {
        SweepEngine engine = new SweepEngine();
        state.enter.accept(engine);
        return engine;
    }

    private static void start(SweepEngine e) { e.native_initEngine("Sweep", "1.0"); }

    private static void layOut(SweepEngine e) {
        e.native_setupLayout(64, 64, 64, 64, 96, "", 12, -1, 0, 0, 0, 0, false);
    }

    private static List<State> states() {
        return List.of(
            new State("no engine", NOTHING, e -> {
                start(e);
                e.native_closeEngine();
            }),
            new State("engine", ENGINE, NativeSweepTest::start),
            new State("failed load", ENGINE, e -> {
                start(e);
                Check.raises(9, null, () -> e.native_loadDocument("data:,nothing"), "failed load");
            }),
            new State("image", DOCUMENT, e -> {
                start(e);
                e.native_loadDocument(imageUrl);
            }),
            new State("image laid out", LAYOUT, e -> {
                start(e);
                e.native_loadDocument(imageUrl);
                layOut(e);
            }),
            new State("EPUB", DOCUMENT, e -> {
                start(e);
                e.native_enableEpubFormat();
                e.native_loadDocument(epubUrl);
            }),
            new State("EPUB laid out", LAYOUT, e -> {
                start(e);
                e.native_enableEpubFormat();
                e.native_loadDocument(epubUrl);
                layOut(e);
            }),
            new State("closed document", ENGINE, e -> {
                start(e);
                e.native_loadDocument(imageUrl);
                layOut(e);
                e.native_closeDocument();
            }),
            new State("closed engine", NOTHING, e -> {
                start(e);
                e.native_loadDocument(imageUrl);
                layOut(e);
                e.native_closeEngine();
            }));
    }

    private static Bitmap rgba(int width, int height) {
        return Bitmap.createBitmap(width, height, Bitmap.Config.ARGB_8888);
    }

    private static Location junkLocation() { return new Location(NAN, "#no such bookmark\u0000)"); }

    private static Row row(String what, int needs, Call call, Outcome present) {
        return new Row(what, needs, call, present);
    }

    private static Row run(String what, int needs, Consumer<SweepEngine> call, Outcome present) {
        return new Row(what, needs, e -> {
            call.accept(e);
            return null;
        }, present);
    }

    private static List<Row> rows() {
        Location bad = junkLocation();
        return List.of(
            // Engine.
            run("initEngine(null, null)", NOTHING, e -> e.native_initEngine(null, null), ANY),
            run("initEngine with NUL", NOTHING, e -> e.native_initEngine("\u0000", ""), Outcome.raises(1)),
            run("initEngine(lone surrogates)", NOTHING, e -> e.native_initEngine("\uD800x", "\uDFFF"), ANY),
            run("enableEpubFormat", ENGINE, NativeKelvaneEngine::native_enableEpubFormat, OK),
            run("initBitmapBuffer(MIN, MIN)", ENGINE, e -> e.native_initBitmapBuffer(I_MIN, I_MIN), Outcome.raises(4)),
            run("initBitmapBuffer(MAX, MAX)", ENGINE, e -> e.native_initBitmapBuffer(I_MAX, I_MAX), Outcome.raises(4)),
            run("closeEngine twice", NOTHING, e -> {
                e.native_closeEngine();
                Check.raises(1, null, e::native_closeEngine, "second closeEngine");
            }, ANY),

            // Documents.
            run("loadDocument(null)", ENGINE, e -> e.native_loadDocument(null), Outcome.raises(9)),
            run("loadDocument(\"\")", ENGINE, e -> e.native_loadDocument(""), Outcome.raises(9)),
            run("loadDocument(NUL)", ENGINE, e -> e.native_loadDocument("\u0000"), Outcome.raises(9)),
            run("loadDocument(lone surrogate)", ENGINE, e -> e.native_loadDocument("file:///\uD800.jpg"),
                    Outcome.raises(9)),
            run("loadDocument(folder)", ENGINE, e -> e.native_loadDocument("file:///"), Outcome.raises(9)),
            run("loadDocument(null, null)", ENGINE, e -> e.native_loadDocument(null, null), Outcome.raises(9)),
            run("loadDocument(null, pw)", ENGINE, e -> e.native_loadDocument(null, "pw"), Outcome.raises(9)),
            run("loadDocument(image, null)", ENGINE, e -> e.native_loadDocument(imageUrl, null), OK),
            run("loadDocument(image, NUL)", ENGINE, e -> e.native_loadDocument(imageUrl, "\u0000"), ANY),
            run("closeDocument twice", ENGINE, e -> {
                e.native_closeDocument();
                e.native_closeDocument();
            }, OK),
            row("getPageCount", DOCUMENT, NativeKelvaneEngine::native_getPageCount, ANY),
            row("getTitle", DOCUMENT, NativeKelvaneEngine::native_getTitle, ANY),
            row("getMetadata(null, 0)", DOCUMENT, e -> e.native_getMetadata(null, 0), Outcome.raises(2)),
            row("getMetadata(\"\", MIN)", DOCUMENT, e -> e.native_getMetadata("", I_MIN), Outcome.raises(2)),
            row("getMetadata(NUL, 0)", DOCUMENT, e -> e.native_getMetadata("DC.title\u0000x", 0), Outcome.raises(2)),
            row("getMetadata(lone surrogate, 0)", DOCUMENT, e -> e.native_getMetadata("\uDC00", 0), ANY),
            row("getMetadata(title, MAX)", DOCUMENT, e -> e.native_getMetadata("DC.title", I_MAX), ANY),
            row("getMetadata(title, -1)", DOCUMENT, e -> e.native_getMetadata("DC.title", -1), Outcome.raises(2)),
            row("getPageName(0)", DOCUMENT, e -> e.native_getPageName(0), ANY),
            row("getPageName(NaN)", DOCUMENT, e -> e.native_getPageName(NAN), ANY),
            row("getPageName(-INF)", DOCUMENT, e -> e.native_getPageName(-INF), ANY),
            row("getPageName(MAX)", DOCUMENT, e -> e.native_getPageName(D_MAX), ANY),
            row("getPagePosition(null)", DOCUMENT, e -> e.native_getPagePosition(null), Outcome.raises(2)),
            row("getPagePosition(NUL)", DOCUMENT, e -> e.native_getPagePosition("1\u0000"), Outcome.raises(2)),
            row("getPagePosition(lone surrogate)", DOCUMENT, e -> e.native_getPagePosition("\uD800"), ANY),
            row("getTOCRoot", DOCUMENT, NativeKelvaneEngine::native_getTOCRoot, ANY),
            run("reloadDocument", DOCUMENT, NativeKelvaneEngine::native_reloadDocument, ANY),
            // A save that writes nothing says why.
            row("saveDocument(null)", DOCUMENT, e -> e.native_saveDocument(null), Outcome.raises(20)),
            row("saveDocument(\"\")", DOCUMENT, e -> e.native_saveDocument(""), ANY),
            row("saveDocument(NUL)", DOCUMENT, e -> e.native_saveDocument("file:///tmp/x\u0000y"),
                    Outcome.raises(20)),
            run("updateDocument", DOCUMENT, NativeKelvaneEngine::native_updateDocument, ANY),

            // Layout set-up.
            run("setBackgroundColor(MIN)", ENGINE, e -> e.native_setBackgroundColor(I_MIN), OK),
            run("setFontSize(MIN)", LAYOUT, e -> e.native_setFontSize(I_MIN), ANY),
            run("setFontSize(MAX)", LAYOUT, e -> e.native_setFontSize(I_MAX), ANY),
            run("setupLayout(NaN...)", DOCUMENT, e -> e.native_setupLayout(NAN, NAN, I_MIN, I_MIN, NAN,
                    null, NAN, I_MIN, NAN, NAN, NAN, NAN, true), Outcome.raises(4)),
            run("setupLayout(infinite...)", DOCUMENT, e -> e.native_setupLayout(INF, -INF, I_MAX, I_MAX,
                    -INF, "\u0000", INF, I_MAX, -INF, INF, D_MAX, -D_MAX, false), Outcome.raises(4)),
            run("setupLayout(negative...)", DOCUMENT, e -> e.native_setupLayout(-64, -64, -1, -1, -96,
                    "no set-up text", -1, 0, -1e9, -1e9, -1e9, -1e9, true), Outcome.raises(4)),
            run("setupLayout(huge margins)", DOCUMENT, e -> e.native_setupLayout(64, 64, 64, 64, 96, "",
                    12, 0, D_MAX, D_MAX, D_MAX, D_MAX, false), ANY),
            run("setupLayoutPDF(NaN...)", DOCUMENT, e -> e.native_setupLayout(NAN, NAN, I_MIN, I_MIN,
                    NAN, true), ANY),
            run("setupLayoutPDF(infinite...)", DOCUMENT, e -> e.native_setupLayout(INF, -INF, I_MAX,
                    I_MAX, INF, false), ANY),
            run("setupLayoutPDF(zero...)", DOCUMENT, e -> e.native_setupLayout(0, 0, 0, 0, 0, false),
                    Outcome.raises(4)),
            row("getMaxPageWidth", LAYOUT, NativeKelvaneEngine::native_getMaxPageWidth, ANY),
            run("showPageNumbers", LAYOUT, e -> e.native_showPageNumbers(true), ANY),
            row("getPageSize", LAYOUT, NativeKelvaneEngine::native_getPageSize, ANY),

            // int[] renders.
            row("renderPage(NaN, MIN)", LAYOUT, e -> e.native_renderPage(NAN, I_MIN), Outcome.raises(6)),
            row("renderPage(INF, MAX)", LAYOUT, e -> e.native_renderPage(INF, I_MAX), Outcome.raises(6)),
            row("renderPage(-MAX, -1)", LAYOUT, e -> e.native_renderPage(-D_MAX, -1), Outcome.raises(6)),
            row("renderPage after a refused buffer size", LAYOUT, e -> {
                try {
                    e.native_initBitmapBuffer(I_MAX, I_MAX);
                } catch (POMAXEException refused) {
                    if (refused.getCode() != 4) throw refused;
                }
                return e.native_renderPage(0, 0);
            }, ANY),
            row("renderPage rect(MIN, MIN, MAX, MAX)", LAYOUT,
                    e -> e.native_renderPage(0, 0, I_MIN, I_MIN, I_MAX, I_MAX), ANY),
            row("renderPage rect(MAX, MAX, MIN, MIN)", LAYOUT,
                    e -> e.native_renderPage(NAN, I_MAX, I_MAX, I_MAX, I_MIN, I_MIN), ANY),
            row("renderPDFPage(scale NaN)", LAYOUT, e -> e.native_renderPDFPage(0, 0, NAN), Outcome.raises(4)),
            row("renderPDFPage(scale -1)", LAYOUT, e -> e.native_renderPDFPage(0, 0, -1), Outcome.raises(4)),
            row("renderPDFPage(scale 0)", LAYOUT, e -> e.native_renderPDFPage(0, 0, 0), Outcome.raises(4)),
            row("renderPDFPage(scale INF)", LAYOUT, e -> e.native_renderPDFPage(0, 0, INF), Outcome.raises(4)),
            row("renderPDFPage(NaN, MIN, 1)", LAYOUT, e -> e.native_renderPDFPage(NAN, I_MIN, 1), ANY),
            row("renderPDFPage rect(MIN, MIN, MAX, MAX)", LAYOUT,
                    e -> e.native_renderPDFPage(0, 0, I_MIN, I_MIN, I_MAX, I_MAX, 1), Outcome.raises(4)),
            row("renderPDFPage rect empty", LAYOUT,
                    e -> e.native_renderPDFPage(0, 0, 5, 5, 5, 5, 1), Outcome.raises(4)),
            row("renderPDFPage rect reversed", LAYOUT,
                    e -> e.native_renderPDFPage(0, 0, 10, 10, 0, 0, 1), Outcome.raises(4)),
            row("renderPDFPage rect far corner, scale NaN", LAYOUT,
                    e -> e.native_renderPDFPage(INF, I_MAX, I_MAX - 8, I_MAX - 8, I_MAX, I_MAX, NAN), ANY),
            row("renderPDFPage rect negative corner, huge scale", LAYOUT,
                    e -> e.native_renderPDFPage(0, 0, -8, -8, 8, 8, D_MAX), ANY),

            // Bitmap renders: the bitmap is checked first.
            run("renderPage(null bitmap)", NOTHING, e -> e.native_renderPage(null, 0, 0), Outcome.raises(5)),
            run("renderPage(0 x 0 bitmap)", NOTHING, e -> e.native_renderPage(rgba(0, 0), 0, 0),
                    Outcome.raises(5)),
            run("renderPage(RGB_565 bitmap)", NOTHING, e -> e.native_renderPage(
                    Bitmap.createBitmap(2, 2, Bitmap.Config.RGB_565), 0, 0), Outcome.raises(5)),
            run("renderPage(short-stride bitmap)", NOTHING, e -> e.native_renderPage(
                    Bitmap.createBitmapWithStride(4, 4, Bitmap.Config.ARGB_8888, 8), 0, 0),
                    Outcome.raises(5)),
            run("renderPage(null bitmap, rect)", NOTHING, e -> e.native_renderPage(null, 0, 0, 0, 0,
                    1, 1, 1), Outcome.raises(5)),
            run("renderPDFPage(null bitmap)", NOTHING, e -> e.native_renderPDFPage(null, 0, 0, 0, 0, 1, 1,
                    1), Outcome.raises(5)),
            run("renderPage(1 x 1 bitmap, NaN, MIN)", LAYOUT, e -> e.native_renderPage(rgba(1, 1), NAN,
                    I_MIN), ANY),
            run("renderPage(1 x 1 bitmap, rect MIN..MAX, scale NaN)", LAYOUT, e -> e.native_renderPage(
                    rgba(1, 1), 0, 0, I_MIN, I_MIN, I_MAX, I_MAX, NAN), ANY),
            run("renderPage(1 x 1 bitmap, rect MAX..MIN, scale -INF)", LAYOUT, e -> e.native_renderPage(
                    rgba(1, 1), INF, I_MAX, I_MAX, I_MAX, I_MIN, I_MIN, -INF), ANY),
            run("renderPage(3 x 2 bitmap, scale MAX)", LAYOUT, e -> e.native_renderPage(
                    rgba(3, 2), 0, 0, 0, 0, 64, 64, D_MAX), ANY),
            run("renderPDFPage(1 x 1 bitmap, MIN corner, scale NaN)", LAYOUT, e -> e.native_renderPDFPage(
                    rgba(1, 1), NAN, I_MIN, I_MIN, I_MIN, I_MIN, I_MIN, NAN), ANY),
            run("renderPDFPage(2 x 2 bitmap, MAX corner, scale INF)", LAYOUT, e -> e.native_renderPDFPage(
                    rgba(2, 2), 0, 0, I_MAX, I_MAX, I_MAX, I_MAX, INF), ANY),
            run("renderPDFPage(2 x 2 bitmap, scale -MAX)", LAYOUT, e -> e.native_renderPDFPage(
                    rgba(2, 2), 0, 0, 0, 0, 2, 2, -D_MAX), ANY),

            // Navigation.
            row("getStartLocation", LAYOUT, NativeKelvaneEngine::native_getStartLocation, ANY),
            row("getEndLocation", LAYOUT, NativeKelvaneEngine::native_getEndLocation, ANY),
            row("nextPageLocation(NaN)", LAYOUT, e -> e.native_nextPageLocation(NAN), ANY),
            row("nextPageLocation(-INF)", LAYOUT, e -> e.native_nextPageLocation(-INF), ANY),
            row("findPageLocation(INF, MIN)", LAYOUT, e -> e.native_findPageLocation(INF, I_MIN), ANY),
            row("findPageLocation(NaN, MAX)", LAYOUT, e -> e.native_findPageLocation(NAN, I_MAX), ANY),

            // Text and search.
            row("findText(nulls)", DOCUMENT, e -> e.native_findText(null, null, I_MIN, null, I_MIN, I_MAX), ANY),
            row("findText(junk locations)", DOCUMENT, e -> e.native_findText(bad, bad, I_MAX, "\u0000", -1,
                    -1), ANY),
            row("findText simple(nulls)", DOCUMENT, e -> e.native_findText(null, null, -1, null), ANY),
            row("findText simple(empty)", DOCUMENT, e -> e.native_findText(bad, null, 0, ""), ANY),
            row("getText(NaN, INF)", DOCUMENT, e -> e.native_getText(NAN, INF), ANY),
            row("getText(MAX, -MAX)", DOCUMENT, e -> e.native_getText(D_MAX, -D_MAX), ANY),
            row("getTextAfter(NaN, MIN, MAX)", DOCUMENT, e -> e.native_getTextAfter(NAN, I_MIN, I_MAX), ANY),
            row("getSearchTextBoxes(nulls)", LAYOUT, e -> e.native_getSearchTextBoxes(null, null), ANY),
            row("getSearchTextBoxes(junk)", LAYOUT, e -> e.native_getSearchTextBoxes(bad, "\u0000"), ANY),

            // Highlights.
            row("addHighlight(MIN, nulls)", LAYOUT, e -> e.native_addHighlight(I_MIN, null, null), ANY),
            row("addHighlight(0, junk)", LAYOUT, e -> e.native_addHighlight(0, bad, bad), ANY),
            run("setHighlightColor(MIN, MAX, 0)", LAYOUT, e -> e.native_setHighlightColor(I_MIN, I_MAX, 0), ANY),
            run("setDefaultHighlightColor(MAX, MIN)", LAYOUT,
                    e -> e.native_setDefaultHighlightColor(I_MAX, I_MIN), ANY),
            row("getHighlightColor(-1, MAX)", LAYOUT, e -> e.native_getHighlightColor(-1, I_MAX), ANY),
            row("getHighlightCount(MIN)", LAYOUT, e -> e.native_getHighlightCount(I_MIN), ANY),
            run("removeHighlight(MAX, MIN)", LAYOUT, e -> e.native_removeHighlight(I_MAX, I_MIN), ANY),
            run("removeAllHighlights(-1)", LAYOUT, e -> e.native_removeAllHighlights(-1), ANY),

            // Links, hit tests and selection.
            row("getLinkAtPoint(null, NaN)", LAYOUT, e -> e.native_getLinkAtPoint(null, NAN, INF, -INF), ANY),
            row("getLinkAtPoint(junk, MAX)", LAYOUT, e -> e.native_getLinkAtPoint(bad, D_MAX, -D_MAX, 0), ANY),
            row("getLocationAtPoint(null, NaN)", LAYOUT, e -> e.native_getLocationAtPoint(null, NAN, NAN), ANY),
            row("getLocationAtPoint(junk, INF)", LAYOUT, e -> e.native_getLocationAtPoint(bad, INF, -INF), ANY),
            row("selectWordAtPoint(NaN, MIN, MAX)", LAYOUT, e -> e.native_selectWordAtPoint(NAN, I_MIN, I_MAX), ANY),
            row("getInvalidRect", LAYOUT, NativeKelvaneEngine::native_getInvalidRect, ANY),
            row("moveSelectionRightEndTo(MIN, MAX)", LAYOUT,
                    e -> e.native_moveSelectionRightEndTo(I_MIN, I_MAX), ANY),
            row("moveSelectionLeftEndTo(MAX, MIN)", LAYOUT,
                    e -> e.native_moveSelectionLeftEndTo(I_MAX, I_MIN), ANY),
            row("clearSelection", LAYOUT, NativeKelvaneEngine::native_clearSelection, ANY),
            row("getLastSelection", LAYOUT, NativeKelvaneEngine::native_getLastSelection, ANY),
            row("selectRange(NaN, -INF)", LAYOUT, e -> e.native_selectRange(NAN, -INF), ANY),
            row("getBoxesFromPointToPoint(NaN...)", LAYOUT,
                    e -> e.native_getBoxesFromPointToPoint(NAN, INF, -INF, NAN, D_MAX), ANY),

            // Annotations.
            row("hitTestForAnnotation(NaN, INF, MIN)", LAYOUT,
                    e -> e.native_hitTestForAnnotation(NAN, INF, I_MIN), ANY),
            row("getAnnotParam(null, MIN)", DOCUMENT, e -> e.native_getAnnotParam(null, I_MIN), ANY),
            row("getAnnotParam(unbound, MAX)", DOCUMENT, e -> e.native_getAnnotParam(new Annot(), I_MAX), ANY),
            row("getAnnotParams(null)", DOCUMENT, e -> e.native_getAnnotParams(null), ANY),
            row("getAnnotParams(unbound)", DOCUMENT, e -> e.native_getAnnotParams(new Annot()), ANY),
            run("deleteAnnot(null)", DOCUMENT, e -> e.native_deleteAnnot(null), ANY),
            run("deleteAnnot(unbound)", DOCUMENT, e -> e.native_deleteAnnot(new Annot()), ANY),
            row("createAnnot(MIN, null)", DOCUMENT, e -> e.native_createAnnot(I_MIN, null), ANY),
            row("createAnnot(0, empty)", DOCUMENT, e -> e.native_createAnnot(0, new SparseArray<Object>()), ANY),
            run("setAnnotParam(null, MIN, null)", DOCUMENT, e -> e.native_setAnnotParam(null, I_MIN, null), ANY),
            run("setAnnotParam(unbound, 0, wrong type)", DOCUMENT,
                    e -> e.native_setAnnotParam(new Annot(), 0, new int[] {1}), ANY));
    }

    /** Runs the call and checks its outcome; other throwables fail the row. */
    private static void check(Outcome expected, Call call, String what, SweepEngine engine) {
        check(expected, () -> call.run(engine), what);
    }

    interface Action {
        Object run();
    }

    private static void check(Outcome expected, Action action, String what) {
        Object result;
        try {
            result = action.run();
        } catch (POMAXEException e) {
            if (expected.any) {
                Check.isTrue(true, what);
                return;
            }
            Check.equal(expected.toString(), "POMAXEException " + e.getCode(),
                    what + " (" + e.getMessage() + ")");
            return;
        } catch (Throwable t) {
            if (expected.type != null && expected.type.isInstance(t)) {
                Check.isTrue(true, what);
                return;
            }
            Check.fail(what + ": expected " + expected + " but threw " + t);
            return;
        }
        release(result);
        if (result instanceof BitmapBuffer buffer) {
            Check.isTrue(buffer.pixels != null && buffer.length >= 0 && buffer.length <= buffer.pixels.length,
                    what + ": pixel count within the array");
        }
        if (expected.any) {
            Check.isTrue(true, what);
            return;
        }
        Check.equal(expected.toString(), new Outcome(0, null, result, false).toString(), what);
    }

    private static void release(Object result) {
        if (result instanceof NativeTOCItem item) item.native_releaseTOCItem();
    }

    /** Table-of-contents items: live, never filled, released, and outliving their document or engine. */
    private static void checkTocItems() {
        record ItemState(String name, java.util.function.Supplier<NativeTOCItem> make) {}
        record ItemRow(String what, java.util.function.Function<NativeTOCItem, Object> call,
                       Outcome whenOwned) {}
        List<ItemState> states = List.of(
            new ItemState("EPUB root", () -> epubRoot(null)),
            new ItemState("EPUB root, document closed", () -> epubRoot(NativeKelvaneEngine::native_closeDocument)),
            new ItemState("EPUB root, engine closed", () -> epubRoot(NativeKelvaneEngine::native_closeEngine)),
            new ItemState("EPUB root, engine replaced", () -> epubRoot(e -> e.native_initEngine("Sweep", "2"))),
            new ItemState("EPUB root, document re-opened", () -> epubRoot(e -> {
                layOut(e);
                layOut(e);
            })),
            new ItemState("EPUB root, other document loaded", () -> epubRoot(e -> e.native_loadDocument(imageUrl))),
            new ItemState("never filled", () -> new NativeTOCItem(null, NAN)),
            new ItemState("released", () -> {
                NativeTOCItem root = epubRoot(null);
                root.native_releaseTOCItem();
                return root;
            }));
        List<ItemRow> rows = List.of(
            new ItemRow("child count", NativeTOCItem::native_getTOCItemChildCount, Outcome.returns(3)),
            new ItemRow("child MIN", i -> i.native_getTOCItemChild(I_MIN), Outcome.raises(2)),
            new ItemRow("child -1", i -> i.native_getTOCItemChild(-1), Outcome.raises(2)),
            new ItemRow("child at count", i -> i.native_getTOCItemChild(3), Outcome.raises(2)),
            new ItemRow("child MAX", i -> i.native_getTOCItemChild(I_MAX), Outcome.raises(2)),
            new ItemRow("child 0, its child, their counts", i -> {
                NativeTOCItem child = i.native_getTOCItemChild(0);
                NativeTOCItem grandchild = child.native_getTOCItemChild(0);
                String text = child.title + "/" + grandchild.title + " "
                        + child.native_getTOCItemChildCount() + grandchild.native_getTOCItemChildCount();
                child.native_releaseTOCItem();
                grandchild.native_releaseTOCItem();
                return text;
            }, Outcome.returns("One/One, part two 10")),
            new ItemRow("release twice", i -> {
                i.native_releaseTOCItem();
                i.native_releaseTOCItem();
                return null;
            }, OK));
        for (ItemState state : states) {
            for (ItemRow row : rows) {
                NativeTOCItem item = state.make.get();
                // An item lives as long as the document it came from: once
                // that is closed, re-opened or replaced, it is as if released
                // (code 2), and without an engine the lookup's code 1.
                boolean owned = state.name.equals("EPUB root");
                Outcome expected = owned || row.what.equals("release twice") ? row.whenOwned
                        : Outcome.raises(state.name.endsWith("engine closed") ? 1 : 2);
                check(expected, () -> row.call.apply(item), state.name + ": " + row.what);
                item.native_releaseTOCItem();
            }
        }
        closeQuietly(new SweepEngine());
    }

    /** Ends whatever engine is live; raises nothing when none is. */
    private static void closeQuietly(NativeKelvaneEngine engine) {
        try {
            engine.native_closeEngine();
        } catch (POMAXEException none) {
            Check.equal(1, none.getCode(), "closeEngine without an engine");
        }
    }

    /** The EPUB's root item, after `then` ran on its engine (which stays open otherwise). */
    private static NativeTOCItem epubRoot(Consumer<SweepEngine> then) {
        SweepEngine engine = new SweepEngine();
        start(engine);
        engine.native_enableEpubFormat();
        engine.native_loadDocument(epubUrl);
        NativeTOCItem root = engine.native_getTOCRoot();
        if (then != null) then.accept(engine);
        return root;
    }

    /**
     * Natives called again by the engine's Java code while a native runs:
     * getEngine (at its first, second or third call within the native) and
     * getAssetBytes (while a document loads) close or replace the document
     * or the engine. The outer native ends normally or with its documented
     * failure, and the engine works afterwards.
     */
    private static void checkReentry() {
        record Inner(String name, Consumer<SweepEngine> action) {}
        record Outer(String name, Consumer<SweepEngine> enter, Call call) {}
        List<Inner> inner = List.of(
            new Inner("closeDocument", NativeKelvaneEngine::native_closeDocument),
            new Inner("closeEngine", NativeKelvaneEngine::native_closeEngine),
            new Inner("initEngine", NativeSweepTest::start),
            new Inner("loadDocument", e -> e.native_loadDocument(imageUrl)),
            new Inner("failed loadDocument", e -> {
                try {
                    e.native_loadDocument("data:,nothing");
                } catch (POMAXEException expected) {
                    // The inner failure is the inner call's own.
                }
            }),
            new Inner("setupLayout", NativeSweepTest::layOut),
            new Inner("reloadDocument", NativeKelvaneEngine::native_reloadDocument),
            new Inner("renderPage", e -> e.native_renderPage(0, 0)),
            new Inner("a Java exception", e -> {
                throw new IllegalStateException("thrown by the application");
            }));
        Consumer<SweepEngine> laidOut = e -> {
            start(e);
            e.native_loadDocument(imageUrl);
            layOut(e);
        };
        List<Outer> outer = List.of(
            new Outer("renderPage", laidOut, e -> e.native_renderPage(0, 0)),
            new Outer("renderPage(bitmap)", laidOut, e -> {
                e.native_renderPage(rgba(8, 8), 0, 0, 0, 0, 8, 8, 1);
                return null;
            }),
            new Outer("renderPDFPage", laidOut, e -> e.native_renderPDFPage(0, 0, 1)),
            new Outer("setupLayout", laidOut, e -> {
                layOut(e);
                return null;
            }),
            new Outer("getPageSize", laidOut, NativeKelvaneEngine::native_getPageSize),
            new Outer("loadDocument", NativeSweepTest::start, e -> {
                e.native_loadDocument(imageUrl);
                return null;
            }),
            new Outer("reloadDocument", laidOut, e -> {
                e.native_reloadDocument();
                return null;
            }),
            new Outer("getTOCRoot", e -> {
                start(e);
                e.native_enableEpubFormat();
                e.native_loadDocument(epubUrl);
            }, NativeKelvaneEngine::native_getTOCRoot));
        for (Outer o : outer) {
            for (Inner i : inner) {
                for (int nth = 1; nth <= 3; nth++) {
                    SweepEngine engine = new SweepEngine();
                    o.enter.accept(engine);
                    engine.onGet = i.action;
                    engine.getCountdown = nth;
                    check(ANY_OR_THROWN, o.call, o.name + " with " + i.name + " in getEngine call " + nth,
                            engine);
                    engine.onGet = null;
                    expectWorking(engine, o.name + " with " + i.name + " in getEngine call " + nth);
                }
            }
        }

        // A load whose bytes come from getAssetBytes, which runs natives first.
        for (Inner i : inner) {
            for (boolean goodBytes : new boolean[] {true, false}) {
                String what = "loadDocument(asset) with " + i.name + " in getAssetBytes, "
                        + (goodBytes ? "image" : "junk") + " bytes";
                SweepEngine engine = new SweepEngine();
                start(engine);
                engine.native_loadDocument(imageUrl);
                layOut(engine);
                engine.asset = goodBytes ? imageBytes : new byte[] {1, 2, 3};
                engine.onAsset = i.action;
                check(ANY_OR_THROWN, () -> {
                    engine.native_loadDocument("res:///book.jpg");
                    return null;
                }, what);
                engine.onAsset = null;
                expectWorking(engine, what);
            }
        }
    }

    /**
     * A document served by getAssetBytes (a file named by a FileResult) is
     * opened again by setupLayout and reloadDocument; getAssetBytes runs
     * natives while that happens, when the old document is already gone.
     */
    private static void checkReopenReentry() {
        List<Consumer<SweepEngine>> inner = List.of(
            e -> e.native_renderPage(0, 0),
            e -> e.native_renderPage(rgba(4, 4), 0, 0),
            e -> e.native_renderPDFPage(0, 0, 1),
            NativeKelvaneEngine::native_getPageSize,
            NativeKelvaneEngine::native_getMaxPageWidth,
            NativeKelvaneEngine::native_getTOCRoot,
            NativeKelvaneEngine::native_getPageCount,
            e -> e.native_setFontSize(20),
            e -> e.native_showPageNumbers(true),
            NativeSweepTest::layOut,
            NativeKelvaneEngine::native_reloadDocument,
            NativeKelvaneEngine::native_closeDocument);
        List<Consumer<SweepEngine>> outer = List.of(NativeSweepTest::layOut,
                e -> e.native_setupLayout(64, 64, 64, 64, 96, false),
                NativeKelvaneEngine::native_reloadDocument);
        for (int o = 0; o < outer.size(); o++) {
            for (int i = 0; i < inner.size(); i++) {
                String what = "re-open " + o + " with inner native " + i + " in getAssetBytes";
                SweepEngine engine = new SweepEngine();
                start(engine);
                engine.result = new FileResult(imageUrl);
                engine.native_loadDocument("res:///book.jpg");
                layOut(engine);
                engine.onAsset = inner.get(i);
                Consumer<SweepEngine> call = outer.get(o);
                check(ANY, () -> {
                    call.accept(engine);
                    return null;
                }, what);
                Check.isTrue(engine.onAsset == null, what + ": getAssetBytes ran");
                expectWorking(engine, what);
            }
        }
    }

    /** Asset answers that describe no bytes: the load fails with 9. */
    private static void checkAssetAnswers() {
        AssetResult[] answers = {
            new AssetResult(new byte[3], -1),
            new AssetResult(null, -5),
            new AssetResult(new byte[0], I_MAX),
            new FileResult(null),
            new FileResult(""),
            new FileResult("file:///\u0000"),
            new FileResult("/etc/passwd"),
            new AssetResult(new byte[3], 3) {
                @Override
                public byte[] getResult() { throw new IllegalStateException("thrown by the application"); }
            },
        };
        for (AssetResult answer : answers) {
            SweepEngine engine = new SweepEngine();
            start(engine);
            engine.result = answer;
            String what = "asset answer " + answer.getClass().getSimpleName() + " "
                    + (answer instanceof FileResult f ? f.getFileName() : answer.getLength());
            check(Outcome.raises(9), () -> {
                engine.native_loadDocument("res:///book.jpg");
                return null;
            }, what);
            expectWorking(engine, what);
        }
    }

    /** After whatever happened, the engine object starts, loads and paints again. */
    private static void expectWorking(SweepEngine engine, String what) {
        start(engine);
        engine.native_loadDocument(imageUrl);
        layOut(engine);
        BitmapBuffer page = engine.native_renderPage(0, 0);
        Check.equal(64 * 64, page.length, what + ": works afterwards");
        engine.native_closeEngine();
    }
}
