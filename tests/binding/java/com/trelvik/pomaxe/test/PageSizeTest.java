package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.BitmapBuffer;
import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.RectD;
import java.io.File;

/**
 * Whole-page PDF renders of a file whose pages differ in size and
 * orientation, one after the other: each buffer is sized for its own page
 * (not for the page shown before the call) and holds exactly that page, and
 * the page size answered after a navigation is the new page's.
 *
 * Argument: the folder of the render tests' fixtures.
 */
public final class PageSizeTest {
    private static final int BLACK = 0xFF000000;

    /** One render: the page, the zoom, and what pdftoppm shows at that zoom. */
    private record Case(int page, double zoom, int width, int height, int fill, int boxX) {}

    public static void main(String[] args) {
        System.loadLibrary("bookengine");
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("PageSizeTest", "1.0");
        engine.native_loadDocument("file://" + new File(args[0], "two-page-sizes.pdf").getAbsolutePath());
        engine.native_setupLayout(600, 800, 600, 800, 72, false);
        Case[] cases = {
            new Case(0, 1, 200, 100, 0xFFFF0000, 0),  // landscape, the page shown at set-up
            new Case(1, 1, 100, 300, 0xFF0000FF, 90),  // portrait (turned), after the landscape one
            new Case(0, 1, 200, 100, 0xFFFF0000, 0),  // back to landscape
            new Case(1, 2, 200, 600, 0xFF0000FF, 180),
            new Case(0, 2, 400, 200, 0xFFFF0000, 0),
        };
        for (Case c : cases) {
            String what = "page " + (c.page + 1) + " at zoom " + c.zoom;
            BitmapBuffer buffer = engine.native_renderPDFPage(c.page, 0, c.zoom);
            Check.equal(c.width * c.height, buffer.length, what + ": pixel count");
            Check.equal(buffer.length, buffer.pixels.length, what + ": array length");
            if (buffer.pixels.length == c.width * c.height) checkPixels(buffer.pixels, c, what);
            RectD size = engine.native_getPageSize();
            Check.equal(c.width / c.zoom + " x " + c.height / c.zoom,
                    (size.x1 - size.x0) + " x " + (size.y1 - size.y0), what + ": page size after the render");
        }
        // A navigation alone moves the page size to the new page.
        for (int page : new int[] {1, 0}) {
            engine.native_findPageLocation(page, 0);
            RectD size = engine.native_getPageSize();
            Check.equal(page == 0 ? "200.0 x 100.0" : "100.0 x 300.0",
                    (size.x1 - size.x0) + " x " + (size.y1 - size.y0), "page size after moving to page " + (page + 1));
        }
        engine.native_closeEngine();
        Check.done("PageSizeTest");
    }

    /** The page's fill everywhere but its black box of 10 x 10 pt at (boxX, 0). */
    private static void checkPixels(int[] pixels, Case c, String what) {
        int side = (int) (10 * c.zoom);
        int wrong = 0;
        String first = null;
        for (int y = 0; y < c.height; y++) {
            for (int x = 0; x < c.width; x++) {
                boolean inBox = x >= c.boxX && x < c.boxX + side && y < side;
                int want = inBox ? BLACK : c.fill;
                int got = pixels[y * c.width + x];
                if (got != want) {
                    if (first == null) first = "(" + x + ", " + y + ") " + Integer.toHexString(got);
                    wrong++;
                }
            }
        }
        Check.equal(0, wrong, what + ": pixels unlike the page, the first at " + first);
    }
}
