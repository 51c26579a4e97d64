package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.NativeKelvaneEngine;
import java.io.File;

/**
 * Pages of real books through the natives: the same page painted into the
 * engine's int[] and into a bitmap gives the same pixels, with ink on it,
 * for a horizontal book and a vertical one. (Chapters at two view sizes are
 * ReflowTest's.)
 */
public final class ReflowBookTest {
    private static void comparePages(NativeKelvaneEngine engine, String book, int w, int h) {
        engine.native_loadDocument(book);
        engine.native_setupLayout(w, h, w, h, 96, "", 12, -1, 0, 0, 0, 0, false);
        int pages = engine.native_getPageCount();
        Check.isTrue(pages > 3, book + " pages at " + w + "x" + h + ": " + pages);
        for (int page : new int[] {0, 1, pages / 2, pages - 1}) {
            String what = book + " page " + page + " at " + w + "x" + h;
            int[] pixels = engine.native_renderPage(page, 0).pixels;
            Check.equal(0, ReflowTest.bitmapDifferences(engine, page, pixels, w, h),
                    what + ": bitmap pixels that differ from the int[] ones");
            int inked = 0;
            for (int p : pixels) {
                if (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) < 3 * 160) inked++;
            }
            Check.isTrue(inked > 50, what + ": inked pixels " + inked);
        }
        engine.native_closeDocument();
    }

    public static void main(String[] args) throws Exception {
        File corpus = new File(args[0], "epub");
        NativeKelvaneEngine engine = ReflowTest.bookEngine("ReflowBookTest", args);
        for (String name : new String[] {"moby-dick.epub", "kusamakura-vertical.epub"}) {
            String book = ReflowTest.fileUrl(new File(corpus, name));
            comparePages(engine, book, 600, 800);
        }
        engine.native_closeEngine();
        Check.done("ReflowBookTest");
    }
}
