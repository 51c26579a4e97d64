package com.trelvik.pomaxe.test;

import android.graphics.Bitmap;
import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.RectD;
import java.io.File;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * Layout set-up, paging and painting into the engine's int[] buffer and into
 * bitmaps, over the tests' fake document kind (one screen per page; paint
 * fills its rectangle with the document's colour, blue byte = page index).
 */
public final class RenderTest {
    private static final String NO_LAYOUT = "Layout not initialized";

    static String fake(String settings) { return "data:application/x-fake,FAKE&" + settings; }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine_test_hooks");
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("Reader", "1.0");
        checkPdfPages(engine, new File(args[0], "two-page-sizes.pdf"));
        // Registered after the engine's own kinds, so that the registry asks
        // the fake first, also for "application/pdf".
        Hooks.fakeDocuments(false);
        checkSetUp(engine);
        checkIntRenders(engine);
        checkBufferOwnershipAndSizes(engine);
        checkFourThreads(engine);
        checkPdfRenders(engine);
        checkBitmaps(engine);
        checkFailures(engine);
        engine.native_closeEngine();
        Check.done("RenderTest");
    }

    /**
     * A real PDF file's pages as a reader sees them, beside pdftoppm's at
     * the same zoom: into the int[] buffer and into a bitmap, the red page
     * and the turned blue page, each with its black box (before the fake
     * kind is registered, which would take the file).
     */
    private static void checkPdfPages(NativeKelvaneEngine engine, File pdf) throws Exception {
        engine.native_loadDocument("file://" + pdf.getAbsoluteFile().toURI().getRawPath());
        engine.native_setupLayout(300, 300, 300, 300, 72, false);
        for (int page = 0; page < 2; page++) {
            PeerPage theirs = PeerPage.draw("pdftoppm", pdf, page + 1, 144);
            if (theirs == null) return;
            engine.native_findPageLocation(page, 0);
            RectD size = engine.native_getPageSize();
            int width = (int) ((size.x1 - size.x0) * 2);
            int height = (int) ((size.y1 - size.y0) * 2);
            BitmapBuffer pixels = engine.native_renderPDFPage(page, 0, 2.0);
            Check.equal(width * height, pixels.length, "page " + page + " at zoom 2: " + width + " x " + height);
            PeerPage.ofEngine(pixels, width, height).expectLike(theirs, "page " + page + " into int[]", 0.02, 0.02,
                    0.03);
            Bitmap bitmap = Bitmap.createBitmap(width, height, Bitmap.Config.ARGB_8888);
            engine.native_renderPDFPage(bitmap, page, 0, 0, 0, width, height, 2.0);
            PeerPage.ofBitmap(bitmap).expectLike(theirs, "page " + page + " into a bitmap", 0.02, 0.02, 0.03);
        }
        engine.native_closeDocument();
    }

    private static void setUp(NativeKelvaneEngine engine, double width, double height, int bufferWidth,
            int bufferHeight, int background) {
        engine.native_setupLayout(width, height, bufferWidth, bufferHeight, 96, "", 12,
                background, 0, 0, 0, 0, false);
    }

    private static void checkSetUp(NativeKelvaneEngine engine) {
        engine.native_loadDocument(fake("pages=3&natural=300x400"));
        Check.raises(3, NO_LAYOUT, () -> engine.native_renderPage(0, 0), "render without layout");
        Check.raises(3, NO_LAYOUT, engine::native_getMaxPageWidth, "max width without layout");
        Hooks.fakeLog();
        engine.native_setupLayout(100, 50, 100, 50, 96, "", 5, -1, 0, 0, 0, 0, false);
        Check.isTrue(Hooks.fakeLog().contains("font 6.1\nviewport 100x50 1\n"), "font raised to 6.1");
        engine.native_setupLayout(100, 50, 100, 50, 96, "", 12, -1, 0, 0, 0, 0, false);
        Check.isTrue(Hooks.fakeLog().contains("document gone\n"), "set-up again re-opens");
        engine.native_setFontSize(9);
        Check.isTrue(Hooks.fakeLog().contains("font 9\n"), "font size");
        RectD size = engine.native_getPageSize();
        Check.equal("0.0 0.0 300.0 400.0", size.x0 + " " + size.y0 + " " + size.x1 + " " + size.y1,
                "page size");
        // Page set-up of a document that is not a PDF measures its widest page.
        engine.native_setupLayout(100, 50, 100, 50, 96, false);
        Check.isTrue(Hooks.fakeLog().contains("paging 3\n"), "measured in paging mode 3");
        Check.equal(300.0, engine.native_getMaxPageWidth(), "max page width");
        engine.native_loadDocument("data:application/pdf,FAKE&natural=300x400");
        engine.native_setupLayout(100, 50, 100, 50, 96, false);
        Check.equal(0.0, engine.native_getMaxPageWidth(), "a PDF is not measured");
    }

    private static void checkIntRenders(NativeKelvaneEngine engine) {
        engine.native_loadDocument(fake("pages=3&colour=FF102030"));
        // The viewport (8 x 4) is smaller than the buffer (10 x 5): the rest
        // keeps the background.
        setUp(engine, 7.5, 3.2, 10, 5, 0xFFFFFFFF);
        BitmapBuffer page = engine.native_renderPage(0, 0);
        Check.equal(50, page.length, "pixel count");
        Check.equal(0xFF102000, page.pixels[0], "page 0 painted");
        Check.equal(0xFF102000, page.pixels[3 * 10 + 7], "last painted pixel");
        Check.equal(0xFFFFFFFF, page.pixels[3 * 10 + 8], "outside the page");
        Check.equal(0xFFFFFFFF, page.pixels[4 * 10], "row below the page");
        Check.equal(0.0, page.start.asDouble(), "screen start");
        Check.equal(1.0, page.end.asDouble(), "screen end");
        page = engine.native_renderPage(0, 2);
        Check.equal(0xFF102002, page.pixels[0], "two screens on");
        Check.equal(2.0, page.start.asDouble(), "screen start after stepping");
        // Stepping past the last screen, and locations outside the pages,
        // raise code 6 with the location in the message.
        Check.raises(6, "No more pages: 1 screen(s) from location 2 pass the first or last page",
                () -> engine.native_renderPage(2, 1), "one screen past the end");
        Check.raises(6, "No more pages: -1 screen(s) from location 0 pass the first or last page",
                () -> engine.native_renderPage(0, -1), "one screen before the beginning");
        for (double location : new double[] {-1, 3, 1e9, Double.NaN, Double.NEGATIVE_INFINITY}) {
            Check.raises(6, null, () -> engine.native_renderPage(location, 0), "location " + location);
            Check.raises(6, null, () -> engine.native_renderPDFPage(location, 0, 1.0),
                    "PDF render at location " + location);
        }
        Check.raises(6, "No more pages: location 3 is not a page of this document (locations run "
                + "from 0 to below its page count, 3)", () -> engine.native_renderPage(3, 0), "location 3");
        // A rectangle is cleared and painted within the page only.
        engine.native_setBackgroundColor(0xFF00FF00);
        page = engine.native_renderPage(1, 0, -5, 1, 3, 2);
        Check.equal(0xFF102001, page.pixels[10 + 2], "rectangle painted");
        Check.equal(0xFF102001, page.pixels[10], "rectangle starts at 0");
        // The array is new: what the rectangle leaves out is transparent.
        Check.equal(0, page.pixels[10 + 3], "outside the rectangle");
        Check.equal(0, page.pixels[0], "row above");

        // A renderer that never moves: the step gives up after 100 tries.
        engine.native_loadDocument(fake("pages=3&stuck=1"));
        setUp(engine, 4, 4, 4, 4, 0xFFFFFFFF);
        Hooks.fakeLog();
        engine.native_renderPage(0, 1);
        String log = Hooks.fakeLog();
        Check.equal(100, log.split("next\n", -1).length - 1, "100 idle repeats");
        Check.isTrue(log.contains("paint page 0"), "painted where it stopped");

        // A fatal error after painting.
        engine.native_loadDocument(fake("pages=2&fatal=F_FAKE_FATAL"));
        setUp(engine, 4, 4, 4, 4, 0xFFFFFFFF);
        Check.raises(12, "Fatal errors detected in the document.",
                () -> engine.native_renderPage(0, 0), "fatal error");
    }

    private static void checkBufferOwnershipAndSizes(NativeKelvaneEngine engine) {
        // Every int[] render answers a new array of its own size, which no
        // later render changes.
        engine.native_loadDocument(fake("pages=2"));
        setUp(engine, 100, 100, 100, 100, 0xFFFFFFFF);
        BitmapBuffer first = engine.native_renderPage(0, 0);
        int firstPixel = first.pixels[0];
        engine.native_initBitmapBuffer(50, 50);
        engine.native_setBackgroundColor(0xFF0000FF);
        BitmapBuffer smaller = engine.native_renderPage(1, 0);
        Check.isTrue(smaller.pixels != first.pixels, "a new array");
        Check.equal(2500, smaller.length, "50 x 50");
        Check.equal(2500, smaller.pixels.length, "the array holds the render only");
        Check.equal(10000, first.pixels.length, "the first answer keeps its size");
        Check.equal(firstPixel, first.pixels[0], "the first answer keeps its pixels");

        // Sizes that cannot be a buffer are refused at the call, never
        // wrapped, and the size set before stays.
        int[][] refused = {{0, 10}, {-5, 10}, {100000, 100000}, {65536, 65537}, {Integer.MAX_VALUE, 2}};
        for (int[] s : refused) {
            Check.raises(4, null, () -> engine.native_initBitmapBuffer(s[0], s[1]),
                    "buffer " + s[0] + "x" + s[1]);
            Check.equal(2500, engine.native_renderPage(0, 0).length, "the size before stays");
        }
        Check.raises(4, "Page buffer of 0 x 10 pixels refused: each side must be at least 1 and the "
                + "page at most 134217728 pixels", () -> engine.native_initBitmapBuffer(0, 10), "message");
        engine.native_setupLayout(100, 50, 10, 10, 96, false);
        Check.raises(4, null, () -> engine.native_renderPDFPage(0, 0, 1e9), "zoom too large");
        Check.raises(4, null, () -> engine.native_renderPDFPage(0, 0, Double.NaN), "zoom NaN");
        Check.raises(4, null, () -> engine.native_renderPDFPage(0, 0, Integer.MIN_VALUE, 0,
                Integer.MAX_VALUE, 10, 1.0), "rectangle too wide");
        // An empty rectangle is refused wherever it lies.
        for (int[] r : new int[][] {{5, 5, 5, 9}, {0, 0, 4, 0}, {-20, -20, -30, -10}, {900, 900, 899, 950}}) {
            Check.raises(4, null, () -> engine.native_renderPage(0, 0, r[0], r[1], r[2], r[3]),
                    "empty rectangle " + r[0] + "," + r[1] + "," + r[2] + "," + r[3]);
        }
        // Layout sizes are checked at the call.
        double[][] layouts = {{0, 50}, {-1, 50}, {Double.NaN, 50}, {100, Double.POSITIVE_INFINITY}};
        for (double[] l : layouts) {
            Check.raises(4, null, () -> engine.native_setupLayout(l[0], l[1], 10, 10, 96, false),
                    "viewport " + l[0] + " x " + l[1]);
        }
        Check.raises(4, "Resolution 0 refused: it must be above 0 and at most 134217728",
                () -> engine.native_setupLayout(100, 50, 10, 10, 0, false), "resolution 0");
    }

    /**
     * Four threads render pages of one engine and read their answers while
     * the others render: every answer holds its own page, whole.
     */
    private static void checkFourThreads(NativeKelvaneEngine engine) {
        engine.native_loadDocument(fake("pages=4&colour=FF102030"));
        setUp(engine, 64, 64, 64, 64, 0xFFFFFFFF);
        List<String> failures = Collections.synchronizedList(new ArrayList<>());
        List<Thread> threads = new ArrayList<>();
        for (int t = 0; t < 4; t++) {
            final int page = t;
            threads.add(new Thread(() -> {
                for (int round = 0; round < 25; round++) {
                    BitmapBuffer buffer = engine.native_renderPage(page, 0);
                    Thread.yield();  // let another thread render before this one reads
                    for (int i = 0; i < buffer.length; i++) {
                        if (buffer.pixels[i] != 0xFF102000 + page) {
                            failures.add("page " + page + " pixel " + i + ": " + Integer.toHexString(buffer.pixels[i]));
                            return;
                        }
                    }
                }
            }));
        }
        for (Thread thread : threads) thread.start();
        for (Thread thread : threads) {
            try {
                thread.join();
            } catch (InterruptedException e) {
                failures.add("interrupted");
            }
        }
        Check.equal(List.of(), failures, "four threads, each page whole");
    }

    private static void checkPdfRenders(NativeKelvaneEngine engine) {
        engine.native_loadDocument("data:application/pdf,FAKE&pages=2&natural=300x400&colour=FF000000");
        engine.native_setupLayout(300, 400, 300, 400, 72, false);
        BitmapBuffer once = engine.native_renderPDFPage(0, 0, 1.0);
        BitmapBuffer twice = engine.native_renderPDFPage(0, 0, 1.0);
        Check.equal(120000, twice.length, "300 x 400");
        Check.isTrue(once.pixels != twice.pixels, "an array of each render's own");
        Check.equal(0xFF000000, twice.pixels[120000 - 1], "whole page painted");
        Hooks.fakeLog();
        BitmapBuffer zoomed = engine.native_renderPDFPage(1, 0, 2.0);
        Check.equal(480000, zoomed.length, "zoom 2: 600 x 800");
        String log = Hooks.fakeLog();
        Check.isTrue(log.contains("viewport 300x400 0\n") && log.contains("matrix 2 0 0 2 ")
                && log.contains("paint page 1 0,0,600,800\n"), "zoomed paint: " + log);
        // A rectangle of the zoomed page: the buffer is the rectangle, the
        // matrix moves its corner to the origin.
        BitmapBuffer part = engine.native_renderPDFPage(0, 0, 100, 200, 150, 260, 2.0);
        Check.equal(50 * 60, part.length, "rectangle buffer");
        Check.isTrue(Hooks.fakeLog().contains("matrix 2 0 0 2 -100 -200\npaint page 0 0,0,50,60\n"),
                "rectangle translated");
        // The layout's unzoomed-page variant, then an event on the next screen:
        // the answer is what the renderer asked to repaint while handling it.
        int[] answer = Hooks.pdfRectAndEvent(100, 200, 150, 260, 2.0, 50, 60);
        Check.equal("1 -16777216 5 6 7 8 0", join(answer), "paint result, last pixel, repaint");
        log = Hooks.fakeLog();
        Check.isTrue(log.contains("viewport 300x400 1\nmatrix 2 0 0 2 -100 -200\npaint page 0 0,0,50,60\n")
                && log.contains("event on page 1\n"), "rectangle and event: " + log);
        // A rectangle larger than the buffer is cut to it.
        answer = Hooks.pdfRectAndEvent(0, 0, 1000, 1000, 1.0, 10, 10);
        Check.isTrue(Hooks.fakeLog().contains("paint page 0 0,0,10,10\n"), "cut to the buffer");
    }

    private static String join(int[] values) {
        StringBuilder text = new StringBuilder();
        for (int value : values) text.append(text.length() == 0 ? "" : " ").append(value);
        return text.toString();
    }

    private static void checkBitmaps(NativeKelvaneEngine engine) {
        engine.native_loadDocument(fake("pages=2&colour=FF102030"));
        setUp(engine, 3, 2, 3, 2, 0xFF112233);
        // Rows padded to 16 bytes: the second row starts at byte 16.
        Bitmap padded = Bitmap.createBitmapWithStride(3, 2, Bitmap.Config.ARGB_8888, 16);
        engine.native_renderPage(padded, 1, 0);
        Check.equal(0x10, padded.getRawByte(16), "second row red");
        Check.equal(0x20, padded.getRawByte(17), "second row green");
        Check.equal(0x01, padded.getRawByte(18), "second row blue (page 1)");
        Check.equal(0xFF, padded.getRawByte(19), "second row alpha");
        Check.equal(0, padded.getRawByte(12), "row padding untouched");

        // The background is written in the bitmap's byte order (R, G, B, A).
        Bitmap bitmap = Bitmap.createBitmap(4, 2, Bitmap.Config.ARGB_8888);
        engine.native_renderPage(bitmap, 0, 0, 0, 0, 4, 2, 1.0);
        Check.equal(0x11, bitmap.getRawByte(3 * 4), "background red");
        Check.equal(0x22, bitmap.getRawByte(3 * 4 + 1), "background green");
        Check.equal(0x33, bitmap.getRawByte(3 * 4 + 2), "background blue");
        Check.equal(0xFF, bitmap.getRawByte(3 * 4 + 3), "background alpha");

        // Page rendering into a bitmap composites over white: alpha 128 over
        // black gives 127, transparent background gives white.
        engine.native_loadDocument(fake("pages=1&natural=2x2&colour=80000000"));
        engine.native_setupLayout(2, 2, 2, 2, 72, false);
        Bitmap flat = Bitmap.createBitmap(3, 3, Bitmap.Config.ARGB_8888);
        engine.native_renderPDFPage(flat, 0, 0, 0, 0, 3, 3, 1.0);
        Check.equal(127, flat.getRawByte(0), "A=128 over white");
        Check.equal(0xFF, flat.getRawByte(3), "made opaque");
        Check.equal(0xFF, flat.getRawByte(2 * 4), "transparent background becomes white");
        for (int i = 3; i < 36; i += 4) Check.equal(0xFF, flat.getRawByte(i), "opaque pixel " + i / 4);

        Bitmap rgb565 = Bitmap.createBitmap(2, 2, Bitmap.Config.RGB_565);
        Check.raises(5, "Invalid bitmap format", () -> engine.native_renderPage(rgb565, 0, 0),
                "RGB_565 refused");
        Check.equal(0, rgb565.getRawByte(0), "nothing painted into RGB_565");
        Check.raises(5, "Bitmap is null", () -> engine.native_renderPage(null, 0, 0), "null bitmap");
    }

    private static void checkFailures(NativeKelvaneEngine engine) {
        engine.native_closeDocument();
        Check.raises(2, "Document not loaded", () -> engine.native_renderPage(0, 0), "no document");
        Check.raises(2, "Document not loaded",
                () -> engine.native_renderPage(Bitmap.createBitmap(1, 1, Bitmap.Config.ARGB_8888), 0, 0),
                "bitmap without document");
    }
}
